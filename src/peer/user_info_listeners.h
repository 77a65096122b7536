#pragma once
// What internal listeners hear of users' information and of sign-ins: the user information
// client reports each result to every listener of type 65, and the sign-in operations tell
// every listener of type 16 how the sign-in ended.
//
//   class Watcher : public zarn_1_92_2::InternalSelfRegisteringListener<tavrel::peer::IUserInfoGetInfoListener> {
//     ... void OnGetInfoSuccess(const UserInfos& users) override { ... } ...
//   };

#include <map>

#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/user_info.h"
#include "peer/zarn_utils/listeners/listener_registry.h"

namespace tavrel::peer {

class IUserInfoGetInfoListener : public zarn_1_92_2::TypeAwareListener<65> {
public:
  using UserInfos = std::map<common_1_92_2::UserID, common_1_92_2::UserInfo>;
  virtual void OnGetInfoSuccess(const UserInfos& users) = 0;
  virtual void OnGetInfoFailure(zarn_1_92_2::FailureReason reason) = 0;
};

class ISignInOperationListener : public zarn_1_92_2::TypeAwareListener<16> {
public:
  // `online` is true when the sign-in reached the backend.
  virtual void OnAuthSuccess(const common_1_92_2::UserInfo& user, bool online) = 0;
  virtual void OnAuthFailureTavrelServiceNotAvailable() = 0;
  virtual void OnAuthFailureTavrelServiceNotSignedIn() = 0;
  virtual void OnAuthFailureConnectionFailure() = 0;
  virtual void OnAuthFailureInvalidCredentials() = 0;
  virtual void OnAuthFailureUnspecifiedReason() = 0;
  virtual void OnAuthFailureExternalServiceFailure() = 0;
};

}  // namespace tavrel::peer
