#pragma once
// Hands every batch of users' information that the peer retrieves, for whatever request, to
// the game's side while a user is signed in; on each sign-in it gives the application the
// user's id and reconfigures it, so that per-user remote overrides apply.
//
//   UserInfoManager userInfo(loggerRoot, peerContext);   // for the internal thread's life
//
// Information that arrives while nobody is signed in is dropped.

#include <memory>

#include "peer/internal/internal_self_registering_listener.h"
#include "peer/user_info_listeners.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"

namespace tavrel::peer {

class PeerContext;

class UserInfoManager : public zarn_1_92_2::InternalSelfRegisteringListener<IUserInfoGetInfoListener>,
                        public zarn_1_92_2::InternalSelfRegisteringListener<ISignInOperationListener>,
                        public zarn_1_92_2::InternalSelfRegisteringListener<zarn_1_92_2::IAuthLostInternalListener> {
public:
  UserInfoManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);

  void OnGetInfoSuccess(const UserInfos& users) override;
  void OnGetInfoFailure(zarn_1_92_2::FailureReason reason) override;

  void OnAuthSuccess(const common_1_92_2::UserInfo& user, bool online) override;
  void OnAuthFailureTavrelServiceNotAvailable() override {}
  void OnAuthFailureTavrelServiceNotSignedIn() override {}
  void OnAuthFailureConnectionFailure() override {}
  void OnAuthFailureInvalidCredentials() override {}
  void OnAuthFailureUnspecifiedReason() override {}
  void OnAuthFailureExternalServiceFailure() override {}

  void OnAuthLost() override;

  bool IsSignedIn() const { return signedIn_; }

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
  bool signedIn_ = false;
};

}  // namespace tavrel::peer
