#include "peer/auth_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "peer/broker_managers.h"
#include "peer/facade/auth_facade_events.h"
#include "peer/facade/facade_context.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/internal/internal_thread.h"
#include "peer/internal/operations/user_operations.h"
#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::peer {
namespace {

using facade::AuthFailureReason;

class AuthTestSignedInUser : public common_1_92_2::IUserIdentityProvider {
public:
  common_1_92_2::UserID GetUserIdentity() const override { return testing::User(5); }
};

class AuthManagerTest : public testing::PeerContextFixture {
protected:
  // The broker endpoint is only named: nothing here drives the application's scheduler, so no
  // connection is ever tried.
  AuthManagerTest() {
    context->SetEndpointProvider(LocalEndpoints("broker", 1));
    context->SetUserIdentityProvider(std::make_shared<AuthTestSignedInUser>());
  }

  // As the sign-in operations and the auth client call them: through the internal registry.
  void SignIn(bool online) {
    common_1_92_2::UserInfo info;
    info.SetUserID(testing::User(5));
    info.SetUserName("me");
    application.GetListenerRegistry()->CallListeners<ISignInOperationListener>(
        [&](ISignInOperationListener& listener) { listener.OnAuthSuccess(info, online); });
  }
  void Lose() {
    application.GetListenerRegistry()->CallListeners<zarn_1_92_2::IAuthLostInternalListener>(
        [](zarn_1_92_2::IAuthLostInternalListener& listener) { listener.OnAuthLost(); });
  }
  long Events(const std::string& name) const { return root->Count(" " + name); }
  std::size_t FriendListRequests() {
    return context->GetInternalOperationRunner()->GetQueue(OperationSort::USER_INFORMATION).size();
  }
  std::size_t TopicSubscriptions() {
    return context->GetInternalOperationRunner()->GetQueue(OperationSort::NOTIFICATIONS).size();
  }

