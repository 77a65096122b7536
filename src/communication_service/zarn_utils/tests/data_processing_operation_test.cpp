#include "communication_service/zarn_utils/data_processor/data_processing_operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarn {
namespace {

// Finishes after `steps` steps, failed with NOT_FOUND when `fail`.
class CountingStep : public DataProcessingOperationBase {
public:
  CountingStep(std::vector<std::string>& log, std::string name, int steps, bool fail = false)
      : log_(log), name_(std::move(name)), steps_(steps), fail_(fail) {}
  void ProcessData() override {
    if (finished_) return;
    log_.push_back(name_);
    if (--steps_ > 0) return;
    if (fail_) {
      Fail(FailureReason::NOT_FOUND);
    } else {
      finished_ = true;
    }
  }
  void Abort() override {
    log_.push_back(name_ + " aborted");
    Fail(FailureReason::ABORTED);
  }

private:
  std::vector<std::string>& log_;
  std::string name_;
  int steps_;
  bool fail_;
};

class StepQueue : public DataProcessingOperationQueue<CountingStep> {
public:
  using DataProcessingOperationQueue::DataProcessingOperationQueue;
  bool Initialize() override { return start; }
  void OnFinished() override { ++finishedCalls; }
  bool start = true;
  int finishedCalls = 0;
};

void RunQueue(StepQueue& queue) {
  for (int guard = 0; guard < 50 && !queue.IsFinished(); ++guard) queue.ProcessData();
  EXPECT_TRUE(queue.IsFinished());
}

TEST(DataProcessingOperationQueueTest, RunsChildrenInOrderWithinTheLimit) {
  std::vector<std::string> log;
  StepQueue one(1);
  one.Add(std::make_shared<CountingStep>(log, "a", 2));
  one.Add(std::make_shared<CountingStep>(log, "b", 1));
  EXPECT_FALSE(one.IsFinished());
  RunQueue(one);
  EXPECT_EQ((std::vector<std::string>{"a", "a", "b"}), log);
  EXPECT_FALSE(one.IsFailure());
  EXPECT_EQ(1, one.finishedCalls);
  one.ProcessData();
  EXPECT_EQ(1, one.finishedCalls);

  log.clear();
  StepQueue two(2);
  for (const char* name : {"a", "b", "c"}) two.Add(std::make_shared<CountingStep>(log, name, 2));
  RunQueue(two);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "a", "b", "c", "c"}), log);

  StepQueue idle(1);
  idle.ProcessData();
  EXPECT_TRUE(idle.IsFinished());
  EXPECT_EQ(1, idle.finishedCalls);
}

TEST(DataProcessingOperationQueueTest, FailurePoliciesAndAbort) {
  std::vector<std::string> log;
  StepQueue stopping(1);
  stopping.Add(std::make_shared<CountingStep>(log, "bad", 1, true));
  stopping.Add(std::make_shared<CountingStep>(log, "after", 1));
  RunQueue(stopping);
  EXPECT_EQ((std::vector<std::string>{"bad"}), log);
  EXPECT_TRUE(stopping.IsFailure());
  EXPECT_EQ(FailureReason::NOT_FOUND, stopping.GetFailureReason());

  log.clear();
  StepQueue going(1);
  going.Add(std::make_shared<CountingStep>(log, "bad", 1, true), FailureHandlingPolicy::CONTINUE);
  going.Add(std::make_shared<CountingStep>(log, "after", 1));
  RunQueue(going);
  EXPECT_EQ((std::vector<std::string>{"bad", "after"}), log);
  EXPECT_TRUE(going.IsFailure());

  log.clear();
  StepQueue aborted(1);
  aborted.Add(std::make_shared<CountingStep>(log, "long", 5));
  aborted.Add(std::make_shared<CountingStep>(log, "later", 1));
  aborted.ProcessData();
  aborted.Abort();
  RunQueue(aborted);
  EXPECT_EQ((std::vector<std::string>{"long", "long aborted"}), log);
  EXPECT_EQ(FailureReason::ABORTED, aborted.GetFailureReason());
}

}  // namespace
}  // namespace zarn
