#include "peer/lobby_peer/tavrel_lobby_peer.h"

#include "peer/zarn_utils/error.h"

namespace tavrel::peer {

std::unique_ptr<TavrelLobbyPeer> UnavailableLobbyPeerFactory::Create(
    std::shared_ptr<zarn_1_92_2::ILoggerRoot>, TavrelPeerApplication*, const common_1_92_2::TavrelRakPeerConfiguration&,
    PeerLobbyContext*, std::shared_ptr<IMultiplayerServerAddressProvider>) {
  throw zarn_1_92_2::RuntimeError("The root peer cannot start: lobby networking is not available");
}

}  // namespace tavrel::peer
