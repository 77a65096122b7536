#include "peer/internal/operations/user_operations.h"

#include "peer/broker_managers.h"
#include "peer/peer_context.h"

namespace tavrel::peer {

RequestUserInformationOperation::RequestUserInformationOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                                 PeerContext* peerContext,
                                                                 std::set<common_1_92_2::UserID> users,
                                                                 std::uint32_t avatarType)
    : InternalOperation("RequestUserInformationOperation", std::move(loggerRoot), peerContext,
                        OperationSort::USER_INFORMATION),
      users_(std::move(users)),
      avatarType_(avatarType) {}

std::uint32_t RequestUserInformationOperation::GetAvatarCriteria() const {
  return avatarType_ | GetPeerContext()->GetDefaultAvatarCriteria();
}

void RequestUserInformationOperation::Run() {
  if (!GetPeerContext()->GetUserInfoClient()) GetLogger().Error("UserInfoClient not initialized");
  // The user information download is not part of this library yet.
  Fail();
}

void RequestUserInformationOperation::OnFinished() { GetLogger().Debug("NotifyFinished"); }

void RequestUserInformationOperation::OnFailed() { GetLogger().Warning("NotifyError"); }

RegisterForNotificationOperation::RegisterForNotificationOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                                   PeerContext* peerContext, std::string type)
    : InternalOperation("RegisterForNotificationOperation", std::move(loggerRoot), peerContext,
                        OperationSort::NOTIFICATIONS),
      type_(std::move(type)) {}

void RegisterForNotificationOperation::Run() {
  const std::shared_ptr<IDirectBrokerManager>& broker = GetPeerContext()->GetDirectBrokerManager();
  if (!broker) {
    GetLogger().Error("BrokerManager not initialized");
    Fail();
    return;
  }
  broker->SubscribeTopic(type_);
  Finish();
}

void RegisterForNotificationOperation::OnFinished() {
  GetLogger().Debug("Successfully registered for notification of type: %s", type_.c_str());
}

void RegisterForNotificationOperation::OnFailed() {
  GetLogger().Error("Failed to register for notification of type: %s", type_.c_str());
}

}  // namespace tavrel::peer
