#pragma once
// One progress report of a retrieval: its phase and three fractions of its work.

#include "scheduling/job_state.h"

namespace tavrel::content_system {

struct ProgressUpdate {
  scheduling::ProductOperationPhase phase = scheduling::ProductOperationPhase::None;
  // Allocation share, or downloaded and hashed bytes weighted by the hashing factor.
  float progress = 0.0f;
  float patchingProgress = 0.0f;
  float verificationProgress = 0.0f;
};

}  // namespace tavrel::content_system
