#include "communication_service/zarn_utils/scheduling/smart_callback_task.h"

#include <utility>

#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"

namespace zarn {

SmartCallbackTask::SmartCallbackTask(Scheduler* scheduler, std::function<void()> callback)
    : scheduler_(scheduler), callback_(std::move(callback)) {}

SmartCallbackTask::~SmartCallbackTask() { Deactivate(); }

void SmartCallbackTask::Schedule(TimeInterval interval) {
  ScheduleTask(std::make_shared<UnsafeCallbackTask>(interval, false, false, [this] { Run(); }));
}

void SmartCallbackTask::ScheduleTask(std::shared_ptr<IDeferredTask> task) {
  Deactivate();
  currentTask_ = task;
  scheduler_->Schedule(std::move(task));
}

void SmartCallbackTask::Run() {
  Deactivate();
  callback_();
}

void SmartCallbackTask::Deactivate() {
  if (currentTask_) currentTask_->Deactivate();
}

bool SmartCallbackTask::IsScheduled() const { return currentTask_ && currentTask_->IsActive(); }

}  // namespace zarn
