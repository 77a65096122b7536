#pragma once
// The services every game-pieces puller gets: the authenticated sender to reach the store's
// services and the user's online state.
//
//   if (!environment.onlineState().isOffline()) environment.sender().sendRequest(request, listener);

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::authentication {
class UserOnlineState;
}

namespace tavrel::user_library {

class PullerEnvironmentInterface {
public:
  virtual ~PullerEnvironmentInterface() = default;
  virtual http::AuthenticatedRequestSender& sender() = 0;
  virtual authentication::UserOnlineState& onlineState() = 0;
};

}  // namespace tavrel::user_library
