#pragma once
// Measures running periods against an injectable steady clock. Each start pairs with the stop
// of the same index; the stopwatch is running while it has more starts than stops.
//
//   Stopwatch stopwatch(stdChronoClock<std::chrono::steady_clock>);  // running
//   work();
//   stopwatch.stop();
//   auto took = stopwatch.stops().back() - stopwatch.starts().back();

#include <chrono>
#include <vector>

#include "fundamentals/simple_clock.h"

namespace tavrel::fundamentals {

class Stopwatch {
public:
  using TimePoint = std::chrono::steady_clock::time_point;

  // A new stopwatch is running.
  explicit Stopwatch(const SimpleClock<std::chrono::steady_clock>& clock);

  // Nothing happens when already running.
  void start();
  // Nothing happens when not running.
  void stop();
  bool isTracking() const;
  // Forgets every period; the stopwatch is stopped until the next `start`.
  void reset();

  // The sum of the periods, a running one counted up to the clock's present.
  std::chrono::steady_clock::duration elapsed() const;

  const std::vector<TimePoint>& starts() const { return starts_; }
  const std::vector<TimePoint>& stops() const { return stops_; }

  // Compares the recorded periods, not the clocks.
  friend bool operator==(const Stopwatch& first, const Stopwatch& second);

private:
  const SimpleClock<std::chrono::steady_clock>& clock_;
  std::vector<TimePoint> starts_;
  std::vector<TimePoint> stops_;
};

}  // namespace tavrel::fundamentals
