#include "peer/peer_context.h"

#include <gtest/gtest.h>

#include "peer/facade/facade_context.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/overlay_client.h"
#include "peer/tests/peer_context_fixture.h"

#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "peer/clients/custom_networking/custom_networking_client.h"
#include "peer/clients/user_info/user_info_client.h"
#include "peer/clients/users_service/users_service_clients.h"
#include "peer/tavrel_common/clients/auth/tavrel_authenticated_http_client.h"
#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/zarn_utils/json/json_object.h"
#include "tests/support/test_backend.h"

namespace tavrel::peer {
namespace {

using testing::Member;
using testing::User;

class PeerContextTest : public testing::PeerContextFixture {};

TEST_F(PeerContextTest, ANewContextHoldsNothingButItsDefaults) {
  EXPECT_EQ(context->GetAuthState().Get(), AuthState::SIGNED_OUT);
  EXPECT_TRUE(context->GetRequireOnline());
  EXPECT_EQ(context->GetDefaultAvatarCriteria(), 0u);
  EXPECT_FALSE(context->HasNatType());
  EXPECT_EQ(context->GetNatType(), 5u);
  EXPECT_TRUE(context->GetOwnMemberID().IsUnassigned());
  EXPECT_FALSE(context->GetSessionID().IsValid());
  EXPECT_FALSE(context->GetAuthClient() || context->GetGameplay() || context->GetOverlayClient() ||
               context->GetStorageClient() || context->GetCommunicationServiceZarnPbConnection() ||
               context->GetCommunicationServiceZarnPbSession() || context->GetDirectBrokerManager() ||
               context->GetChatServiceClient() || context->GetUserInfoClient() || context->GetFacadeContext());
  EXPECT_FALSE(context->HasNetworkingClient() || context->HasMessagingClient() ||
               context->HasMultiplayerServerClient() || context->HasLobbyMembersClient() ||
               context->HasPeerConnectionsClient());
  EXPECT_FALSE(context->GetTavrelRootPeer());
  EXPECT_EQ(context->GetClientID(), "client1");
  // What Initialize makes.
  EXPECT_NE(context->GetInternalScheduler(), nullptr);
  EXPECT_NE(context->GetInternalOperationRunner(), nullptr);
  ASSERT_NE(context->GetLobbyContextCollection(), nullptr);
  EXPECT_TRUE(context->GetLobbyContextCollection()->Empty());

  context->SetNatType(2);
  context->SetNatType(3);
  EXPECT_TRUE(context->HasNatType());
  EXPECT_EQ(context->GetNatType(), 3u);
  context->SetPreferredConnectivityMode(common_1_92_2::ConnectivityMode::RAKNET_DEFAULT);
  context->SetPreferredConnectivityMode(common_1_92_2::ConnectivityMode::RAKNET_AES256);
  EXPECT_TRUE(context->HasPreferredConnectivityMode());
  EXPECT_EQ(context->GetPreferredConnectivityMode(), common_1_92_2::ConnectivityMode::RAKNET_AES256);
}

TEST_F(PeerContextTest, ChatRoomsAreKnownOnceRetrievedAndKeepTheirLastMessage) {
  const ChatRoomID room(10);
  EXPECT_FALSE(context->IsChatRoomInfoRetrieved(room));
  EXPECT_EQ(context->GetLastReceivedChatMessageID(room).GetValue(), 0u);
  context->SetLastReceivedChatMessageID(room, ChatMessageID(4));
  EXPECT_FALSE(context->IsChatRoomInfoRetrieved(room)) << "a message id does not make a room known";

  context->SetChatRoomInfoRetrieved(room);
  EXPECT_TRUE(context->IsChatRoomInfoRetrieved(room));
  EXPECT_EQ(context->GetLastReceivedChatMessageID(room).GetValue(), 0u);
  context->SetLastReceivedChatMessageID(room, ChatMessageID(9));
  context->SetChatRoomInfoRetrieved(room);
  EXPECT_EQ(context->GetLastReceivedChatMessageID(room).GetValue(), 9u);
}

TEST_F(PeerContextTest, LookupsFindTheLobbyWithTheLowestIdFirst) {
  // Created out of order; member 5 (user 50) is in lobbies 2 and 3, joining in lobby 1.
  Enter(3, {Member(5, 50)});
  Enter(1, {Member(6, 60)}, {Member(5, 51)});
  Enter(2, {Member(5, 50), Member(8, 80)});

  EXPECT_EQ(context->GetLobbyByID(testing::Lobby(2))->GetID(), testing::Lobby(2));
  EXPECT_FALSE(context->GetLobbyByID(testing::Lobby(4)));
  EXPECT_EQ(context->GetLobbyByMember(common::LobbyMemberID(5))->GetID(), testing::Lobby(2));
  EXPECT_EQ(context->GetLobbyByMemberOrJoiningMember(common::LobbyMemberID(5))->GetID(), testing::Lobby(1));
  EXPECT_FALSE(context->GetLobbyByMember(common::LobbyMemberID(9)));

  std::vector<std::shared_ptr<common::Lobby>> lobbies{context->GetLobbyByID(testing::Lobby(3))};
  context->GetLobbiesByMemberOrJoiningMember(common::LobbyMemberID(5), lobbies);
  ASSERT_EQ(lobbies.size(), 4u) << "appended to what the list held";
  EXPECT_EQ(lobbies[1]->GetID(), testing::Lobby(1));
  EXPECT_EQ(lobbies[2]->GetID(), testing::Lobby(2));
  EXPECT_EQ(lobbies[3]->GetID(), testing::Lobby(3));

  EXPECT_EQ(context->GetLobbyMemberOrJoiningMemberIDByUser(User(51)).GetValue(), 5u) << "a joining member";
  EXPECT_EQ(context->GetLobbyMemberOrJoiningMemberIDByUser(User(80)).GetValue(), 8u);
  EXPECT_TRUE(context->GetLobbyMemberOrJoiningMemberIDByUser(User(99)).IsUnassigned());
}

TEST_F(PeerContextTest, ResetSignsOutAndReleasesTheSignInsClientsButKeepsTheRest) {
  auto facade = std::make_shared<facade::FacadeContext>(root, &application);
  context->SetFacadeContext(facade);
  context->SetFacadeScheduler(facade->GetFacadeScheduler());
  context->GetAuthState().Set(AuthState::SIGNED_IN);
  auto overlay = std::make_shared<OverlayClient>(root, nullptr);
  context->SetOverlayClient(overlay);
  context->SetHttpClient(context->GetRawHttpClient());
  context->SetNatType(1);
  context->SetRequireOnline(false);
  context->SetFriendIDSet({User(5)});
  context->SetChatRoomInfoRetrieved(ChatRoomID(3));
  Enter(1);
  Enter(2);

  context->Reset();
  EXPECT_EQ(context->GetAuthState().Get(), AuthState::SIGNED_OUT);
  EXPECT_TRUE(context->GetLobbyContextCollection()->Empty());
  EXPECT_TRUE(lobbyPeers->made[0]->destroyed && lobbyPeers->made[1]->destroyed);
  EXPECT_FALSE(context->GetOverlayClient());
  EXPECT_EQ(overlay.use_count(), 1);
  EXPECT_FALSE(context->GetHttpClient());

  EXPECT_EQ(context->GetFacadeContext(), facade);
  EXPECT_EQ(context->GetFacadeScheduler(), facade->GetFacadeScheduler());
  EXPECT_NE(context->GetInternalOperationRunner(), nullptr);
  EXPECT_EQ(context->GetNatType(), 1u);
  EXPECT_FALSE(context->GetRequireOnline());
  EXPECT_EQ(context->GetFriendIDSet().size(), 1u);
  EXPECT_TRUE(context->IsChatRoomInfoRetrieved(ChatRoomID(3)));
  EXPECT_EQ(context->GetOwnMemberID().GetValue(), 77u) << "kept for the root peer to reset";
}

class ConfigureTest : public testing::PeerContextFixture {
protected:
  std::shared_ptr<common_1_92_2::IEndpointProvider> LocalEndpoints() {
    return PeerContextFixture::LocalEndpoints("auth_web_api", backend.port());
  }
  // Each token answer names the user the test chose.
  void AnswerTokensFor(const std::string& userIdJson) {
    backend.route("GET", "/token",
                  tavrel::test_support::CannedResponse{
                      .status = 200,
                      .body = R"({"session_id":"7","access_token":"a1","refresh_token":"r1","expires_in":3600,)"
                              R"("user_id":)" +
                              userIdJson + "}"});
  }
  // Signs in through the context's auth client and waits for the outcome.
  bool SignInWithRefreshToken() {
    auto authClient = context->GetAuthClient();
    authClient->SignInWithRefreshToken("r0", false, zarn_1_92_2::AuthScopes(), nullptr);
    return zarn::testing::PumpUntil(
        *application.GetDataProcessorManager(), [&] { return !authClient->IsSignInRequestInProgress(); },
        std::chrono::seconds(20));
  }

