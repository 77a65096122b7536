#include "content_system/download_progress.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "content_system/file_downloader.h"
#include "content_system_base/content_files.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::DiffPatchFile;
using content_system_base::PhysicalFile;
using service_library::Logger;

namespace {

std::uint64_t progressSaturatingAdd(std::uint64_t value, std::uint64_t bytes, std::uint64_t total) {
  return value + std::min(bytes, total > value ? total - value : 0);
}

std::uint64_t progressSaturatingSubtract(std::uint64_t value, std::uint64_t bytes) {
  return value > bytes ? value - bytes : 0;
}

float progressFraction(std::uint64_t part, std::uint64_t total) {
  return static_cast<float>(part) / static_cast<float>(total);
}

}  // namespace

FileDownloaderProgress::FileDownloaderProgress(float hashingFactor) : hashingFactor_(hashingFactor) {}

void FileDownloaderProgress::addRequestedFile(const Lock&, const PhysicalFile& file) {
  uncompressedTotal_ += file.fileSize();
  downloadTotal_ += file.compressedFileSize();
}

void FileDownloaderProgress::addDiffPatchFile(const Lock&, const PhysicalFile& file) {
  diffPatchTotal_ += file.compressedFileSize();
}

void FileDownloaderProgress::addCompletedFile(const Lock& lock, const PhysicalFile& file) {
  addRequestedFile(lock, file);
  downloadedBytes_ += file.compressedFileSize();
  hashedBytes_ += file.compressedFileSize();
}

void FileDownloaderProgress::addAppliedDiffPatchFile(const Lock& lock, const PhysicalFile& file) {
  addDiffPatchFile(lock, file);
  patchedBytes_ += file.compressedFileSize();
}

void FileDownloaderProgress::addFile(const PhysicalFile& file, RequestedFileAction action) {
  const Lock lock(mutex_);
  const bool diffPatch = dynamic_cast<const DiffPatchFile*>(&file) != nullptr;
  switch (action) {
    case RequestedFileAction::Download:
      addRequestedFile(lock, file);
      if (diffPatch) addDiffPatchFile(lock, file);
      return;
    case RequestedFileAction::UnpackFromSfc:
      if (diffPatch) addDiffPatchFile(lock, file);
      return;
    case RequestedFileAction::SeemsComplete:
      addCompletedFile(lock, file);
      return;
    case RequestedFileAction::ApplyDiffPatch:
      addCompletedFile(lock, file);
      addDiffPatchFile(lock, file);
      return;
    case RequestedFileAction::DiffPatchApplied:
      addCompletedFile(lock, file);
      addAppliedDiffPatchFile(lock, file);
      return;
    case RequestedFileAction::ApplyDiffPatchFromSfc:
      addDiffPatchFile(lock, file);
      return;
    case RequestedFileAction::DiffPatchFromSfcApplied:
      addAppliedDiffPatchFile(lock, file);
      return;
    case RequestedFileAction::Skip:
    case RequestedFileAction::SkipDiffPatchTarget:
    case RequestedFileAction::UnpackedFromSfc:
    case RequestedFileAction::CreateEmpty:
      return;
  }
  throw std::logic_error("Unrecognized action: " + std::to_string(static_cast<unsigned>(action)));
}

void FileDownloaderProgress::successfulDownload(std::uint64_t bytes) {
  const Lock lock(mutex_);
  downloadedBytes_ = progressSaturatingAdd(downloadedBytes_, bytes, downloadTotal_);
}

void FileDownloaderProgress::failedDownload(std::uint64_t bytes) {
  const Lock lock(mutex_);
  downloadedBytes_ = progressSaturatingSubtract(downloadedBytes_, bytes);
}

void FileDownloaderProgress::successfulHashing(std::uint64_t bytes) {
  const Lock lock(mutex_);
  hashedBytes_ = progressSaturatingAdd(hashedBytes_, bytes, downloadTotal_);
}

void FileDownloaderProgress::successfulPatching(std::uint64_t bytes) {
  const Lock lock(mutex_);
  patchedBytes_ = progressSaturatingAdd(patchedBytes_, bytes, diffPatchTotal_);
}

