#include "peer/zarn_utils/scheduling/scheduler.h"

#include <utility>

namespace zarn_1_92_2 {

void Scheduler::ProcessData() {
  firstError_ = nullptr;
  processing_ = true;
  zarn::Scheduler::ProcessData();
  processing_ = false;
  if (firstError_) std::rethrow_exception(std::exchange(firstError_, nullptr));
}

void Scheduler::ProcessTask(std::shared_ptr<IDeferredTask> task, std::uint64_t due, std::uint64_t now) {
  if (!processing_) return zarn::Scheduler::ProcessTask(std::move(task), due, now);
  try {
    zarn::Scheduler::ProcessTask(std::move(task), due, now);
  } catch (...) {
    if (!firstError_) firstError_ = std::current_exception();
  }
}

ScopedTimeout::ScopedTimeout(zarn::Scheduler* scheduler, TimeInterval delay, std::function<void()> callback)
    : delay_(delay), task_(std::make_shared<UnsafeTimeoutTask>(delay, this)), callback_(std::move(callback)) {
  scheduler->Schedule(task_);
}

ScopedTimeout::~ScopedTimeout() { task_->Deactivate(); }

void ScopedTimeout::OnTimeout() { callback_(); }

}  // namespace zarn_1_92_2
