#include "scheduling/sub_system.h"

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <Poco/Delegate.h>
#include <Poco/Exception.h>
#include <gmock/gmock.h>

#include "error_handling/traced_error.h"
#include "scheduling/sleep_controller.h"
#include "scheduling/sub_system_controller.h"
#include "scheduling/tests/scheduling_test_support.h"

namespace tavrel::scheduling {
namespace {

using namespace std::chrono_literals;
using fundamentals::AbortReason;
using fundamentals::PauseReason;
using testing::HasSubstr;

// A task whose work waits until the test releases it or it is aborted.
class GateTask : public ClientTask {
public:
  GateTask(std::string name, SubSystemId subSystem, ReactionToAnonymousMode reaction = ReactionToAnonymousMode::None,
           fundamentals::ProductId product = {})
      : name_(std::move(name)), subSystem_(subSystem), reaction_(reaction), product_(std::move(product)) {}

  fundamentals::ProductId productId() const override { return product_; }
  const std::string& idString() const override { return name_; }
  ReactionToAnonymousMode reactionToAnonymousMode() const override { return reaction_; }
  SubSystemId subSystemId() const override { return subSystem_; }
  bool isPeriodicallyScheduled() const override { return false; }
  void doWorkImpl() override {
    std::unique_lock lock(mutex_);
    started_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, 5s, [this] { return released_ || static_cast<bool>(abort_); });
    if (throwConnectionError) throw TaskConnectionError("link lost");
  }
  void onAuthLost() override { ++authLost; }
  void abort(AbortReason reason) override {
    std::lock_guard lock(mutex_);
    abort_.signal(reason);
    changed_.notify_all();
  }

  bool waitStarted() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 5s, [this] { return started_; });
  }
  bool started() {
    std::lock_guard lock(mutex_);
    return started_;
  }
  // Not `release`: that name belongs to the reference count that `Poco::AutoPtr` drives.
  void open() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  AbortReason abortReason() const { return abort_.reason(); }

  std::atomic<int> authLost{0};
  bool throwConnectionError = false;

private:
  std::string name_;
  SubSystemId subSystem_;
  ReactionToAnonymousMode reaction_;
  fundamentals::ProductId product_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool released_ = false;
  fundamentals::AbortSignal abort_;
};

using GatePtr = Poco::AutoPtr<GateTask>;

GatePtr gate(std::string name, SubSystemId subSystem = SubSystemId::installer,
             ReactionToAnonymousMode reaction = ReactionToAnonymousMode::None, fundamentals::ProductId product = {}) {
  return GatePtr(new GateTask(std::move(name), subSystem, reaction, std::move(product)));
}

// Resolves when the task has left its sub-system.
std::future<void> finished(GatePtr task) {
  auto promise = std::make_shared<std::promise<void>>();
  auto future = promise->get_future();
  struct Listener {
    std::shared_ptr<std::promise<void>> promise;
    void onFinished(const void*, const Poco::EventArgs&) { promise->set_value(); }
  };
  auto listener = std::make_shared<Listener>(Listener{promise});
  task->taskFinished += Poco::delegate(listener.get(), &Listener::onFinished);
  // The listener lives as long as the task does.
  static std::vector<std::shared_ptr<Listener>> keep;
  keep.push_back(listener);
  return future;
}

class SubSystemTest : public testing_support::SchedulingTest {};

TEST_F(SubSystemTest, RefusesADuplicateUntilTheRunningTaskHasFinished) {
  SubSystem subSystem(SubSystemId::installer);
  auto first = gate("InstallTask");
  auto done = finished(first);
  ASSERT_EQ(subSystem.pushUniqueTask(first), ETaskSchedulingResult::ScheduledOK);
  ASSERT_TRUE(first->waitStarted());

  EXPECT_EQ(subSystem.pushUniqueTask(gate("InstallTask")), ETaskSchedulingResult::ErrorTaskInProgress);
  EXPECT_THAT(logsSinceStart(), HasSubstr("Error during adding unique task InstallTask(unknown_): Task already in "
                                          "progress."));
  EXPECT_TRUE(subSystem.isBusy());

  first->open();
  ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(subSystem.pushUniqueTask(gate("InstallTask")), ETaskSchedulingResult::ScheduledOK);
}

