#include "threads/current_thread.h"

#include <thread>

#include <gtest/gtest.h>

namespace tavrel::threads {
namespace {

class MainThreadTest : public testing::Test {
protected:
  void TearDown() override { CurrentThread::disableMainThreadChecking(); }
};

TEST_F(MainThreadTest, NeedsBothTheMainThreadAndTheSwitch) {
  CurrentThread::disableMainThreadChecking();
  CurrentThread::setMainThread(std::thread::id());
  EXPECT_FALSE(CurrentThread().isMainThread());

  CurrentThread::setMainThread(std::this_thread::get_id());
  EXPECT_FALSE(CurrentThread().isMainThread());

  CurrentThread::enableMainThreadChecking();
  EXPECT_TRUE(CurrentThread().isMainThread());
  EXPECT_TRUE(CurrentThread(std::this_thread::get_id()).isMainThread());

  bool otherIsMain = true;
  std::thread other([&] { otherIsMain = CurrentThread().isMainThread(); });
  other.join();
  EXPECT_FALSE(otherIsMain);
}

TEST_F(MainThreadTest, DisablerSwitchesTheTestOffForItsScope) {
  CurrentThread::setMainThread(std::this_thread::get_id());
  CurrentThread::enableMainThreadChecking();
  {
    MainThreadCheckDisabler disabler("outer");
    EXPECT_FALSE(CurrentThread().isMainThread());
    {
      MainThreadCheckDisabler inner("inner");
      EXPECT_FALSE(CurrentThread().isMainThread());
    }
    // The inner scope's end must not switch the test back on inside the outer one.
    EXPECT_FALSE(CurrentThread().isMainThread());
  }
  EXPECT_TRUE(CurrentThread().isMainThread());
}

TEST_F(MainThreadTest, DisablerLeavesASwitchedOffTestOff) {
  CurrentThread::setMainThread(std::this_thread::get_id());
  CurrentThread::disableMainThreadChecking();
  { MainThreadCheckDisabler disabler("start-up"); }
  EXPECT_FALSE(CurrentThread().isMainThread());
}

}  // namespace
}  // namespace tavrel::threads
