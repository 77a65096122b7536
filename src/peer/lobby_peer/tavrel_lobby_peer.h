#pragma once
// The lobby's peer as the peer's internal thread sees it: the lobby context makes one through
// the factory the peer context holds, and it connects the lobby to its multiplayer server
// through the process's root peer. Also the interfaces of the peer-to-peer clients whose plain
// pointers the peer context keeps while the root peer lives.
//
//   std::unique_ptr<TavrelLobbyPeer> peer = peerContext->GetLobbyPeerFactory()->Create(
//       loggerRoot, application, settings, lobbyContext, addressProvider);   // may throw IRuntimeError
//   peer->ConnectToMultiplayerServer();
//
// Making a lobby peer sets the peer context's own member id from the settings' GUID.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/lobby.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::common_1_92_2 {
class TavrelRakPeerConfiguration;
}

namespace tavrel::peer {

class PeerLobbyContext;
class TavrelPeerApplication;

class INetworkPacket {
public:
  virtual ~INetworkPacket() = default;
  virtual const std::uint8_t* GetData() const = 0;
  virtual std::size_t GetLength() const = 0;
  virtual std::uint8_t GetChannel() const = 0;
  virtual bool IsFromServer() const = 0;
  // Addressed to the game's server side rather than its client side.
  virtual bool IsToServer() const = 0;
  virtual const common_1_92_2::UserID& GetSender() const = 0;
};

// A lobby message from a peer or from the server.
struct LobbyMessage {
  common_1_92_2::LobbyID lobbyId;
  common_1_92_2::UserID sender;
  std::string content;
};

class INetworkingClient {
public:
  virtual ~INetworkingClient() = default;
  // Negative when there is no ping with the member.
  virtual std::int32_t GetPingWith(const common::LobbyMemberID& member) = 0;
};

class INetworkingClientListener : public zarn_1_92_2::TypeAwareListener<22> {
public:
  virtual void OnPacketReceived(std::shared_ptr<const INetworkPacket> packet) = 0;
};

class IMessagingClientListener : public zarn_1_92_2::TypeAwareListener<25> {
public:
  virtual void OnLobbyMessageReceived(std::shared_ptr<const LobbyMessage> message) = 0;
};

// Lobby or member properties arrived from the server or a peer, or the own member's were set.
class ILobbyMembersClientListener : public zarn_1_92_2::TypeAwareListener<2> {
public:
  virtual void OnLobbyPropertiesChanged(const common_1_92_2::LobbyID& lobbyId,
                                        const common_1_92_2::Properties& properties,
                                        const common::Lobby::MetaData& metaData) = 0;
  virtual void OnLobbyMemberPropertiesChanged(const common_1_92_2::LobbyID& lobbyId,
                                              const common::LobbyMemberID& member,
                                              const common_1_92_2::Properties& properties) = 0;
};

class INatDetectionListener : public zarn_1_92_2::TypeAwareListener<32> {
public:
  virtual void OnNatDetectionSuccess(std::uint32_t natType) = 0;
  virtual void OnNatDetectionFailure() = 0;
};

class IMessagingClient {
public:
  virtual ~IMessagingClient() = default;
};

class IMultiplayerServerLobbyClient {
public:
  using LobbyPingStatistics = std::map<common::LobbyMemberID, std::vector<std::uint32_t>>;

