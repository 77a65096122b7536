#include "scheduling/operation_executor.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gmock/gmock.h>

#include "scheduling/tests/scheduling_test_support.h"

namespace tavrel::scheduling {
namespace {

using namespace std::chrono_literals;
using fundamentals::AbortReason;
using fundamentals::AbortSignal;

// Lets a producer run until the test opens it (or its operation is aborted).
class Latch {
public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits for the latch, or for the abort signal when one is given.
  void wait(const AbortSignal* abort = nullptr) {
    std::unique_lock lock(mutex_);
    while (!open_ && !(abort && *abort)) changed_.wait_for(lock, 5ms);
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class OperationExecutorTest : public testing_support::SchedulingTest {
protected:
  // An operation whose producer returns `value` once `latch` opens; results land in `results_`.
  Poco::UUID add(OperationExecutor& executor, int value, Latch& latch) {
    return executor.runProducer<int>(
        "op" + std::to_string(value),
        [value, &latch](const AbortSignal&) {
          latch.wait();
          return value;
        },
        [this](int&& result) { results_.push_back(result); },
        [this](const std::exception& error) { errors_.push_back(error.what()); });
  }

  // Steps until `count` results arrived (each step waits up to 50 ms per running operation).
  void stepUntilResults(OperationExecutor& executor, std::size_t count) {
    for (int step = 0; step < 100 && results_.size() < count; ++step) executor.runConsumers(50ms);
  }

  std::vector<int> results_;
  std::vector<std::string> errors_;
};

TEST_F(OperationExecutorTest, WaitingOperationsStartInOrderAsSlotsFree) {
  OperationExecutor executor("Serial", 1);
  Latch first, second, third;
  const auto a = add(executor, 1, first);
  const auto b = add(executor, 2, second);
  const auto c = add(executor, 3, third);
  EXPECT_TRUE(executor.isExecuting(a));
  EXPECT_TRUE(executor.isPending(b));
  EXPECT_TRUE(executor.isPending(c));
  EXPECT_EQ(executor.executingCount(), 1u);
  EXPECT_EQ(executor.pendingCount(), 2u);

  first.open();
  stepUntilResults(executor, 1);
  EXPECT_EQ(results_, std::vector<int>{1});
  EXPECT_FALSE(executor.hasOperation(a));
  EXPECT_TRUE(executor.isExecuting(b));

  // A slot is free once b finishes, but a new operation still queues behind c.
  second.open();
  const auto d = add(executor, 4, third);
  EXPECT_TRUE(executor.isPending(d));
  stepUntilResults(executor, 2);
  EXPECT_TRUE(executor.isExecuting(c));
  EXPECT_TRUE(executor.isPending(d));
  third.open();
  stepUntilResults(executor, 4);
  EXPECT_EQ(results_, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(executor.empty());
}

TEST_F(OperationExecutorTest, ALimitOfZeroStartsNothing) {
  OperationExecutor executor("Closed", 0);
  Latch open;
  open.open();
  const auto id = add(executor, 1, open);
  executor.runConsumers(10ms);
  EXPECT_TRUE(executor.isPending(id));
  EXPECT_TRUE(results_.empty());
}

TEST_F(OperationExecutorTest, SlowProducersStayRunningAndFailuresReachTheErrorConsumer) {
  OperationExecutor executor("Mixed", 3);
  Latch slow;
  const auto slowId = add(executor, 1, slow);
  executor.runProducer<int>(
      "failing", [](const AbortSignal&) -> int { throw std::runtime_error("no network"); },
      [this](int&& result) { results_.push_back(result); },
      [this](const std::exception& error) { errors_.push_back(error.what()); });
  executor.runProducer<int>(
      "bad consumer", [](const AbortSignal&) { return 5; }, [](int&&) { throw std::runtime_error("cannot show"); },
      [this](const std::exception& error) { errors_.push_back(error.what()); });

  for (int step = 0; step < 100 && errors_.size() < 2; ++step) executor.runConsumers(20ms);
  EXPECT_THAT(errors_, testing::UnorderedElementsAre("no network", "cannot show"));
  EXPECT_TRUE(results_.empty());
  EXPECT_EQ(executor.size(), 1u);
  EXPECT_TRUE(executor.isExecuting(slowId));

  slow.open();
  stepUntilResults(executor, 1);
  EXPECT_EQ(results_, std::vector<int>{1});
}

TEST_F(OperationExecutorTest, AbortedOperationsNeverReachTheirConsumers) {
  OperationExecutor executor("Aborts", 1);
  Latch running, waiting;
  std::atomic<bool> sawAbort{false};
  const auto runningId = executor.runProducer<int>(
      "running",
      [&](const AbortSignal& abort) {
        running.wait(&abort);
        sawAbort = static_cast<bool>(abort);
        return 1;
      },
      [this](int&& result) { results_.push_back(result); },
      [this](const std::exception& error) { errors_.push_back(error.what()); });
  const auto waitingId = add(executor, 2, waiting);

  EXPECT_TRUE(executor.abort(waitingId, AbortReason::UserRequestedDelete));
  EXPECT_TRUE(executor.abort(runningId, AbortReason::UserRequestedSuspend));
  EXPECT_TRUE(sawAbort);
  EXPECT_FALSE(executor.abort(runningId, AbortReason::UserRequestedSuspend));
  for (const auto& id : {runningId, waitingId}) {
    EXPECT_FALSE(executor.hasOperation(id));
    EXPECT_FALSE(executor.isPending(id));
    EXPECT_FALSE(executor.isExecuting(id));
  }
  executor.runConsumers(20ms);
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(errors_.empty());
}

// Raises `released` when the last copy of the producer's captured state goes away.
struct CaptureWitness {
  explicit CaptureWitness(std::atomic<bool>& released) : released(released) {}
  ~CaptureWitness() { released = true; }
  std::atomic<bool>& released;
  int value = 7;
};

TEST_F(OperationExecutorTest, AbortReleasesTheProducerOnlyAfterItReturned) {
  OperationExecutor executor("Releases", 1);
  std::atomic<bool> started{false}, released{false}, releasedWhileRunning{false}, returned{false};
  auto witness = std::make_shared<CaptureWitness>(released);
  const auto id = executor.runProducer<int>(
      "captures",
      [witness, &started, &releasedWhileRunning, &returned](const AbortSignal& abort) {
        auto& releasedFlag = witness->released;
        auto& whileRunning = releasedWhileRunning;
        auto& done = returned;
        started = true;
        while (!abort) std::this_thread::sleep_for(1ms);
        std::this_thread::sleep_for(20ms);  // still at work after the abort
        whileRunning = releasedFlag.load();
        const int value = witness->value;  // a use after free once the capture is gone
        done = true;
        return value;
      },
      [this](int&& result) { results_.push_back(result); },
      [this](const std::exception& error) { errors_.push_back(error.what()); });
  witness.reset();
  while (!started) std::this_thread::sleep_for(1ms);

  EXPECT_TRUE(executor.abort(id, AbortReason::UserRequestedDelete));
  EXPECT_TRUE(returned);
  EXPECT_FALSE(releasedWhileRunning);
  EXPECT_TRUE(released);
  executor.runConsumers(20ms);
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(OperationExecutorTest, AStepIsSkippedWhileAnotherThreadHoldsTheExecutor) {
  OperationExecutor executor("Busy", 2);
  Latch release, ready;
  ready.open();
  std::atomic<bool> aborting{false};
  const auto slowId = executor.runProducer<int>(
      "slow to abort",
      [&](const AbortSignal& abort) {
        while (!abort) std::this_thread::sleep_for(1ms);
        aborting = true;
        release.wait();
        return 0;
      },
      [](int&&) {}, [](const std::exception&) {});
  add(executor, 7, ready);

  // `abort` holds the executor until the aborted producer returns.
  std::thread aborter([&] { executor.abort(slowId, AbortReason::ClientShutdown); });
  while (!aborting) std::this_thread::sleep_for(1ms);
  executor.runConsumers(50ms);
  EXPECT_TRUE(results_.empty());

  release.open();
  aborter.join();
  stepUntilResults(executor, 1);
  EXPECT_EQ(results_, std::vector<int>{7});
}

TEST_F(OperationExecutorTest, ShutdownAbortsRunningWorkAndRefusesNewWork) {
  OperationExecutor executor("Closing", 1);
  Latch never;
  std::atomic<int> calls{0};
  executor.runProducer<int>(
      "running",
      [&](const AbortSignal& abort) {
        never.wait(&abort);
        return 1;
      },
      [&](int&&) { ++calls; }, [&](const std::exception&) { ++calls; });
  add(executor, 2, never);
  executor.shutdown();
  EXPECT_TRUE(executor.empty());

  const auto refused = executor.runProducer<int>(
      "late", [&](const AbortSignal&) { return ++calls; }, [&](int&&) { ++calls; },
      [&](const std::exception&) { ++calls; });
  EXPECT_EQ(refused, OperationExecutor::NoOperationId);
  EXPECT_TRUE(refused.isNull());
  executor.runConsumers();
  EXPECT_EQ(calls.load(), 0);
}

TEST_F(OperationExecutorTest, TextForms) {
  OperationExecutor executor("Texts", 1);
  Latch latch;
  const auto running = add(executor, 1, latch);
  const auto waiting = add(executor, 2, latch);
  EXPECT_EQ(fmt::format("{}", executor), "Executor 'Texts':\nExecuting Operations:\n\top1 (" + running.toString() +
                                             ") -- Is Not Finished -- Is Not Aborted\nPending Operations:\n\top2 (" +
                                             waiting.toString() + ") -- Is Not Finished -- Is Not Aborted");
  latch.open();
  stepUntilResults(executor, 2);
  EXPECT_EQ(fmt::format("{}", executor), "Executor 'Texts':\nExecuting Operations:\n\t\nPending Operations:\n\t");
}

class FakeClock : public fundamentals::SimpleClock<std::chrono::steady_clock> {
public:
  time_point now() const override { return now_; }
  void advance(std::chrono::milliseconds step) { now_ += step; }

private:
  time_point now_{};
};

TEST_F(OperationExecutorTest, SchedulerStartsAfterEachIntervalAndNeverTwiceAtOnce) {
  OperationExecutor executor("Heartbeat", 1);
  FakeClock clock;
  Latch hold;
  std::atomic<int> starts{0};
  OperationScheduler<int> scheduler(
      executor, 1000ms, clock, "heartbeat",
      [&](const AbortSignal&) {
        ++starts;
        hold.wait();
        return 0;
      },
      [this](int&& result) { results_.push_back(result); }, [](const std::exception&) {});

  std::vector<int> startSteps;
  for (int step = 1; step <= 30; ++step) {
    clock.advance(100ms);
    if (step == 24) hold.open();
    if (scheduler.scheduleIfPossible()) startSteps.push_back(step);
    executor.runConsumers(step >= 24 ? 50ms : 0ms);
  }
  // First start once 1000 ms have passed; at 2000 ms the first run still holds, so the next
  // start waits until it has finished (step 24) and comes at the next step.
  EXPECT_EQ(startSteps, (std::vector<int>{10, 25}));
  EXPECT_EQ(starts.load(), 2);

  OperationScheduler<int> idle(
      executor, "idle", [](const AbortSignal&) { return 0; }, [](int&&) {}, [](const std::exception&) {});
  EXPECT_FALSE(idle.scheduleIfPossible());
}

}  // namespace
}  // namespace tavrel::scheduling
