#pragma once
// Peer-to-peer clients as the managers see them: they answer what the test sets and record what
// they are asked to send.

#include <map>
#include <memory>
#include <string>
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
  struct Report {
    std::uint64_t server;
    std::uint64_t member;
    common_1_92_2::ConnectionStateChange change;
    std::string publicKey;
    bool operator==(const Report& other) const = default;
  };

  void SendLobbyPingStatistics(std::shared_ptr<const common::Lobby> lobby, const LobbyPingStatistics& pings) override {
    sent.emplace_back(std::move(lobby), pings);
  }
  void SendLeaveLobbyNotification(std::shared_ptr<const common::Lobby> lobby) override {
    left.push_back(lobby->GetID().GetRealID());
  }
  void VoteForNewOwner(std::shared_ptr<const common::Lobby> lobby, const common::LobbyMemberID& member) override {
    votes.emplace_back(lobby->GetID().GetRealID(), member.GetValue());
  }
  void ReportPeerConnectionStateChange(const common_1_92_2::MultiplayerServerID& server,
                                       const common::LobbyMemberID& member, common_1_92_2::ConnectionStateChange change,
                                       const std::string& publicKey) override {
    reports.push_back(Report{static_cast<std::uint64_t>(server), member.GetValue(), change, publicKey});
  }

  std::vector<std::pair<std::shared_ptr<const common::Lobby>, LobbyPingStatistics>> sent;
  std::vector<std::uint64_t> left;
  // (lobby, candidate)
  std::vector<std::pair<std::uint64_t, std::uint64_t>> votes;
  std::vector<Report> reports;
};

class LobbyMembersClientStandIn : public ILobbyMembersClient {
public:
  // "lobby" or "member", then the peer it went to.
  using Sent = std::pair<std::string, std::uint64_t>;

  void SendLobbyPropertiesToPeer(std::shared_ptr<const common::Lobby>, const common::LobbyMemberID& member) override {
    sent.emplace_back("lobby", member.GetValue());
  }
  void SendLobbyMemberPropertiesToPeer(std::shared_ptr<const common::Lobby>,
                                       const common::LobbyMemberID& member) override {
    sent.emplace_back("member", member.GetValue());
  }

  std::vector<Sent> sent;
};

class PeerConnectionsClientStandIn : public IPeerConnectionsClient {
public:
  void ClosePeerConnection(const common::LobbyMemberID& member) override { closed.push_back(member.GetValue()); }

  std::vector<std::uint64_t> closed;
};

class RootPeerStandIn : public TavrelRootPeer, public IMultiplayerServerConnectionManager {
public:
  std::string GetPublicKey(const RakNet::RakNetGUID& guid) const override {
    const auto key = keys.find(guid.g);
    return key == keys.end() ? std::string() : key->second;
  }
  const IMultiplayerServerConnectionManager& GetMultiplayerServerConnectionManager() const override { return *this; }
  std::vector<Connection> GetMultiplayerServerConnections() const override {
    std::vector<Connection> connections;
    for (const auto server : servers) connections.push_back(Connection{RakNet::RakNetGUID(server)});
    return connections;
  }

  std::map<std::uint64_t, std::string> keys;
  std::vector<std::uint64_t> servers;
};

}  // namespace tavrel::peer::testing
