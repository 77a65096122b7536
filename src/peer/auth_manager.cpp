#include "peer/auth_manager.h"

#include "peer/facade/auth_facade_events.h"
#include "peer/facade/social_facade_events.h"
#include "peer/internal/operations/social_operations.h"
#include "peer/internal/operations/user_operations.h"
#include "peer/peer_context.h"

namespace tavrel::peer {

using facade::AuthFailureReason;

namespace {

void QueueAuthFailure(zarn_1_92_2::ContextLogger& logger, PeerContext* context, AuthFailureReason reason) {
  logger.Debug("AuthFailure: reason=%d", static_cast<int>(reason));
  context->GetFacadeScheduler()->Schedule(std::make_shared<facade::AuthFailureFacadeEvent>(reason));
}

}  // namespace

AuthManager::AuthManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
    : InternalSelfRegisteringListener<ISignInOperationListener>(peerContext),
      InternalSelfRegisteringListener<zarn_1_92_2::IAuthLostInternalListener>(peerContext),
      InternalSelfRegisteringListener<zarn_1_92_2::IAccessTokenChangedInternalListener>(peerContext),
      logger_("AuthManager", std::move(loggerRoot)),
      peerContext_(peerContext) {}

void AuthManager::OnAuthSuccess(const common_1_92_2::UserInfo& user, bool online) {
  logger_.Debug("OnAuthSuccess: online=%d", online ? 1 : 0);
  if (online) {
    peerContext_->InitializeDirectBrokerManager();
    const auto& runner = peerContext_->GetInternalOperationRunner();
    runner->AddOperation(std::make_shared<RequestFriendListOperation>(logger_.GetLoggerRoot(), peerContext_), false);
    // Sessions of this game started elsewhere are announced on this topic.
    runner->AddOperation(
        std::make_shared<RegisterForNotificationOperation>(logger_.GetLoggerRoot(), peerContext_, "__session"), false);
  }
  auto* scheduler = peerContext_->GetFacadeScheduler();
  scheduler->Schedule(std::make_shared<facade::AuthSuccessFacadeEvent>(peerContext_->GetSessionID(), user, online));
  // The game's caches learn the user's own name and avatars.
  scheduler->Schedule(std::make_shared<facade::UserInfosRetrieveFacadeEvent>(
      facade::UserInfosRetrieveFacadeEvent::UserInfos{{user.GetUserID(), user}}));
}

void AuthManager::OnAuthFailureTavrelServiceNotAvailable() {
  QueueAuthFailure(logger_, peerContext_, AuthFailureReason::TAVREL_SERVICE_NOT_AVAILABLE);
}

void AuthManager::OnAuthFailureTavrelServiceNotSignedIn() {
  QueueAuthFailure(logger_, peerContext_, AuthFailureReason::TAVREL_SERVICE_NOT_SIGNED_IN);
}

void AuthManager::OnAuthFailureConnectionFailure() {
  QueueAuthFailure(logger_, peerContext_, AuthFailureReason::CONNECTION_FAILURE);
}

void AuthManager::OnAuthFailureInvalidCredentials() {
  QueueAuthFailure(logger_, peerContext_, AuthFailureReason::INVALID_CREDENTIALS);
}

void AuthManager::OnAuthFailureUnspecifiedReason() {
  QueueAuthFailure(logger_, peerContext_, AuthFailureReason::UNDEFINED);
}

void AuthManager::OnAuthFailureExternalServiceFailure() {
  QueueAuthFailure(logger_, peerContext_, AuthFailureReason::EXTERNAL_SERVICE_FAILURE);
}

void AuthManager::OnAuthLost() {
  const bool requireOnline = peerContext_->GetRequireOnline();
  logger_.Info("OnAuthLost: requireOnline=%d", requireOnline ? 1 : 0);
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::AuthLostFacadeEvent>(requireOnline));
  if (requireOnline) peerContext_->Reset();
}

void AuthManager::OnAccessTokenChanged(const std::string& accessToken) {
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::AccessTokenChangedFacadeEvent>(accessToken));
}

}  // namespace tavrel::peer
