#pragma once
// Peer-to-peer clients as the managers see them: they answer what the test sets and record what
// they are asked to send.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/tavrel_common/lobby.h"

namespace tavrel::peer::testing {

class NetworkingClientStandIn : public INetworkingClient {
public:
  // Members without an entry have no ping.
  std::int32_t GetPingWith(const common::LobbyMemberID& member) override {
    ++asked;
    const auto ping = pings.find(member.GetValue());
    return ping == pings.end() ? -1 : ping->second;
  }

  std::map<std::uint64_t, std::int32_t> pings;
  int asked = 0;
};

class MultiplayerServerClientStandIn : public IMultiplayerServerLobbyClient {
public:
  void SendLobbyPingStatistics(std::shared_ptr<const common::Lobby> lobby, const LobbyPingStatistics& pings) override {
    sent.emplace_back(std::move(lobby), pings);
  }

  std::vector<std::pair<std::shared_ptr<const common::Lobby>, LobbyPingStatistics>> sent;
};

}  // namespace tavrel::peer::testing
