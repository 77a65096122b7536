#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/scheduling/smart_callback_task.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"

namespace {

using zarn::TimeInterval;

TimeInterval Ms(std::uint64_t milliseconds) { return TimeInterval(milliseconds * 1000); }

class SchedulerTest : public ::testing::Test {
protected:
  std::shared_ptr<zarn::UnsafeCallbackTask> Task(TimeInterval delay, bool recurring, bool instant,
                                                 std::function<void()> callback) {
    return std::make_shared<zarn::UnsafeCallbackTask>(delay, recurring, instant, std::move(callback));
  }
  std::shared_ptr<zarn::UnsafeCallbackTask> Recording(const std::string& name, TimeInterval delay,
                                                      bool recurring = false, bool instant = false) {
    return Task(delay, recurring, instant, [this, name] { runs.push_back(name); });
  }
  void Pass() { manager.ProcessData(); }

  zarn::testing::FakeTimeProvider clock;
  zarn::DataProcessorManager manager;
  zarn::Scheduler scheduler{&manager, &clock};
  std::vector<std::string> runs;
};

TEST_F(SchedulerTest, TasksRunWhenDueWithInstantOnesFirstAndTiesInSchedulingOrder) {
  scheduler.Schedule(Recording("a", Ms(5)));
  scheduler.Schedule(Recording("b", Ms(5)));
  scheduler.Schedule(Recording("early", Ms(1)));
  scheduler.Schedule(Recording("c", Ms(5)));
  scheduler.Schedule(Recording("instant", Ms(60'000), false, true));
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"instant"}));
  clock.AdvanceMilliseconds(4);
  Pass();
  clock.AdvanceMilliseconds(1);
  scheduler.Schedule(Recording("instant2", Ms(0), false, true));
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"instant", "early", "instant2", "a", "b", "c"}));
  Pass();
  EXPECT_EQ(runs.size(), 6u);
}

TEST_F(SchedulerTest, TaskScheduledDuringAPassRunsInTheNextPass) {
  scheduler.Schedule(Task(Ms(0), false, false, [this] {
    runs.push_back("outer");
    scheduler.Schedule(Recording("inner", Ms(0)));
    scheduler.Schedule(Recording("inner-instant", Ms(0), false, true));
  }));
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"outer"}));
  Pass();
  EXPECT_EQ(runs, (std::vector<std::string>{"outer", "inner-instant", "inner"}));
}

