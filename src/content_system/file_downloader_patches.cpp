// Diff patches applied to installed files, with the download of the whole target as fallback,
// and small-files containers unpacked.
#include <algorithm>

#include <fmt/format.h>

#include "content_system/cdn_metrics.h"
#include "content_system/diff_patcher.h"
#include "content_system/download_state_persistence.h"
#include "content_system/file_downloader.h"
#include "content_system/product_contents.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "file_system/path.h"
#include "fundamentals/abort_signal.h"
#include "hashing/hashing.h"
#include "problem_reporter/problem_reporter.h"
#include "scheduling/operation_executor.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::DiffPatchFile;
using content_system_base::DiskAccessError;
using content_system_base::PhysicalFile;
using service_library::Logger;

void FileDownloader::reportFailedDiffPatch(const fundamentals::ProductId& productId, const DiffPatchFile& patch,
                                           const std::string& reason) const {
  problem_reporter::legacy::ProblemReporter::Instance().diffPatchFailed(productId, patch.targetFilePath(),
                                                                        patch.targetFileHash(), reason);
}

void FileDownloader::applyDiffPatch(const fundamentals::ProductId& productId, const DiffPatchFile& patch,
                                    CdnMetrics& metrics) {
  const auto target = diffPatchTargets_.find(patch.targetFilePath());
  if (target == diffPatchTargets_.end()) {
    Logger::Error("Diff patch '{}' for product '{}' has no known target ({}); it is not applied.", patch.md5(),
                  productId.str(), patch.targetFilePath());
    progress_.failedPatching(0, patch.compressedFileSize());
    return;
  }
  downloadStatePersistence_->removeFile(productId, *target->second.file);
  const auto patchPath = pathForDownloadedFile(downloadDirectory_, productId, patch);
  const auto targetPath = pathForDownloadingFile(downloadDirectory_, productId, patch.targetFilePath(), false);
  const auto patchSize = patch.compressedFileSize();
  auto remaining = std::make_shared<std::uint64_t>(patchSize);

  auto producer = [this, productId, &patch, patchPath, targetPath, patchSize,
                   remaining](const fundamentals::AbortSignal&) -> bool {
    Logger::Info("Applying diff patch '{}' to '{}' for product '{}'.", patch.md5(), targetPath, productId.str());
    if (!patcher_) {
      Logger::Error("Attempting to apply diff patch for product '{}' but diff patcher is null!", productId.str());
      return false;
    }
    // The manifest names the source; it must not reach outside the installation.
    const auto sourcePath = joinInsideFolder(installationDirectory_, patch.sourceFilePath(), "installation folder");
    return patcher_->apply(patch.algorithm(), sourcePath, patchPath, targetPath, [&](long double done) {
      const auto left = static_cast<std::uint64_t>((1.0L - done) * static_cast<long double>(patchSize));
      if (left < *remaining) progress_.successfulPatching(*remaining - left);
      *remaining = std::min(left, *remaining);
    });
  };
  auto onResult = [this, productId, &patch, targetPath, patchSize, remaining, &metrics](bool&& applied) {
    if (applied) {
      if (*remaining > 0) {
        progress_.successfulPatching(*remaining);
        *remaining = 0;
      }
      Logger::Info("Successfully applied diff patch '{}' to '{}' for product '{}'.", patch.md5(), targetPath,
                   productId.str());
      verifyDiffPatchTargetHash(patch, productId, metrics);
      return;
    }
    Logger::Error("Failed to apply diff patch '{}' to '{}' for product '{}'. Downloading full file.", patch.md5(),
                  targetPath, productId.str());
    reportFailedDiffPatch(productId, patch, "Error in applying the diff patch.");
    onFailedDiffPatch(patch, patchSize - *remaining, metrics);
  };
  auto onError = [this, productId, &patch, targetPath, patchSize, remaining, &metrics](const std::exception& error) {
    Logger::Error("Failed to apply diff patch '{}' to '{}' for product '{}': {}. Downloading full file.", patch.md5(),
                  targetPath, productId.str(), error.what());
    reportFailedDiffPatch(productId, patch, error_handling::shortErrorMessage(error));
    onFailedDiffPatch(patch, patchSize - *remaining, metrics);
  };
  diffPatcher_->runProducer<bool>("Apply diff patch for product ID " + productId.str(), std::move(producer),
                                  std::move(onResult), std::move(onError));
}

