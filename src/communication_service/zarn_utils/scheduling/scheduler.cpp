#include "communication_service/zarn_utils/scheduling/scheduler.h"

#include <limits>
#include <utility>

#include "communication_service/zarn_utils/time/time_provider.h"

namespace zarn {

namespace {

// A delay too long to count from now means "never", not a due time wrapped into the past.
std::uint64_t DueAfter(std::uint64_t start, const TimeInterval& delay) {
  const std::uint64_t micros = delay.GetMicroseconds();
  return micros > std::numeric_limits<std::uint64_t>::max() - start ? std::numeric_limits<std::uint64_t>::max()
                                                                    : start + micros;
}

}  // namespace

Scheduler::Scheduler(IDataProcessorManager* manager, ITimeProvider* timeProvider)
    : SelfRegisteringDataProcessor(manager), timeProvider_(timeProvider) {}

Scheduler::~Scheduler() = default;

void Scheduler::Schedule(std::shared_ptr<IDeferredTask> task) {
  const std::uint64_t now = timeProvider_->GetTime().GetMicroseconds();
  if (task->IsInstantRun()) {
    std::lock_guard lock(mutex_);
    instantTasks_.push_back(std::move(task));
    return;
  }
  const std::uint64_t due = DueAfter(now, task->GetDelay());
  InsertTimed(due, std::move(task));
}

void Scheduler::InsertTimed(std::uint64_t due, std::shared_ptr<IDeferredTask> task) {
  std::lock_guard lock(mutex_);
  // A multimap inserts after the entries of an equal key, which keeps the scheduling order.
  timedTasks_.emplace(due, std::move(task));
}

void Scheduler::ProcessData() {
  const std::uint64_t now = timeProvider_->GetTime().GetMicroseconds();
  std::deque<std::shared_ptr<IDeferredTask>> instant;
  TimedTasks due;
  {
    std::lock_guard lock(mutex_);
    instant.swap(instantTasks_);
  }
  {
    std::lock_guard lock(mutex_);
    const auto end = timedTasks_.upper_bound(now);
    due.insert(timedTasks_.begin(), end);
    timedTasks_.erase(timedTasks_.begin(), end);
  }
  for (auto& task : instant) ProcessTask(std::move(task), now, now);
  for (auto& [dueTime, task] : due) ProcessTask(std::move(task), dueTime, now);
}

void Scheduler::ProcessTask(std::shared_ptr<IDeferredTask> task, std::uint64_t due, std::uint64_t now) {
  if (!task->IsActive()) return;
  task->Run();
  if (!task->IsRecurring()) return;
  const std::uint64_t rhythm = DueAfter(due, task->GetDelay());
  const std::uint64_t next = now < rhythm ? rhythm : DueAfter(now, task->GetDelay());
  InsertTimed(next, std::move(task));
}

}  // namespace zarn
