#include "peer/facade/facade_context.h"

#include "peer/zarn_utils/scheduling/scheduler.h"
#include "peer/zarn_utils/time/time.h"

namespace tavrel::peer::facade {

namespace {

std::recursive_mutex& FacadeMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace

FacadeHelper::ScopedLock::ScopedLock() : lock_(FacadeMutex()) {}

FacadeHelper::ScopedLock::~ScopedLock() = default;

FacadeScheduler::FacadeScheduler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, FacadeContext* context,
                                 zarn_1_92_2::Scheduler* scheduler)
    : logger_("FacadeScheduler", std::move(loggerRoot)), context_(context), scheduler_(scheduler) {}

FacadeScheduler::~FacadeScheduler() = default;

void FacadeScheduler::Schedule(std::shared_ptr<FacadeEvent> event) {
  if (!event) return;
  if (event->IsImportant()) logger_.Debug("Scheduling (0x%p) %s", static_cast<void*>(event.get()), event->GetName());
  scheduler_->Schedule(std::make_shared<zarn_1_92_2::UnsafeCallbackTask>(
      zarn_1_92_2::TimeInterval(0), false, true, [context = context_, event] { event->Run(*context); }));
}

FacadeContext::FacadeContext(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, TavrelPeerApplication* application)
    : logger_("FacadeContext", loggerRoot),
      application_(application),
      scheduler_(
          std::make_unique<zarn_1_92_2::Scheduler>(&dataProcessorManager_, &zarn_1_92_2::TimeProvider::GetInstance())),
      facadeScheduler_(std::make_unique<FacadeScheduler>(std::move(loggerRoot), this, scheduler_.get())) {}

FacadeContext::~FacadeContext() {
  facadeScheduler_.reset();
  scheduler_.reset();
}

void FacadeContext::ProcessData() {
  FacadeHelper::ScopedLock lock;
  dataProcessorManager_.ProcessData();
}

common_1_92_2::OverlayState FacadeContext::GetOverlayState() const {
  FacadeHelper::ScopedLock lock;
  return overlayState_;
}

void FacadeContext::SetOverlayState(common_1_92_2::OverlayState state) {
  FacadeHelper::ScopedLock lock;
  overlayState_ = state;
}

bool FacadeContext::StoreNotification(std::uint64_t id, const std::string& type, const std::string& content) {
  if (!notifications_.emplace(id, Notification{type, content}).second) {
    logger_.Warning("Notification with ID=%llu already received", static_cast<unsigned long long>(id));
    return false;
  }
  return true;
}

bool FacadeContext::IsOverlayVisible() const {
  FacadeHelper::ScopedLock lock;
  return overlayVisible_;
}

void FacadeContext::SetOverlayVisible(bool visible) {
  FacadeHelper::ScopedLock lock;
  overlayVisible_ = visible;
}

bool FacadeContext::IsNetworkPacketsEventScheduled() const {
  FacadeHelper::ScopedLock lock;
  return networkPacketsEventScheduled_;
}

void FacadeContext::SetNetworkPacketsEventScheduled(bool scheduled) {
  FacadeHelper::ScopedLock lock;
  networkPacketsEventScheduled_ = scheduled;
}

}  // namespace tavrel::peer::facade