void FileDownloader::verifyDiffPatchTargetHash(const DiffPatchFile& patch, const fundamentals::ProductId& productId,
                                               CdnMetrics& metrics) {
  const auto targetPath = pathForDownloadingFile(downloadDirectory_, productId, patch.targetFilePath(), false);
  patchVerifier_->runProducer<fundamentals::Optional<std::string>>(
      "Verify diff patch of product ID " + productId.str(),
      [targetPath, expected = patch.targetFileHash()](
          const fundamentals::AbortSignal& abort) -> fundamentals::Optional<std::string> {
        auto actual = hashing::md5FileHasher(file_system::Path(targetPath), abort);
        if (actual == expected) return fundamentals::nullopt;
        return actual;
      },
      [this, productId, &patch, targetPath, &metrics](fundamentals::Optional<std::string>&& mismatch) {
        if (mismatch) {
          Logger::Error(
              "Verification of file '{}' after diff patching failed: actual hash ({}) doesn't match the expected "
              "({}). Downloading full file.",
              targetPath, *mismatch, patch.targetFileHash());
          reportFailedDiffPatch(productId, patch, "Expected and actual hashes don't match.");
          onFailedDiffPatch(patch, patch.compressedFileSize(), metrics);
          return;
        }
        Logger::Info("Successfully verified file '{}' after diff patching.", targetPath);
        diffPatchTargets_.erase(patch.targetFilePath());
        renameCompleteFile(productId, patch.targetFilePath(), false, {});
        progress_.successfulVerification(patch.compressedFileSize());
      },
      [this, productId, &patch, targetPath, &metrics](const std::exception& error) {
        Logger::Error("Verification of file '{}' after diff patching failed: {}. Downloading full file.", targetPath,
                      error.what());
        reportFailedDiffPatch(productId, patch, error_handling::shortErrorMessage(error));
        onFailedDiffPatch(patch, patch.compressedFileSize(), metrics);
      });
}

void FileDownloader::onFailedDiffPatch(const DiffPatchFile& patch, std::uint64_t patched, CdnMetrics& metrics) {
  progress_.failedPatching(patched, patch.compressedFileSize());
  requestTargetOfFailedDiffPatch(patch.targetFilePath(), metrics);
}

void FileDownloader::requestTargetOfFailedDiffPatch(const std::string& targetPath, CdnMetrics& metrics) {
  const auto found = diffPatchTargets_.find(targetPath);
  if (found == diffPatchTargets_.end()) {
    Logger::Error("Requested target of failed diff patch ({}) but it couldn't be found!", targetPath);
    return;
  }
  const auto [generation, productId, file] = found->second;
  progress_.addFile(*file, RequestedFileAction::Download);
  const auto uncompressed = progress_.totalUncompressedSize();
  const auto download = progress_.totalDownloadSize();
  const auto diffPatch = progress_.totalDiffPatchSize();
  emit downloadSizesCalculationEvent(uncompressed, download, diffPatch);
  sendDownloadProgress();
  const auto context = MultiCdnEventCollector::Instance().downloadStarted(productId);
  sendRequestsForFile(generation, productId, *file, context, metrics);
}

void FileDownloader::unpackSfcAndApplyDiffPatches(const fundamentals::ProductId& productId,
                                                  const content_system_base::SmallFilesContainer& container,
                                                  CdnMetrics& metrics) {
  sfcUnpacker_->runProducer<std::vector<const PhysicalFile*>>(
      "Unpack SFC (with hash: " + container.md5() + ") and apply diff patches for product ID " + productId.str(),
      [this, productId, &container](const fundamentals::AbortSignal&) {
        std::vector<const PhysicalFile*> unpacked;
        smallFilesContainerSupporter_.unpack(productId, container, downloadDirectory_, unpacked);
        return unpacked;
      },
      [this, productId, &metrics](std::vector<const PhysicalFile*>&& unpacked) {
        // A container holds either diff patches only or none.
        for (const auto* file : unpacked) {
          const auto* patch = dynamic_cast<const DiffPatchFile*>(file);
          if (!patch) break;
          applyDiffPatch(productId, *patch, metrics);
        }
      },
      [this, productId, &container](const std::exception& error) {
        throw DiskAccessError(
            fmt::format("Error while unpacking SFC '{}' for product '{}'.", container.md5(), productId.str()),
            deviceNameForErrors(downloadDirectory_), error);
      });
}

}  // namespace tavrel::content_system::internals