TEST_F(SubSystemTest, AbortingTheRunningTaskFreesItsIdAndCallsBackOnTheWorkerOnceItReturned) {
  SubSystem subSystem(SubSystemId::installer);
  auto running =
      gate("InstallTask", SubSystemId::installer, ReactionToAnonymousMode::None, fundamentals::ProductId("7"));
  auto queuedMatch =
      gate("VerifyTask", SubSystemId::installer, ReactionToAnonymousMode::None, fundamentals::ProductId("7"));
  auto queuedOther =
      gate("OtherTask", SubSystemId::installer, ReactionToAnonymousMode::None, fundamentals::ProductId("8"));
  auto runningDone = finished(running);
  auto droppedDone = finished(queuedMatch);
  subSystem.pushUniqueTask(running);
  ASSERT_TRUE(running->waitStarted());
  subSystem.pushUniqueTask(queuedMatch);
  subSystem.pushUniqueTask(queuedOther);

  std::promise<std::thread::id> callbackThread;
  std::atomic<int> callbacks{0};
  subSystem.abortMatchingTasks([](const ClientTask& task) { return task.productId() == fundamentals::ProductId("7"); },
                               [&] {
                                 if (++callbacks == 1) callbackThread.set_value(std::this_thread::get_id());
                               },
                               AbortReason::UserRequestedSuspend);

  // The aborted task's id is free at once, even while it still finishes.
  EXPECT_EQ(subSystem.pushUniqueTask(gate("InstallTask", SubSystemId::installer, ReactionToAnonymousMode::None,
                                          fundamentals::ProductId("7"))),
            ETaskSchedulingResult::ScheduledOK);

  auto callbackFuture = callbackThread.get_future();
  ASSERT_EQ(callbackFuture.wait_for(5s), std::future_status::ready);
  EXPECT_NE(callbackFuture.get(), std::this_thread::get_id());
  EXPECT_EQ(runningDone.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(running->abortReason(), AbortReason::UserRequestedSuspend);
  EXPECT_THAT(logsSinceStart(), HasSubstr("AbortCallbackInvoker completing for installer"));

  // The dropped queued task never runs and never reports finishing; the other one runs next.
  ASSERT_TRUE(queuedOther->waitStarted());
  EXPECT_FALSE(queuedMatch->started());
  EXPECT_EQ(droppedDone.wait_for(0s), std::future_status::timeout);
  queuedOther->open();
  subSystem.requestShutdown();
  EXPECT_EQ(callbacks.load(), 1);
}

TEST_F(SubSystemTest, AnAbortedTaskFinishingLeavesTheIdOfItsSuccessorInPlace) {
  SubSystem subSystem(SubSystemId::installer);
  auto aborted = gate("InstallTask");
  auto abortedDone = finished(aborted);
  subSystem.pushUniqueTask(aborted);
  ASSERT_TRUE(aborted->waitStarted());
  subSystem.abortMatchingTasks([](const ClientTask&) { return true; }, AbortReason::UserRequestedSuspend);
  auto successor = gate("InstallTask");
  ASSERT_EQ(subSystem.pushUniqueTask(successor), ETaskSchedulingResult::ScheduledOK);
  ASSERT_EQ(abortedDone.wait_for(5s), std::future_status::ready);

  EXPECT_TRUE(subSystem.isBusy());
  EXPECT_EQ(subSystem.pushUniqueTask(gate("InstallTask")), ETaskSchedulingResult::ErrorTaskInProgress);
  successor->open();
  subSystem.requestShutdown();
}

TEST_F(SubSystemTest, AnAbortWhileTheTaskReportsFinishingStillCallsBack) {
  SubSystem subSystem(SubSystemId::installer);
  auto task = gate("InstallTask");
  std::promise<void> calledBack;
  // Stands in for an abort from another thread that arrives just as the task reports finishing.
  struct Aborter {
    SubSystem& subSystem;
    std::promise<void>& calledBack;
    void onFinished(const void*, const Poco::EventArgs&) {
      subSystem.abortMatchingTasks([](const ClientTask&) { return true; }, [this] { calledBack.set_value(); },
                                   AbortReason::UserRequestedSuspend);
    }
  } aborter{subSystem, calledBack};
  task->taskFinished += Poco::delegate(&aborter, &Aborter::onFinished);
  subSystem.pushUniqueTask(task);
  ASSERT_TRUE(task->waitStarted());
  task->open();
  EXPECT_EQ(calledBack.get_future().wait_for(5s), std::future_status::ready);
  subSystem.requestShutdown();
  task->taskFinished -= Poco::delegate(&aborter, &Aborter::onFinished);
}

TEST_F(SubSystemTest, AbortOnAnIdleSubSystemCallsBackAtOnceOnTheCaller) {
  std::vector<std::thread::id> callers;
  {
    fundamentals::PauseSignal pause;
    SubSystemController controller(pause);
    controller.abortAllTasksInSubSystem(SubSystemId::gamePieces, AbortReason::AuthLost,
                                        [&] { callers.push_back(std::this_thread::get_id()); });
    ASSERT_EQ(callers.size(), 1u);
    EXPECT_EQ(callers[0], std::this_thread::get_id());
    EXPECT_THROW(controller.isBusy(static_cast<SubSystemId>(5)), error_handling::TracedError);
    EXPECT_THROW(controller.pushUniqueTask(ClientTask::Ptr()), Poco::NullPointerException);
    controller.requestShutdown();
  }
  EXPECT_THAT(logsSinceStart(), HasSubstr("AbortCallbackInvoker completing for gamePieces"));
}

class ControllerTest : public testing_support::SchedulingTest {
protected:
  void TearDown() override {
    controller_.requestShutdown();
    SchedulingTest::TearDown();
  }

  void listenToPauses() { controller_.pauseStateChanged += Poco::delegate(this, &ControllerTest::onPause); }
  void onPause(const void*, const fundamentals::PauseState& state) {
    std::lock_guard lock(mutex_);
    pauses_.push_back(state);
  }
  std::vector<fundamentals::PauseState> pauses() {
    std::lock_guard lock(mutex_);
    return pauses_;
  }

  fundamentals::PauseSignal pause_;
  SubSystemController controller_{pause_};
  std::mutex mutex_;
  std::vector<fundamentals::PauseState> pauses_;
};

TEST_F(ControllerTest, PauseReasonsDriveTheSignalAndItsEvent) {
  listenToPauses();
  controller_.pause(PauseReason::GameLaunched);
  controller_.pause(PauseReason::GameLaunched);
  controller_.pause(PauseReason::RequestedByUser);
  EXPECT_TRUE(static_cast<bool>(controller_.paused()));
  controller_.unpause(PauseReason::ConnectionProblem);
  controller_.unpause(PauseReason::GameLaunched);
  EXPECT_TRUE(static_cast<bool>(pause_));
  controller_.unpause(PauseReason::RequestedByUser);
  EXPECT_FALSE(static_cast<bool>(pause_));

  const auto events = pauses();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].reasons, std::set<PauseReason>{PauseReason::GameLaunched});
  EXPECT_FALSE(events[1].isSet());
}

