#include "scheduling/action_threads_dispatcher.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "scheduling/job_adding_result.h"
#include "scheduling/job_queue_actions.h"
#include "scheduling/tests/scheduling_test_support.h"

namespace tavrel::scheduling {
namespace {

using namespace std::chrono_literals;
using communication::Action;
using testing::HasSubstr;

// An action that numbers its clones and can be told to fail cloning from a given clone on.
class CountedAction : public Action {
public:
  CountedAction(std::string name, std::shared_ptr<std::atomic<int>> clones, int failFrom = 0, int number = 0)
      : name(std::move(name)), number(number), clones_(std::move(clones)), failFrom_(failFrom) {}
  void execute(communication::ActionVisitor&) const override {}
  std::unique_ptr<Action> clone() const override {
    const int next = ++*clones_;
    if (failFrom_ != 0 && next >= failFrom_) throw std::runtime_error("boom");
    return std::make_unique<CountedAction>(name, clones_, failFrom_, next);
  }

  std::string name;
  int number;

private:
  std::shared_ptr<std::atomic<int>> clones_;
  int failFrom_;
};

// Records what its thread hands it; can publish an answer for each action.
class RecordingProcessor : public ActionThreadProcessor {
public:
  using ActionThreadProcessor::ActionThreadProcessor;

  void init() override {
    std::lock_guard lock(mutex_);
    initThread = std::this_thread::get_id();
  }
  void execute(const Action& action) override {
    const auto& counted = dynamic_cast<const CountedAction&>(action);
    if (answer) {
      publishAction<CountedAction>(counted.name + "-answer-1", std::make_shared<std::atomic<int>>());
      publishAction<CountedAction>(counted.name + "-answer-2", std::make_shared<std::atomic<int>>());
    }
    std::lock_guard lock(mutex_);
    received.push_back({counted.name, counted.number, &action});
    changed_.notify_all();
  }
  void processData() override {}

  bool waitForCount(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [&] { return received.size() >= count; });
  }

  struct Received {
    std::string name;
    int number;
    const Action* address;
  };
  std::vector<Received> received;
  std::thread::id initThread;
  bool answer = false;

private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

class BusRecorder : public communication::ActionMonitor {
public:
  void handleAction(const Action& action) override { names.push_back(dynamic_cast<const CountedAction&>(action).name); }
  std::vector<std::string> names;
};

class ActionThreadsTest : public testing_support::SchedulingTest {
protected:
  void SetUp() override {
    SchedulingTest::SetUp();
    communication::ClientMonitorRegistry::Instance().serviceCalls();
  }

  RecordingProcessor& addThread(ActionThreadsDispatcher& dispatcher, const std::string& name) {
    auto thread = std::make_unique<ActionThread>(name);
    processors_.push_back(std::make_unique<RecordingProcessor>(*thread));
    thread->registerProcessor(*processors_.back());
    dispatcher.registerThread(std::move(thread));
    return *processors_.back();
  }

