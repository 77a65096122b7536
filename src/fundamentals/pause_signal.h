#pragma once
// Pausing long work from another thread.
//
// `PauseSignal` is the flag a worker watches; `PauseState` is the set of reasons for which an
// owner keeps it set; `waitWhenPaused` blocks the worker while the flag is set.
//
//   for (auto& file : files) {
//     waitWhenPaused(pauseSignal, abortSignal);  // returns on unpause or abort
//     if (abortSignal) return;
//     install(file);
//   }

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "fundamentals/abort_signal.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/string_algorithms.h"

namespace tavrel::fundamentals {

class PauseSignal {
public:
  constexpr PauseSignal() = default;
  PauseSignal(const PauseSignal&) = delete;
  PauseSignal& operator=(const PauseSignal&) = delete;

  explicit operator bool() const { return paused_.load(); }
  void pause() { paused_.store(true); }
  void unpause() { paused_.store(false); }

  // Never set; for operations that take a signal but cannot be paused.
  static const PauseSignal nonPauseable_;

private:
  std::atomic<bool> paused_{false};
};

enum class PauseReason : std::int32_t {
  RequestedByUser = 0,
  ConnectionProblem = 1,
  GameLaunched = 2,
};

// The reasons for which work is paused, each at most once.
struct PauseState {
  std::set<PauseReason> reasons;

  bool isSet() const { return !reasons.empty(); }
  friend bool operator==(const PauseState&, const PauseState&) = default;
};

// Waits, polling every `interval`, while the pause signal is set and `condition` gives true;
// the condition is called only while paused. No time limit.
void waitWhenPaused(const PauseSignal& pause, const SimpleClock<std::chrono::steady_clock>& clock,
                    std::chrono::milliseconds interval, const std::function<bool()>& condition);
// Waits while paused and not aborted, polling every 2 s.
void waitWhenPaused(const PauseSignal& pause, const AbortSignal& abort);
// Waits while paused.
void waitWhenPaused(const PauseSignal& pause);

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {
template <>
std::string toString<PauseReason>(const PauseReason& value);
}  // namespace tavrel::fundamentals::string_algorithms
