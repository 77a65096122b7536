#include "scheduling/job_state.h"

#include <array>
#include <ostream>
#include <stdexcept>

namespace tavrel::scheduling {

namespace {

struct PhaseEntry {
  const char* name;
  std::int32_t weakValue;
};

// Indexed by the phase's own value.
constexpr std::array<PhaseEntry, 13> phases = {{
    {"None", 0},
    {"InstallStarted", 1},
    {"ScanningInstalledFiles", 7},
    {"GettingFileList", 8},
    {"AllocatingDiskSpace", 9},
    {"DownloadingFiles", 10},
    {"ApplyingDiffPatches", 16},
    {"VerifyingPatchedFiles", 17},
    {"MovingFiles", 11},
    {"ExecutingSetup", 12},
    {"Finalizing", 13},
    {"SyncingCloudStorage", 14},
    {"InstallComplete", 15},
}};

const PhaseEntry& entryOf(ProductOperationPhase phase) {
  const auto index = static_cast<std::int32_t>(phase);
  if (index < 0 || index >= static_cast<std::int32_t>(phases.size())) {
    fundamentals::enum_traits::throwUnrecognisedConversion("ProductOperationPhase", phase);
  }
  return phases[static_cast<std::size_t>(index)];
}

}  // namespace

ProductOperationPhase toProductOperationPhase(std::int32_t weakValue) {
  for (std::size_t index = 0; index < phases.size(); ++index) {
    if (phases[index].weakValue == weakValue) return static_cast<ProductOperationPhase>(index);
  }
  throw std::logic_error("Unrecognised ProductOperationPhase, " + std::to_string(weakValue) +
                         ", to enumeration mapping.");
}

std::int32_t toWeak(ProductOperationPhase phase) { return entryOf(phase).weakValue; }

std::ostream& operator<<(std::ostream& stream, ProductOperationPhase phase) { return stream << entryOf(phase).name; }

}  // namespace tavrel::scheduling

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<scheduling::JobState>::toValueName(const scheduling::JobState& state) {
  using scheduling::JobState;
  switch (state) {
    case JobState::Scheduled:
      return "Scheduled";
    case JobState::Running:
      return "Running";
    case JobState::Completed:
      return "Completed";
    case JobState::Failed:
      return "Failed";
    case JobState::Stopping:
      return "Stopping";
    case JobState::Deleting:
      return "Deleting";
    case JobState::Removed:
      return "Removed";
  }
  throwUnrecognisedConversion("JobState", state);
}

std::string EnumTraits<scheduling::ProductOperationPhase>::toValueName(const scheduling::ProductOperationPhase& phase) {
  return scheduling::entryOf(phase).name;
}

}  // namespace tavrel::fundamentals::enum_traits
