#pragma once
// A callback that can be scheduled, rescheduled and cancelled without keeping task objects,
// and whose pending run ends with its owner.
//
//   class Reconnector {
//     zarn::SmartCallbackTask retry_{scheduler_, [this] { Connect(); }};
//     void OnDisconnected() { retry_.Schedule(zarn::TimeInterval(5'000'000)); }   // replaces a pending retry
//   };
//
// Destroying it deactivates the pending task, so the scheduler drops it without calling into
// the destroyed owner. All of it is used on the main-loop thread.

#include <functional>
#include <memory>

#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class Scheduler;
class IDeferredTask;

class SmartCallbackTask {
public:
  SmartCallbackTask(Scheduler* scheduler, std::function<void()> callback);
  virtual ~SmartCallbackTask();
  SmartCallbackTask(const SmartCallbackTask&) = delete;
  SmartCallbackTask& operator=(const SmartCallbackTask&) = delete;

  // One run, one interval from now; replaces a run that is still pending.
  void Schedule(TimeInterval interval);
  // Replaces a pending run with `task`, whose callback is expected to call `Run`.
  void ScheduleTask(std::shared_ptr<IDeferredTask> task);
  // Not scheduled any more while and after the callback runs, so the callback may schedule again.
  void Run();
  void Deactivate();
  bool IsScheduled() const;

private:
  Scheduler* scheduler_;
  std::function<void()> callback_;
  std::shared_ptr<IDeferredTask> currentTask_;
};

}  // namespace zarn
