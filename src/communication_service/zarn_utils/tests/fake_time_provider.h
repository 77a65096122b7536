#pragma once
// A clock that moves only when the test says so.

#include <atomic>
#include <cstdint>

#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn::testing {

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
