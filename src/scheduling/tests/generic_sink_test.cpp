#include "scheduling/generic_sink.h"

#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "tests/support/thrown_message.h"

namespace tavrel::scheduling {
namespace {

using namespace std::chrono_literals;

class ManualSteadyClock : public fundamentals::SimpleClock<std::chrono::steady_clock> {
public:
  time_point now() const override { return now_; }
  void advance(std::chrono::milliseconds by) { now_ += by; }

private:
  time_point now_{std::chrono::hours(1)};
};

TEST(GenericSinkTest, ABatchGoesWhenItsFirstItemWaitedLongEnoughOrAdditionsPaused) {
  ManualSteadyClock clock;
  std::vector<std::set<int>> batches;
  GenericSink<int, std::set<int>> sink("numbers", 2000ms, 200ms, clock,
                                       [&](std::set<int> items) { batches.push_back(std::move(items)); });
  EXPECT_FALSE(sink.signalIfExpired());

  // Steady additions keep the batch open until the maximum delay.
  for (int step = 0; step < 10; ++step) {
    sink.add(step % 3);
    clock.advance(199ms);
    EXPECT_FALSE(sink.signalIfExpired()) << step;
  }
  clock.advance(10ms);
  EXPECT_TRUE(sink.signalIfExpired());
  EXPECT_EQ(batches, (std::vector<std::set<int>>{{0, 1, 2}}));
  EXPECT_EQ(sink.size(), 0u);

  // A pause after the last addition is enough.
  sink.add(7);
  clock.advance(200ms);
  EXPECT_TRUE(sink.signalIfExpired());
  EXPECT_EQ(batches.back(), std::set<int>{7});
}

TEST(GenericSinkTest, ZeroDelaysNeverExpireAnEqualItemMovesToTheEndAndAFailingCallbackDropsTheBatch) {
  ManualSteadyClock clock;
  std::vector<std::vector<int>> batches;
  GenericSink<int, std::vector<int>> sink("ordered", 0ms, 100ms, clock,
                                          [&](std::vector<int> items) { batches.push_back(std::move(items)); });
  sink.add(1);
  sink.add(2);
  sink.add(1);
  clock.advance(std::chrono::hours(1));
  ASSERT_TRUE(sink.signalIfExpired());
  EXPECT_EQ(batches.back(), (std::vector<int>{2, 1}));

  GenericSink<int, std::vector<int>> never("never", 0ms, 0ms, clock, [](std::vector<int>) {});
  never.add(1);
  clock.advance(std::chrono::hours(1));
  EXPECT_FALSE(never.signalIfExpired());

  GenericSink<int, std::vector<int>> failing("failing", 0ms, 1ms, clock,
                                             [](std::vector<int>) { throw std::runtime_error("no"); });
  failing.add(1);
  clock.advance(1ms);
  EXPECT_THROW(failing.signalIfExpired(), std::runtime_error);
  EXPECT_EQ(failing.size(), 0u);

  EXPECT_EQ(test_support::messageOf<error_handling::TracedError>(
                [&] { GenericSink<int, std::vector<int>>("empty", 1ms, 1ms, clock, {}); }),
            "Sink 'empty' callback may not be null!");
}

}  // namespace
}  // namespace tavrel::scheduling
