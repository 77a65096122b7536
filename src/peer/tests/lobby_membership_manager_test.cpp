#include "peer/lobby_membership_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "peer/facade/facade_context.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/internal/internal_thread.h"
#include "peer/internal/operations/lobby_leave_operation.h"
#include "peer/internal/operations/user_operations.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/tests/peer_to_peer_stand_ins.h"

namespace tavrel::peer {
namespace {

using common::LobbyMember;
using common_1_92_2::ConnectionStateChange;
using common_1_92_2::LobbyTopologyType;
using Report = testing::MultiplayerServerClientStandIn::Report;

common::TavrelLobbyMemberInfo Info(std::uint64_t member, std::uint64_t user) {
  return common::TavrelLobbyMemberInfo(common::LobbyMemberID(member), testing::User(user), 1, "key",
                                       common_1_92_2::NetworkAddress());
}

class LobbyMembershipManagerTest : public testing::PeerContextFixture {
protected:
  LobbyMembershipManagerTest() {
    context->SetMultiplayerServerClient(&server);
    context->SetLobbyMembersClient(&lobbyMembers);
    context->SetPeerConnectionsClient(&connections);
    context->SetTavrelRootPeer(rootPeer);
  }

  // A lobby entered for good (notifications on), connected with server `realId * 100`.
  std::shared_ptr<common::Lobby> Joined(std::uint64_t realId, LobbyTopologyType topology,
                                        const std::vector<LobbyMember>& members = {},
                                        const std::vector<LobbyMember>& joining = {}) {
    auto lobby = Enter(realId, members, joining);
    lobby->GetMetaData().topologyType = topology;
    lobby->SetConnectedWithMultiplayerServer(true);
    lobby->SetMultiplayerServerGUID(RakNet::RakNetGUID(realId * 100));
    LobbyContext(realId)->SetLobbyNotificationsEnabled(true);
    return lobby;
  }
  PeerLobbyContext* LobbyContext(std::uint64_t realId) {
    return context->GetLobbyContextCollection()->Get(testing::Lobby(realId));
  }

  // As the peer-to-peer clients call their listeners: through the internal registry.
  template <typename Call>
  void Membership(const Call& call) {
    application.GetListenerRegistry()->CallListeners<IMultiplayerServerClientLobbyMembersListener>(call);
  }
  template <typename Call>
  void Connection(const Call& call) {
    application.GetListenerRegistry()->CallListeners<IPeerConnectionsListener>(call);
  }
  void Join(std::uint64_t lobby, std::uint64_t member, std::uint64_t user) {
    Membership([&](IMultiplayerServerClientLobbyMembersListener& listener) {
      listener.OnMemberJoined(testing::Lobby(lobby), Info(member, user));
    });
  }
  void Leave(std::uint64_t lobby, std::uint64_t member) {
    Membership([&](IMultiplayerServerClientLobbyMembersListener& listener) {
      listener.OnMemberLeft(testing::Lobby(lobby), common::LobbyMemberID(member));
    });
  }
  void Established(std::uint64_t member, bool incoming, bool direct = true) {
    Connection([&](IPeerConnectionsListener& listener) {
      listener.OnConnectionWithPeerEstablished(common::LobbyMemberID(member), incoming, direct);
    });
  }
  void Closed(std::uint64_t member, bool lost) {
    Connection([&](IPeerConnectionsListener& listener) {
      listener.OnConnectionWithPeerClosed(common::LobbyMemberID(member), lost);
    });
  }

  long Events(const std::string& name) const { return root->Count(" " + name); }
  // The users whose information was asked for, in order.
  std::vector<common_1_92_2::UserID> InformationRequests() {
    std::vector<common_1_92_2::UserID> users;
    for (const auto& operation : context->GetInternalOperationRunner()->GetQueue(OperationSort::USER_INFORMATION)) {
      const auto* request = dynamic_cast<const RequestUserInformationOperation*>(operation.get());
      if (request) users.insert(users.end(), request->GetUsers().begin(), request->GetUsers().end());
    }
    return users;
  }
  static const LobbyMember& MemberOf(const common::Lobby& lobby, std::uint64_t member) {
    const auto found = lobby.GetMembers().find(common::LobbyMemberID(member));
    EXPECT_NE(found, lobby.GetMembers().end());
    return *found;
  }

