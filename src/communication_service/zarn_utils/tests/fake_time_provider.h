#pragma once
// A clock that moves only when the test says so.

#include <atomic>
#include <cstdint>

#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn::testing {

// Microseconds in a second, the unit of zarn's times.
inline constexpr std::uint64_t kSecond = 1'000'000;
// 2024-05-01T10:20:30Z, checked with `date -u -d 2024-05-01T10:20:30Z +%s`.
inline constexpr std::uint64_t kMay1st = 1714558830ull * kSecond;

class FakeTimeProvider : public ITimeProvider {
public:
  explicit FakeTimeProvider(std::uint64_t start = 1'000'000'000) : now_(start) {}
  Time GetTime() const override { return Time(now_.load()); }
  void Advance(std::uint64_t microseconds) { now_ += microseconds; }
  void AdvanceMilliseconds(std::uint64_t milliseconds) { Advance(milliseconds * 1000); }

private:
  std::atomic<std::uint64_t> now_;
};

}  // namespace zarn::testing
