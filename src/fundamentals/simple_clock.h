#pragma once
// The clock interface that waits, stopwatches and timers read, so that tests can put a clock
// of their own in place of the real one.
//
//   void poll(const SimpleClock<std::chrono::steady_clock>& clock);
//   poll(stdChronoClock<std::chrono::steady_clock>);   // the real steady clock

#include <chrono>

namespace tavrel::fundamentals {

template <typename Clock>
class SimpleClock {
public:
  using clock = Clock;
  using time_point = typename Clock::time_point;
  using duration = typename Clock::duration;

  virtual ~SimpleClock() = default;
  virtual time_point now() const = 0;
};

// Reads the standard clock.
template <typename Clock>
class StdChronoClock final : public SimpleClock<Clock> {
public:
  typename Clock::time_point now() const override { return Clock::now(); }
};

// The process-wide object that reads the standard clock `Clock`.
template <typename Clock>
inline const StdChronoClock<Clock> stdChronoClock{};

using SteadyClock = SimpleClock<std::chrono::steady_clock>;
using SystemClock = SimpleClock<std::chrono::system_clock>;

}  // namespace tavrel::fundamentals
