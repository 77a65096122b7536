#pragma once
// Keeps an object alive until the scheduler's next pass: objects that call listeners (which may
// drop the last reference to them) schedule one do-nothing task holding a strong reference
// before each call.
//
//   LifetimeExtender<Connection> extender(scheduler);
//   extender.Reset(self);              // weak reference, once the object is shared-owned
//   extender.ExtendLifetimeOnce();     // the object now survives until the next pass
//   listener->OnClosed();

#include <memory>

#include "communication_service/zarn_utils/scheduling/scheduler.h"

namespace zarn {

template <typename T>
class LifetimeExtender {
public:
  class LifetimeExtenderTask : public DeferredTaskBase {
  public:
    explicit LifetimeExtenderTask(std::shared_ptr<T> object)
        : DeferredTaskBase(TimeInterval(0), false, true), object_(std::move(object)) {}
    void Run() override {}

  private:
    std::shared_ptr<T> object_;
  };

  explicit LifetimeExtender(Scheduler* scheduler) : scheduler_(scheduler) {}

  void Reset(const std::shared_ptr<T>& object) { object_ = object; }

  // Without a scheduler there is nothing to hold the reference; such objects get no listener.
  void ExtendLifetimeOnce() {
    if (scheduler_ == nullptr) return;
    scheduler_->Schedule(std::make_shared<LifetimeExtenderTask>(object_.lock()));
  }

private:
  Scheduler* scheduler_;
  std::weak_ptr<T> object_;
};

}  // namespace zarn
