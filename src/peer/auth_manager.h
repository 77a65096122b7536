#pragma once
// Turns how each sign-in ended, the loss of the sign-in and every new access token into events
// for the game. An online sign-in also brings up the direct broker, asks for the friend list
// and subscribes the "__session" topic; losing the sign-in while the game required an online one resets the peer
// context.
//
//   AuthManager auth(loggerRoot, peerContext);   // for the internal thread's life
//
// The manager keeps no state of its own; the access token is passed on and never logged.

#include <memory>
#include <string>

#include "peer/internal/internal_self_registering_listener.h"
#include "peer/user_info_listeners.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"

namespace tavrel::peer {

class PeerContext;

class AuthManager
    : public zarn_1_92_2::InternalSelfRegisteringListener<ISignInOperationListener>,
      public zarn_1_92_2::InternalSelfRegisteringListener<zarn_1_92_2::IAuthLostInternalListener>,
      public zarn_1_92_2::InternalSelfRegisteringListener<zarn_1_92_2::IAccessTokenChangedInternalListener> {
public:
  AuthManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);

  void OnAuthSuccess(const common_1_92_2::UserInfo& user, bool online) override;
  void OnAuthFailureTavrelServiceNotAvailable() override;
  void OnAuthFailureTavrelServiceNotSignedIn() override;
  void OnAuthFailureConnectionFailure() override;
  void OnAuthFailureInvalidCredentials() override;
  void OnAuthFailureUnspecifiedReason() override;
  void OnAuthFailureExternalServiceFailure() override;

  void OnAuthLost() override;

  void OnAccessTokenChanged(const std::string& accessToken) override;

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
};

}  // namespace tavrel::peer
