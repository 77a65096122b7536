#pragma once
// Polling waits with an optional limit.
//
//   using namespace std::chrono_literals;
//   waitWhile([&] { return worker.isBusy(); }, stdChronoClock<std::chrono::steady_clock>, 100ms, 5s);
//
// An interval of zero polls without sleeping; a limit of zero waits without limit. When the
// limit is reached, `TimeoutError` "The waiting timeout was triggered." is thrown.

#include <chrono>
#include <functional>
#include <thread>

#include "fundamentals/simple_clock.h"
#include "fundamentals/timeout_error.h"

namespace tavrel::fundamentals {

// Returns as soon as `condition` gives false. The elapsed time is counted in whole units of
// the limit's duration type, truncated.
template <typename IntervalDuration, typename LimitDuration>
void waitWhile(const std::function<bool()>& condition, const SimpleClock<std::chrono::steady_clock>& clock,
               const IntervalDuration& interval, const LimitDuration& limit) {
  const auto start = clock.now();
  while (condition()) {
    if (limit > LimitDuration::zero() && std::chrono::duration_cast<LimitDuration>(clock.now() - start) >= limit) {
      throw TimeoutError("The waiting timeout was triggered.");
    }
    if (interval > IntervalDuration::zero()) std::this_thread::sleep_for(interval);
  }
}

// Returns as soon as `condition` gives true.
template <typename IntervalDuration, typename LimitDuration>
void waitUntil(const std::function<bool()>& condition, const SimpleClock<std::chrono::steady_clock>& clock,
               const IntervalDuration& interval, const LimitDuration& limit) {
  if (!condition) throw std::bad_function_call();
  waitWhile([&condition] { return !condition(); }, clock, interval, limit);
}

}  // namespace tavrel::fundamentals