  std::shared_ptr<facade::FacadeContext> facade = ConnectFacade();
  testing::MultiplayerServerClientStandIn server;
  testing::LobbyMembersClientStandIn lobbyMembers;
  testing::PeerConnectionsClientStandIn connections;
  std::shared_ptr<testing::RootPeerStandIn> rootPeer = std::make_shared<testing::RootPeerStandIn>();
  LobbyMembershipManager manager{root, context.get()};
};

TEST_F(LobbyMembershipManagerTest, AJoinTakesTheJoiningRecordOrStartsUnconnectedAndIsAnnouncedOnceNotificationsAreOn) {
  auto joiningRecord = testing::Member(5, 50);
  joiningRecord.SetConnectionState(LobbyMember::CONNECTION_STATE_FAILED);
  joiningRecord.GetProperties().Set("team", "red");
  auto lobby = Joined(1, LobbyTopologyType::FCM, {}, {joiningRecord});

  Join(1, 5, 51);
  Join(1, 6, 60);
  ASSERT_EQ(lobby->GetMembers().size(), 2u);
  EXPECT_TRUE(lobby->GetJoiningMembers().empty());
  const LobbyMember& former = MemberOf(*lobby, 5);
  EXPECT_EQ(former.GetConnectionState(), LobbyMember::CONNECTION_STATE_FAILED);
  EXPECT_EQ(former.GetProperties().GetValue("team"), "red");
  EXPECT_EQ(former.GetInfo().GetUserID(), testing::User(51));  // the announced info wins
  const LobbyMember& unknown = MemberOf(*lobby, 6);
  EXPECT_EQ(unknown.GetConnectionState(), LobbyMember::CONNECTION_STATE_NOT_CONNECTED);
  EXPECT_TRUE(unknown.ArePropertiesUpToDate());
  EXPECT_TRUE(root->Logged("[1:77] OnMemberJoined: lobby does not have member (userID=60"));
  EXPECT_EQ(Events("LobbyMemberStateChangedFacadeEvent"), 2);
  EXPECT_EQ(InformationRequests(), (std::vector{testing::User(51), testing::User(60)}));
  EXPECT_TRUE(lobbyMembers.sent.empty());

  // Before the game was told of the lobby: the member is added and looked up, not announced.
  LobbyContext(1)->SetLobbyNotificationsEnabled(false);
  Join(1, 7, 70);
  EXPECT_EQ(lobby->GetMembers().size(), 3u);
  EXPECT_EQ(Events("LobbyMemberStateChangedFacadeEvent"), 2);
  EXPECT_EQ(InformationRequests().size(), 3u);

  Join(9, 8, 80);
  EXPECT_TRUE(root->Logged("OnMemberJoined: lobby 9 not found"));
  EXPECT_EQ(InformationRequests().size(), 3u);
}

TEST_F(LobbyMembershipManagerTest, APeerThatConnectedFirstJoinsConnectedWithItsPropertiesAndReceivesOurs) {
  auto lobby = Joined(1, LobbyTopologyType::FCM_HOST_MIGRATION, {testing::Member(77, 7)}, {testing::Member(5, 50)});
  lobby->SetOwner(common::LobbyMemberID(77));
  Established(5, true, false);
  ASSERT_EQ(context->GetMutableIncomingLobbyMembers().size(), 1u);
  common_1_92_2::Properties sentEarlier;
  sentEarlier.Set("team", "blue");
  context->GetMutableIncomingLobbyMemberProperties()[testing::Lobby(1)][common::LobbyMemberID(5)] = sentEarlier;
  context->GetMutableIncomingLobbyMemberProperties()[testing::Lobby(2)][common::LobbyMemberID(5)] = sentEarlier;

  Join(1, 5, 50);
  const LobbyMember& member = MemberOf(*lobby, 5);
  EXPECT_EQ(member.GetConnectionState(), LobbyMember::CONNECTION_STATE_CONNECTED);
  EXPECT_EQ(member.GetConnectionType(), LobbyMember::CONNECTION_TYPE_PROXY);
  EXPECT_EQ(member.GetProperties().GetValue("team"), "blue");
  EXPECT_TRUE(member.IsReady());
  EXPECT_TRUE(context->GetMutableIncomingLobbyMembers().empty());
  EXPECT_EQ(context->GetMutableIncomingLobbyMemberProperties().size(), 1u);  // only the other lobby's are held
  // No joining record stays behind to keep the member in the lobby after it leaves.
  EXPECT_TRUE(lobby->GetJoiningMembers().empty());
  EXPECT_EQ(lobbyMembers.sent, (std::vector<testing::LobbyMembersClientStandIn::Sent>{{"member", 5}, {"lobby", 5}}));
  EXPECT_EQ(Events("LobbyMemberStateChangedFacadeEvent"), 1);

  // Without the lobby-members client the properties are missed, but the member is still added
  // and announced.
  context->ResetLobbyMembersClient();
  Established(6, true);
  Join(1, 6, 60);
  EXPECT_TRUE(root->Logged("Lobby members client does not exist"));
  EXPECT_EQ(MemberOf(*lobby, 6).GetConnectionState(), LobbyMember::CONNECTION_STATE_CONNECTED);
  EXPECT_EQ(Events("LobbyMemberStateChangedFacadeEvent"), 2);
  EXPECT_EQ(InformationRequests(), (std::vector{testing::User(50), testing::User(60)}));
}

TEST_F(LobbyMembershipManagerTest, TheOwnerLeavingAHostMigratingLobbyMakesUsVoteForTheSmallestRemainingMember) {
  struct Case {
    LobbyTopologyType topology;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> votes;
  };
  for (const Case& each : std::vector<Case>{{LobbyTopologyType::FCM_HOST_MIGRATION, {{1, 9}}},
                                            {LobbyTopologyType::FCM_OWNERSHIP_TRANSITION, {{1, 9}}},
                                            {LobbyTopologyType::FCM, {}},
                                            {LobbyTopologyType::STAR, {}}}) {
    SCOPED_TRACE(static_cast<int>(each.topology));
    server.votes.clear();
    auto lobby = Joined(1, each.topology, {testing::Member(77, 7), testing::Member(5, 50), testing::Member(9, 90)});
    lobby->SetOwner(common::LobbyMemberID(5));
    Leave(1, 5);
    EXPECT_FALSE(lobby->HasOwner());
    EXPECT_EQ(lobby->GetMembers().size(), 2u);
    EXPECT_EQ(server.votes, each.votes);
  }
  EXPECT_EQ(Events("LobbyMemberStateChangedFacadeEvent"), 4);
  EXPECT_EQ(connections.closed, (std::vector<std::uint64_t>(4, 5)));

  // Our own member may be the candidate; a member that is not the owner starts no vote.
  server.votes.clear();
  auto lobby = Joined(2, LobbyTopologyType::FCM_HOST_MIGRATION, {testing::Member(77, 7), testing::Member(80, 8)});
  lobby->SetOwner(common::LobbyMemberID(80));
  Leave(2, 80);
  EXPECT_EQ(server.votes, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 77}}));
  Leave(2, 3);
  EXPECT_TRUE(root->Logged("[2:77] OnMemberLeft: lobby does not have member 3"));
  EXPECT_EQ(server.votes.size(), 1u);
}

