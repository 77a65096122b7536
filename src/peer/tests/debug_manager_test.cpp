#include "peer/debug_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "peer/facade/facade_context.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/tests/peer_to_peer_stand_ins.h"

namespace tavrel::peer {
namespace {

using Pings = std::map<common_1_92_2::UserID, std::uint32_t>;

class DebugManagerTest : public testing::PeerContextFixture {
protected:
  DebugManagerTest() : PeerContextFixture(true) {
    context->SetNetworkingClient(&networking);
    context->SetMultiplayerServerClient(&server);
  }
  ~DebugManagerTest() override {
    manager.reset();
    context->ResetNetworkingClient();
    context->ResetMultiplayerServerClient();
  }

  void Start(std::uint64_t logIntervalMicroseconds = 60'000'000) {
    manager = std::make_unique<DebugManager>(root, context.get(), zarn_1_92_2::TimeInterval(logIntervalMicroseconds));
  }
  // Moves the application's clock, runs what fell due on the internal thread, then the game's
  // processing call.
  void Elapse(std::uint64_t microseconds) {
    clock.Advance(microseconds);
    application.GetScheduler()->ProcessData();
    facade->ProcessData();
  }
  std::shared_ptr<common::Lobby> EnterServerLobby(std::uint64_t realId, const std::vector<common::LobbyMember>& members,
                                                  const std::vector<common::LobbyMember>& joining = {}) {
    auto lobby = Enter(realId, members, joining);
    lobby->SetConnectedWithMultiplayerServer(true);
    return lobby;
  }

  std::shared_ptr<facade::FacadeContext> facade = ConnectFacade();
  testing::NetworkingClientStandIn networking;
  testing::MultiplayerServerClientStandIn server;
  std::unique_ptr<DebugManager> manager;
};

TEST_F(DebugManagerTest, LatestPingsReachTheGameOnlyWhenTheyChange) {
  Enter(5, {testing::Member(50, 500)});  // not through a multiplayer server: never asked
  const auto lobby = EnterServerLobby(1, {testing::Member(1, 11), testing::Member(2, 12)}, {testing::Member(3, 13)});
  EnterServerLobby(2, {testing::Member(4, 11)});
  networking.pings = {{1, 20}, {2, -1}, {3, 7}, {4, 30}, {50, 9}};
  Start();

  Elapse(0);
  // A later lobby overrides an earlier one for the same user; negative pings and joining members
  // give nothing.
  EXPECT_EQ(facade->GetUserPings(), (Pings{{testing::User(11), 30}}));
  EXPECT_EQ(networking.asked, 3);
  EXPECT_EQ(root->Count("UpdatePingsFacadeEvent"), 1);

  Elapse(1'000'000);
  EXPECT_EQ(networking.asked, 6);
  EXPECT_EQ(root->Count("UpdatePingsFacadeEvent"), 1);

  networking.pings[2] = 15;
  Elapse(1'000'000);
  EXPECT_EQ(root->Count("UpdatePingsFacadeEvent"), 2);
  EXPECT_EQ(facade->GetUserPings(), (Pings{{testing::User(11), 30}, {testing::User(12), 15}}));

  // Leaving the last lobbies empties the game's map once.
  context->GetLobbyContextCollection()->Delete(testing::Lobby(1));
  context->GetLobbyContextCollection()->Delete(testing::Lobby(2));
  Elapse(1'000'000);
  EXPECT_EQ(root->Count("UpdatePingsFacadeEvent"), 3);
  EXPECT_TRUE(facade->GetUserPings().empty());
  Elapse(1'000'000);
  EXPECT_EQ(root->Count("UpdatePingsFacadeEvent"), 3);

  // Once the manager is gone its tasks never run again.
  manager.reset();
  const int asked = networking.asked;
  EnterServerLobby(3, {testing::Member(1, 11)});
  Elapse(120'000'000);
  EXPECT_EQ(networking.asked, asked);
}

TEST_F(DebugManagerTest, WithoutANetworkingClientGatheringStopsWithAWarning) {
  context->ResetNetworkingClient();
  EnterServerLobby(1, {testing::Member(1, 11)});
  Start();
  Elapse(0);
  Elapse(1'000'000);
  EXPECT_EQ(root->Count("Networking client does not exist"), 2);
  EXPECT_EQ(root->Count("UpdatePingsFacadeEvent"), 0);
  EXPECT_TRUE(server.sent.empty());
}

TEST_F(DebugManagerTest, SamplesOfEachIntervalAreSentAndLoggedThenDropped) {
  const auto lobby = EnterServerLobby(1, {testing::Member(1, 11), testing::Member(2, 12)});
  EnterServerLobby(2, {testing::Member(3, 13)});  // no ping at all: nothing sent, nothing logged
  networking.pings = {{1, 20}};
  Start(3'250'000);

  Elapse(0);  // both tasks run at once: the first sample is sent straight away
  ASSERT_EQ(server.sent.size(), 1u);
  EXPECT_EQ(server.sent[0].first, lobby);
  EXPECT_EQ(server.sent[0].second,
            (IMultiplayerServerLobbyClient::LobbyPingStatistics{{common::LobbyMemberID(1), {20}}}));
  for (std::int32_t ping : {20, 21, 19}) {
    networking.pings[1] = ping;
    networking.pings[2] = ping + 100;
    Elapse(1'000'000);
  }
  EXPECT_EQ(server.sent.size(), 1u);
  Elapse(250'000);
  ASSERT_EQ(server.sent.size(), 2u);
  EXPECT_EQ(server.sent[1].second,
            (IMultiplayerServerLobbyClient::LobbyPingStatistics{{common::LobbyMemberID(1), {20, 21, 19}},
                                                                {common::LobbyMemberID(2), {120, 121, 119}}}));
  EXPECT_TRUE(root->Logged("Lobby 1, Member 1, Pings: 20,21,19"));
  EXPECT_TRUE(root->Logged("Lobby 1, Member 2, Pings: 120,121,119"));
  EXPECT_FALSE(root->Logged("Lobby 2,"));

  // Samples start afresh; without a multiplayer server client they are still logged.
  context->ResetMultiplayerServerClient();
  for (std::uint64_t step : {750'000, 1'000'000, 1'000'000, 500'000}) Elapse(step);
  EXPECT_EQ(server.sent.size(), 2u);
  EXPECT_EQ(root->Count("Lobby 1, Member 1, Pings: 19,19,19"), 1);
}

}  // namespace
}  // namespace tavrel::peer
