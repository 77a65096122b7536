#include "fundamentals/pause_signal.h"

#include <array>

#include "fundamentals/wait_while.h"

namespace tavrel::fundamentals {

constinit const PauseSignal PauseSignal::nonPauseable_{};

void waitWhenPaused(const PauseSignal& pause, const SimpleClock<std::chrono::steady_clock>& clock,
                    std::chrono::milliseconds interval, const std::function<bool()>& condition) {
  waitWhile([&] { return static_cast<bool>(pause) && condition(); }, clock, interval,
            std::chrono::milliseconds::zero());
}

void waitWhenPaused(const PauseSignal& pause, const AbortSignal& abort) {
  using namespace std::chrono_literals;
  waitWhenPaused(pause, stdChronoClock<std::chrono::steady_clock>, 2000ms, [&abort] { return !abort; });
}

void waitWhenPaused(const PauseSignal& pause) { waitWhenPaused(pause, AbortSignal::nonAbortable_); }

}  // namespace tavrel::fundamentals

namespace tavrel::fundamentals::string_algorithms {

template <>
std::string toString<PauseReason>(const PauseReason& value) {
  static constexpr std::array<std::string_view, 3> names{"RequestedByUser", "ConnectionProblem", "GameLaunched"};
  return enum_traits::nameInSequence("PauseReason", names, value);
}

}  // namespace tavrel::fundamentals::string_algorithms
