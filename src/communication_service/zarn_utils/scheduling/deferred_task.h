#pragma once
// Deferred tasks: work that the scheduler runs on the main-loop thread once or repeatedly,
// after a delay or at the very next pass. A task is cancelled by deactivating it; it then
// stays in the scheduler until its turn and is dropped without running.
//
//   auto task = std::make_shared<zarn::UnsafeCallbackTask>(zarn::TimeInterval(10'000'000), true, false,
//                                                          [this] { SendHeartbeat(); });
//   scheduler.Schedule(task);   // every 10 s from now on
//   ...
//   task->Deactivate();         // before `this` goes away
//
// The flags are plain values: a task is deactivated on the thread that runs it.

#include <functional>

#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class IDeferredTask {
public:
  virtual ~IDeferredTask() = default;
  virtual TimeInterval GetDelay() const = 0;
  virtual bool IsRecurring() const = 0;
  // Runs at the next pass whatever its delay; a recurring one then keeps its delay.
  virtual bool IsInstantRun() const = 0;
  virtual bool IsActive() const = 0;
  // Final: nothing activates a task again.
  virtual void Deactivate() = 0;
  virtual void Run() = 0;
};

class DeferredTaskBase : public IDeferredTask {
public:
  DeferredTaskBase(TimeInterval delay, bool recurring, bool instantRun)
      : delay_(delay), recurring_(recurring), instantRun_(instantRun) {}

  TimeInterval GetDelay() const override { return delay_; }
  bool IsRecurring() const override { return recurring_; }
  bool IsInstantRun() const override { return instantRun_; }
  bool IsActive() const override { return active_; }
  void Deactivate() override { active_ = false; }

private:
  TimeInterval delay_;
  bool active_ = true;
  bool recurring_;
  bool instantRun_;
};

// Keeps nothing alive that its callback touches: whoever schedules it deactivates it before
// the callback's target goes away (`SmartCallbackTask` does that for its owner).
class UnsafeCallbackTask : public DeferredTaskBase {
public:
  UnsafeCallbackTask(TimeInterval delay, bool recurring, bool instantRun, std::function<void()> callback)
      : DeferredTaskBase(delay, recurring, instantRun), callback_(std::move(callback)) {}

  void Run() override { callback_(); }

private:
  std::function<void()> callback_;
};

}  // namespace zarn
