#include "peer/internal/operations/sign_in_operations.h"

#include "peer/peer_context.h"

namespace tavrel::peer {

SignInWithTavrelOnAuthStateChangeOperation::SignInWithTavrelOnAuthStateChangeOperation(
    std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext, std::string refreshToken)
    : InternalOperation("SignInWithTavrelOnAuthStateChangeOperation", std::move(loggerRoot), peerContext,
                        OperationSort::SIGN_IN),
      refreshToken_(std::move(refreshToken)) {
  peerContext->GetAuthState().Set(AuthState::SIGNING_IN);
}

void SignInWithTavrelOnAuthStateChangeOperation::Run() {
  GetLogger().Error("Failed to sign in: no sign-in steps over the auth client");
  Fail();
}

void SignInWithTavrelOnAuthStateChangeOperation::OnFinished() {
  GetPeerContext()->GetAuthState().Set(AuthState::SIGNED_IN);
}

void SignInWithTavrelOnAuthStateChangeOperation::OnFailed() {
  GetPeerContext()->GetAuthState().Set(AuthState::SIGNED_OUT);
}

}  // namespace tavrel::peer
