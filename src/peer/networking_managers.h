#pragma once
// Peer-to-peer results on their way to the game. The networking manager files every received
// packet in the facade context's packet store by side and channel and queues one packets event
// however many packets arrive before the game's next processing call; each lobby message gets
// an event of its own. A NAT type manager, made for one detection, stores the detected type (or
// "unknown" after a failure) in the peer context and tells the game.
//
//   NetworkingManager networking(loggerRoot, peerContext);        // for the internal thread's life
//   auto nat = std::make_unique<NatTypeDetectionManager>(loggerRoot, peerContext);
//   natDetectionClient->Detect();                                  // the result reaches `nat`
//
// Both listen on the internal thread while they live.

#include <cstdint>
#include <memory>

#include "peer/internal/internal_self_registering_listener.h"
#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace tavrel::peer {

class PeerContext;

class NetworkingManager : public zarn_1_92_2::InternalSelfRegisteringListener<INetworkingClientListener>,
                          public zarn_1_92_2::InternalSelfRegisteringListener<IMessagingClientListener> {
public:
  NetworkingManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);

  void OnPacketReceived(std::shared_ptr<const INetworkPacket> packet) override;
  void OnLobbyMessageReceived(std::shared_ptr<const LobbyMessage> message) override;

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
};

class NatTypeDetectionManager : public zarn_1_92_2::InternalSelfRegisteringListener<INatDetectionListener> {
public:
  NatTypeDetectionManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext);

  void OnNatDetectionSuccess(std::uint32_t natType) override;
  void OnNatDetectionFailure() override;

private:
  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
};

}  // namespace tavrel::peer
