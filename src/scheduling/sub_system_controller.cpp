#include "scheduling/sub_system_controller.h"

#include <exception>

#include <Poco/Delegate.h>
#include <Poco/Exception.h>

#include "error_handling/traced_error.h"
#include "fundamentals/wait_while.h"
#include "service_library/logger.h"

namespace tavrel::scheduling {

using fundamentals::AbortReason;
using fundamentals::PauseReason;
using service_library::Logger;

namespace {

std::size_t indexOf(SubSystemId id) {
  const auto number = static_cast<std::int32_t>(id);
  if (number < 0 || number >= subSystemCount) throw error_handling::TracedError("Unknown subsystem id");
  return static_cast<std::size_t>(number);
}

}  // namespace

SubSystemController::SubSystemController(fundamentals::PauseSignal& pauseSignal) : pauseSignal_(pauseSignal) {
  for (int number = 0; number < subSystemCount; ++number) {
    subSystems_[static_cast<std::size_t>(number)] = std::make_unique<SubSystem>(static_cast<SubSystemId>(number));
  }
  for (auto& subSystem : subSystems_) {
    taskErrorForwarder_.bind(subSystem->taskError, taskError);
    subSystem->subSystemShutDown += Poco::delegate(this, &SubSystemController::handleSubSystemShutdown);
  }
}

SubSystemController::~SubSystemController() {
  try {
    fundamentals::waitUntil(
        [this] {
          std::lock_guard lock(shutdownLock_);
          return stillNotShutDownSubSystemCount(lock) == 0;
        },
        fundamentals::stdChronoClock<std::chrono::steady_clock>, std::chrono::milliseconds(50),
        std::chrono::seconds(5));
  } catch (const std::exception& error) {
    Logger::Error("Failed waiting for the sub-system controller to shut-down. {}", error.what());
  }
  // The sub-systems' own destructors stop their threads; their last reports must not reach a
  // controller whose members are being destroyed.
  unsubscribeFromSubSystems();
}

void SubSystemController::unsubscribeFromSubSystems() {
  taskErrorForwarder_.clear();
  for (auto& subSystem : subSystems_) {
    subSystem->subSystemShutDown -= Poco::delegate(this, &SubSystemController::handleSubSystemShutdown);
  }
}

ETaskSchedulingResult SubSystemController::pushUniqueTask(ClientTask::Ptr task) {
  if (!task) throw Poco::NullPointerException("The task to schedule is empty.");
  const auto id = task->subSystemId();
  if (anonymousMode_ && task->reactionToAnonymousMode() != ReactionToAnonymousMode::None) {
    Logger::Warning("Cannot schedule task {} for running because we are in anonymous mode",
                    task->idString() + "(" + task->productId().str() + ")");
    return ETaskSchedulingResult::CantRunInAnonymousMode;
  }
  return subSystemById(id).pushUniqueTask(std::move(task));
}

SubSystem& SubSystemController::subSystemById(SubSystemId id) { return *subSystems_[indexOf(id)]; }

const SubSystem& SubSystemController::subSystemById(SubSystemId id) const { return *subSystems_[indexOf(id)]; }

void SubSystemController::forAllSubSystems(const std::function<void(SubSystem&)>& function) {
  for (auto& subSystem : subSystems_) function(*subSystem);
}

bool SubSystemController::isBusy(SubSystemId id) const { return subSystemById(id).isBusy(); }

void SubSystemController::abortGameTasks(SubSystemId id, const fundamentals::ProductId& productId, AbortReason reason) {
  abortGameTasks(id, productId, reason, [] {});
}

void SubSystemController::abortGameTasks(SubSystemId id, const fundamentals::ProductId& productId, AbortReason reason,
                                         SubSystem::Callback callback) {
  subSystemById(id).abortMatchingTasks([&productId](const ClientTask& task) { return task.productId() == productId; },
                                       std::move(callback), reason);
}

void SubSystemController::abortExtrasTasks(SubSystemId id, const fundamentals::ProductId& productId,
                                           const client_base::ExtrasId& extrasId, AbortReason reason) {
  subSystemById(id).abortMatchingTasks(
      [&](const ClientTask& task) { return task.productId() == productId && task.extrasId() == extrasId; }, [] {},
      reason);
}

void SubSystemController::abortAllTasksInSubSystem(SubSystemId id, AbortReason reason, SubSystem::Callback callback) {
  subSystemById(id).abortMatchingTasks([](const ClientTask&) { return true; }, std::move(callback), reason);
}

void SubSystemController::pause(const PauseReason& reason) {
  Logger::Debug("Received pause request.");
  std::unique_lock lock(pauseLock_);
  pauseReasons_.reasons.insert(reason);
  updateAndNotifyPauseState(std::move(lock));
}

void SubSystemController::unpause(const PauseReason& reason) {
  Logger::Debug("Received unpause request.");
  std::unique_lock lock(pauseLock_);
  pauseReasons_.reasons.erase(reason);
  if (reason == PauseReason::ConnectionProblem) pausedByAnonymousMode_ = false;
  updateAndNotifyPauseState(std::move(lock));
}

void SubSystemController::updateAndNotifyPauseState(std::unique_lock<std::mutex>&& lock) {
  const bool wasPaused = static_cast<bool>(pauseSignal_);
  if (pauseReasons_.isSet()) {
    pauseSignal_.pause();
  } else {
    pauseSignal_.unpause();
  }
  if (wasPaused == static_cast<bool>(pauseSignal_)) return;
  const auto reasons = pauseReasons_;
  lock.unlock();
  pauseStateChanged.notify(this, reasons);
}

const fundamentals::PauseSignal& SubSystemController::paused() const { return pauseSignal_; }

fundamentals::PauseState SubSystemController::pauseState() const {
  std::lock_guard lock(pauseLock_);
  return pauseReasons_;
}

void SubSystemController::setAnonymousMode(bool anonymous) {
  anonymousMode_ = anonymous;
  if (!anonymous) {
    std::unique_lock lock(pauseLock_);
    if (!pausedByAnonymousMode_) return;
    lock.unlock();
    unpause(PauseReason::ConnectionProblem);
    return;
  }
  for (auto& subSystem : subSystems_) {
    const auto task = subSystem->currentTask();
    if (!task || task->reactionToAnonymousMode() != ReactionToAnonymousMode::Pause) continue;
    Logger::Debug("Received pause request.");
    std::unique_lock lock(pauseLock_);
    if (pauseReasons_.reasons.insert(PauseReason::ConnectionProblem).second) pausedByAnonymousMode_ = true;
    updateAndNotifyPauseState(std::move(lock));
  }
  for (auto& subSystem : subSystems_) {
    subSystem->abortMatchingTasks(
        [](const ClientTask& task) { return task.reactionToAnonymousMode() == ReactionToAnonymousMode::Abort; }, [] {},
        AbortReason::AuthLost);
  }
}

void SubSystemController::onAuthLost() {
  pause(PauseReason::ConnectionProblem);
  {
    // The pause now also stands for the lost authorisation: leaving anonymous mode keeps it.
    std::lock_guard lock(pauseLock_);
    pausedByAnonymousMode_ = false;
  }
  for (auto& subSystem : subSystems_) subSystem->onAuthLost();
}

void SubSystemController::requestShutdown() {
  std::lock_guard lock(shutdownLock_);
  for (auto& subSystem : subSystems_) {
    if (!hasSubSystemShutDown(subSystem->subSystemId(), lock)) subSystem->requestShutdown();
  }
  unpause(PauseReason::RequestedByUser);
  unpause(PauseReason::ConnectionProblem);
  unpause(PauseReason::GameLaunched);
}

void SubSystemController::handleSubSystemShutdown(const void*, const SubSystemId& id) {
  std::lock_guard lock(shutdownLock_);
  shutDownSubSystems_.insert(id);
  const auto remaining = stillNotShutDownSubSystemCount(lock);
  Logger::Info("SubSystem {} shutdown complete, {} still not shut down", id, remaining);
  if (remaining == 0) {
    Poco::EventArgs args;
    allSubSystemsShutDown.notify(this, args);
  }
}

std::uint32_t SubSystemController::stillNotShutDownSubSystemCount(const std::lock_guard<std::mutex>&) const {
  return static_cast<std::uint32_t>(subSystemCount) - static_cast<std::uint32_t>(shutDownSubSystems_.size());
}

bool SubSystemController::hasSubSystemShutDown(SubSystemId id, const std::lock_guard<std::mutex>&) const {
  return shutDownSubSystems_.count(id) != 0;
}

}  // namespace tavrel::scheduling
