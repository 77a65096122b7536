#pragma once
// `TimeCounter`: a start time read from a clock and a time-out in one duration unit. A counter
// has expired when its time-out is not 0 and the elapsed time, truncated to the unit, has
// reached it; a time-out of 0 never expires.
//
//   TimeCounter<std::chrono::milliseconds> counter(1500ms);
//   if (counter.expired()) resend();

#include <chrono>

#include "fundamentals/simple_clock.h"

namespace tavrel::fundamentals {

template <typename Unit, typename Clock = std::chrono::steady_clock>
class TimeCounter {
public:
  explicit TimeCounter(Unit timeout, const SimpleClock<Clock>& clock = stdChronoClock<Clock>)
      : clock_(&clock), start_(clock.now()), timeout_(timeout) {}

  Unit elapsed() const { return std::chrono::duration_cast<Unit>(clock_->now() - start_); }
  bool expired() const { return timeout_.count() != 0 && elapsed() >= timeout_; }
  Unit timeout() const { return timeout_; }

private:
  const SimpleClock<Clock>* clock_;
  typename Clock::time_point start_;
  Unit timeout_;
};

}  // namespace tavrel::fundamentals
