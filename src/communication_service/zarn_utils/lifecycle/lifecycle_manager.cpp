#include "communication_service/zarn_utils/lifecycle/lifecycle_manager.h"

#include <utility>

namespace zarn {

LifeMark::~LifeMark() { farewell_(); }

LifecycleManager::LifecycleManager(Scheduler* scheduler, std::function<void()> callback, TimeInterval interval)
    : checkTask_(scheduler, [this] { VerifyLifecycle(); }),
      callback_(std::move(callback)),
      interval_(interval),
      self_(std::make_shared<LifecycleManager*>(this)) {
  checkTask_.Schedule(interval_);
}

LifecycleManager::~LifecycleManager() = default;

std::shared_ptr<LifeMark> LifecycleManager::CreateLifeMark() {
  ++liveMarks_;
  return std::shared_ptr<LifeMark>(new LifeMark([manager = std::weak_ptr<LifecycleManager*>(self_)] {
    if (const auto alive = manager.lock()) (*alive)->HandleLifeMarkFarewell();
  }));
}

void LifecycleManager::HandleLifeMarkFarewell() {
  --liveMarks_;
  checkTask_.Schedule(interval_);
}

void LifecycleManager::VerifyLifecycle() {
  if (liveMarks_ == 0) callback_();
}

}  // namespace zarn
