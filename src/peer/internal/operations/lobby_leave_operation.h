#pragma once
// Takes the peer out of one lobby: tells the lobby's multiplayer server, drops the lobby context
// (and with it the lobby peer), releases the connectivity mode once no lobby is left, and tells
// the game when it had been told that it was in the lobby. A lobby without a context is left
// quietly.
//
//   runner->AddOperation(std::make_shared<LobbyLeaveOperation>(lobbyScopedRoot, context, lobby), true);
//
// Without the multiplayer-server lobby client it fails and touches nothing.

#include "peer/internal/internal_operation.h"
#include "peer/tavrel_common/entity_id.h"

namespace tavrel::peer {

class LobbyLeaveOperation : public InternalOperation {
public:
  LobbyLeaveOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                      const common_1_92_2::LobbyID& lobbyId);
  const common_1_92_2::LobbyID& GetLobbyID() const { return lobbyId_; }

protected:
  void Run() override;
  void OnFinished() override;
  void OnFailed() override;

private:
  common_1_92_2::LobbyID lobbyId_;
  bool notificationsWereEnabled_ = false;
};

}  // namespace tavrel::peer