TEST_F(LobbyMembershipManagerTest, APeerInAnotherLobbyKeepsItsConnectionAndMissingClientsStopTheVote) {
  auto first = Joined(1, LobbyTopologyType::FCM_HOST_MIGRATION, {testing::Member(77, 7), testing::Member(5, 50)});
  Joined(2, LobbyTopologyType::FCM, {}, {testing::Member(5, 50)});
  first->SetOwner(common::LobbyMemberID(5));
  Leave(1, 5);
  EXPECT_TRUE(connections.closed.empty());
  EXPECT_EQ(server.votes.size(), 1u);
  Leave(2, 5);  // from the joining members
  EXPECT_EQ(connections.closed, std::vector<std::uint64_t>{5});
  EXPECT_EQ(Events("LobbyMemberStateChangedFacadeEvent"), 2);

  // Without the peer connections client the departed peer cannot be let go, and no vote follows.
  auto third = Joined(3, LobbyTopologyType::FCM_HOST_MIGRATION, {testing::Member(77, 7), testing::Member(6, 60)});
  third->SetOwner(common::LobbyMemberID(6));
  context->ResetPeerConnectionsClient();
  Leave(3, 6);
  EXPECT_TRUE(root->Logged("Peer connections client does not exist"));
  EXPECT_EQ(server.votes.size(), 1u);

  // Without the multiplayer-server lobby client there is nobody to vote with.
  context->SetPeerConnectionsClient(&connections);
  context->ResetMultiplayerServerClient();
  auto fourth = Joined(4, LobbyTopologyType::FCM_HOST_MIGRATION, {testing::Member(77, 7), testing::Member(6, 60)});
  fourth->SetOwner(common::LobbyMemberID(6));
  Leave(4, 6);
  EXPECT_TRUE(root->Logged("Multiplayer server lobby client does not exist; no vote for a new owner"));
  EXPECT_EQ(server.votes.size(), 1u);
}

