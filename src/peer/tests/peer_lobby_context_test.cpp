#include "peer/peer_lobby_context.h"

#include <gtest/gtest.h>

#include "peer/tests/peer_context_fixture.h"

namespace tavrel::peer {
namespace {

using testing::Member;

common_1_92_2::PropertiesDiff Set(const std::string& name, const std::string& value) {
  return common_1_92_2::PropertiesDiff({{name, value}}, {});
}

common::Lobby::MetaDataUpdate MaxMembers(std::uint32_t count) {
  common::Lobby::MetaDataUpdate update;
  update.memberMaxCount = count;
  return update;
}

class PeerLobbyContextTest : public testing::PeerContextFixture {
protected:
  PeerLobbyContext* Context(std::uint64_t realId) { return collection().Get(testing::Lobby(realId)); }
  PeerLobbyContextCollection& collection() { return *context->GetLobbyContextCollection(); }
};

TEST_F(PeerLobbyContextTest, AContextMakesAndConnectsItsLobbyPeerWithTheOwnIdentityAndKeys) {
  context->SetConnectivityModeAndConfigureSecurity(common_1_92_2::ConnectivityMode::RAKNET_AES256);
  auto lobby = testing::PeerContextFixture::MakeLobby(12);
  lobby->SetConnectivityMode(common_1_92_2::ConnectivityMode::RAKNET_AES256);
  ASSERT_TRUE(collection().Create(lobby, common::LobbyMemberID(77), nullptr));

  ASSERT_EQ(lobbyPeers->made.size(), 1u);
  const auto& made = *lobbyPeers->made[0];
  EXPECT_TRUE(made.connected);
  EXPECT_EQ(made.context, Context(12));
  EXPECT_EQ(made.settings.GetGuid().g, 77u);
  EXPECT_EQ(made.settings.GetConnectivityMode(), common_1_92_2::ConnectivityMode::RAKNET_AES256);
  EXPECT_EQ(made.settings.GetPublicKey(), context->GetSecurityKeyProvider().GetPublicKey());
  EXPECT_EQ(made.settings.GetPrivateKey(), context->GetSecurityKeyProvider().GetPrivateKey());
  EXPECT_FALSE(made.settings.GetPublicKey().empty());
  EXPECT_EQ(context->GetOwnMemberID().GetValue(), 77u);
  EXPECT_EQ(Context(12)->GetLobby(), lobby);
  EXPECT_FALSE(Context(12)->AreLobbyNotificationsEnabled());
  EXPECT_TRUE(root->Logged("[12:77] <constructor>"));

  collection().Delete(testing::Lobby(12));
  EXPECT_TRUE(made.destroyed);
  EXPECT_EQ(Context(12), nullptr);
  EXPECT_TRUE(root->Logged("[12:77] <destructor>"));
}

TEST_F(PeerLobbyContextTest, PendingLobbyDataIsBatchedUntilCommitted) {
  testing::PeerContextFixture::Enter(1);
  PeerLobbyContext& lobby = *Context(1);
  EXPECT_TRUE(lobby.PushPendingLobbyData(Set("a", "1"), {})) << "a new batch";
  EXPECT_FALSE(lobby.PushPendingLobbyData(Set("b", "2"), MaxMembers(4)));
  EXPECT_FALSE(lobby.PushPendingLobbyData(Set("a", "3"), {}));
  EXPECT_EQ(std::distance(lobby.GetPendingProperties().UpdatesBegin(), lobby.GetPendingProperties().UpdatesEnd()), 2);
  EXPECT_EQ(lobby.GetPendingMetaDataUpdate().memberMaxCount, 4u);

  lobby.CommitPendingLobbyData();
  EXPECT_EQ(lobby.GetLobby()->GetProperties().GetValue("a"), "3");
  EXPECT_EQ(lobby.GetLobby()->GetProperties().GetValue("b"), "2");
  EXPECT_FALSE(lobby.GetLobby()->GetProperties().IsChanged());
  EXPECT_EQ(lobby.GetLobby()->GetMemberMaxCount(), 4u);
  EXPECT_TRUE(lobby.GetPendingProperties().IsEmpty());
  EXPECT_TRUE(lobby.GetPendingMetaDataUpdate().IsEmpty());

  // Either half pending keeps the batch open.
  EXPECT_TRUE(lobby.PushPendingLobbyData({}, MaxMembers(8)));
  EXPECT_FALSE(lobby.PushPendingLobbyData(Set("c", "1"), {}));
  lobby.CommitPendingLobbyData();
  EXPECT_TRUE(lobby.PushPendingLobbyData(Set("d", "1"), {}));
  EXPECT_FALSE(lobby.PushPendingLobbyData({}, {}));
}

TEST_F(PeerLobbyContextTest, OwnMemberDataGoesToTheOwnMemberOrIsDroppedWithAWarning) {
  testing::PeerContextFixture::Enter(1, {Member(5, 50), Member(77, 70)});
  testing::PeerContextFixture::Enter(2, {Member(5, 50)});
  PeerLobbyContext& with = *Context(1);
  EXPECT_TRUE(with.PushPendingLobbyMemberData(Set("ready", "1")));
  EXPECT_FALSE(with.PushPendingLobbyMemberData(Set("team", "red")));
  with.CommitPendingLobbyMemberData();
  const auto own = with.GetLobby()->GetMembers().find(common::LobbyMemberID(77));
  EXPECT_EQ(own->GetProperties().GetValue("team"), "red");
  EXPECT_TRUE(with.GetLobby()->GetMembers().find(common::LobbyMemberID(5))->GetProperties().IsEmpty());
  EXPECT_TRUE(with.GetPendingLobbyMemberData().IsEmpty());

  PeerLobbyContext& without = *Context(2);
  EXPECT_TRUE(without.PushPendingLobbyMemberData(Set("ready", "1")));
  without.CommitPendingLobbyMemberData();
  EXPECT_TRUE(root->Logged("User not found amongst the lobby members: lobbyID=2, memberID=77"));
  EXPECT_TRUE(without.GetPendingLobbyMemberData().IsEmpty());
  EXPECT_TRUE(without.GetLobby()->GetMembers().find(common::LobbyMemberID(5))->GetProperties().IsEmpty());
  EXPECT_TRUE(without.PushPendingLobbyMemberData(Set("ready", "1"))) << "a new batch after the drop";
}

TEST_F(PeerLobbyContextTest, TheCollectionKeepsContextsInLobbyOrderAndReportsWhatFails) {
  for (std::uint64_t id : {30, 10, 20}) testing::PeerContextFixture::Enter(id);
  std::vector<std::uint64_t> order;
  for (auto entry = collection().Begin(); entry != collection().End(); ++entry) {
    order.push_back(entry->first.GetRealID());
  }
  EXPECT_EQ(order, (std::vector<std::uint64_t>{10, 20, 30}));

  lobbyPeers->fail = true;
  EXPECT_FALSE(collection().Create(MakeLobby(40), common::LobbyMemberID(77), nullptr));
  EXPECT_EQ(Context(40), nullptr);
  EXPECT_TRUE(root->Logged("Failed to create LobbyContext: error=RuntimeError: Failed to start the root peer"));

  // Without a lobby-peer factory of its own the context cannot start lobby networking.
  context->SetLobbyPeerFactory(std::make_shared<UnavailableLobbyPeerFactory>());
  EXPECT_FALSE(collection().Create(MakeLobby(41), common::LobbyMemberID(77), nullptr));

  collection().Delete(testing::Lobby(50));
  EXPECT_TRUE(root->Logged("Try to delete lobby 50 which was not found"));
  EXPECT_NE(Context(20), nullptr);

  collection().DeleteAll();
  EXPECT_TRUE(collection().Empty());
  EXPECT_TRUE(collection().Begin() == collection().End());
  for (const auto& made : lobbyPeers->made) EXPECT_TRUE(made->destroyed);
}

}  // namespace
}  // namespace tavrel::peer
