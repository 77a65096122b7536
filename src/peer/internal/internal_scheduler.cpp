#include "peer/internal/internal_scheduler.h"

#include "peer/internal/internal_thread.h"
#include "peer/peer_context.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/scheduling/scheduler.h"

namespace tavrel::peer {

InternalScheduler::InternalScheduler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
    : logger_("InternalScheduler", std::move(loggerRoot)), peerContext_(peerContext) {}

InternalScheduler::~InternalScheduler() = default;

void InternalScheduler::Schedule(std::shared_ptr<zarn::IDeferredTask> task) {
  peerContext_->GetApplication()->GetScheduler()->Schedule(std::move(task));
  if (thread_) thread_->Wake();
}

void InternalScheduler::Schedule(std::function<void()> work) {
  Schedule(
      std::make_shared<zarn_1_92_2::UnsafeCallbackTask>(zarn_1_92_2::TimeInterval(0), false, true, std::move(work)));
}

}  // namespace tavrel::peer
