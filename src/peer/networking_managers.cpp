#include "peer/networking_managers.h"

#include "peer/facade/facade_context.h"
#include "peer/facade/lobby_facade_events.h"
#include "peer/peer_context.h"
#include "platform/raknet/raknet_types.h"

namespace tavrel::peer {

NetworkingManager::NetworkingManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
    : InternalSelfRegisteringListener<INetworkingClientListener>(peerContext),
      InternalSelfRegisteringListener<IMessagingClientListener>(peerContext),
      logger_("NetworkingManager", std::move(loggerRoot)),
      peerContext_(peerContext) {}

void NetworkingManager::OnPacketReceived(std::shared_ptr<const INetworkPacket> packet) {
  const auto& facadeContext = peerContext_->GetFacadeContext();
  bool eventQueued = false;
  {
    // The game reads the store on its own thread.
    facade::FacadeHelper::ScopedLock lock;
    auto& packets = packet->IsToServer() ? facadeContext->GetServerPackets() : facadeContext->GetClientPackets();
    packets[packet->GetChannel()].push_back(packet);
    eventQueued = facadeContext->IsNetworkPacketsEventScheduled();
    facadeContext->SetNetworkPacketsEventScheduled(true);
  }
  if (!eventQueued)
    peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::NetworkPacketsReceivedFacadeEvent>());
}

void NetworkingManager::OnLobbyMessageReceived(std::shared_ptr<const LobbyMessage> message) {
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::LobbyMessagesReceivedFacadeEvent>(
      facade::LobbyMessagesReceivedFacadeEvent::Messages{std::move(message)}));
}

NatTypeDetectionManager::NatTypeDetectionManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                 PeerContext* peerContext)
    : InternalSelfRegisteringListener<INatDetectionListener>(peerContext),
      logger_("NatTypeDetectionManager", std::move(loggerRoot)),
      peerContext_(peerContext) {}

void NatTypeDetectionManager::OnNatDetectionSuccess(std::uint32_t natType) {
  logger_.Debug("OnNatDetectionSuccess");
  peerContext_->SetNatType(natType);
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::NatTypeDetectionSuccessFacadeEvent>(natType));
}

void NatTypeDetectionManager::OnNatDetectionFailure() {
  logger_.Debug("OnNatDetectionFailure");
  peerContext_->SetNatType(RakNet::NAT_TYPE_UNKNOWN);
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::NatTypeDetectionFailureFacadeEvent>());
}

}  // namespace tavrel::peer