  std::shared_ptr<facade::FacadeContext> facade = ConnectFacade();
  AuthManager manager{root, context.get()};
};

TEST_F(AuthManagerTest, OfflineSignInOnlyTellsTheGame) {
  SignIn(false);
  EXPECT_EQ(Events("AuthSuccessFacadeEvent"), 1);
  EXPECT_EQ(Events("UserInfosRetrieveFacadeEvent"), 1);
  EXPECT_EQ(context->GetDirectBrokerManager(), nullptr);
  EXPECT_EQ(FriendListRequests(), 0u);
  EXPECT_EQ(TopicSubscriptions(), 0u);

  facade->ProcessData();
  ASSERT_EQ(facade->GetUserInfos().size(), 1u) << "the game's cache learns the user's own information";
  EXPECT_EQ(facade->GetUserInfos()[testing::User(5)].GetUserName(), "me");
}

TEST_F(AuthManagerTest, EachOnlineSignInAsksForFriendsButTheBrokerIsBuiltOnce) {
  ASSERT_TRUE(application.GetConfiguration()->IsBrokerEnabled());
  SignIn(true);
  const auto broker = context->GetDirectBrokerManager();
  ASSERT_NE(broker, nullptr);
  EXPECT_EQ(FriendListRequests(), 1u);
  SignIn(true);
  EXPECT_EQ(context->GetDirectBrokerManager(), broker);
  EXPECT_EQ(FriendListRequests(), 2u);
  EXPECT_EQ(TopicSubscriptions(), 2u);
  EXPECT_EQ(Events("AuthSuccessFacadeEvent"), 2);
  EXPECT_EQ(Events("UserInfosRetrieveFacadeEvent"), 2);
  // Success first, then the user's information.
  std::vector<std::string> order;
  for (const auto& line : root->lines)
    for (const char* name : {"AuthSuccessFacadeEvent", "UserInfosRetrieveFacadeEvent"})
      if (line.message.find("Scheduling") != std::string::npos && line.message.find(name) != std::string::npos)
        order.push_back(name);
  EXPECT_EQ(order, (std::vector<std::string>{"AuthSuccessFacadeEvent", "UserInfosRetrieveFacadeEvent",
                                             "AuthSuccessFacadeEvent", "UserInfosRetrieveFacadeEvent"}));
}

class RecordingDirectBroker : public IDirectBrokerManager {
public:
  void SubscribeTopic(const std::string& topic) override { topics.push_back(topic); }
  std::vector<std::string> topics;
};

TEST_F(AuthManagerTest, AnOnlineSignInSubscribesTheSessionTopicOnceTheBrokerExists) {
  auto broker = std::make_shared<RecordingDirectBroker>();
  context->SetDirectBrokerManager(broker);
  SignIn(true);
  context->GetInternalOperationRunner()->ProcessData();
  EXPECT_EQ(broker->topics, std::vector<std::string>{"__session"});
  EXPECT_TRUE(root->Logged("Successfully registered for notification of type: __session"));
  EXPECT_EQ(TopicSubscriptions(), 0u);

  // Without the direct broker there is nothing to subscribe at.
  context->SetDirectBrokerManager(nullptr);
  context->GetInternalOperationRunner()->AddOperation(
      std::make_shared<RegisterForNotificationOperation>(root, context.get(), "__session"), false);
  context->GetInternalOperationRunner()->ProcessData();
  EXPECT_TRUE(root->Logged("BrokerManager not initialized"));
  EXPECT_TRUE(root->Logged("Failed to register for notification of type: __session"));
  EXPECT_EQ(TopicSubscriptions(), 0u);
}

TEST_F(AuthManagerTest, EachFailureQueuesOneEventWithTheGamesReason) {
  const struct {
    std::function<void(ISignInOperationListener&)> call;
    AuthFailureReason reason;
  } cases[] = {
      {[](ISignInOperationListener& l) { l.OnAuthFailureUnspecifiedReason(); }, AuthFailureReason::UNDEFINED},
      {[](ISignInOperationListener& l) { l.OnAuthFailureTavrelServiceNotAvailable(); },
       AuthFailureReason::TAVREL_SERVICE_NOT_AVAILABLE},
      {[](ISignInOperationListener& l) { l.OnAuthFailureTavrelServiceNotSignedIn(); },
       AuthFailureReason::TAVREL_SERVICE_NOT_SIGNED_IN},
      {[](ISignInOperationListener& l) { l.OnAuthFailureConnectionFailure(); }, AuthFailureReason::CONNECTION_FAILURE},
      {[](ISignInOperationListener& l) { l.OnAuthFailureInvalidCredentials(); },
       AuthFailureReason::INVALID_CREDENTIALS},
      {[](ISignInOperationListener& l) { l.OnAuthFailureExternalServiceFailure(); },
       AuthFailureReason::EXTERNAL_SERVICE_FAILURE},
  };
  long expected = 0;
  for (const auto& c : cases) {
    application.GetListenerRegistry()->CallListeners<ISignInOperationListener>(c.call);
    EXPECT_EQ(Events("AuthFailureFacadeEvent"), ++expected) << static_cast<int>(c.reason);
    EXPECT_EQ(root->Count("AuthFailure: reason=" + std::to_string(static_cast<int>(c.reason))), 1);
  }
  EXPECT_EQ(Events("AuthSuccessFacadeEvent"), 0);
  EXPECT_EQ(FriendListRequests(), 0u);
}

TEST_F(AuthManagerTest, LosingTheSignInResetsTheContextOnlyWhenOnlineWasRequired) {
  SignIn(true);
  ASSERT_NE(context->GetDirectBrokerManager(), nullptr);

  context->SetRequireOnline(false);
  Lose();
  EXPECT_EQ(Events("AuthLostFacadeEvent"), 1);
  EXPECT_NE(context->GetDirectBrokerManager(), nullptr) << "left untouched";

  context->SetRequireOnline(true);
  Lose();
  EXPECT_EQ(Events("AuthLostFacadeEvent"), 2);
  EXPECT_EQ(context->GetDirectBrokerManager(), nullptr) << "reset";
}

TEST_F(AuthManagerTest, NewAccessTokenReachesTheGameButNotTheLog) {
  application.GetListenerRegistry()->CallListeners<zarn_1_92_2::IAccessTokenChangedInternalListener>(
      [](zarn_1_92_2::IAccessTokenChangedInternalListener& listener) {
        listener.OnAccessTokenChanged("tok-secret-9");
      });
  EXPECT_EQ(Events("AccessTokenChangedFacadeEvent"), 1);
  EXPECT_EQ(root->Count("tok-secret-9"), 0);
}

// The thread's auth manager tells the game of the sign-in, and its user info manager, built
// after it, then passes on what is retrieved.
TEST(InternalThreadManagersTest, TheInternalThreadsSignInManagersReachTheGame) {
  tavrel::test_support::TemporaryFolder folder;
  auto application = testing::StartApplication(folder.string());
  const auto facade = application->GetFacadeContext();
  ASSERT_TRUE(facade && application->GetInternalThread()->GetPeerContext());

  std::promise<void> done;
  facade->GetInternalScheduler()->Schedule([&] {
    const auto& registry = application->GetListenerRegistry();
    common_1_92_2::UserInfo me;
    me.SetUserID(testing::User(5));
    registry->CallListeners<ISignInOperationListener>(
        [&](ISignInOperationListener& listener) { listener.OnAuthSuccess(me, false); });
    common_1_92_2::UserInfo other;
    other.SetUserID(testing::User(6));
    registry->CallListeners<IUserInfoGetInfoListener>([&](IUserInfoGetInfoListener& listener) {
      listener.OnGetInfoSuccess({{testing::User(6), other}});
    });
    done.set_value();
  });
  ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  facade->ProcessData();
  EXPECT_EQ(facade->GetUserInfos().count(testing::User(5)), 1u);
  EXPECT_EQ(facade->GetUserInfos().count(testing::User(6)), 1u);
  application.reset();  // the thread ends with its managers unregistered before the registry goes
}

}  // namespace
}  // namespace tavrel::peer
