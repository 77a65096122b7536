#pragma once
// Keeps the lobbies of the internal thread in step with what their multiplayer servers say about
// membership (members joining and leaving, the result of an owner vote, this peer let go) and
// with this peer's direct connections to other members. It edits the lobby models, reports
// connections to the multiplayer servers, votes for a new owner when the owner leaves a lobby
// that migrates its host, sends properties to newly connected peers and tells the game who
// entered or left and who owns a lobby once the lobby's notifications are on.
//
//   LobbyMembershipManager membership(loggerRoot, peerContext);   // for the internal thread's life
//
// It keeps no data of its own: the lobbies live in the peer context's lobby contexts, peers
// that connected before they were announced in its incoming lobby members.

#include <memory>
#include <string>

#include "peer/internal/internal_self_registering_listener.h"
#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::peer {

class PeerContext;

class LobbyMembershipManager
    : public zarn_1_92_2::InternalSelfRegisteringListener<IMultiplayerServerClientLobbyMembersListener>,
      public zarn_1_92_2::InternalSelfRegisteringListener<IPeerConnectionsListener> {
public:
  LobbyMembershipManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);

  void OnMemberJoined(const common_1_92_2::LobbyID& lobbyId, const common::TavrelLobbyMemberInfo& info) override;
  void OnMemberLeft(const common_1_92_2::LobbyID& lobbyId, const common::LobbyMemberID& member) override;
  void OnNewOwnerVotingResult(const common_1_92_2::LobbyID& lobbyId, const common::LobbyMemberID& owner) override;
  void OnLobbyLeftNotification(const common_1_92_2::LobbyID& lobbyId) override;

  void OnConnectionWithPeerEstablished(const common::LobbyMemberID& member, bool isIncoming,
                                       bool isDirectConnection) override;
  void OnConnectionWithPeerClosed(const common::LobbyMemberID& member, bool connectionLost) override;
  void OnConnectionWithPeerFailed(const common::LobbyMemberID& member, const std::string& reason) override;

private:
  // The own member's properties to `member`, and the lobby's when this peer owns it; false, with
  // a warning, without the lobby-members client.
  bool SendPropertiesToPeer(const std::shared_ptr<common::Lobby>& lobby, const common::LobbyMemberID& member);
  void ReportEstablishedOutgoing(const common::LobbyMemberID& member, common::LobbyMember::ConnectionType type);
  void ReportEstablishedIncoming(const common::LobbyMemberID& member, common::LobbyMember::ConnectionType type);

  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
};

}  // namespace tavrel::peer
