#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "peer/zarn_utils/scheduling/scheduler.h"

namespace {

using zarn_1_92_2::TimeInterval;

TimeInterval Ms(std::uint64_t milliseconds) { return TimeInterval(milliseconds * 1000); }

class PeerSchedulerTest : public ::testing::Test {
protected:
  std::shared_ptr<zarn_1_92_2::UnsafeCallbackTask> Task(TimeInterval delay, bool recurring, bool instant,
                                                        std::function<void()> callback) {
    return std::make_shared<zarn_1_92_2::UnsafeCallbackTask>(delay, recurring, instant, std::move(callback));
  }
  std::shared_ptr<zarn_1_92_2::UnsafeCallbackTask> Recording(const std::string& name, TimeInterval delay,
                                                             bool recurring = false, bool instant = false) {
    return Task(delay, recurring, instant, [this, name] { runs.push_back(name); });
  }

  zarn::testing::FakeTimeProvider clock;
  zarn_1_92_2::DataProcessorManager manager;
  zarn_1_92_2::Scheduler scheduler{&manager, &clock};
  std::vector<std::string> runs;
};

TEST_F(PeerSchedulerTest, RunsInstantTasksFirstThenDueTasksByTimeAndSchedulingOrder) {
  scheduler.Schedule(Recording("a", Ms(5)));
  scheduler.Schedule(Recording("b", Ms(5)));
  scheduler.Schedule(Recording("early", Ms(1)));
  scheduler.Schedule(Recording("later", Ms(6)));
  scheduler.Schedule(Recording("instant", Ms(60'000), false, true));
  scheduler.Schedule(Task(Ms(0), false, true, [this] {
    runs.push_back("spawner");
    scheduler.Schedule(Recording("spawned", Ms(0), false, true));
  }));
  clock.AdvanceMilliseconds(5);
  manager.ProcessData();
  EXPECT_EQ(runs, (std::vector<std::string>{"instant", "spawner", "early", "a", "b"}));
  manager.ProcessData();
  EXPECT_EQ(runs.back(), "spawned");
}

TEST_F(PeerSchedulerTest, RecurringTaskKeepsItsGridAndSkipsMissedRuns) {
  std::vector<std::uint64_t> times;
  const std::uint64_t start = clock.GetTime().GetMicroseconds();
  scheduler.Schedule(Task(Ms(10), true, false, [&] { times.push_back(clock.GetTime().GetMicroseconds() - start); }));
  for (int call = 0; call < 6; ++call) {
    clock.AdvanceMilliseconds(4);
    manager.ProcessData();
  }
  clock.AdvanceMilliseconds(35);
  manager.ProcessData();
  clock.AdvanceMilliseconds(9);
  manager.ProcessData();
  clock.AdvanceMilliseconds(1);
  manager.ProcessData();
  EXPECT_EQ(times, (std::vector<std::uint64_t>{12000, 20000, 59000, 69000}));
}

TEST_F(PeerSchedulerTest, TasksTakenForACallStillRunAfterOneThrows) {
  scheduler.Schedule(Recording("instant", Ms(0), false, true));
  scheduler.Schedule(Task(Ms(1), false, false, [] { throw std::runtime_error("first"); }));
  scheduler.Schedule(Task(Ms(2), true, false, [] { throw std::logic_error("second"); }));
  scheduler.Schedule(Recording("after", Ms(3)));
  scheduler.Schedule(Recording("not yet due", Ms(10)));
  clock.AdvanceMilliseconds(3);
  try {
    manager.ProcessData();
    FAIL() << "the first exception leaves the call";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "first");
  }
  EXPECT_EQ(runs, (std::vector<std::string>{"instant", "after"}));
  // The recurring task that threw is gone; the next call runs normally.
  clock.AdvanceMilliseconds(10);
  EXPECT_NO_THROW(manager.ProcessData());
  EXPECT_EQ(runs, (std::vector<std::string>{"instant", "after", "not yet due"}));
}

TEST_F(PeerSchedulerTest, ScopedTimeoutFiresOnlyWhileItsOwnerLives) {
  int fired = 0;
  auto kept = std::make_unique<zarn_1_92_2::ScopedTimeout>(&scheduler, Ms(5), [&] { ++fired; });
  auto dropped = std::make_unique<zarn_1_92_2::ScopedTimeout>(&scheduler, Ms(5), [&] { fired += 100; });
  EXPECT_EQ(kept->GetDelay(), Ms(5));
  clock.AdvanceMilliseconds(4);
  manager.ProcessData();
  dropped.reset();
  clock.AdvanceMilliseconds(1);
  manager.ProcessData();
  manager.ProcessData();
  EXPECT_EQ(fired, 1);
}

TEST_F(PeerSchedulerTest, DefaultTaskRunsOnceAtTheNextCall) {
  class Counting : public zarn_1_92_2::DeferredTaskBase {
  public:
    void Run() override { ++runs; }
    int runs = 0;
  };
  auto task = std::make_shared<Counting>();
  EXPECT_TRUE(task->IsActive() && task->IsInstantRun() && !task->IsRecurring());
  scheduler.Schedule(task);
  manager.ProcessData();
  manager.ProcessData();
  EXPECT_EQ(task->runs, 1);
}

TEST_F(PeerSchedulerTest, SmartCallbackFiresOnceAfterTheLastScheduling) {
  int fired = 0;
  zarn_1_92_2::SmartCallbackTask callback(&scheduler, [&] { ++fired; });
  callback.Schedule(Ms(5));
  clock.AdvanceMilliseconds(3);
  callback.Schedule(Ms(5));
  EXPECT_TRUE(callback.IsScheduled());
  clock.AdvanceMilliseconds(3);
  manager.ProcessData();
  EXPECT_EQ(fired, 0);
  clock.AdvanceMilliseconds(2);
  manager.ProcessData();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(callback.IsScheduled());
}

}  // namespace
