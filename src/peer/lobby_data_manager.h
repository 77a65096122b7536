#pragma once
// Keeps the lobby model of every joined lobby up to date when lobby or member properties change
// and tells the game of each change once the lobby's notifications are on (the lobby creation
// and join switch them on when they finish).
//
//   LobbyDataManager lobbyData(loggerRoot, peerContext);   // for the internal thread's life
//
// It keeps no data of its own: the lobbies live in the peer context's lobby contexts.

#include <memory>

#include "peer/internal/internal_self_registering_listener.h"
#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::peer {

class PeerContext;

class LobbyDataManager : public zarn_1_92_2::InternalSelfRegisteringListener<ILobbyMembersClientListener> {
public:
  LobbyDataManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);

  void OnLobbyPropertiesChanged(const common_1_92_2::LobbyID& lobbyId, const common_1_92_2::Properties& properties,
                                const common::Lobby::MetaData& metaData) override;
  void OnLobbyMemberPropertiesChanged(const common_1_92_2::LobbyID& lobbyId, const common::LobbyMemberID& member,
                                      const common_1_92_2::Properties& properties) override;

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
};

}  // namespace tavrel::peer
