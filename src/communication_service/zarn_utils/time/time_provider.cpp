#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn {

TimeProvider::TimeProvider()
    : steadyStart_(std::chrono::steady_clock::now()),
      systemStartMicroseconds_(static_cast<std::uint64_t>(
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count())) {}

TimeProvider& TimeProvider::GetInstance() {
  static TimeProvider instance;
  return instance;
}

Time TimeProvider::GetTime() const {
  const auto advance = std::chrono::steady_clock::now() - steadyStart_;
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(advance).count();
  return Time(systemStartMicroseconds_ + static_cast<std::uint64_t>(nanoseconds) / 1000);
}

}  // namespace zarn
