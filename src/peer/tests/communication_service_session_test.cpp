#include "peer/communication_service_session.h"

#include <gtest/gtest.h>

#include "peer/facade/facade_context.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/operations/game_join_requested_operation.h"
#include "peer/internal/operations/overlay_operations.h"
#include "peer/internal/operations/sign_in_operations.h"
#include "peer/protocols/communication_service.pb.h"
#include "peer/protocols/overlay_for_peer.pb.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/tests/service_stand_in.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"

namespace tavrel::peer {
namespace {

namespace overlay = tavrel::protocols::overlay_for_peer;
namespace service = tavrel::protocols::communication_service;

class AuthLostCounter : public zarn_1_92_2::IAuthLostInternalListener {
public:
  void OnAuthLost() override { ++calls; }
  int calls = 0;
};

class CommunicationServiceSessionTest : public testing::PeerContextFixture {
protected:
  CommunicationServiceSessionTest() {
    facade = std::make_shared<facade::FacadeContext>(root, &application);
    context->SetFacadeContext(facade);
    context->SetFacadeScheduler(facade->GetFacadeScheduler());
    session = std::make_shared<CommunicationServiceZarnPbSession>(root, stand.connection, context.get());
    stand.connection->Initialize(session->CreateMessageListener());
    stand.Connect();
  }

  const std::deque<std::shared_ptr<InternalOperation>>& Queue(OperationSort sort) {
    return context->GetInternalOperationRunner()->GetQueue(sort);
  }
  // Pumps the link until `count` operations of `sort` wait.
  bool WaitFor(OperationSort sort, std::size_t count) {
    return stand.Pump([&] { return Queue(sort).size() == count; });
  }
  template <typename Operation>
  const Operation& At(OperationSort sort, std::size_t index) {
    return dynamic_cast<const Operation&>(*Queue(sort).at(index));
  }
  // The internal thread's pass, then the game's.
  void RunOperationsAndFacade() {
    application.GetDataProcessorManager()->ProcessData();
    facade->ProcessData();
  }