  std::shared_ptr<std::atomic<int>> clones_ = std::make_shared<std::atomic<int>>(0);
  std::vector<std::unique_ptr<RecordingProcessor>> processors_;
};

TEST_F(ActionThreadsTest, EveryThreadGetsItsOwnCloneOfEachAcceptedAction) {
  ActionThreadsDispatcher dispatcher(
      [](const Action& action) { return dynamic_cast<const CountedAction&>(action).name != "refused"; });
  auto& first = addThread(dispatcher, "First");
  auto& second = addThread(dispatcher, "Second");
  dispatcher.startAllThreads();

  const CountedAction original("accepted", clones_);
  dispatcher.handleAction(CountedAction("refused", clones_));
  dispatcher.handleAction(original);
  ASSERT_TRUE(first.waitForCount(1));
  ASSERT_TRUE(second.waitForCount(1));
  dispatcher.shutdown();

  ASSERT_EQ(first.received.size(), 1u);
  ASSERT_EQ(second.received.size(), 1u);
  // Clones are made in the threads' registration order.
  EXPECT_EQ(first.received[0].number, 1);
  EXPECT_EQ(second.received[0].number, 2);
  EXPECT_NE(first.received[0].address, &original);
  EXPECT_NE(first.received[0].address, second.received[0].address);
  EXPECT_NE(first.initThread, std::this_thread::get_id());
  EXPECT_NE(first.initThread, std::thread::id());
}

TEST_F(ActionThreadsTest, AFailingCloneEndsTheDeliveryOfThatAction) {
  ActionThreadsDispatcher dispatcher(nullptr);
  auto& first = addThread(dispatcher, "First");
  auto& second = addThread(dispatcher, "Second");
  dispatcher.startAllThreads();

  dispatcher.handleAction(CountedAction("fragile", clones_, 2));
  dispatcher.handleAction(CountedAction("sturdy", std::make_shared<std::atomic<int>>()));
  ASSERT_TRUE(first.waitForCount(2));
  ASSERT_TRUE(second.waitForCount(1));
  dispatcher.shutdown();

  EXPECT_EQ(first.received[0].name, "fragile");
  EXPECT_EQ(second.received.size(), 1u);
  EXPECT_EQ(second.received[0].name, "sturdy");
  const auto logs = logsSinceStart();
  const auto line = logs.find("Cloning action failed: boom");
  ASSERT_NE(line, std::string::npos);
  EXPECT_EQ(logs.find("Cloning action failed", line + 1), std::string::npos);
}

TEST_F(ActionThreadsTest, ProcessorOutputReachesTheBusOnlyThroughTheOwnerThread) {
  BusRecorder bus;
  ActionThreadsDispatcher dispatcher(nullptr);
  auto& processor = addThread(dispatcher, "Plugins");
  processor.answer = true;
  dispatcher.startAllThreads();

  // The dispatcher is a monitor itself: a published action reaches it at the next drain.
  communication::ActionPublisher publisher;
  publisher.publishAction<CountedAction>("ping", clones_);
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  ASSERT_TRUE(processor.waitForCount(1));
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_EQ(bus.names, (std::vector<std::string>{"ping"}));

  dispatcher.publishOutputActions();
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_EQ(bus.names, (std::vector<std::string>{"ping", "ping-answer-1", "ping-answer-2"}));
  dispatcher.shutdown();
}

TEST_F(ActionThreadsTest, ShutdownWithoutThreadsReturnsAtOnce) {
  ActionThreadsDispatcher dispatcher(nullptr);
  dispatcher.shutdown();
  dispatcher.publishOutputActions();
}

class JobVisitor : public communication::ActionVisitor {
public:
  void visit(const JobPauseStateChangedAction& action) override { pauses.push_back(action.pauseState()); }
  void visit(const JobQueueStateChanged& action) override { jobCounts.push_back(action.jobs().size()); }
  void visit(const TotalJobProgressChangedAction& action) override { progress.push_back(action.progress()); }
  std::vector<fundamentals::PauseState> pauses;
  std::vector<std::size_t> jobCounts;
  std::vector<double> progress;
};

TEST(JobQueueActions, ClonesVisitAsTheirOwnKindAndShareJobRecords) {
  const auto record = std::make_shared<int>(0);
  // The job records are only carried, never read, so a shared owner stands in for them here.
  const JobQueueStateChanged queue({std::shared_ptr<JobPresentationData>(record, nullptr)});
  const JobPauseStateChangedAction pause(fundamentals::PauseState{{fundamentals::PauseReason::GameLaunched}});
  const TotalJobProgressChangedAction progress(0.25);

  JobVisitor visitor;
  const auto queueClone = queue.clone();
  EXPECT_EQ(record.use_count(), 3);
  queueClone->execute(visitor);
  pause.clone()->execute(visitor);
  progress.clone()->execute(visitor);
  EXPECT_EQ(visitor.jobCounts, (std::vector<std::size_t>{1}));
  ASSERT_EQ(visitor.pauses.size(), 1u);
  EXPECT_TRUE(visitor.pauses[0].reasons.count(fundamentals::PauseReason::GameLaunched));
  EXPECT_EQ(visitor.progress, (std::vector<double>{0.25}));
}

TEST(JobAddingResult, CodesAndIds) {
  const JobAddingResult added(7u);
  EXPECT_EQ(added.code, JobAddingCode::Success);
  EXPECT_EQ(added.jobId, 7u);
  const JobAddingResult refused(JobAddingCode::ErrorDuplicateJob);
  EXPECT_FALSE(refused.jobId.has_value());
  EXPECT_EQ(fmt::format("{}", refused.code), "ErrorDuplicateJob");
  EXPECT_EQ(fmt::format("{:f}", JobAddingCode::ErrorSingleGameMode), "2 (ErrorSingleGameMode)");
  try {
    fundamentals::string_algorithms::toString(static_cast<JobAddingCode>(3));
    ADD_FAILURE() << "an unknown code was named";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type JobAddingCode(3) to its weak type mapping.");
  }
}

}  // namespace
}  // namespace tavrel::scheduling