TEST_F(LobbyMembershipManagerTest, AVotingResultSetsTheOwnerAndTellsTheGameWhoItIs) {
  auto lobby = Joined(1, LobbyTopologyType::FCM_HOST_MIGRATION, {testing::Member(77, 7), testing::Member(5, 50)});
  const auto vote = [&](std::uint64_t lobbyId, std::uint64_t owner) {
    Membership([&](IMultiplayerServerClientLobbyMembersListener& listener) {
      listener.OnNewOwnerVotingResult(testing::Lobby(lobbyId), common::LobbyMemberID(owner));
    });
  };
  vote(1, 5);
  EXPECT_EQ(lobby->GetOwner(), common::LobbyMemberID(5));
  EXPECT_TRUE(root->Logged("Calling tavrel listener: OnLobbyOwnerChanged(1, (userID=50"));
  EXPECT_EQ(Events("LobbyOwnerChangedFacadeEvent"), 1);

  // An owner the lobby does not list is kept, but the game cannot be told who it is.
  vote(1, 8);
  EXPECT_EQ(lobby->GetOwner(), common::LobbyMemberID(8));
  EXPECT_TRUE(root->Logged("new owner 8 is not a member of lobby 1"));
  LobbyContext(1)->SetLobbyNotificationsEnabled(false);
  vote(1, 77);
  EXPECT_EQ(lobby->GetOwner(), common::LobbyMemberID(77));
  EXPECT_EQ(Events("LobbyOwnerChangedFacadeEvent"), 1);
  vote(3, 5);
  EXPECT_TRUE(root->Logged("OnNewOwnerVotingResult: lobby 3 not found"));
}

