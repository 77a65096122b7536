#pragma once
// A transfer rate or bandwidth limit in bytes per second.
//
//   http::BytesPerSecond limit(10 * 1024 * 1024);
//   settings.write(limit.bytesPs());

#include <cstdint>

namespace tavrel::http {

class BytesPerSecond {
public:
  constexpr explicit BytesPerSecond(std::uint32_t bytesPs) : bytesPs_(bytesPs) {}

  constexpr std::uint32_t bytesPs() const { return bytesPs_; }

  friend constexpr bool operator==(BytesPerSecond, BytesPerSecond) = default;

private:
  std::uint32_t bytesPs_;
};

}  // namespace tavrel::http