TEST_F(SchedulerTest, RecurringTaskKeepsItsRhythmAndSkipsMissedRuns) {
  std::vector<std::uint64_t> runTimes;
  const std::uint64_t start = clock.GetTime().GetMicroseconds();
  scheduler.Schedule(Task(Ms(10), true, false, [&] { runTimes.push_back(clock.GetTime().GetMicroseconds() - start); }));
  for (int pass = 0; pass < 8; ++pass) {
    clock.AdvanceMilliseconds(4);
    Pass();
  }
  // Passes at 4, 8, ... 32 ms: due at 10, 20, 30 ms, run in the first pass at or after each.
  EXPECT_EQ(runTimes, (std::vector<std::uint64_t>{12'000, 20'000, 32'000}));
  // Next due time is 40 ms; a pause to 75 ms runs it once, and the next is due at 85 ms.
  clock.Advance(75'000 - 32'000);
  Pass();
  clock.Advance(9'000);
  Pass();
  clock.Advance(1'000);
  Pass();
  EXPECT_EQ(runTimes, (std::vector<std::uint64_t>{12'000, 20'000, 32'000, 75'000, 85'000}));
}

TEST_F(SchedulerTest, RecurringInstantTaskRunsAtOnceThenEveryDelay) {
  int count = 0;
  scheduler.Schedule(Task(Ms(10), true, true, [&] { ++count; }));
  Pass();
  EXPECT_EQ(count, 1);
  clock.AdvanceMilliseconds(9);
  Pass();
  EXPECT_EQ(count, 1);
  clock.AdvanceMilliseconds(1);
  Pass();
  EXPECT_EQ(count, 2);
}

TEST_F(SchedulerTest, DeactivatedTasksNeverRunAndAreNotRescheduled) {
  int count = 0;
  auto recurring = Task(Ms(1), true, false, [&] { ++count; });
  auto once = Task(Ms(1), false, false, [&] { ++count; });
  scheduler.Schedule(recurring);
  scheduler.Schedule(once);
  clock.AdvanceMilliseconds(1);
  Pass();
  EXPECT_EQ(count, 2);
  recurring->Deactivate();
  clock.AdvanceMilliseconds(1);
  Pass();
  EXPECT_EQ(count, 2);
  EXPECT_EQ(recurring.use_count(), 1) << "the scheduler drops a deactivated task";
}

TEST_F(SchedulerTest, ThrowingTaskLeavesThePassAndDropsItsRest) {
  scheduler.Schedule(Task(Ms(0), true, false, [] { throw std::runtime_error("boom"); }));
  scheduler.Schedule(Recording("after", Ms(0)));
  EXPECT_THROW(Pass(), std::runtime_error);
  clock.AdvanceMilliseconds(1);
  Pass();
  EXPECT_TRUE(runs.empty());
}

TEST_F(SchedulerTest, TasksScheduledFromOtherThreadsRunOnThePassingThread) {
  const auto mainThread = std::this_thread::get_id();
  std::atomic<int> onMain = 0;
  std::vector<std::thread> workers;
  for (int worker = 0; worker < 4; ++worker) {
    workers.emplace_back([&] {
      for (int task = 0; task < 100; ++task) {
        scheduler.Schedule(Task(Ms(0), false, task % 2 == 0, [&] {
          if (std::this_thread::get_id() == mainThread) ++onMain;
        }));
      }
    });
  }
  for (auto& worker : workers) worker.join();
  Pass();
  EXPECT_EQ(onMain, 400);
}

TEST_F(SchedulerTest, SmartCallbackTaskReschedulingReplacesThePendingRun) {
  int count = 0;
  zarn::SmartCallbackTask smart(&scheduler, [&] { ++count; });
  EXPECT_FALSE(smart.IsScheduled());
  smart.Schedule(Ms(10));
  clock.AdvanceMilliseconds(5);
  smart.Schedule(Ms(10));
  EXPECT_TRUE(smart.IsScheduled());
  clock.AdvanceMilliseconds(5);
  Pass();
  EXPECT_EQ(count, 0);
  clock.AdvanceMilliseconds(5);
  Pass();
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(smart.IsScheduled());
  clock.AdvanceMilliseconds(20);
  Pass();
  EXPECT_EQ(count, 1);
}

TEST_F(SchedulerTest, SmartCallbackTaskIsNotScheduledInsideItsCallbackAndMayRescheduleItself) {
  std::vector<bool> scheduledInside;
  std::unique_ptr<zarn::SmartCallbackTask> smart;
  smart = std::make_unique<zarn::SmartCallbackTask>(&scheduler, [&] {
    scheduledInside.push_back(smart->IsScheduled());
    if (scheduledInside.size() < 2) smart->Schedule(Ms(1));
  });
  smart->ScheduleTask(std::make_shared<zarn::UnsafeCallbackTask>(Ms(0), false, true, [&] { smart->Run(); }));
  Pass();
  clock.AdvanceMilliseconds(1);
  Pass();
  clock.AdvanceMilliseconds(1);
  Pass();
  EXPECT_EQ(scheduledInside, (std::vector<bool>{false, false}));
}

TEST_F(SchedulerTest, DestroyedSmartCallbackTaskNeverRuns) {
  int count = 0;
  {
    zarn::SmartCallbackTask smart(&scheduler, [&] { ++count; });
    smart.Schedule(Ms(1));
  }
  clock.AdvanceMilliseconds(1);
  Pass();
  EXPECT_EQ(count, 0);
}

TEST_F(SchedulerTest, DelayBeyondTheClocksRangeNeverComesDue) {
  scheduler.Schedule(Recording("never", TimeInterval(UINT64_MAX)));
  clock.Advance(1'000'000);
  Pass();
  EXPECT_TRUE(runs.empty());
}

}  // namespace
