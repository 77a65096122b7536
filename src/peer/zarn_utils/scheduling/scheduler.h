#pragma once
// Deferred tasks of the peer library, run by the scheduler inside the owning thread's
// processing call: the communication service's scheduler and tasks, with two differences. A
// task that throws no longer costs the tasks of the same call their run: the others still run
// and the first exception is passed on afterwards. And the peer has a one-shot timer that fires
// only while its owner lives.
//
//   zarn_1_92_2::DataProcessorManager manager;
//   zarn_1_92_2::Scheduler scheduler(&manager, &zarn_1_92_2::TimeProvider::GetInstance());
//   class Connection {
//     zarn_1_92_2::ScopedTimeout timeout_{&scheduler, zarn_1_92_2::TimeInterval(3000000), [this] { Close(); }};
//   };
//   for (;;) manager.ProcessData();   // runs what is due; any thread may schedule
//
// Instant tasks run first in the order scheduled, then due timed tasks by due time (equal
// times in the order scheduled); a task scheduled during a call runs in a later one.

#include <exception>
#include <functional>
#include <memory>

#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/scheduling/smart_callback_task.h"
#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn_1_92_2 {

using zarn::IDeferredTask;
using zarn::SmartCallbackTask;
using zarn::UnsafeCallbackTask;

class DeferredTaskBase : public zarn::DeferredTaskBase {
public:
  using zarn::DeferredTaskBase::DeferredTaskBase;
  // Runs once, at the next processing call.
  DeferredTaskBase() : zarn::DeferredTaskBase(TimeInterval(0), false, true) {}
};

class Scheduler : public zarn::Scheduler {
public:
  using zarn::Scheduler::Scheduler;

  // Runs every task taken for this call even when one throws; then the first exception leaves
  // the call. A recurring task that threw is not scheduled again.
  void ProcessData() override;
  void ProcessTask(std::shared_ptr<IDeferredTask> task, std::uint64_t due, std::uint64_t now) override;

private:
  // Set while a call runs its tasks, which then keep going past an exception.
  bool processing_ = false;
  std::exception_ptr firstError_;
};

// Calls its callback once, `delay` after construction, unless it is destroyed first.
class ScopedTimeout {
public:
  ScopedTimeout(zarn::Scheduler* scheduler, TimeInterval delay, std::function<void()> callback);
  virtual ~ScopedTimeout();
  ScopedTimeout(const ScopedTimeout&) = delete;
  ScopedTimeout& operator=(const ScopedTimeout&) = delete;

  TimeInterval GetDelay() const { return delay_; }
  void OnTimeout();

private:
  TimeInterval delay_;
  std::shared_ptr<IDeferredTask> task_;
  std::function<void()> callback_;
};

// The task of a `ScopedTimeout`; it does not keep its owner alive, the owner deactivates it.
class UnsafeTimeoutTask : public DeferredTaskBase {
public:
  UnsafeTimeoutTask(TimeInterval delay, ScopedTimeout* owner) : DeferredTaskBase(delay, false, false), owner_(owner) {}
  void Run() override { owner_->OnTimeout(); }

private:
  ScopedTimeout* owner_;
};

}  // namespace zarn_1_92_2
