#include "fundamentals/stopwatch.h"

namespace tavrel::fundamentals {

Stopwatch::Stopwatch(const SimpleClock<std::chrono::steady_clock>& clock) : clock_(clock) { start(); }

void Stopwatch::start() {
  if (isTracking()) return;
  starts_.push_back(clock_.now());
}

void Stopwatch::stop() {
  if (!isTracking()) return;
  stops_.push_back(clock_.now());
}

bool Stopwatch::isTracking() const { return starts_.size() > stops_.size(); }

void Stopwatch::reset() {
  starts_.clear();
  stops_.clear();
}

std::chrono::steady_clock::duration Stopwatch::elapsed() const {
  std::chrono::steady_clock::duration total{0};
  for (std::size_t lap = 0; lap < starts_.size(); ++lap) {
    const TimePoint end = lap < stops_.size() ? stops_[lap] : clock_.now();
    total += end - starts_[lap];
  }
  return total;
}

bool operator==(const Stopwatch& first, const Stopwatch& second) {
  return first.starts_ == second.starts_ && first.stops_ == second.stops_;
}

}  // namespace tavrel::fundamentals
