#pragma once
// Facade events that tell the game how its sign-in went: success (with the session, the user
// and whether the backend was reached), failure with the game's reason, loss of the sign-in,
// and a new access token.
//
//   peerContext->GetFacadeScheduler()->Schedule(std::make_shared<AuthFailureFacadeEvent>(AuthFailureReason::UNDEFINED));

#include <cstdint>
#include <string>

#include "peer/facade/facade_context.h"
#include "peer/tavrel_common/user_info.h"
#include "peer/zarn_utils/simple_id.h"

namespace tavrel::peer::facade {

// The reasons the game's sign-in listeners are given.
enum class AuthFailureReason : std::int32_t {
  UNDEFINED = 0,
  TAVREL_SERVICE_NOT_AVAILABLE = 1,
  TAVREL_SERVICE_NOT_SIGNED_IN = 2,
  CONNECTION_FAILURE = 3,
  INVALID_CREDENTIALS = 5,
  EXTERNAL_SERVICE_FAILURE = 7,
};

class AuthSuccessFacadeEvent : public FacadeEvent {
public:
  AuthSuccessFacadeEvent(const zarn_1_92_2::SessionID& session, common_1_92_2::UserInfo user, bool online)
      : session_(session), user_(std::move(user)), online_(online) {}
  const char* GetName() const override { return "AuthSuccessFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const zarn_1_92_2::SessionID& GetSessionID() const { return session_; }
  const common_1_92_2::UserInfo& GetUserInfo() const { return user_; }
  bool IsOnline() const { return online_; }

private:
  zarn_1_92_2::SessionID session_;
  common_1_92_2::UserInfo user_;
  bool online_;
};

class AuthFailureFacadeEvent : public FacadeEvent {
public:
  explicit AuthFailureFacadeEvent(AuthFailureReason reason) : reason_(reason) {}
  const char* GetName() const override { return "AuthFailureFacadeEvent"; }
  void Run(FacadeContext&) override {}
  AuthFailureReason GetReason() const { return reason_; }

private:
  AuthFailureReason reason_;
};

class AuthLostFacadeEvent : public FacadeEvent {
public:
  explicit AuthLostFacadeEvent(bool requireOnline) : requireOnline_(requireOnline) {}
  const char* GetName() const override { return "AuthLostFacadeEvent"; }
  void Run(FacadeContext&) override {}
  bool IsRequireOnline() const { return requireOnline_; }

private:
  bool requireOnline_;
};

class AccessTokenChangedFacadeEvent : public FacadeEvent {
public:
  explicit AccessTokenChangedFacadeEvent(std::string accessToken) : accessToken_(std::move(accessToken)) {}
  const char* GetName() const override { return "AccessTokenChangedFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const std::string& GetAccessToken() const { return accessToken_; }

private:
  std::string accessToken_;
};

}  // namespace tavrel::peer::facade
