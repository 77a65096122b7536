#pragma once
// The sign-in started when the communication service announces that the desktop client's user
// signed in: it carries the user's refresh token (a secret, never logged) and marks the peer
// as signing in from the moment it is made.
//
//   runner->AddOperation(std::make_shared<SignInWithTavrelOnAuthStateChangeOperation>(root, context, token), false);
//
// The sign-in steps over the auth client are not part of this library yet: the operation
// fails when it runs, and a failed sign-in leaves the peer signed out.

#include <string>

#include "peer/internal/internal_operation.h"

namespace tavrel::peer {

class SignInWithTavrelOnAuthStateChangeOperation : public InternalOperation {
public:
  SignInWithTavrelOnAuthStateChangeOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                             PeerContext* peerContext, std::string refreshToken);
  const std::string& GetRefreshToken() const { return refreshToken_; }

protected:
  void Run() override;
  void OnFinished() override;
  void OnFailed() override;

private:
  std::string refreshToken_;
};

}  // namespace tavrel::peer