TEST_F(LobbyMembershipManagerTest, BeingLetGoPutsTheLeaveAheadOfQueuedLobbyWorkAndTheGameHearsOfIt) {
  Joined(1, LobbyTopologyType::FCM);
  Joined(2, LobbyTopologyType::FCM);
  LobbyContext(2)->SetLobbyNotificationsEnabled(false);
  auto& runner = *context->GetInternalOperationRunner();
  auto queued = std::make_shared<LobbyLeaveOperation>(root, context.get(), testing::Lobby(9));
  runner.AddOperation(queued, false);
  const auto letGo = [&](std::uint64_t lobby) {
    Membership([&](IMultiplayerServerClientLobbyMembersListener& listener) {
      listener.OnLobbyLeftNotification(testing::Lobby(lobby));
    });
  };

  letGo(1);
  ASSERT_EQ(runner.GetQueue(OperationSort::LOBBY).size(), 2u);
  EXPECT_NE(runner.GetQueue(OperationSort::LOBBY).front(), queued);
  runner.ProcessData();
  EXPECT_EQ(server.left, std::vector<std::uint64_t>{1});
  EXPECT_FALSE(LobbyContext(1));
  EXPECT_TRUE(root->Logged("[1:77] LobbyLeaver"));
  EXPECT_EQ(Events("LeaveLobbyFacadeEvent"), 1);
  EXPECT_TRUE(context->HasConnectivityMode());                 // lobby 2 still uses it
  EXPECT_TRUE(runner.GetQueue(OperationSort::LOBBY).empty());  // the one for lobby 9 had nothing to leave

  // The game never heard of lobby 2: it is left without an event, and the last lobby releases
  // the connectivity mode.
  letGo(2);
  runner.ProcessData();
  EXPECT_EQ(server.left, (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(Events("LeaveLobbyFacadeEvent"), 1);
  EXPECT_FALSE(context->HasConnectivityMode());

  // Without the multiplayer-server lobby client nothing is touched.
  context->SetConnectivityModeAndConfigureSecurity(common_1_92_2::ConnectivityMode::RAKNET_DEFAULT);
  Joined(3, LobbyTopologyType::FCM);
  context->ResetMultiplayerServerClient();
  letGo(3);
  runner.ProcessData();
  EXPECT_TRUE(LobbyContext(3));
  EXPECT_TRUE(root->Logged("NotifyError"));
}

TEST_F(LobbyMembershipManagerTest, OutgoingConnectionsAreMarkedAndReportedToEachLobbysServer) {
  auto first = Joined(1, LobbyTopologyType::FCM_HOST_MIGRATION, {testing::Member(77, 7), testing::Member(5, 50)});
  auto second = Joined(2, LobbyTopologyType::FCM, {}, {testing::Member(5, 50)});
  auto third = Joined(3, LobbyTopologyType::STAR, {testing::Member(5, 50)});
  second->SetConnectedWithMultiplayerServer(false);

  Established(5, false, true);
  for (const auto& lobby : {first, third})
    EXPECT_EQ(MemberOf(*lobby, 5).GetConnectionType(), LobbyMember::CONNECTION_TYPE_DIRECT);
  EXPECT_EQ(second->GetJoiningMembers().front().GetConnectionState(), LobbyMember::CONNECTION_STATE_CONNECTED);
  EXPECT_EQ(lobbyMembers.sent, (std::vector<testing::LobbyMembersClientStandIn::Sent>{{"member", 5}}));
  // The lobby not connected with its server is skipped; the one after it is still reported.
  EXPECT_TRUE(root->Logged("[:77] OnConnectionWithPeerEstablished - not connected with multiplayer server"));
  EXPECT_EQ(server.reports, (std::vector<Report>{{100, 5, ConnectionStateChange::ESTABLISHED, ""},
                                                 {300, 5, ConnectionStateChange::ESTABLISHED, ""}}));

  // Closed, then lost, then failed: the first two are reported, the failure only marked.
  server.reports.clear();
  second->SetConnectedWithMultiplayerServer(true);
  Closed(5, false);
  EXPECT_EQ(MemberOf(*first, 5).GetConnectionState(), LobbyMember::CONNECTION_STATE_NOT_CONNECTED);
  Closed(5, true);
  Connection([](IPeerConnectionsListener& listener) {
    listener.OnConnectionWithPeerFailed(common::LobbyMemberID(5), "timeout");
  });
  EXPECT_TRUE(MemberOf(*third, 5).IsError());
  EXPECT_TRUE(second->GetJoiningMembers().front().IsError());
  EXPECT_TRUE(root->Logged("OnConnectionWithPeerFailed: reason=timeout, memberID=5"));
  ASSERT_EQ(server.reports.size(), 6u);
  EXPECT_EQ(server.reports[1], (Report{200, 5, ConnectionStateChange::CLOSED, ""}));
  EXPECT_EQ(server.reports[5], (Report{300, 5, ConnectionStateChange::LOST, ""}));

  // Without the multiplayer-server lobby client every lobby is still marked.
  context->ResetMultiplayerServerClient();
  Established(5, false, false);
  EXPECT_EQ(MemberOf(*third, 5).GetConnectionType(), LobbyMember::CONNECTION_TYPE_PROXY);
  EXPECT_EQ(root->Count("Multiplayer server lobby client does not exist"), 3);
}

TEST_F(LobbyMembershipManagerTest, IncomingConnectionsWaitAsPlaceholdersAndAreReportedToEveryServerWithTheirKey) {
  rootPeer->servers = {100, 200};
  rootPeer->keys[5] = "pk5";
  Established(5, true, true);
  ASSERT_EQ(context->GetMutableIncomingLobbyMembers().size(), 1u);
  const LobbyMember& placeholder = context->GetMutableIncomingLobbyMembers().front();
  EXPECT_FALSE(placeholder.GetInfo().HasUserID());
  EXPECT_TRUE(placeholder.IsReady());
  EXPECT_EQ(server.reports, (std::vector<Report>{{100, 5, ConnectionStateChange::ESTABLISHED, "pk5"},
                                                 {200, 5, ConnectionStateChange::ESTABLISHED, "pk5"}}));

  // Gone before any lobby announced it: the placeholder goes too, so a later join does not
  // look connected.
  Closed(5, false);
  EXPECT_TRUE(context->GetMutableIncomingLobbyMembers().empty());
  auto lobby = Joined(1, LobbyTopologyType::FCM);
  Join(1, 5, 50);
  EXPECT_EQ(MemberOf(*lobby, 5).GetConnectionState(), LobbyMember::CONNECTION_STATE_NOT_CONNECTED);

  // Closing a placeholder whose member a lobby lists as joining reports it to that lobby's server.
  server.reports.clear();
  lobby->GetJoiningMembers().push_back(testing::Member(6, 60));
  Established(6, true);
  Closed(6, true);
  EXPECT_TRUE(context->GetMutableIncomingLobbyMembers().empty());
  EXPECT_EQ(server.reports.back(), (Report{100, 6, ConnectionStateChange::LOST, ""}));

  // Without the root peer the placeholder stays and nothing is reported.
  server.reports.clear();
  rootPeer.reset();
  Established(7, true);
  EXPECT_EQ(context->GetMutableIncomingLobbyMembers().size(), 1u);
  EXPECT_TRUE(root->Logged("[:77] OnConnectionWithPeerEstablished: failed to get TavrelRootPeer"));
  EXPECT_TRUE(server.reports.empty());
  Closed(8, false);
  EXPECT_TRUE(root->Logged("a member who left lobby just disconnected; not reporting as there is no such need"));
}

// The internal thread's own manager hears the peer-to-peer clients.
TEST(InternalThreadManagersTest, TheInternalThreadsMembershipManagerHearsPeerConnections) {
  tavrel::test_support::TemporaryFolder folder;
  auto application = testing::StartApplication(folder.string());
  const auto facade = application->GetFacadeContext();
  PeerContext* context = application->GetInternalThread()->GetPeerContext().get();
  ASSERT_TRUE(facade && context);

  std::promise<std::size_t> placeholders;
  facade->GetInternalScheduler()->Schedule([&] {
    application->GetListenerRegistry()->CallListeners<IPeerConnectionsListener>([](IPeerConnectionsListener& listener) {
      listener.OnConnectionWithPeerEstablished(common::LobbyMemberID(5), true, true);
    });
    placeholders.set_value(context->GetMutableIncomingLobbyMembers().size());
  });
  auto result = placeholders.get_future();
  ASSERT_EQ(result.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(result.get(), 1u);
  application.reset();
}

}  // namespace
}  // namespace tavrel::peer
