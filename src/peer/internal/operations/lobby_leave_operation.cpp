#include "peer/internal/operations/lobby_leave_operation.h"

#include "peer/facade/lobby_facade_events.h"
#include "peer/peer_context.h"
#include "peer/peer_lobby_context.h"

namespace tavrel::peer {

LobbyLeaveOperation::LobbyLeaveOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                         const common_1_92_2::LobbyID& lobbyId)
    : InternalOperation("LobbyLeaveOperation", std::move(loggerRoot), peerContext, OperationSort::LOBBY),
      lobbyId_(lobbyId) {}

void LobbyLeaveOperation::Run() {
  GetLogger().Debug("LobbyLeaver");
  PeerContext* context = GetPeerContext();
  if (!context->HasMultiplayerServerClient()) {
    GetLogger().Warning("Multiplayer server lobby client does not exist");
    Fail();
    return;
  }
  PeerLobbyContextCollection& lobbies = *context->GetLobbyContextCollection();
  if (PeerLobbyContext* lobbyContext = lobbies.Get(lobbyId_)) {
    // Sent while the lobby peer still holds the connection to the server.
    context->GetMultiplayerServerClient()->SendLeaveLobbyNotification(lobbyContext->GetLobby());
    notificationsWereEnabled_ = lobbyContext->AreLobbyNotificationsEnabled();
    lobbies.Delete(lobbyId_);
    if (lobbies.Empty()) context->ClearConnectivityMode();
  }
  Finish();
}

void LobbyLeaveOperation::OnFinished() {
  GetLogger().Debug("NotifyFinished");
  if (notificationsWereEnabled_)
    GetPeerContext()->GetFacadeScheduler()->Schedule(std::make_shared<facade::LeaveLobbyFacadeEvent>(lobbyId_));
}

void LobbyLeaveOperation::OnFailed() { GetLogger().Warning("NotifyError"); }

}  // namespace tavrel::peer
