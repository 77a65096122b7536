#pragma once
// A transfer rate or bandwidth limit in bytes per second, with integer arithmetic.
//
//   http::BytesPerSecond limit(10 * 1024 * 1024);
//   auto perSlice = limit / 200;                 // truncates
//   fmt::format("{}", limit);                    // "10485760 bytes/s"

#include <cstdint>
#include <ostream>

#include <fmt/format.h>

namespace tavrel::http {

class BytesPerSecond {
public:
  constexpr explicit BytesPerSecond(std::uint64_t bytesPs = 0) : bytesPs_(bytesPs) {}

  constexpr std::uint64_t bytesPs() const { return bytesPs_; }

  friend constexpr bool operator==(BytesPerSecond, BytesPerSecond) = default;
  friend constexpr BytesPerSecond operator+(BytesPerSecond left, BytesPerSecond right) {
    return BytesPerSecond(left.bytesPs_ + right.bytesPs_);
  }
  friend constexpr BytesPerSecond operator-(BytesPerSecond left, BytesPerSecond right) {
    return BytesPerSecond(left.bytesPs_ - right.bytesPs_);
  }
  constexpr BytesPerSecond& operator+=(BytesPerSecond other) {
    bytesPs_ += other.bytesPs_;
    return *this;
  }
  friend constexpr BytesPerSecond operator*(BytesPerSecond rate, std::uint64_t factor) {
    return BytesPerSecond(rate.bytesPs_ * factor);
  }
  // The divisor must not be zero.
  friend constexpr BytesPerSecond operator/(BytesPerSecond rate, std::uint64_t divisor) {
    return BytesPerSecond(rate.bytesPs_ / divisor);
  }

private:
  std::uint64_t bytesPs_;
};

inline std::ostream& operator<<(std::ostream& stream, BytesPerSecond rate) {
  return stream << rate.bytesPs() << " bytes/s";
}

}  // namespace tavrel::http

template <>
struct fmt::formatter<tavrel::http::BytesPerSecond> : fmt::formatter<std::uint64_t> {
  template <typename FormatContext>
  auto format(tavrel::http::BytesPerSecond rate, FormatContext& context) const {
    return fmt::format_to(context.out(), "{} bytes/s", rate.bytesPs());
  }
};
