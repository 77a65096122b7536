#pragma once
// Work advanced step by step from the main loop: each `ProcessData` call does one step until
// `IsFinished`; `IsFailure` and `GetFailureReason` then tell how it ended.
//
//   class Step : public zarn::DataProcessingOperationBase {
//     void ProcessData() override { ...; finished_ = true; }
//     void Abort() override { Fail(zarn::FailureReason::ABORTED); }
//   };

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

}  // namespace zarn
