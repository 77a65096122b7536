#include "product_management/utc_time_text.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

namespace tavrel::product_management::internals {

std::string utcDateTime(std::chrono::time_point<std::chrono::system_clock, std::chrono::seconds> time) {
  return fmt::format("{:%Y-%m-%d %H:%M:%S}", fmt::gmtime(std::chrono::system_clock::to_time_t(time)));
}

std::string utcDateTimeWithMicroseconds(
    std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds> time) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
  return fmt::format("{}.{:06}", utcDateTime(seconds), (time - seconds).count());
}

}  // namespace tavrel::product_management::internals