  tavrel::test_support::TestBackend backend;
};

TEST_F(ConfigureTest, EachConfigurationBuildsTheWebServiceClientsAnewOnTheAuthenticatedClient) {
  const auto endpoints = LocalEndpoints();
  context->Configure(endpoints);
  EXPECT_EQ(context->GetEndpointProvider(), endpoints);
  const auto authClient = context->GetAuthClient();
  ASSERT_TRUE(authClient);
  // One object is the auth client, the user identity provider and the base's HTTP client.
  const auto* authenticated = dynamic_cast<common_1_92_2::TavrelAuthenticatedHttpClient*>(authClient.get());
  ASSERT_NE(authenticated, nullptr);
  EXPECT_EQ(dynamic_cast<common_1_92_2::TavrelAuthenticatedHttpClient*>(context->GetHttpClient().get()), authenticated);
  EXPECT_EQ(dynamic_cast<common_1_92_2::TavrelAuthenticatedHttpClient*>(context->GetUserIdentityProvider().get()),
            authenticated);
  EXPECT_TRUE(context->GetExtraAuthenticationClient() && context->GetMultiplayerServiceClient() &&
              context->GetImageHttpClient() && context->GetSharedFilesClient() &&
              context->GetRichPresenceServiceClient() && context->GetChatServiceClient() &&
              context->GetCustomNetworkingClient());
  const auto* userInfo = dynamic_cast<UserInfoClient*>(context->GetUserInfoClient().get());
  ASSERT_NE(userInfo, nullptr);
  EXPECT_EQ(userInfo->GetUsersServiceClient(), context->GetUsersServiceClient());
  EXPECT_EQ(userInfo->GetImageClient(), context->GetImageHttpClient());
  const auto* users = dynamic_cast<UsersServiceCacheClient*>(context->GetUsersServiceClient().get());
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->GetListenerRegistry(), application.GetListenerRegistry());
  const auto firstUsersRegistry = users->GetUsersHttpClient()->GetListenerRegistry();
  EXPECT_NE(firstUsersRegistry, application.GetListenerRegistry()) << "only the cache client hears it";

