#include "peer/user_info_manager.h"

#include "peer/facade/social_facade_events.h"
#include "peer/peer_context.h"
#include "peer/tavrel_peer_application.h"
#include "peer/tavrel_peer_configuration.h"

namespace tavrel::peer {

UserInfoManager::UserInfoManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
    : InternalSelfRegisteringListener<IUserInfoGetInfoListener>(peerContext),
      InternalSelfRegisteringListener<ISignInOperationListener>(peerContext),
      InternalSelfRegisteringListener<zarn_1_92_2::IAuthLostInternalListener>(peerContext),
      logger_("UserInfoManager", std::move(loggerRoot)),
      peerContext_(peerContext) {}

void UserInfoManager::OnGetInfoSuccess(const UserInfos& users) {
  logger_.Debug("OnGetInfoSuccess");
  if (!signedIn_) return;
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::UserInfosRetrieveFacadeEvent>(users));
}

// Whoever asked for the information reports its own failure.
void UserInfoManager::OnGetInfoFailure(zarn_1_92_2::FailureReason) { logger_.Error("OnGetInfoFailure"); }

void UserInfoManager::OnAuthSuccess(const common_1_92_2::UserInfo& user, bool) {
  signedIn_ = true;
  auto* application = peerContext_->GetApplication();
  if (!application->GetConfiguration()->IsRemoteConfigurationEnabled()) return;
  application->SetUser(user.GetUserID());
  application->Reconfigure();
}

void UserInfoManager::OnAuthLost() { signedIn_ = false; }

}  // namespace tavrel::peer