  testing::ServiceStandIn stand;
  std::shared_ptr<facade::FacadeContext> facade;
  std::shared_ptr<CommunicationServiceZarnPbSession> session;
};

TEST_F(CommunicationServiceSessionTest, ASignInNoticeWithATokenStartsASignInAndOneWithoutLosesIt) {
  auto authLost = std::make_shared<AuthLostCounter>();
  application.GetListenerRegistry()->RegisterListener<zarn_1_92_2::IAuthLostInternalListener>(authLost);

  service::AuthStateChangeNotification signedIn;
  signedIn.set_refresh_token("token-1");
  stand.Push(1, 39, 5, signedIn.SerializeAsString());
  signedIn.set_refresh_token("token-2");
  stand.Push(1, 39, 0, signedIn.SerializeAsString());
  ASSERT_TRUE(WaitFor(OperationSort::SIGN_IN, 2));
  EXPECT_EQ(At<SignInWithTavrelOnAuthStateChangeOperation>(OperationSort::SIGN_IN, 0).GetRefreshToken(), "token-1");
  EXPECT_EQ(At<SignInWithTavrelOnAuthStateChangeOperation>(OperationSort::SIGN_IN, 1).GetRefreshToken(), "token-2");
  EXPECT_EQ(context->GetAuthState().Get(), AuthState::SIGNING_IN);

  service::AuthStateChangeNotification signedOut;
  signedOut.set_refresh_token("");
  stand.Push(1, 39, 6, signedOut.SerializeAsString());
  stand.Push(1, 39, 0, "");
  ASSERT_TRUE(stand.Pump([&] { return authLost->calls == 2; }));
  EXPECT_EQ(Queue(OperationSort::SIGN_IN).size(), 2u);
  EXPECT_TRUE(stand.SentNothing()) << "notices are never answered, requests included";
  EXPECT_FALSE(root->Logged("token-")) << "the token is never logged";

  // Without sign-in steps over an auth client both sign-ins fail, one after the other.
  for (int pass = 0; pass < 2; ++pass) application.GetDataProcessorManager()->ProcessData();
  EXPECT_TRUE(Queue(OperationSort::SIGN_IN).empty());
  EXPECT_EQ(context->GetAuthState().Get(), AuthState::SIGNED_OUT);
}

TEST_F(CommunicationServiceSessionTest, OverlayNoticesReachTheFacade) {
  stand.Push(1, 58, 0, "");  // no state: not supported
  service::OverlayStateChangeNotification initialized;
  initialized.set_overlay_state(service::OverlayStateChangeNotification::OVERLAY_STATE_INITIALIZED);
  stand.Push(1, 58, 0, initialized.SerializeAsString());
  stand.Push(1, 58, 0, std::string("\x08\x07", 2));  // a state this revision does not know
  overlay::VisibilityChangeNotification visible;
  visible.set_visible(true);
  stand.Push(6, 1, 0, visible.SerializePartialAsString());
  overlay::GameInviteSentNotification invites;
  for (std::uint64_t id : {testing::User(7).GetValue(), testing::User(7).GetValue(), testing::User(3).GetValue()}) {
    invites.add_receiver_ids(id);
  }
  invites.set_connection_string("join:42");
  stand.Push(6, 5, 0, invites.SerializeAsString());
  ASSERT_TRUE(WaitFor(OperationSort::OVERLAY, 4));

  EXPECT_EQ(At<OverlayStateChangeOperation>(OperationSort::OVERLAY, 0).GetState(),
            common_1_92_2::OverlayState::NOT_SUPPORTED);
  EXPECT_EQ(At<OverlayStateChangeOperation>(OperationSort::OVERLAY, 1).GetState(),
            common_1_92_2::OverlayState::INITIALIZED);
  EXPECT_TRUE(root->Logged("Failed to parse overlay state 7"));
  EXPECT_TRUE(At<OverlayVisibilityChangeOperation>(OperationSort::OVERLAY, 2).IsVisible());
  const auto& sent = At<OverlayGameInviteSentOperation>(OperationSort::OVERLAY, 3);
  EXPECT_EQ(sent.GetUsers(), (std::set<common_1_92_2::UserID>{testing::User(3), testing::User(7)}));
  EXPECT_EQ(sent.GetConnectionString(), "join:42");

  RunOperationsAndFacade();
  EXPECT_TRUE(Queue(OperationSort::OVERLAY).empty());
  EXPECT_EQ(facade->GetOverlayState(), common_1_92_2::OverlayState::INITIALIZED);
  EXPECT_TRUE(facade->IsOverlayVisible());
  EXPECT_TRUE(root->Logged("InvitationSendSuccessFacadeEvent"));
}

TEST_F(CommunicationServiceSessionTest, JoinRequestsAreTakenOnlyForThisClientId) {
  const auto request = [](const char* clientId) {
    overlay::GameJoinRequestNotification notification;
    notification.set_inviter_id(testing::User(9).GetValue());
    notification.set_connection_string("join:1");
    if (clientId) notification.set_client_id(clientId);
    return notification.SerializeAsString();
  };
  stand.Push(6, 3, 0, request(nullptr));
  stand.Push(6, 3, 0, request("client1"));
  stand.Push(6, 3, 0, request("Client1"));
  stand.Push(6, 3, 0, "\xff\xff\xff");
  ASSERT_TRUE(stand.Pump(
      [&] { return root->Logged("Failed to parse tavrel.protocols.overlay_for_peer.GameJoinRequestNotification"); }));
  ASSERT_EQ(Queue(OperationSort::USER_INFORMATION).size(), 2u);
  EXPECT_TRUE(root->Logged("Got invitation with wrong clientID(Client1 instead of client1); ignoring"));
  const auto& first = At<GameJoinRequestedOperation>(OperationSort::USER_INFORMATION, 0);
  EXPECT_EQ(first.GetUser(), testing::User(9));
  EXPECT_EQ(first.GetConnectionString(), "join:1");

  // Without a user info client the request only ends in the log.
  for (int pass = 0; pass < 2; ++pass) application.GetDataProcessorManager()->ProcessData();
  EXPECT_TRUE(Queue(OperationSort::USER_INFORMATION).empty());
  EXPECT_TRUE(root->Logged("NotifyError"));

  // The overlay's requests to the game are not the session's to take.
  stand.Push(6, 2, 11, "");
  const auto answer = stand.Receive();
  EXPECT_EQ(answer.first.rseq, 11u);
  EXPECT_EQ(answer.first.code.value_or(200), 501u);
}

}  // namespace
}  // namespace tavrel::peer
