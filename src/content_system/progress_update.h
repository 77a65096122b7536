#pragma once
// One progress report of a retrieval: its phase and how far the phase has come.

#include <cstdint>

#include "scheduling/job_state.h"

namespace tavrel::content_system {

struct ProgressUpdate {
  scheduling::ProductOperationPhase phase = scheduling::ProductOperationPhase::None;
  std::uint64_t downloadedBytes = 0;
  std::uint64_t totalDownloadBytes = 0;
  std::uint64_t verifiedBytes = 0;
  float progress = 0.0f;
};

}  // namespace tavrel::content_system
