#pragma once
// Work advanced step by step from the main loop: each `ProcessData` call does one step until
// `IsFinished`; `IsFailure` and `GetFailureReason` then tell how it ended.
//
//   class Step : public zarn::DataProcessingOperationBase {
//     void ProcessData() override { ...; finished_ = true; }
//     void Abort() override { Fail(zarn::FailureReason::ABORTED); }
//   };
//
//   zarn::DataProcessingOperationQueue<Step> steps(1);   // one child at a time, a failure stops it
//   steps.Add(std::make_shared<Step>());
//   while (!steps.IsFinished()) steps.ProcessData();

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>

#include "communication_service/zarn_utils/failure_reason.h"

namespace zarn {

class IDataProcessingOperation {
public:
  virtual ~IDataProcessingOperation() = default;
  virtual void ProcessData() = 0;
  virtual bool IsFinished() const = 0;
  virtual bool IsFailure() const = 0;
  virtual FailureReason GetFailureReason() const = 0;
  virtual void Abort() = 0;
};

// What a queue does when a child fails.
enum class FailureHandlingPolicy : int {
  STOP = 0,
  CONTINUE = 1,
};

class DataProcessingOperationBase : public IDataProcessingOperation {
public:
  bool IsFinished() const override { return finished_; }
  bool IsFailure() const override { return failed_; }
  FailureReason GetFailureReason() const override { return failureReason_; }

protected:
  // Ends the operation as failed.
  void Fail(FailureReason reason) {
    failureReason_ = reason;
    failed_ = true;
    finished_ = true;
  }

  FailureReason failureReason_ = FailureReason::GENERAL_FAILURE;
  bool failed_ = false;
  bool finished_ = false;
};

// Runs child operations first in, first out, at most `limit` at once. A failed child makes the
// queue failed with its reason; under policy STOP nothing further starts. `Initialize` runs on the
// first step and must return true for any child to start; `OnFinished` runs once, when no child
// is active any more.
template <typename T>
class DataProcessingOperationQueue : public DataProcessingOperationBase {
public:
  explicit DataProcessingOperationQueue(std::uint64_t limit,
                                        FailureHandlingPolicy defaultPolicy = FailureHandlingPolicy::STOP)
      : limit_(limit), defaultPolicy_(defaultPolicy) {}

  void Add(std::shared_ptr<T> child) { Add(std::move(child), defaultPolicy_); }
  void Add(std::shared_ptr<T> child, FailureHandlingPolicy policy) {
    if (policy != defaultPolicy_) otherPolicy_.insert(child.get());
    ready_.push_back(std::move(child));
  }

  void ProcessData() override {
    if (!initialized_) {
      if (Initialize()) Refill();
      initialized_ = true;
    }
    for (std::size_t index = 0; index < active_.size(); ++index) active_[index]->ProcessData();
    for (auto it = active_.begin(); it != active_.end();) {
      if (!(*it)->IsFinished()) {
        ++it;
        continue;
      }
      if ((*it)->IsFailure()) {
        failed_ = true;
        failureReason_ = (*it)->GetFailureReason();
        const bool other = otherPolicy_.count(it->get()) != 0;
        const FailureHandlingPolicy policy = other ? OtherPolicy() : defaultPolicy_;
        if (policy == FailureHandlingPolicy::STOP) limit_ = 0;
      }
      finishedList_.push_back(*it);
      it = active_.erase(it);
    }
    Refill();
    if (active_.empty() && !finishedReported_) {
      finishedReported_ = true;
      OnFinished();
    }
  }

  bool IsFinished() const override { return initialized_ && active_.empty(); }

  void Abort() override {
    limit_ = 0;
    for (std::size_t index = 0; index < active_.size(); ++index) active_[index]->Abort();
    failed_ = true;
    failureReason_ = FailureReason::ABORTED;
  }

  virtual bool Initialize() { return false; }
  virtual void OnFinished() {}

protected:
  const std::deque<std::shared_ptr<T>>& GetFinished() const { return finishedList_; }
  std::size_t GetReadyCount() const { return ready_.size(); }
  std::size_t GetActiveCount() const { return active_.size(); }

private:
  FailureHandlingPolicy OtherPolicy() const {
    return defaultPolicy_ == FailureHandlingPolicy::STOP ? FailureHandlingPolicy::CONTINUE
                                                         : FailureHandlingPolicy::STOP;
  }
  void Refill() {
    while (active_.size() < limit_ && !ready_.empty()) {
      auto child = std::move(ready_.front());
      ready_.pop_front();
      if (child->IsFinished()) {
        finishedList_.push_back(std::move(child));
      } else {
        active_.push_back(std::move(child));
      }
    }
  }

  std::uint64_t limit_;
  FailureHandlingPolicy defaultPolicy_;
  std::set<const T*> otherPolicy_;
  std::deque<std::shared_ptr<T>> ready_;
  std::deque<std::shared_ptr<T>> active_;
  std::deque<std::shared_ptr<T>> finishedList_;
  bool initialized_ = false;
  bool finishedReported_ = false;
};

// Runs one of two operations, chosen by `condition` on the first step (not before), and then
// behaves as the chosen one. Until the choice it is neither finished nor failed, and an abort
// goes to both.
class DataProcessingOperationIfElse : public IDataProcessingOperation {
public:
  DataProcessingOperationIfElse(std::shared_ptr<IDataProcessingOperation> first,
                                std::shared_ptr<IDataProcessingOperation> second, std::function<bool()> condition)
      : first_(std::move(first)), second_(std::move(second)), condition_(std::move(condition)) {}

  void ProcessData() override {
    if (!chosen_) chosen_ = condition_() ? first_ : second_;
    chosen_->ProcessData();
  }
  bool IsFinished() const override { return chosen_ && chosen_->IsFinished(); }
  bool IsFailure() const override { return chosen_ && chosen_->IsFailure(); }
  FailureReason GetFailureReason() const override {
    return chosen_ ? chosen_->GetFailureReason() : FailureReason::LOCAL_FAILURE;
  }
  void Abort() override {
    if (chosen_) return chosen_->Abort();
    first_->Abort();
    second_->Abort();
  }

private:
  std::shared_ptr<IDataProcessingOperation> first_;
  std::shared_ptr<IDataProcessingOperation> second_;
  std::function<bool()> condition_;
  std::shared_ptr<IDataProcessingOperation> chosen_;
};

}  // namespace zarn
