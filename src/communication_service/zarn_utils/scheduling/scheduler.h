#pragma once
// Runs deferred tasks on the thread that drives the main loop, without threads of its own:
// the scheduler is a data processor, so every main-loop pass runs the tasks that are due.
// Any thread may schedule; tasks always run on the main-loop thread.
//
//   zarn::DataProcessorManager manager;
//   zarn::Scheduler scheduler(&manager, &zarn::TimeProvider::GetInstance());
//   scheduler.Schedule(std::make_shared<zarn::UnsafeCallbackTask>(zarn::TimeInterval(0), false, true,
//                                                                 [] { /* at the next pass */ }));
//
// Instant tasks run first, in the order scheduled, then the due timed tasks in order of due
// time (equal due times in the order scheduled). A task scheduled during a pass runs at the
// earliest in the next one. A recurring task keeps its rhythm while the passes keep up; after a
// late pass it is due one delay after that pass, and missed runs are not made up. An exception
// from a task leaves the pass at once: the rest of that pass's tasks are dropped.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"

namespace zarn {

class ITimeProvider;

class Scheduler : public SelfRegisteringDataProcessor {
public:
  Scheduler(IDataProcessorManager* manager, ITimeProvider* timeProvider);
  // Drops pending tasks without running them.
  ~Scheduler() override;

  // Main-loop thread only.
  void ProcessData() override;
  // Any thread, also from inside a running task.
  virtual void Schedule(std::shared_ptr<IDeferredTask> task);
  // Runs one task unless it was deactivated, and puts a recurring one back.
  virtual void ProcessTask(std::shared_ptr<IDeferredTask> task, std::uint64_t due, std::uint64_t now);

private:
  using TimedTasks = std::multimap<std::uint64_t, std::shared_ptr<IDeferredTask>>;

  void InsertTimed(std::uint64_t due, std::shared_ptr<IDeferredTask> task);

  ITimeProvider* timeProvider_;
  TimedTasks timedTasks_;
  std::deque<std::shared_ptr<IDeferredTask>> instantTasks_;
  std::mutex mutex_;
};

}  // namespace zarn
