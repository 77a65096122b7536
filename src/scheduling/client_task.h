#pragma once
// A client task: one unit of work that a component hands to one of the task sub-systems.
//
// The sub-system's thread calls `doWork`, which logs the start and the end of the task's own
// work (`doWorkImpl`) and applies the failure policy: every exception is logged and sent as a
// problem report and `doWork` returns false, except `TaskConnectionError`, which is passed on to
// the sub-system. `abort` and `onAuthLost` arrive from other threads, so tasks keep their stop
// state in an `AbortSignal`.
//
//   class PruneLanguagesTask : public ClientTask {
//     const std::string& idString() const override { static const std::string n = "PruneLanguagesTask"; return n; }
//     ReactionToAnonymousMode reactionToAnonymousMode() const override { return ReactionToAnonymousMode::None; }
//     SubSystemId subSystemId() const override { return SubSystemId::shortTasks; }
//     bool isPeriodicallyScheduled() const override { return false; }
//     void doWorkImpl() override { prune(abort_); }
//     void onAuthLost() override {}
//     void abort(AbortReason reason) override { abort_.signal(reason); }
//     AbortSignal abort_;
//   };
//   controller.pushUniqueTask(new PruneLanguagesTask);

#include <string>

#include <Poco/AutoPtr.h>
#include <Poco/BasicEvent.h>
#include <Poco/EventArgs.h>
#include <Poco/Notification.h>

#include "client_base/extras_id.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/product_id.h"
#include "scheduling/scheduled_task_id.h"
#include "scheduling/sub_system_id.h"

namespace tavrel::scheduling {

class ClientTaskError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

// The task lost a connection it needs (a service link); the one failure `doWork` passes on.
class TaskConnectionError : public ClientTaskError {
public:
  using ClientTaskError::ClientTaskError;
};

class ClientTask : public Poco::Notification {
public:
  using Ptr = Poco::AutoPtr<ClientTask>;

  // Fired by the sub-system when the task leaves it, run or not.
  Poco::BasicEvent<const Poco::EventArgs> taskFinished;

  ~ClientTask() override;

  virtual fundamentals::ProductId productId() const;
  virtual client_base::ExtrasId extrasId() const;
  // The task's name, for example "PushGamePiecesTask".
  virtual const std::string& idString() const = 0;
  virtual ReactionToAnonymousMode reactionToAnonymousMode() const = 0;
  virtual SubSystemId subSystemId() const = 0;
  // True for tasks that their owner queues again and again; they log at debug level.
  virtual bool isPeriodicallyScheduled() const = 0;

  // True when the work ended normally. Throws only `TaskConnectionError` and exceptions that
  // derive from no standard exception.
  bool doWork();

  virtual void doWorkImpl() = 0;
  virtual void onAuthLost() = 0;
  virtual void abort(fundamentals::AbortReason reason) = 0;
  // The name and the release key made from `productId()`.
  virtual ScheduledTaskId scheduledTaskId() const;

private:
  void sendCriticalErrorProblemReport(const std::string& exceptionText,
                                      fundamentals::Optional<std::string> errorMessage) const;
};

}  // namespace tavrel::scheduling
