#include "peer/lobby_data_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "peer/facade/facade_context.h"
#include "peer/tavrel_peer_application.h"
#include "peer/tests/peer_context_fixture.h"

namespace tavrel::peer {
namespace {

common_1_92_2::Properties Props(const std::string& name = "", const std::string& value = "") {
  common_1_92_2::Properties properties;
  if (!name.empty()) properties.Set(name, value);
  return properties;
}

class LobbyDataManagerTest : public testing::PeerContextFixture {
protected:
  // As the lobby clients call their listeners: through the internal registry.
  template <typename Call>
  void Change(const Call& call) {
    application.GetListenerRegistry()->CallListeners<ILobbyMembersClientListener>(call);
  }
  void ChangeMember(std::uint64_t lobby, std::uint64_t member, const common_1_92_2::Properties& properties) {
    Change([&](ILobbyMembersClientListener& listener) {
      listener.OnLobbyMemberPropertiesChanged(testing::Lobby(lobby), common::LobbyMemberID(member), properties);
    });
  }
  long Events() const { return root->Count("LobbyDataUpdatedFacadeEvent"); }

  std::shared_ptr<facade::FacadeContext> facade = ConnectFacade();
  LobbyDataManager manager{root, context.get()};
};

TEST_F(LobbyDataManagerTest, LobbyPropertiesAndMetadataAreReplacedButTheTopologyIsKept) {
  auto lobby = Enter(1);
  lobby->GetMetaData().topologyType = common_1_92_2::LobbyTopologyType::STAR;
  common::Lobby::MetaData incoming{common_1_92_2::LobbyType::PRIVATE, 8, false,
                                   common_1_92_2::LobbyTopologyType::CONNECTIONLESS};
  const auto change = [&](std::uint64_t id) {
    Change([&](ILobbyMembersClientListener& listener) {
      listener.OnLobbyPropertiesChanged(testing::Lobby(id), Props("map", "dust"), incoming);
    });
  };

  // Before the lobby is entered for good, the model changes and the game hears nothing.
  change(1);
  EXPECT_EQ(lobby->GetProperties().GetValue("map"), "dust");
  EXPECT_TRUE(lobby->ArePropertiesUpToDate());
  EXPECT_EQ(lobby->GetMetaData(), (common::Lobby::MetaData{common_1_92_2::LobbyType::PRIVATE, 8, false,
                                                           common_1_92_2::LobbyTopologyType::STAR}));
  EXPECT_TRUE(root->Logged("Received lobby properties changed: lobbyID=1"));
  EXPECT_EQ(Events(), 0);

  context->GetLobbyContextCollection()->Get(testing::Lobby(1))->SetLobbyNotificationsEnabled(true);
  change(1);
  EXPECT_EQ(Events(), 1);

  change(9);
  EXPECT_TRUE(root->Logged("Received lobby properties changed: lobbyID=9; lobby not found"));
  EXPECT_EQ(Events(), 1);
}

TEST_F(LobbyDataManagerTest, MemberPropertiesReachMembersThenJoiningMembers) {
  auto lobby = Enter(1, {testing::Member(5, 50)}, {testing::Member(5, 51), testing::Member(6, 60)});
  context->GetLobbyContextCollection()->Get(testing::Lobby(1))->SetLobbyNotificationsEnabled(true);
  auto& member = *lobby->GetMembers().find(common::LobbyMemberID(5));
  auto& joiningTwin = *lobby->GetJoiningMembers().find(common::LobbyMemberID(5));
  auto& joining = *lobby->GetJoiningMembers().find(common::LobbyMemberID(6));

  ChangeMember(1, 5, Props("team", "red"));
  EXPECT_EQ(member.GetProperties().GetValue("team"), "red");
  EXPECT_TRUE(member.ArePropertiesUpToDate());
  EXPECT_TRUE(joiningTwin.GetProperties().IsEmpty());
  ChangeMember(1, 6, Props("team", "blue"));
  EXPECT_EQ(joining.GetProperties().GetValue("team"), "blue");
  EXPECT_EQ(Events(), 2);
  EXPECT_TRUE(root->Logged("Received lobby member properties changed: lobbyID=1, memberID=6"));

  // Empty before and after: marked up to date, nothing told.
  ChangeMember(1, 5, Props());
  EXPECT_TRUE(member.GetProperties().IsEmpty());
  EXPECT_EQ(Events(), 3);
  joiningTwin.SetPropertiesUpToDate(false);
  lobby->GetMembers().clear();
  ChangeMember(1, 5, Props());
  EXPECT_TRUE(joiningTwin.ArePropertiesUpToDate());
  EXPECT_TRUE(root->Logged("lobbyID=1, memberID=5; not notifying since they were and still are empty"));
  EXPECT_EQ(Events(), 3);

  ChangeMember(1, 7, Props("a", "b"));
  EXPECT_TRUE(root->Logged("lobbyID=1, memberID=7; member not found in any collection"));
  ChangeMember(2, 5, Props("a", "b"));
  EXPECT_TRUE(root->Logged("Received lobby member properties changed: lobbyID=2, memberID=5; lobby not found"));
  EXPECT_EQ(Events(), 3);
}

}  // namespace
}  // namespace tavrel::peer
