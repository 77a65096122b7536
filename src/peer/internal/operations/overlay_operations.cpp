#include "peer/internal/operations/overlay_operations.h"

#include "peer/facade/facade_events.h"
#include "peer/peer_context.h"

namespace tavrel::peer {

void FacadeNotifyingOperation::OnFinished() {
  facade::FacadeScheduler* scheduler = GetPeerContext()->GetFacadeScheduler();
  if (!scheduler) {
    GetLogger().Warning("No facade to notify");
    return;
  }
  scheduler->Schedule(CreateFacadeEvent());
}

OverlayStateChangeOperation::OverlayStateChangeOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                         PeerContext* peerContext, common_1_92_2::OverlayState state)
    : FacadeNotifyingOperation("OverlayStateChangeOperation", std::move(loggerRoot), peerContext,
                               OperationSort::OVERLAY),
      state_(state) {}

std::shared_ptr<facade::FacadeEvent> OverlayStateChangeOperation::CreateFacadeEvent() const {
  return std::make_shared<facade::OverlayStateChangeFacadeEvent>(state_);
}

OverlayVisibilityChangeOperation::OverlayVisibilityChangeOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                                   PeerContext* peerContext, bool visible)
    : FacadeNotifyingOperation("OverlayVisibilityChangeOperation", std::move(loggerRoot), peerContext,
                               OperationSort::OVERLAY),
      visible_(visible) {}

std::shared_ptr<facade::FacadeEvent> OverlayVisibilityChangeOperation::CreateFacadeEvent() const {
  return std::make_shared<facade::OverlayVisibilityChangeFacadeEvent>(visible_);
}

OverlayGameInviteSentOperation::OverlayGameInviteSentOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                               PeerContext* peerContext,
                                                               std::set<common_1_92_2::UserID> users,
                                                               std::string connectionString)
    : FacadeNotifyingOperation("OverlayGameInviteSentOperation", std::move(loggerRoot), peerContext,
                               OperationSort::OVERLAY),
      users_(std::move(users)),
      connectionString_(std::move(connectionString)) {}

std::shared_ptr<facade::FacadeEvent> OverlayGameInviteSentOperation::CreateFacadeEvent() const {
  return std::make_shared<facade::InvitationSendSuccessFacadeEvent>(users_, connectionString_);
}

}  // namespace tavrel::peer
