#include "threads/thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include <Poco/Exception.h>
#include <Poco/Runnable.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::threads {
namespace {

using service_library::Logger;
using testing::HasSubstr;

class ThreadTest : public testing::Test {
protected:
  void SetUp() override {
    Logger::ChangeLogFile("Threads", folder_.string() + "/threads.log", "1.0", "today", {}, 6, 1, 1,
                          service_library::ConsoleChannelStream::NoConsole, false);
  }

  test_support::TemporaryFolder folder_;
};

// Holds its run until released, so a test can start the thread again while it runs.
class Gate : public Poco::Runnable {
public:
  void run() override {
    std::unique_lock lock(mutex_);
    ++runs;
    released_.wait(lock, [this] { return open_; });
  }
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    released_.notify_all();
  }
  std::atomic<int> runs{0};

private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool open_ = false;
};

TEST_F(ThreadTest, RunsAFunctionOrARunnable) {
  Thread thread("Worker thread");
  int value = 0;
  thread.start([](void* argument) { *static_cast<int*>(argument) = 42; }, &value);
  thread.join();
  EXPECT_EQ(value, 42);

  Gate gate;
  gate.open();
  thread.start(gate);
  thread.join();
  EXPECT_EQ(gate.runs.load(), 1);
  EXPECT_FALSE(thread.isRunning());
}

TEST_F(ThreadTest, EscapingErrorsAreLoggedAndTheThreadEnds) {
  Thread thread("Failing thread");
  thread.start([](void*) { throw std::runtime_error("disk gone"); }, nullptr);
  thread.join();
  thread.start([](void*) { throw Poco::FileNotFoundException("settings.json"); }, nullptr);
  thread.join();
  thread.start([](void*) { throw 7; }, nullptr);
  thread.join();

  const auto logs = Logger::GetRecentLogs();
  EXPECT_THAT(logs, HasSubstr("Error thrown in running worker wrapper 'Failing thread' -- disk gone"));
  EXPECT_THAT(logs, HasSubstr("Error thrown in running worker wrapper 'Failing thread' -- settings.json; "
                              "File not found"));
  EXPECT_THAT(logs, HasSubstr("Unknown error thrown in running worker wrapper 'Failing thread'!"));
}

TEST_F(ThreadTest, StartingARunningThreadFailsAndLaterStartsReuseEndedSlots) {
  Thread thread("Busy thread");
  Gate gate;
  thread.start(gate);
  while (gate.runs.load() == 0) std::this_thread::yield();
  EXPECT_THROW(thread.start(gate), Poco::SystemException);
  gate.open();
  thread.join();

  // More starts than there are slots: each start after the third reuses the slot of an ended run.
  std::atomic<int> calls{0};
  for (int i = 0; i < 5; ++i) {
    thread.start([](void* argument) { ++*static_cast<std::atomic<int>*>(argument); }, &calls);
    thread.join();
  }
  EXPECT_EQ(calls.load(), 5);
}

TEST_F(ThreadTest, AddedWorkerIsOwnedByTheThread) {
  struct Counting : Poco::Runnable {
    explicit Counting(std::atomic<int>& runs) : runs_(runs) {}
    void run() override { ++runs_; }
    std::atomic<int>& runs_;
  };
  std::atomic<int> runs{0};
  Thread thread("Owning thread");
  thread.addWorker(std::make_unique<Counting>(runs));
  thread.join();
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace tavrel::threads
