#include "scheduling/queue_thread.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include <gmock/gmock.h>

#include "error_handling/traced_error.h"
#include "scheduling/tests/scheduling_test_support.h"

namespace tavrel::scheduling {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

// Counts how many elements were destroyed, processed or not.
struct Element {
  Element(int value, std::atomic<int>& destroyed) : value(value), destroyed(destroyed) {}
  ~Element() { ++destroyed; }
  int value;
  std::atomic<int>& destroyed;
};

class RecordingThread : public QueueThread<std::unique_ptr<Element>> {
public:
  explicit RecordingThread(std::string name) : QueueThread(std::move(name)) {}
  ~RecordingThread() override {
    shutdown();
    join();
  }

  // Waits until `condition` holds for the recorded state; false after 5 s.
  bool waitFor(const std::function<bool()>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, condition);
  }

  std::vector<int> processed;
  int dataSteps = 0;
  int failOn = -1;
  bool failInit = false;
  std::function<void()> onProcessOne;

private:
  void init() override {
    if (failInit) throw std::runtime_error("no settings");
  }
  void processOne(std::unique_ptr<Element>& element) override {
    if (onProcessOne) onProcessOne();
    if (element->value == failOn) throw std::runtime_error("bad element");
    std::lock_guard lock(mutex_);
    processed.push_back(element->value);
    changed_.notify_all();
  }
  void processData() override {
    std::lock_guard lock(mutex_);
    ++dataSteps;
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
};

class QueueThreadTest : public testing_support::SchedulingTest {
protected:
  std::atomic<int> destroyed_{0};
};

TEST_F(QueueThreadTest, IdleThreadStepsAboutEvery100msAndStopsPromptly) {
  RecordingThread thread("Idle");
  const auto started = std::chrono::steady_clock::now();
  thread.start();
  ASSERT_TRUE(thread.waitFor([&] { return thread.dataSteps >= 3; }));
  // Three empty waits of 100 ms each came first.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 250ms);

  const auto stopping = std::chrono::steady_clock::now();
  thread.shutdown();
  thread.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 400ms);
}

TEST_F(QueueThreadTest, ProcessesElementsInOrderAndSurvivesAFailingOne) {
  RecordingThread thread("Cacher");
  thread.failOn = 2;
  thread.start();
  for (int value : {1, 2, 3}) thread.emplace(std::make_unique<Element>(value, destroyed_));
  ASSERT_TRUE(thread.waitFor([&] { return thread.processed.size() == 2; }));
  EXPECT_EQ(thread.processed, (std::vector<int>{1, 3}));
  thread.shutdown();
  thread.join();
  EXPECT_EQ(destroyed_.load(), 3);

  EXPECT_THAT(logsSinceStart(), HasSubstr("There was uncaught exception while processing QueueThread 'Cacher' data. "
                                          "Processing of the thread will continue, but data may be lost. Error: bad "
                                          "element"));
  const auto legacy = legacy_->reports();
  ASSERT_EQ(legacy.size(), 1u);
  EXPECT_EQ(legacy[0].problemType, "Unhandled-Queue-Thread-Exception");
  EXPECT_EQ(legacy[0].preface, "bad element");
  EXPECT_THAT(legacy[0].message, HasSubstr(R"("threadName":"Cacher")"));
  const auto typed = typed_->reports();
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].subtype, "unhandled_queue_thread_exception");
  EXPECT_THAT(typed[0].body, HasSubstr(R"("cpp_exception":"bad element")"));
  EXPECT_THAT(typed[0].body, HasSubstr(R"("thread_name":"Cacher")"));
}

TEST_F(QueueThreadTest, FailingInitIsReportedAndTheLoopStillRuns) {
  RecordingThread thread("Puller");
  thread.failInit = true;
  thread.start();
  thread.emplace(std::make_unique<Element>(5, destroyed_));
  ASSERT_TRUE(thread.waitFor([&] { return thread.processed.size() == 1; }));
  EXPECT_THAT(logsSinceStart(), HasSubstr("There was uncaught exception inside QueueThread 'Puller' init method. "
                                          "Processing of the thread will continue, but data may be lost. Error: no "
                                          "settings"));
  EXPECT_EQ(legacy_->reports().size(), 1u);
}

TEST_F(QueueThreadTest, ElementsAfterShutdownAreDestroyedUnprocessed) {
  {
    RecordingThread thread("Stopping");
    std::atomic<bool> stopNow{false};
    // The first element raises the stop signal while it is processed; the second is never
    // processed, whether the worker took it already or left it in the queue.
    thread.onProcessOne = [&] {
      if (!stopNow.exchange(true)) thread.shutdown();
    };
    thread.start();
    thread.emplace(std::make_unique<Element>(1, destroyed_));
    thread.emplace(std::make_unique<Element>(2, destroyed_));
    thread.join();
    EXPECT_EQ(thread.processed, (std::vector<int>{1}));

    thread.emplace(std::make_unique<Element>(3, destroyed_));
  }
  EXPECT_EQ(destroyed_.load(), 3);
}

// A queue thread whose owner forgot to stop it: destroying it stops and joins the worker
// instead of ending the process.
class ForgottenThread : public QueueThread<int> {
public:
  ForgottenThread() : QueueThread("Forgotten") {}

private:
  void processOne(int&) override {}
};

TEST_F(QueueThreadTest, DestroyingARunningThreadStopsAndJoinsIt) {
  auto thread = std::make_unique<ForgottenThread>();
  thread->start();
  EXPECT_THROW(thread->start(), error_handling::UndefinedBehaviorError);
  thread.reset();
  EXPECT_THAT(logsSinceStart(), HasSubstr("QueueThread 'Forgotten' is destroyed while its worker runs"));
}

}  // namespace
}  // namespace tavrel::scheduling
