#include <atomic>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/stopwatch.h"
#include "fundamentals/wait_while.h"

namespace tavrel::fundamentals {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// A steady clock that moves only when told, or by a fixed step on every reading.
class ManualClock final : public SimpleClock<Steady> {
public:
  explicit ManualClock(Steady::duration step = {}) : step_(step) {}
  Steady::time_point now() const override {
    now_ += step_;
    return now_;
  }
  void advance(Steady::duration by) { now_ += by; }

private:
  Steady::duration step_;
  mutable Steady::time_point now_{};
};

TEST(AbortSignals, RaiseReplaceAndReset) {
  AbortSignal signal;
  EXPECT_FALSE(signal);
  EXPECT_EQ(signal.reason(), AbortReason::None);
  signal.signal(AbortReason::AuthLost);
  signal.signal(AbortReason::ClientShutdown);
  EXPECT_TRUE(signal);
  EXPECT_EQ(signal.reason(), AbortReason::ClientShutdown);
  signal.reset();
  EXPECT_FALSE(signal);
  EXPECT_EQ(signal.reason(), AbortReason::None);
  EXPECT_FALSE(AbortSignal::nonAbortable_);
  EXPECT_FALSE(PauseSignal::nonPauseable_);
}

TEST(AbortSignals, ReasonsPrintByNameOnly) {
  EXPECT_EQ(fmt::format("{}", AbortReason::UserRequestedDelete), "UserRequestedDelete");
  std::ostringstream stream;
  stream << AbortReason::ProductUninstalled;
  EXPECT_EQ(stream.str(), "ProductUninstalled");
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:r}"), AbortReason::None), fmt::format_error);
  EXPECT_THROW((void)fmt::format("{}", static_cast<AbortReason>(6)), std::logic_error);
}

TEST(PauseReasons, NamesAndState) {
  EXPECT_EQ(string_algorithms::toString(PauseReason::ConnectionProblem), "ConnectionProblem");
  EXPECT_THROW(string_algorithms::toString(static_cast<PauseReason>(3)), std::logic_error);
  PauseState state;
  EXPECT_FALSE(state.isSet());
  state.reasons.insert(PauseReason::GameLaunched);
  state.reasons.insert(PauseReason::GameLaunched);
  EXPECT_TRUE(state.isSet());
  EXPECT_EQ(state.reasons.size(), 1u);
}

TEST(WaitWhile, ReturnsWhenTheConditionClears) {
  ManualClock clock;
  int calls = 0;
  waitWhile([&] { return ++calls < 3; }, clock, 0ms, 1s);
  EXPECT_EQ(calls, 3);
  waitUntil([&] { return ++calls > 5; }, clock, 0ms, 0s);
  EXPECT_EQ(calls, 6);
}

TEST(WaitWhile, LimitCountsWholeUnitsOfItsType) {
  // Every reading moves the clock by 400 ms: after the start, 0.4 s, 0.8 s, 1.2 s...
  ManualClock clock(400ms);
  int calls = 0;
  try {
    waitWhile([&] { return ++calls, true; }, clock, 0ms, 1s);
    FAIL() << "no timeout";
  } catch (const TimeoutError& error) {
    EXPECT_EQ(error.message(), "The waiting timeout was triggered.");
  }
  // 1.2 s is the first reading with one whole second elapsed.
  EXPECT_EQ(calls, 3);
}

TEST(WaitWhile, ZeroLimitWaitsWithoutLimitAndEmptyConditionsFail) {
  ManualClock clock(1h);
  int calls = 0;
  waitWhile([&] { return ++calls < 50; }, clock, 0ms, 0s);
  EXPECT_EQ(calls, 50);
  EXPECT_THROW(waitWhile(std::function<bool()>{}, clock, 0ms, 1s), std::bad_function_call);
  EXPECT_THROW(waitUntil(std::function<bool()>{}, clock, 0ms, 1s), std::bad_function_call);
}

TEST(WaitWhile, SleepsTheIntervalOnTheRealClock) {
  int calls = 0;
  const auto start = Steady::now();
  waitWhile([&] { return ++calls < 3; }, stdChronoClock<Steady>, 20ms, 0ms);
  EXPECT_GE(Steady::now() - start, 40ms);
  EXPECT_THROW(waitWhile([] { return true; }, stdChronoClock<Steady>, 5ms, 30ms), TimeoutError);
}

TEST(WaitWhenPaused, ReturnsAtOnceWhenNotPausedOrAborted) {
  PauseSignal pause;
  AbortSignal abort;
  const auto start = Steady::now();
  waitWhenPaused(pause, abort);
  pause.pause();
  abort.signal(AbortReason::ClientShutdown);
  waitWhenPaused(pause, abort);
  EXPECT_LT(Steady::now() - start, 500ms);
}

TEST(WaitWhenPaused, ConditionIsAskedOnlyWhilePaused) {
  PauseSignal pause;
  ManualClock clock;
  int calls = 0;
  waitWhenPaused(pause, clock, 0ms, [&] { return ++calls < 3; });
  EXPECT_EQ(calls, 0);
  pause.pause();
  waitWhenPaused(pause, clock, 0ms, [&] { return ++calls < 3; });
  EXPECT_EQ(calls, 3);
  EXPECT_THROW(waitWhenPaused(pause, clock, 0ms, {}), std::bad_function_call);
}

TEST(WaitWhenPaused, NoticesAnUnpauseWithinTheTwoSecondPoll) {
  PauseSignal pause;
  pause.pause();
  std::thread unpauser([&] {
    std::this_thread::sleep_for(100ms);
    pause.unpause();
  });
  const auto start = Steady::now();
  waitWhenPaused(pause);
  const auto waited = Steady::now() - start;
  unpauser.join();
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 3s);
}

TEST(Stopwatches, StartsRunningAndPairsStops) {
  ManualClock clock;
  Stopwatch stopwatch(clock);
  EXPECT_TRUE(stopwatch.isTracking());
  EXPECT_EQ(stopwatch.starts().size(), 1u);
  EXPECT_TRUE(stopwatch.stops().empty());

  stopwatch.start();
  EXPECT_EQ(stopwatch.starts().size(), 1u);
  clock.advance(5s);
  stopwatch.stop();
  stopwatch.stop();
  EXPECT_FALSE(stopwatch.isTracking());
  ASSERT_EQ(stopwatch.stops().size(), 1u);
  EXPECT_EQ(stopwatch.stops()[0] - stopwatch.starts()[0], 5s);

  stopwatch.start();
  EXPECT_TRUE(stopwatch.isTracking());
  EXPECT_EQ(stopwatch.starts().size(), 2u);

  stopwatch.reset();
  EXPECT_FALSE(stopwatch.isTracking());
  EXPECT_TRUE(stopwatch.starts().empty());
  EXPECT_TRUE(stopwatch.stops().empty());
  stopwatch.stop();
  EXPECT_TRUE(stopwatch.stops().empty());
}

TEST(Stopwatches, EqualityComparesPeriodsNotClocks) {
  ManualClock first;
  ManualClock second;
  Stopwatch a(first);
  Stopwatch b(second);
  EXPECT_TRUE(a == b);
  first.advance(1s);
  a.stop();
  EXPECT_FALSE(a == b);
  b.stop();
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace tavrel::fundamentals
