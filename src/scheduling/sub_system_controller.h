#pragma once
// The one way the client reaches its five task sub-systems.
//
// The controller routes each task to the sub-system it names, refuses tasks that must not run
// while the user is signed in anonymously, keeps the client-wide pause reasons mirrored into a
// shared `PauseSignal`, aborts the tasks of a product, an extra or a whole sub-system, and shuts
// the sub-systems down. Call `requestShutdown` before destroying it: the destructor waits up to
// 5 s for the five shutdown reports.
//
//   fundamentals::PauseSignal pause;
//   SubSystemController controller(pause);
//   controller.pushUniqueTask(new PushGamePiecesTask(...));
//   controller.pause(PauseReason::GameLaunched);
//   controller.requestShutdown();

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include <Poco/BasicEvent.h>
#include <Poco/EventArgs.h>

#include "client_base/extras_id.h"
#include "fundamentals/event_forwarder.h"
#include "fundamentals/pause_signal.h"
#include "scheduling/client_task.h"
#include "scheduling/sub_system.h"

namespace tavrel::scheduling {

class SubSystemControllerInterface {
public:
  virtual ~SubSystemControllerInterface() = default;
  virtual const fundamentals::PauseSignal& paused() const = 0;
};

class SubSystemController : public SubSystemControllerInterface {
public:
  // Fired on a worker thread once the last sub-system has shut down.
  Poco::BasicEvent<const Poco::EventArgs> allSubSystemsShutDown;
  // Every sub-system's task errors; the sender is the sub-system.
  Poco::BasicEvent<const ClientTaskError> taskError;
  // Fired when the pause signal flips; carries the pause reasons.
  Poco::BasicEvent<const fundamentals::PauseState> pauseStateChanged;

  // The pause signal is the creator's and outlives the controller. Starts the five sub-systems.
  explicit SubSystemController(fundamentals::PauseSignal& pauseSignal);
  SubSystemController(const SubSystemController&) = delete;
  SubSystemController& operator=(const SubSystemController&) = delete;
  ~SubSystemController() override;

  // An empty task throws `Poco::NullPointerException`; an unknown sub-system `TracedError`.
  ETaskSchedulingResult pushUniqueTask(ClientTask::Ptr task);

  // Every operation taking a `SubSystemId` throws `TracedError` "Unknown subsystem id" for a
  // value outside 0 to 4.
  SubSystem& subSystemById(SubSystemId id);
  const SubSystem& subSystemById(SubSystemId id) const;
  void forAllSubSystems(const std::function<void(SubSystem&)>& function);
  bool isBusy(SubSystemId id) const;

  void abortGameTasks(SubSystemId id, const fundamentals::ProductId& productId, fundamentals::AbortReason reason);
  void abortGameTasks(SubSystemId id, const fundamentals::ProductId& productId, fundamentals::AbortReason reason,
                      SubSystem::Callback callback);
  void abortExtrasTasks(SubSystemId id, const fundamentals::ProductId& productId, const client_base::ExtrasId& extrasId,
                        fundamentals::AbortReason reason);
  void abortAllTasksInSubSystem(SubSystemId id, fundamentals::AbortReason reason, SubSystem::Callback callback);

  void pause(const fundamentals::PauseReason& reason);
  void unpause(const fundamentals::PauseReason& reason);
  const fundamentals::PauseSignal& paused() const override;
  fundamentals::PauseState pauseState() const;

  // Entering anonymous mode pauses the controller while a task that answers `Pause` runs and
  // aborts the tasks that answer `Abort`; leaving it lifts the pause that entering it caused.
  void setAnonymousMode(bool anonymous);
  // Pauses with `ConnectionProblem` and tells each running task.
  void onAuthLost();
  // Shuts every sub-system down and lifts every pause reason, so waiting work sees its abort.
  void requestShutdown();

private:
  void updateAndNotifyPauseState(std::unique_lock<std::mutex>&& lock);
  void handleSubSystemShutdown(const void* sender, const SubSystemId& id);
  std::uint32_t stillNotShutDownSubSystemCount(const std::lock_guard<std::mutex>& shutdownLock) const;
  bool hasSubSystemShutDown(SubSystemId id, const std::lock_guard<std::mutex>& shutdownLock) const;
  void unsubscribeFromSubSystems();

  std::array<std::unique_ptr<SubSystem>, subSystemCount> subSystems_;
  // Declared after the sub-systems, whose events it is subscribed to.
  fundamentals::EventForwarder taskErrorForwarder_;
  std::atomic<bool> anonymousMode_{false};
  mutable std::mutex shutdownLock_;
  std::set<SubSystemId> shutDownSubSystems_;
  fundamentals::PauseSignal& pauseSignal_;
  mutable std::mutex pauseLock_;
  fundamentals::PauseState pauseReasons_;
  // Whether entering anonymous mode added `ConnectionProblem`, which leaving it takes back.
  bool pausedByAnonymousMode_ = false;
};

}  // namespace tavrel::scheduling
