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

#include <memory>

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
};

class INetworkingClient {
public:
  virtual ~INetworkingClient() = default;
};

class IMessagingClient {
public:
  virtual ~IMessagingClient() = default;
};

class IMultiplayerServerLobbyClient {
public:
  virtual ~IMultiplayerServerLobbyClient() = default;
};

class ILobbyMembersClient {
public:
  virtual ~ILobbyMembersClient() = default;
};

class IPeerConnectionsClient {
public:
  virtual ~IPeerConnectionsClient() = default;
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
