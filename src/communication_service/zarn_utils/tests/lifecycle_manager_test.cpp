#include <gtest/gtest.h>

#include <memory>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/lifecycle/lifecycle_manager.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"

namespace {

class LifecycleManagerTest : public ::testing::Test {
protected:
  // Moves the clock in steps of 1 ms with a main-loop pass after each.
  void RunFor(std::uint64_t milliseconds) {
    for (std::uint64_t step = 0; step < milliseconds; ++step) {
      clock.AdvanceMilliseconds(1);
      manager.ProcessData();
    }
  }

  zarn::testing::FakeTimeProvider clock;
  zarn::DataProcessorManager manager;
  zarn::Scheduler scheduler{&manager, &clock};
  int fired = 0;
  zarn::TimeInterval interval{30'000};
};

TEST_F(LifecycleManagerTest, FiresOnceOneIntervalAfterConstructionWithoutMarks) {
  zarn::LifecycleManager lifecycle(
      &scheduler, [this] { ++fired; }, interval);
  RunFor(29);
  EXPECT_EQ(fired, 0);
  RunFor(1);
  EXPECT_EQ(fired, 1);
  RunFor(100);
  EXPECT_EQ(fired, 1);
}

TEST_F(LifecycleManagerTest, LiveMarkHoldsTheCallbackUntilOneIntervalAfterItsRelease) {
  zarn::LifecycleManager lifecycle(
      &scheduler, [this] { ++fired; }, interval);
  auto mark = lifecycle.CreateLifeMark();
  RunFor(100);
  EXPECT_EQ(fired, 0);
  mark.reset();
  RunFor(29);
  EXPECT_EQ(fired, 0);
  RunFor(1);
  EXPECT_EQ(fired, 1);
}

TEST_F(LifecycleManagerTest, CheckRunsOneIntervalAfterTheLaterRelease) {
  zarn::LifecycleManager lifecycle(
      &scheduler, [this] { ++fired; }, interval);
  auto first = lifecycle.CreateLifeMark();
  auto second = lifecycle.CreateLifeMark();
  RunFor(5);
  first.reset();
  RunFor(20);
  second.reset();
  RunFor(29);
  EXPECT_EQ(fired, 0);
  RunFor(1);
  EXPECT_EQ(fired, 1);
  auto again = lifecycle.CreateLifeMark();
  again.reset();
  RunFor(30);
  EXPECT_EQ(fired, 2);
}

TEST_F(LifecycleManagerTest, DestroyedManagerNeverCalls) {
  {
    zarn::LifecycleManager lifecycle(
        &scheduler, [this] { ++fired; }, interval);
    RunFor(10);
  }
  RunFor(50);
  EXPECT_EQ(fired, 0);
}

TEST_F(LifecycleManagerTest, MarkOutlivingItsManagerEndsWithoutEffect) {
  std::shared_ptr<zarn::LifeMark> mark;
  {
    zarn::LifecycleManager lifecycle(
        &scheduler, [this] { ++fired; }, interval);
    mark = lifecycle.CreateLifeMark();
  }
  mark.reset();
  RunFor(50);
  EXPECT_EQ(fired, 0);
}

}  // namespace
