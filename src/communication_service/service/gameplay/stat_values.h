#pragma once
// When two statistic values count as the same: floats within one float epsilon of the larger
// magnitude (or beyond every finite product), integers exactly.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tavrel::communication_service::internals {

inline bool SameStatValue(float stored, float sent) {
  const float tolerance = std::max(std::fabs(stored), std::fabs(sent)) * std::numeric_limits<float>::epsilon();
  return std::isinf(tolerance) || std::fabs(stored - sent) <= tolerance;
}

inline bool SameStatValue(std::int32_t stored, std::int32_t sent) { return stored == sent; }

}  // namespace tavrel::communication_service::internals