  virtual ~IMultiplayerServerLobbyClient() = default;
  // To the lobby's multiplayer server.
  virtual void SendLobbyPingStatistics(std::shared_ptr<const common::Lobby> lobby,
                                       const LobbyPingStatistics& pings) = 0;
  virtual void SendLeaveLobbyNotification(std::shared_ptr<const common::Lobby> lobby) = 0;
  virtual void VoteForNewOwner(std::shared_ptr<const common::Lobby> lobby, const common::LobbyMemberID& member) = 0;
  // The public key goes into the report only when it is not empty.
  virtual void ReportPeerConnectionStateChange(const common_1_92_2::MultiplayerServerID& server,
                                               const common::LobbyMemberID& member,
                                               common_1_92_2::ConnectionStateChange change,
                                               const std::string& publicKey) = 0;
};

// What the multiplayer server of a lobby says about its members; the membership news arrive at
// once, the lobby-left notification on a later run of the application's scheduler.
class IMultiplayerServerClientLobbyMembersListener : public zarn_1_92_2::TypeAwareListener<21> {
public:
  virtual void OnMemberJoined(const common_1_92_2::LobbyID& lobbyId, const common::TavrelLobbyMemberInfo& info) = 0;
  virtual void OnMemberLeft(const common_1_92_2::LobbyID& lobbyId, const common::LobbyMemberID& member) = 0;
  virtual void OnNewOwnerVotingResult(const common_1_92_2::LobbyID& lobbyId, const common::LobbyMemberID& owner) = 0;
  virtual void OnLobbyLeftNotification(const common_1_92_2::LobbyID& lobbyId) = 0;
};

class ILobbyMembersClient {
public:
  virtual ~ILobbyMembersClient() = default;
  virtual void SendLobbyPropertiesToPeer(std::shared_ptr<const common::Lobby> lobby,
                                         const common::LobbyMemberID& member) = 0;
  // The own member's properties; nothing is sent when the lobby does not list the own member.
  virtual void SendLobbyMemberPropertiesToPeer(std::shared_ptr<const common::Lobby> lobby,
                                               const common::LobbyMemberID& member) = 0;
};

class IPeerConnectionsClient {
public:
  virtual ~IPeerConnectionsClient() = default;
  virtual void ClosePeerConnection(const common::LobbyMemberID& member) = 0;
};

// This peer's direct connections with other members.
class IPeerConnectionsListener : public zarn_1_92_2::TypeAwareListener<3> {
public:
  virtual void OnConnectionWithPeerEstablished(const common::LobbyMemberID& member, bool isIncoming,
                                               bool isDirectConnection) = 0;
  virtual void OnConnectionWithPeerClosed(const common::LobbyMemberID& member, bool connectionLost) = 0;
  virtual void OnConnectionWithPeerFailed(const common::LobbyMemberID& member, const std::string& reason) = 0;
};

class IMultiplayerServerConnectionManager {
public:
  struct Connection {
    RakNet::RakNetGUID guid;
  };

  virtual ~IMultiplayerServerConnectionManager() = default;
  // The multiplayer servers connected now.
  virtual std::vector<Connection> GetMultiplayerServerConnections() const = 0;
};

// The process's one RakNet peer, which the lobby peers share.
class TavrelRootPeer {
public:
  virtual ~TavrelRootPeer() = default;
  // The key the peer behind `guid` presented on its connection; empty when there is none.
  virtual std::string GetPublicKey(const RakNet::RakNetGUID& guid) const = 0;
  virtual const IMultiplayerServerConnectionManager& GetMultiplayerServerConnectionManager() const = 0;
};

// Where the multiplayer servers are; handed through to the lobby peer.
class IMultiplayerServerAddressProvider {
public:
  virtual ~IMultiplayerServerAddressProvider() = default;
};

class TavrelLobbyPeer {
public:
  virtual ~TavrelLobbyPeer() = default;
  virtual void ConnectToMultiplayerServer() = 0;
};

class ITavrelLobbyPeerFactory {
public:
  virtual ~ITavrelLobbyPeerFactory() = default;
  // Throws zarn_1_92_2::IRuntimeError when the root peer cannot start or the keys do not fit
  // the connectivity mode.
  virtual std::unique_ptr<TavrelLobbyPeer> Create(
      std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, TavrelPeerApplication* application,
      const common_1_92_2::TavrelRakPeerConfiguration& settings, PeerLobbyContext* lobbyContext,
      std::shared_ptr<IMultiplayerServerAddressProvider> addressProvider) = 0;
};

// The factory while this build has no RakNet networking: every lobby peer fails to start.
class UnavailableLobbyPeerFactory : public ITavrelLobbyPeerFactory {
public:
  std::unique_ptr<TavrelLobbyPeer> Create(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                          TavrelPeerApplication* application,
                                          const common_1_92_2::TavrelRakPeerConfiguration& settings,
                                          PeerLobbyContext* lobbyContext,
                                          std::shared_ptr<IMultiplayerServerAddressProvider> addressProvider) override;
};

}  // namespace tavrel::peer
