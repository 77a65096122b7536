#pragma once
// One task sub-system: a named worker thread that runs client tasks one after the other, first
// in first out.
//
// It refuses a task while a task with an equal `ScheduledTaskId` is queued or running, and after
// its shutdown was requested. Aborts reach the running task through its `abort` and drop queued
// tasks without running them. Its events fire on the worker thread.
//
//   SubSystem installer(SubSystemId::installer);
//   installer.pushUniqueTask(new InstallTask(productId));
//   installer.abortMatchingTasks([&](const ClientTask& task) { return task.productId() == productId; },
//                                [] { Logger::Info("Install aborted."); }, AbortReason::UserRequestedSuspend);

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

#include <Poco/BasicEvent.h>

#include "scheduling/client_task.h"
#include "threads/thread.h"

namespace tavrel::scheduling {

class SubSystem {
public:
  using Predicate = std::function<bool(const ClientTask&)>;
  using Callback = std::function<void()>;

  // Fired once, as the worker thread's last act.
  Poco::BasicEvent<const SubSystemId> subSystemShutDown;
  // Fired when a task's run ended with a `ClientTaskError`; the sender is the sub-system.
  Poco::BasicEvent<const ClientTaskError> taskError;

  // Starts the worker thread, named "SubSystem <name> thread".
  explicit SubSystem(SubSystemId id);
  SubSystem(const SubSystem&) = delete;
  SubSystem& operator=(const SubSystem&) = delete;
  // Requests the shutdown and joins the worker without a time limit.
  virtual ~SubSystem();

  // An empty task throws `Poco::NullPointerException`.
  ETaskSchedulingResult pushUniqueTask(ClientTask::Ptr task);
  // Refuses tasks from now on, aborts the running task and drops the queued ones. Does not wait.
  void requestShutdown();
  void abortMatchingTasks(const Predicate& predicate, fundamentals::AbortReason reason);
  // The callback runs exactly once: at once on the calling thread when no running task matched,
  // else on the worker thread right after the aborted task's `doWork` has returned.
  void abortMatchingTasks(const Predicate& predicate, Callback callback, fundamentals::AbortReason reason);
  void abortCurrentTask(fundamentals::AbortReason reason);
  // Tells the running task only.
  void onAuthLost();
  // True while a task is queued or running (an aborted task that still finishes does not count).
  bool isBusy() const;

  SubSystemId subSystemId() const { return id_; }
  ClientTask::Ptr currentTask() const;

private:
  class AbortCallbackInvoker;

  static void ManageNotifications(void* subSystem);
  void runLoop();
  void runTask(ClientTask::Ptr task);
  void finishTask(ClientTask::Ptr task);

  std::atomic<bool> shutdownRequested_{false};
  threads::Thread thread_;
  SubSystemId id_;
  // Guards the queue, the scheduled ids and the current task, so that taking a task from the
  // queue and making it the current task is one step that an abort cannot fall between.
  mutable std::mutex lock_;
  std::condition_variable queueChanged_;
  std::deque<ClientTask::Ptr> queue_;
  std::set<ScheduledTaskId> scheduledIds_;
  ClientTask::Ptr currentTask_;
  // Set when an abort freed the running task's id: an equal task may hold it by the time the
  // aborted one finishes, and that task's id must stay.
  bool currentIdReleased_ = false;
};

}  // namespace tavrel::scheduling
