#pragma once
// One context per lobby the game is in or entering, on the internal thread: the lobby model,
// the lobby data and own member data waiting to be sent, the switch that lets lobby changes
// reach the game, and the lobby's peer (made on construction, connected to the lobby's
// multiplayer server). The collection owns the contexts by lobby id, in ascending order.
//
//   if (!peerContext->GetLobbyContextCollection()->Create(lobby, ownMemberId, addressProvider)) fail();
//   PeerLobbyContext* context = collection->Get(lobby->GetID());
//   if (context->PushPendingLobbyData(diff, update)) queueSetDataOperation();   // a new batch
//   ... after the batch was sent:
//   context->CommitPendingLobbyData();                                          // applied locally
//
// A push that returns false only adds to the batch that an already queued operation sends.

#include <map>
#include <memory>

#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/tavrel_common/lobby.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::peer {

class PeerContext;

// A copy of `root` whose lines carry "<lobby real id>:<member id>", as work on one lobby logs.
std::shared_ptr<zarn_1_92_2::ILoggerRoot> CreateLobbyScopedLoggerRoot(
    const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& root, const common_1_92_2::LobbyID& lobbyId,
    const common::LobbyMemberID& member);

class PeerLobbyContext {
public:
  // Throws what making the lobby peer throws.
  PeerLobbyContext(const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& loggerRoot, PeerContext* peerContext,
                   std::shared_ptr<common::Lobby> lobby, const common::LobbyMemberID& ownMemberId,
                   std::shared_ptr<IMultiplayerServerAddressProvider> addressProvider);
  virtual ~PeerLobbyContext();
  PeerLobbyContext(const PeerLobbyContext&) = delete;
  PeerLobbyContext& operator=(const PeerLobbyContext&) = delete;

  PeerContext* GetPeerContext() const { return peerContext_; }
  const std::shared_ptr<common::Lobby>& GetLobby() const { return lobby_; }
  // Scoped with "<lobby>:<own member>".
  const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& GetLoggerRoot() const { return logger_.GetLoggerRoot(); }

  bool AreLobbyNotificationsEnabled() const { return notificationsEnabled_; }
  void SetLobbyNotificationsEnabled(bool enabled) { notificationsEnabled_ = enabled; }

  // True when nothing was pending before: this push starts a new batch.
  bool PushPendingLobbyData(const common_1_92_2::PropertiesDiff& diff, const common::Lobby::MetaDataUpdate& update);
  const common_1_92_2::PropertiesDiff& GetPendingProperties() const { return pendingProperties_; }
  const common::Lobby::MetaDataUpdate& GetPendingMetaDataUpdate() const { return pendingMetaDataUpdate_; }
  void CommitPendingLobbyData();

  bool PushPendingLobbyMemberData(const common_1_92_2::PropertiesDiff& diff);
  const common_1_92_2::PropertiesDiff& GetPendingLobbyMemberData() const { return pendingMemberData_; }
  // Applied to the own member; dropped with a warning when the lobby does not list it.
  void CommitPendingLobbyMemberData();

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
  std::shared_ptr<common::Lobby> lobby_;
  bool notificationsEnabled_ = false;
  common_1_92_2::PropertiesDiff pendingProperties_;
  common::Lobby::MetaDataUpdate pendingMetaDataUpdate_;
  common_1_92_2::PropertiesDiff pendingMemberData_;
  std::unique_ptr<TavrelLobbyPeer> lobbyPeer_;
};

class PeerLobbyContextCollection {
public:
  using Contexts = std::map<common_1_92_2::LobbyID, std::unique_ptr<PeerLobbyContext>>;

  PeerLobbyContextCollection(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);
  ~PeerLobbyContextCollection();
  PeerLobbyContextCollection(const PeerLobbyContextCollection&) = delete;
  PeerLobbyContextCollection& operator=(const PeerLobbyContextCollection&) = delete;

  // False, with the error logged, when the lobby peer failed with a runtime error; a context
  // already stored for the lobby is replaced.
  bool Create(std::shared_ptr<common::Lobby> lobby, const common::LobbyMemberID& ownMemberId,
              std::shared_ptr<IMultiplayerServerAddressProvider> addressProvider);
  PeerLobbyContext* Get(const common_1_92_2::LobbyID& lobbyId) const;
  void Delete(const common_1_92_2::LobbyID& lobbyId);
  void DeleteAll();
  bool Empty() const { return contexts_.empty(); }

  Contexts::const_iterator Begin() const { return contexts_.begin(); }
  Contexts::const_iterator End() const { return contexts_.end(); }

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
  Contexts contexts_;
};

}  // namespace tavrel::peer
