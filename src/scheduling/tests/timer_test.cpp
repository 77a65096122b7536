#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "scheduling/timer.h"

namespace tavrel::scheduling {
namespace {

using namespace std::chrono_literals;

// Waits until the count reaches `count`, for at most ten seconds.
bool reaches(const std::atomic<int>& counter, int count) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (counter < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(TimerTest, FiresRepeatedlyUntilStoppedAndNeverAfter) {
  std::atomic<int> firings{0};
  Timer timer("repeating", 5ms, [&] {
    ++firings;
    if (firings == 2) throw std::runtime_error("one bad firing");
  });
  EXPECT_TRUE(reaches(firings, 4));
  timer.stop();
  const int stoppedAt = firings;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(stoppedAt, firings);
  timer.stop();
}

TEST(TimerTest, OneShotFiresOnceAfterItsDelayAndDestructionCancelsAPendingOne) {
  std::atomic<int> once{0};
  const auto started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point firedAt;
  {
    Timer timer(
        "one shot", 0ms,
        [&] {
          firedAt = std::chrono::steady_clock::now();
          ++once;
        },
        30ms, 1);
    EXPECT_TRUE(reaches(once, 1));
  }
  EXPECT_EQ(1, once);
  EXPECT_GE(firedAt - started, 30ms);

  std::atomic<int> never{0};
  {
    Timer pending(
        "pending", 0ms, [&] { ++never; }, std::chrono::hours(1), 1);
  }
  EXPECT_EQ(0, never);
}

}  // namespace
}  // namespace tavrel::scheduling