TEST_F(ControllerTest, AnonymousModeRefusesAbortsPausesAndLeavingItResumes) {
  listenToPauses();
  auto pausing = gate("UploadTask", SubSystemId::shortTasks, ReactionToAnonymousMode::Pause);
  auto aborting = gate("PushGamePiecesTask", SubSystemId::gamePieces, ReactionToAnonymousMode::Abort);
  ASSERT_EQ(controller_.pushUniqueTask(pausing), ETaskSchedulingResult::ScheduledOK);
  ASSERT_EQ(controller_.pushUniqueTask(aborting), ETaskSchedulingResult::ScheduledOK);
  ASSERT_TRUE(pausing->waitStarted());
  ASSERT_TRUE(aborting->waitStarted());

  controller_.setAnonymousMode(true);
  EXPECT_EQ(controller_.pauseState().reasons, std::set<PauseReason>{PauseReason::ConnectionProblem});
  EXPECT_EQ(aborting->abortReason(), AbortReason::AuthLost);
  EXPECT_EQ(pausing->abortReason(), AbortReason::None);
  EXPECT_EQ(controller_.pushUniqueTask(gate("Other", SubSystemId::installer, ReactionToAnonymousMode::Abort)),
            ETaskSchedulingResult::CantRunInAnonymousMode);
  EXPECT_THAT(logsSinceStart(), HasSubstr("Cannot schedule task Other() for running because we are in anonymous mode"));

  controller_.setAnonymousMode(false);
  EXPECT_FALSE(static_cast<bool>(pause_));
  EXPECT_FALSE(controller_.pauseState().isSet());
  EXPECT_EQ(pauses().size(), 2u);
  pausing->open();
}

TEST_F(ControllerTest, LeavingAnonymousModeKeepsAPauseItDidNotCause) {
  controller_.pause(PauseReason::ConnectionProblem);
  auto pausing = gate("UploadTask", SubSystemId::shortTasks, ReactionToAnonymousMode::Pause);
  controller_.pushUniqueTask(pausing);
  ASSERT_TRUE(pausing->waitStarted());
  controller_.setAnonymousMode(true);
  controller_.setAnonymousMode(false);
  EXPECT_TRUE(static_cast<bool>(pause_));
  pausing->open();
}