  const auto chat = context->GetChatServiceClient();
  const auto custom = context->GetCustomNetworkingClient();
  context->Configure(endpoints);
  EXPECT_NE(context->GetAuthClient(), authClient);
  EXPECT_NE(context->GetChatServiceClient(), chat);
  EXPECT_NE(context->GetCustomNetworkingClient(), custom);
  const auto* again = dynamic_cast<UsersServiceCacheClient*>(context->GetUsersServiceClient().get());
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again->GetUsersHttpClient()->GetListenerRegistry(), firstUsersRegistry);

  context->Reset();
  EXPECT_FALSE(context->GetAuthClient() || context->GetHttpClient() || context->GetUserIdentityProvider() ||
               context->GetChatServiceClient() || context->GetUserInfoClient() || context->GetCustomNetworkingClient());
}

TEST_F(ConfigureTest, TheSignedInUserComesFromTheTokenAnswersUserId) {
  context->Configure(LocalEndpoints());
  const auto identity = context->GetUserIdentityProvider();
  EXPECT_FALSE(identity->GetUserIdentity().IsValid());

  AnswerTokensFor(R"("12345")");
  ASSERT_TRUE(SignInWithRefreshToken());
  EXPECT_TRUE(context->GetAuthClient()->IsAuthenticated());
  EXPECT_EQ(identity->GetUserIdentity().ToString(), "12345");

  // A number where the text belongs makes the whole answer invalid.
  context->Configure(LocalEndpoints());
  AnswerTokensFor("12345");
  ASSERT_TRUE(SignInWithRefreshToken());
  EXPECT_EQ(backend.requests("/token").size(), 2u);
  EXPECT_FALSE(context->GetAuthClient()->IsAuthenticated());
  EXPECT_FALSE(context->GetUserIdentityProvider()->GetUserIdentity().IsValid());
}

}  // namespace
}  // namespace tavrel::peer
