#pragma once
// Byte counters of one retrieval's downloading, hashing, patching and post-patch verification,
// turned into the fractions of a `ProgressUpdate`. Counters saturate at their totals, so late
// or repeated reports never push a fraction above 1. Thread-safe.
//
//   FileDownloaderProgress progress(0.55f);          // 55 % of the download fraction is hashing
//   progress.addFile(file, RequestedFileAction::Download);
//   progress.successfulDownload(received);
//   const auto update = progress.calculate();        // with update.phase from progress.phase()

#include <cstdint>
#include <mutex>
#include <ostream>

#include "content_system/progress_update.h"

namespace tavrel::content_system_base {
class PhysicalFile;
}

namespace tavrel::content_system::internals {

// What a retrieval does with one content file.
enum class RequestedFileAction : std::uint8_t {
  Download = 0,
  Skip = 1,
  SkipDiffPatchTarget = 2,
  UnpackFromSfc = 3,
  SeemsComplete = 4,
  UnpackedFromSfc = 5,
  CreateEmpty = 6,
  ApplyDiffPatch = 7,
  DiffPatchApplied = 8,
  ApplyDiffPatchFromSfc = 9,
  DiffPatchFromSfcApplied = 10,
};

class FileDownloaderProgress {
public:
  explicit FileDownloaderProgress(float hashingFactor);
  FileDownloaderProgress(const FileDownloaderProgress&) = delete;
  FileDownloaderProgress& operator=(const FileDownloaderProgress&) = delete;

  // Throws `std::logic_error` for an action above 10.
  void addFile(const content_system_base::PhysicalFile& file, RequestedFileAction action);
  void successfulDownload(std::uint64_t bytes);
  void failedDownload(std::uint64_t bytes);
  void successfulHashing(std::uint64_t bytes);
  void successfulPatching(std::uint64_t bytes);
  void failedPatching(std::uint64_t patched, std::uint64_t patchSize);
  void successfulVerification(std::uint64_t bytes);

  // The fractions; `phase` is left for the caller to take from `phase()`.
  ProgressUpdate calculate() const;
  scheduling::ProductOperationPhase phase() const;
  std::uint64_t totalUncompressedSize() const;
  std::uint64_t totalDownloadSize() const;
  std::uint64_t totalDiffPatchSize() const;

  friend std::ostream& operator<<(std::ostream& stream, const FileDownloaderProgress& progress);

private:
  using Lock = std::lock_guard<std::mutex>;
  void addRequestedFile(const Lock&, const content_system_base::PhysicalFile& file);
  void addDiffPatchFile(const Lock&, const content_system_base::PhysicalFile& file);
  void addCompletedFile(const Lock&, const content_system_base::PhysicalFile& file);
  void addAppliedDiffPatchFile(const Lock&, const content_system_base::PhysicalFile& file);
  ProgressUpdate calculateLocked(const Lock&, bool log) const;

  mutable std::mutex mutex_;
  float hashingFactor_;
  std::uint64_t downloadTotal_ = 0;
  std::uint64_t uncompressedTotal_ = 0;
  std::uint64_t diffPatchTotal_ = 0;
  std::uint64_t downloadedBytes_ = 0;
  std::uint64_t hashedBytes_ = 0;
  std::uint64_t patchedBytes_ = 0;
  std::uint64_t verifiedBytes_ = 0;
};

}  // namespace tavrel::content_system::internals