void FileDownloaderProgress::failedPatching(std::uint64_t patched, std::uint64_t patchSize) {
  const Lock lock(mutex_);
  patchedBytes_ = progressSaturatingSubtract(patchedBytes_, patched);
  diffPatchTotal_ = progressSaturatingSubtract(diffPatchTotal_, patchSize);
}

void FileDownloaderProgress::successfulVerification(std::uint64_t bytes) {
  const Lock lock(mutex_);
  verifiedBytes_ = progressSaturatingAdd(verifiedBytes_, bytes, diffPatchTotal_);
}

ProgressUpdate FileDownloaderProgress::calculateLocked(const Lock&, bool log) const {
  const auto D = downloadTotal_;
  const auto P = diffPatchTotal_;
  ProgressUpdate update;
  if (D == 0 && P == 0) {
    if (log)
      Logger::ChannelInfo(productFilesDownloaderChannel, "Total download and patch size 0. Returning 0 progress.");
    return update;
  }
  if (D == 0) {
    update.progress = 1.0f;
    update.patchingProgress = progressFraction(patchedBytes_, P);
    update.verificationProgress = progressFraction(verifiedBytes_, P);
    if (log) {
      Logger::ChannelInfo(productFilesDownloaderChannel,
                          "Total patch={}, patched={}, verified={} | Overall progress={}", P, patchedBytes_,
                          verifiedBytes_, update.patchingProgress + update.verificationProgress);
    }
    return update;
  }
  const float download = progressFraction(downloadedBytes_, D);
  const float hashing = progressFraction(hashedBytes_, D);
  update.progress = (1.0f - hashingFactor_) * download + hashingFactor_ * hashing;
  if (P > 0) {
    update.patchingProgress = progressFraction(patchedBytes_, P);
    update.verificationProgress = progressFraction(verifiedBytes_, P);
  }
  if (log) {
    Logger::ChannelInfo(productFilesDownloaderChannel,
                        "Total download={}, downloaded={}, hashed={} | Total patch={}, patched={} verified={}", D,
                        downloadedBytes_, hashedBytes_, P, patchedBytes_, verifiedBytes_);
    Logger::ChannelInfo(productFilesDownloaderChannel,
                        "Download progress={}, hashing progress={} | download+hashing adjusted progress={}, patching "
                        "progress={}, verification progress={}",
                        download, hashing, update.progress, update.patchingProgress, update.verificationProgress);
  }
  return update;
}

ProgressUpdate FileDownloaderProgress::calculate() const {
  const Lock lock(mutex_);
  return calculateLocked(lock, true);
}

scheduling::ProductOperationPhase FileDownloaderProgress::phase() const {
  const Lock lock(mutex_);
  if (hashedBytes_ != downloadTotal_ || diffPatchTotal_ == 0)
    return scheduling::ProductOperationPhase::DownloadingFiles;
  if (patchedBytes_ == diffPatchTotal_) return scheduling::ProductOperationPhase::VerifyingPatchedFiles;
  return scheduling::ProductOperationPhase::ApplyingDiffPatches;
}

std::uint64_t FileDownloaderProgress::totalUncompressedSize() const {
  const Lock lock(mutex_);
  return uncompressedTotal_;
}

std::uint64_t FileDownloaderProgress::totalDownloadSize() const {
  const Lock lock(mutex_);
  return downloadTotal_;
}

std::uint64_t FileDownloaderProgress::totalDiffPatchSize() const {
  const Lock lock(mutex_);
  return diffPatchTotal_;
}

std::ostream& operator<<(std::ostream& stream, const FileDownloaderProgress& progress) {
  const FileDownloaderProgress::Lock lock(progress.mutex_);
  const auto update = progress.calculateLocked(lock, false);
  return stream << "Total download=" << progress.downloadTotal_ << ", downloaded=" << progress.downloadedBytes_
                << ", hashed=" << progress.hashedBytes_ << " | Total patch=" << progress.diffPatchTotal_
                << ", patched=" << progress.patchedBytes_ << ", verified=" << progress.verifiedBytes_
                << " | Hashing factor=" << progress.hashingFactor_ << " | Download progress=" << update.progress
                << ", patching progress=" << update.patchingProgress
                << ", verification progress=" << update.verificationProgress;
}

}  // namespace tavrel::content_system::internals
