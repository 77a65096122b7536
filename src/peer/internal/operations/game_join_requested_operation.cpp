#include "peer/internal/operations/game_join_requested_operation.h"

#include "peer/peer_context.h"

namespace tavrel::peer {

GameJoinRequestedOperation::GameJoinRequestedOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                       PeerContext* peerContext, const common_1_92_2::UserID& user,
                                                       std::string connectionString)
    : InternalOperation("GameJoinRequestedOperation", std::move(loggerRoot), peerContext,
                        OperationSort::USER_INFORMATION),
      user_(user),
      connectionString_(std::move(connectionString)) {}

void GameJoinRequestedOperation::Run() {
  if (!GetPeerContext()->GetUserInfoClient()) GetLogger().Error("UserInfoClient not initialized");
  // The user information download is not part of this library yet.
  Fail();
}

void GameJoinRequestedOperation::OnFailed() { GetLogger().Warning("NotifyError"); }

}  // namespace tavrel::peer
