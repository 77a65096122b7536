#include "scheduling/sub_system.h"

#include <exception>

#include <Poco/Delegate.h>
#include <Poco/Exception.h>

#include "service_library/logger.h"

namespace tavrel::scheduling {

using service_library::Logger;
namespace strings = fundamentals::string_algorithms;

namespace {
constexpr std::chrono::milliseconds queueWait{100};
}

// Runs the caller's callback once the watched running task has finished, or at once when no
// running task was watched. The caller holds `armed_` while it is still using the invoker, so a
// task that finishes before `abortMatchingTasks` has returned waits for it on the worker thread
// instead of freeing the invoker under the caller's hands.
class SubSystem::AbortCallbackInvoker {
public:
  AbortCallbackInvoker(Callback callback, std::string subSystemName)
      : callback_(std::move(callback)), subSystemName_(std::move(subSystemName)) {
    armed_.lock();
  }

  void watchTask(ClientTask::Ptr task) {
    watched_ = std::move(task);
    watched_->taskFinished += Poco::delegate(this, &AbortCallbackInvoker::handleTaskFinished);
  }

  void handleTaskFinished(const void*, const Poco::EventArgs&) {
    { std::lock_guard waitForTheCaller(armed_); }
    watched_->taskFinished -= Poco::delegate(this, &AbortCallbackInvoker::handleTaskFinished);
    complete();
  }

  // The caller is done with the invoker; it must not touch it afterwards.
  void checkInvokeAndDeleteSelf() {
    if (watched_) {
      armed_.unlock();
      return;
    }
    armed_.unlock();
    complete();
  }

private:
  void complete() {
    Logger::Info("AbortCallbackInvoker completing for {}", subSystemName_);
    try {
      if (callback_) callback_();
    } catch (const std::exception& error) {
      Logger::Error("The abort callback of {} failed: {}", subSystemName_, error.what());
    }
    delete this;
  }

  std::mutex armed_;
  Callback callback_;
  std::string subSystemName_;
  ClientTask::Ptr watched_;
};

SubSystem::SubSystem(SubSystemId id) : thread_("SubSystem " + strings::toString(id) + " thread"), id_(id) {
  thread_.start(&SubSystem::ManageNotifications, this);
}

SubSystem::~SubSystem() {
  requestShutdown();
  thread_.join();
  std::lock_guard lock(lock_);
  queue_.clear();
  currentTask_.reset();
}

void SubSystem::ManageNotifications(void* subSystem) { static_cast<SubSystem*>(subSystem)->runLoop(); }

void SubSystem::runLoop() {
  while (!shutdownRequested_) {
    ClientTask::Ptr task;
    {
      std::unique_lock lock(lock_);
      queueChanged_.wait_for(lock, queueWait, [this] { return !queue_.empty() || shutdownRequested_; });
      if (!queue_.empty()) {
        task = queue_.front();
        queue_.pop_front();
      }
      currentTask_ = task;
      currentIdReleased_ = false;
    }
    if (!task) continue;
    if (!shutdownRequested_) runTask(task);
    finishTask(task);
  }
  subSystemShutDown.notify(this, id_);
}

void SubSystem::runTask(ClientTask::Ptr task) {
  try {
    task->doWork();
  } catch (const ClientTaskError& error) {
    Logger::Warning("Error during ClientCore task {}: {}", task->idString(), error.what());
    try {
      taskError.notify(this, error);
    } catch (const std::exception& listenerError) {
      Logger::Error("A listener of task errors of {} failed: {}", strings::toString(id_), listenerError.what());
    }
  } catch (...) {
    // Whatever a task throws, the sub-system keeps its queue, ids and shutdown report in order.
    Logger::Fatal("Unknown error thrown by ClientCore task {}", task->idString());
  }
}

// The task stops being the current one before it reports finishing: an abort that came later
// would otherwise wait for a finishing report that has already gone out, and its callback would
// never run.
void SubSystem::finishTask(ClientTask::Ptr task) {
  {
    std::lock_guard lock(lock_);
    if (!currentIdReleased_) scheduledIds_.erase(task->scheduledTaskId());
    currentTask_.reset();
  }
  try {
    Poco::EventArgs args;
    task->taskFinished.notify(this, args);
  } catch (const std::exception& error) {
    Logger::Error("A listener of task {} failed when the task finished: {}", task->idString(), error.what());
  }
}

ETaskSchedulingResult SubSystem::pushUniqueTask(ClientTask::Ptr task) {
  if (!task) throw Poco::NullPointerException("The task to schedule is empty.");
  if (shutdownRequested_) {
    Logger::Warning("Error during adding unique task {}: Shutdown in progress.", task->scheduledTaskId().str());
    return ETaskSchedulingResult::ErrorShutdownInProgress;
  }
  auto id = task->scheduledTaskId();
  {
    std::lock_guard lock(lock_);
    if (scheduledIds_.insert(id).second) {
      queue_.push_back(std::move(task));
      queueChanged_.notify_one();
      return ETaskSchedulingResult::ScheduledOK;
    }
  }
  Logger::Warning("Error during adding unique task {}: Task already in progress.", id.str());
  return ETaskSchedulingResult::ErrorTaskInProgress;
}

void SubSystem::requestShutdown() {
  shutdownRequested_ = true;
  abortMatchingTasks([](const ClientTask&) { return true; }, fundamentals::AbortReason::ClientShutdown);
  queueChanged_.notify_one();
}

void SubSystem::abortMatchingTasks(const Predicate& predicate, fundamentals::AbortReason reason) {
  abortMatchingTasks(
      predicate, [] {}, reason);
}

void SubSystem::abortMatchingTasks(const Predicate& predicate, Callback callback, fundamentals::AbortReason reason) {
  auto* invoker = new AbortCallbackInvoker(std::move(callback), strings::toString(id_));
  {
    std::lock_guard lock(lock_);
    if (currentTask_ && predicate(*currentTask_)) {
      invoker->watchTask(currentTask_);
      if (!currentIdReleased_) scheduledIds_.erase(currentTask_->scheduledTaskId());
      currentIdReleased_ = true;
      currentTask_->abort(reason);
    }
    std::deque<ClientTask::Ptr> kept;
    std::deque<ClientTask::Ptr> dropped;
    for (const auto& task : queue_) (predicate(*task) ? dropped : kept).push_back(task);
    for (const auto& task : dropped) scheduledIds_.erase(task->scheduledTaskId());
    queue_.swap(kept);
  }
  invoker->checkInvokeAndDeleteSelf();
}

void SubSystem::abortCurrentTask(fundamentals::AbortReason reason) {
  std::lock_guard lock(lock_);
  if (currentTask_) currentTask_->abort(reason);
}

void SubSystem::onAuthLost() {
  auto task = currentTask();
  if (task) task->onAuthLost();
}

bool SubSystem::isBusy() const {
  std::lock_guard lock(lock_);
  return !scheduledIds_.empty();
}

ClientTask::Ptr SubSystem::currentTask() const {
  std::lock_guard lock(lock_);
  return currentTask_;
}

}  // namespace tavrel::scheduling
