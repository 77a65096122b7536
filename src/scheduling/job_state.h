#pragma once
// The states of a product job in the job queue, and the phases of a running product operation
// (which jobs report as their sync phase). A phase also has a weak value, the number under
// which it is exchanged outside the program's own types.
//
//   fmt::format("{}", JobState::Running);                              // "Running"
//   toProductOperationPhase(10) == ProductOperationPhase::DownloadingFiles;
//   toWeak(ProductOperationPhase::MovingFiles) == 11;

#include <cstdint>
#include <iosfwd>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::scheduling {

enum class JobState : std::int32_t {
  Scheduled = 0,
  Running = 1,
  Completed = 2,
  Failed = 3,
  Stopping = 4,
  Deleting = 5,
  Removed = 6,
};

enum class ProductOperationPhase : std::int32_t {
  None = 0,
  InstallStarted = 1,
  ScanningInstalledFiles = 2,
  GettingFileList = 3,
  AllocatingDiskSpace = 4,
  DownloadingFiles = 5,
  ApplyingDiffPatches = 6,
  VerifyingPatchedFiles = 7,
  MovingFiles = 8,
  ExecutingSetup = 9,
  Finalizing = 10,
  SyncingCloudStorage = 11,
  InstallComplete = 12,
};

// Both throw std::logic_error for a number without a phase.
ProductOperationPhase toProductOperationPhase(std::int32_t weakValue);
std::int32_t toWeak(ProductOperationPhase phase);

std::ostream& operator<<(std::ostream& stream, ProductOperationPhase phase);

}  // namespace tavrel::scheduling

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<scheduling::JobState> {
  static std::string toValueName(const scheduling::JobState& state);
};

template <>
struct EnumTraits<scheduling::ProductOperationPhase> {
  static std::string toValueName(const scheduling::ProductOperationPhase& phase);
};

}  // namespace tavrel::fundamentals::enum_traits