TEST_F(ControllerTest, AnonymousTestComesBeforeTheShutdownTest) {
  controller_.setAnonymousMode(true);
  controller_.requestShutdown();
  EXPECT_EQ(controller_.pushUniqueTask(gate("A", SubSystemId::installer, ReactionToAnonymousMode::Pause)),
            ETaskSchedulingResult::CantRunInAnonymousMode);
  EXPECT_EQ(controller_.pushUniqueTask(gate("B", SubSystemId::installer, ReactionToAnonymousMode::None)),
            ETaskSchedulingResult::ErrorShutdownInProgress);
  EXPECT_THAT(logsSinceStart(), HasSubstr("Error during adding unique task B(unknown_): Shutdown in progress."));
}

TEST_F(ControllerTest, AuthLossPausesAndTellsOnlyTheRunningTask) {
  auto running = gate("SyncTask", SubSystemId::offlineGames);
  auto queued = gate("NextTask", SubSystemId::offlineGames);
  controller_.pushUniqueTask(running);
  ASSERT_TRUE(running->waitStarted());
  controller_.pushUniqueTask(queued);
  controller_.onAuthLost();
  EXPECT_EQ(controller_.pauseState().reasons, std::set<PauseReason>{PauseReason::ConnectionProblem});
  EXPECT_EQ(running->authLost.load(), 1);
  EXPECT_EQ(queued->authLost.load(), 0);
  // A pause that stands for the lost authorisation survives leaving anonymous mode.
  controller_.setAnonymousMode(false);
  EXPECT_TRUE(static_cast<bool>(pause_));
  running->open();
  queued->open();
}

TEST_F(ControllerTest, TaskConnectionErrorsReachTheControllersEvent) {
  struct Listener {
    std::promise<std::string> text;
    const void* sender = nullptr;
    void onError(const void* from, const ClientTaskError& error) {
      sender = from;
      text.set_value(error.message());
    }
  } listener;
  controller_.taskError += Poco::delegate(&listener, &Listener::onError);
  auto failing = gate("LinkTask", SubSystemId::uninstaller);
  failing->throwConnectionError = true;
  failing->open();
  controller_.pushUniqueTask(failing);
  auto text = listener.text.get_future();
  ASSERT_EQ(text.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(text.get(), "link lost");
  EXPECT_EQ(listener.sender, &controller_.subSystemById(SubSystemId::uninstaller));
  EXPECT_THAT(logsSinceStart(), HasSubstr("Error during ClientCore task LinkTask: "));
  controller_.taskError -= Poco::delegate(&listener, &Listener::onError);
}

TEST_F(ControllerTest, ShutdownLiftsThePausesAndReportsOnceWhenAllAreDown) {
  std::promise<void> allDown;
  std::atomic<int> reports{0};
  struct Listener {
    std::promise<void>& allDown;
    std::atomic<int>& reports;
    void onAllDown(const void*, const Poco::EventArgs&) {
      if (++reports == 1) allDown.set_value();
    }
  } listener{allDown, reports};
  controller_.allSubSystemsShutDown += Poco::delegate(&listener, &Listener::onAllDown);
  controller_.pause(PauseReason::RequestedByUser);
  controller_.pause(PauseReason::GameLaunched);

  controller_.requestShutdown();
  EXPECT_FALSE(controller_.pauseState().isSet());
  EXPECT_FALSE(static_cast<bool>(pause_));
  ASSERT_EQ(allDown.get_future().wait_for(5s), std::future_status::ready);
  controller_.requestShutdown();
  EXPECT_EQ(reports.load(), 1);
  EXPECT_THAT(logsSinceStart(), testing::ContainsRegex("SubSystem [a-zA-Z]+ shutdown complete, 0 still not shut down"));
  controller_.allSubSystemsShutDown -= Poco::delegate(&listener, &Listener::onAllDown);
}

TEST(SleepController, MeasuresTheSleepAndWithoutOneCountsFromTheEpoch) {
  SleepController controller;
  std::vector<std::chrono::seconds> wakes;
  int sleeps = 0;
  QObject::connect(&controller, &SleepController::sleep, [&] { ++sleeps; });
  QObject::connect(&controller, &SleepController::wake,
                   [&](const std::chrono::seconds& slept) { wakes.push_back(slept); });

  controller.handleWakeUp();
  controller.handleSleep();
  EXPECT_TRUE(controller.isAsleep());
  controller.handleWakeUp();
  EXPECT_FALSE(controller.isAsleep());

  EXPECT_EQ(sleeps, 1);
  ASSERT_EQ(wakes.size(), 2u);
  EXPECT_GT(wakes[0], std::chrono::hours(24 * 365 * 50));
  EXPECT_LT(wakes[1], 2s);
  EXPECT_FALSE(SleepController::nonSleepable_.isAsleep());
}

}  // namespace
}  // namespace tavrel::scheduling
