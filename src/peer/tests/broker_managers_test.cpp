#include "peer/broker_managers.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "peer/communication_service_broker_manager.h"
#include "peer/communication_service_session.h"
#include "peer/facade/facade_context.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/operations/social_operations.h"
#include "peer/protocols/webbroker_service.pb.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/tests/service_stand_in.h"

namespace tavrel::peer {
namespace {

namespace webbroker = tavrel::protocols::webbroker_service;

// The broker client as the managers see it: it records subscriptions and lets the test answer.
class RecordingBrokerClient : public common_1_92_2::IBrokerClient {
public:
  void SubscribeTopic(const std::string& topic,
                      std::shared_ptr<common_1_92_2::IBrokerClientSubscribeTopicListener> listener) override {
    subscriptions.emplace_back(topic, std::move(listener));
  }
  void Initialize(std::shared_ptr<common_1_92_2::IBrokerClientMessageListener> listener) override {
    messages = std::move(listener);
  }
  bool IsInitialized() const override { return messages != nullptr; }

  void Deliver(const std::string& topic, const std::string& content, std::optional<std::uint64_t> id) {
    webbroker::MessageFromTopic message;
    message.set_topic(topic);
    message.set_content(content);
    if (id) message.set_id(*id);
    auto framed = std::make_shared<zarn_1_92_2::ZarnPbMessage>();
    framed->SetSort(2);
    framed->SetType(5);
    framed->GetContent() = message.SerializeAsString();
    messages->OnBrokerMessage(topic, framed);
  }

  std::vector<std::pair<std::string, std::shared_ptr<common_1_92_2::IBrokerClientSubscribeTopicListener>>>
      subscriptions;
  std::shared_ptr<common_1_92_2::IBrokerClientMessageListener> messages;
};

class BrokerManagersTest : public testing::PeerContextFixture {
protected:
  BrokerManagersTest() : PeerContextFixture(true) {
    facade = std::make_shared<facade::FacadeContext>(root, &application);
    context->SetFacadeContext(facade);
    context->SetFacadeScheduler(facade->GetFacadeScheduler());
  }

  // Moves the application's clock and runs what fell due on the internal thread.
  void Elapse(std::uint64_t microseconds) {
    clock.Advance(microseconds);
    application.GetScheduler()->ProcessData();
  }
  const std::deque<std::shared_ptr<InternalOperation>>& Queue() {
    return context->GetInternalOperationRunner()->GetQueue(OperationSort::USER_INFORMATION);
  }
  std::vector<std::string> QueuedNames() {
    std::vector<std::string> names;
    for (const auto& operation : Queue()) names.push_back(operation->GetName());
    return names;
  }

  std::shared_ptr<facade::FacadeContext> facade;
  std::shared_ptr<RecordingBrokerClient> client = std::make_shared<RecordingBrokerClient>();
};

TEST_F(BrokerManagersTest, FailedSubscriptionsAreRetriedAfterDoublingDelaysUpToAMinute) {
  auto manager = std::make_shared<DirectBrokerManager>(context.get(), client);
  manager->Initialize();
  EXPECT_TRUE(manager->IsInitialized());
  manager->SubscribeTopic("offers");
  ASSERT_EQ(client->subscriptions.size(), 1u);

  std::size_t attempts = 1;
  for (std::uint64_t delay : {1, 2, 4, 8, 16, 32, 60, 60}) {
    client->subscriptions.back().second->OnSubscriptionFailure("offers");
    Elapse(delay * 1'000'000 - 1);
    EXPECT_EQ(client->subscriptions.size(), attempts) << delay;
    Elapse(1);
    ASSERT_EQ(client->subscriptions.size(), ++attempts) << delay;
    EXPECT_EQ(client->subscriptions.back().first, "offers");
  }
  EXPECT_TRUE(root->Logged("Failed to subscribe for topic: offers"));

  // A lost subscription is retried after the delay of the listener that heard the success.
  client->subscriptions.back().second->OnSubscriptionSuccess("offers");
  client->subscriptions.back().second->OnSubscriptionLost("offers");
  EXPECT_TRUE(root->Logged("Failed to re-subscribe for topic: offers"));
  Elapse(59'999'999);
  EXPECT_EQ(client->subscriptions.size(), attempts);
  Elapse(1);
  ASSERT_EQ(client->subscriptions.size(), ++attempts);

  // A retry due when the manager is gone still runs; its failure is not retried.
  client->subscriptions.back().second->OnSubscriptionFailure("offers");
  manager.reset();
  Elapse(60'000'000);
  ASSERT_EQ(client->subscriptions.size(), ++attempts);
  client->subscriptions.back().second->OnSubscriptionFailure("offers");
  Elapse(120'000'000);
  EXPECT_EQ(client->subscriptions.size(), attempts);
}

TEST_F(BrokerManagersTest, DirectMessagesBecomeNotificationsAndSessionNotices) {
  auto manager = std::make_shared<DirectBrokerManager>(context.get(), client);
  manager->Initialize();
  client->Deliver("friends", "{\"raw\":1}", 41);
  client->Deliver("offers", "sale", 42);
  client->Deliver("offers", "again", 42);
  client->Deliver("offers", "no id", std::nullopt);
  client->Deliver("__session", R"({"data":{"session_id":"77","client_id":"client1"}})", std::nullopt);
  client->Deliver("__session", R"({"data":{"session_id":"78","client_id":"CLIENT1"}})", 1);
  client->Deliver("__session", R"({"data":{"session_id":79,"client_id":"client1"}})", 2);
  client->Deliver("__session", R"({"other":{}})", 3);
  auto framed = std::make_shared<zarn_1_92_2::ZarnPbMessage>();
  framed->GetContent() = "\x0a";
  client->messages->OnBrokerMessage("offers", framed);
  facade->ProcessData();

  const auto& notifications = facade->GetNotifications();
  ASSERT_EQ(notifications.size(), 2u);
  EXPECT_EQ(notifications.at(41).type, "friends");
  EXPECT_EQ(notifications.at(41).content, "{\"raw\":1}");
  EXPECT_EQ(notifications.at(42).content, "sale");
  EXPECT_TRUE(root->Logged("Notification with ID=42 already received"));
  EXPECT_TRUE(root->Logged("Received MessageFromTopic without ID"));
  EXPECT_TRUE(root->Logged("Scheduling"));
  EXPECT_TRUE(root->Logged("OtherSessionStartedFacadeEvent"));
  EXPECT_TRUE(root->Logged("Got session message about other clientID: clientID=client1, otherClientID=CLIENT1"));
  EXPECT_TRUE(root->Logged("Failed to read field \"session_id\""));
  EXPECT_TRUE(root->Logged("There is no field called \"data\""));
  EXPECT_TRUE(root->Logged("Failed to parse tavrel.protocols.webbroker_service.MessageFromTopic"));

  manager.reset();
  client->Deliver("offers", "after", 50);
  facade->ProcessData();
  EXPECT_EQ(notifications.size(), 2u);
}

struct RelayedCase {
  const char* topic;
  const char* content;
  std::vector<std::string> operations;
  const char* logged;  // a line the case leaves, or null
};

TEST_F(BrokerManagersTest, RelayedMessagesBecomeOperationsAndEvents) {
  const std::vector<RelayedCase> cases = {
      {"friends", R"({"key":"friend_removed"})", {"RequestFriendListOperation"}, nullptr},
      {"friends",
       R"({"key":"new_friend","data":{"is_sender":true}})",
       {"RequestFriendListOperation"},
       "There is no field called \"user_id\""},
      {"friends",
       R"({"key":"new_friend","data":{"is_sender":true,"user_id":"5"}})",
       {"RequestFriendListOperation"},
       "FriendAddedFacadeEvent"},
      {"friends",
       R"({"key":"new_invite","data":{"is_sender":true,"user_id":"5"}})",
       {},
       "notification about outgoing invitation; skipping"},
      {"friends",
       R"({"key":"new_invite","data":{"is_sender":false,"user_id":"5","event_date":"2024-05-01T10:20:30Z"}})",
       {"FriendInvitationReceivedOperation"},
       nullptr},
      {"friends", R"({"key":"blocked"})", {}, "Uninteresting friends message type: unknown type; skipping"},
      {"friends", R"({"key":4})", {}, "Failed to read field \"key\""},
      {"presence", R"({"key":"new_own_presence_status","data":{}})", {}, nullptr},
      {"presence", R"({"key":"mystery"})", {}, "There is no field called \"data\""},
      {"presence", R"({"key":"mystery","data":{}})", {}, "Unknown rich presence notification: key=mystery"},
      {"presence", R"({"key":"delete_presence_status","data":{"user_id":"6"}})", {}, "DeleteRichPresenceFacadeEvent"},
      {"chat",
       R"({"key":"gameInvitation","data":{"sender_id":"5","client_id":"other","connection_string":"c",)"
       R"("room_id":"3","publish_date":"2024-05-01T10:20:30Z","id":"9"}})",
       {"RetrieveChatRoomMessagesOperation"},
       "Received a game invitation from another game, ignoring: clientID=other."},
      {"chat",
       R"({"key":"gameInvitation","data":{"sender_id":"5","client_id":"client1","connection_string":"c",)"
       R"("room_id":"3","publish_date":"2024-05-01T10:20:30Z","id":"9"}})",
       {"GameInvitationReceivedOperation", "RetrieveChatRoomMessagesOperation"},
       nullptr},
      {"chat",
       R"({"key":"newChatMessage","data":{"room_id":"3","publish_date":"2024-05-01T10:20:30Z"}})",
       {"RetrieveChatRoomMessagesOperation"},
       "There is no field called \"id\""},
      {"chat",
       R"({"key":"newChatMessageForSender","data":{"room_id":3,"publish_date":"2024-05-01T10:20:30Z"}})",
       {},
       "Failed to read field \"room_id\""},
      {"chat",
       R"({"key":"newChatMessage","data":{"room_id":"3","publish_date":"1970-01-01T00:00:04Z","id":"1"}})",
       {},
       "Dropping chat message notification: Minuend has to be greater or equal to subtrahend"},
      {"chat", R"({"key":"typing","data":{}})", {}, "Unsupported type of the chat message: key=typing"},
      {"news", R"({"key":"new_friend"})", {}, nullptr},
  };
  auto manager = std::make_shared<CommunicationServiceBrokerManager>(context.get(), client);
  manager->Initialize();
  ASSERT_EQ(client->subscriptions.size(), 3u);
  EXPECT_EQ(client->subscriptions[0].first, "friends");
  EXPECT_EQ(client->subscriptions[1].first, "presence");
  EXPECT_EQ(client->subscriptions[2].first, "chat");

  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.content);
    root->lines.clear();
    while (!Queue().empty()) context->GetInternalOperationRunner()->ProcessData();
    client->Deliver(entry.topic, entry.content, 1);
    EXPECT_EQ(QueuedNames(), entry.operations);
    if (entry.logged) {
      EXPECT_TRUE(root->Logged(entry.logged));
    }
  }
  client->Deliver("presence",
                  R"({"key":"new_presence_status","data":{"user_id":"6","client_id":"g","data":{"a":"b"}}})", 2);
  facade->ProcessData();
  ASSERT_EQ(facade->GetRichPresences().size(), 1u);
  const auto& presence = facade->GetRichPresences().begin()->second;
  EXPECT_EQ(presence.GetClientID(), "g");
  EXPECT_EQ(presence.GetPersonaState(), PersonaState::ONLINE);
  client->Deliver("presence", R"({"key":"delete_presence_status","data":{"user_id":"6"}})", 3);
  facade->ProcessData();
  EXPECT_TRUE(facade->GetRichPresences().empty());
}

// The service's side outlives the peer context that holds its connection.
struct ServiceStandInHolder {
  testing::ServiceStandIn stand;
};

class RelayedBrokerTest : protected ServiceStandInHolder, public BrokerManagersTest {
protected:
  RelayedBrokerTest() {
    auto session = std::make_shared<CommunicationServiceZarnPbSession>(root, stand.connection, context.get());
    stand.connection->Initialize(session->CreateMessageListener());
    context->SetCommunicationServiceZarnPbConnection(stand.connection);
    context->SetCommunicationServiceZarnPbSession(session);
  }
  // The three subscriptions a manager asks for, answered with `code`.
  std::vector<std::string> AnswerSubscriptions(std::uint32_t code) {
    std::vector<std::string> topics;
    for (int i = 0; i < 3; ++i) {
      const auto frame = stand.Receive();
      webbroker::SubscribeTopicRequest request;
      request.ParseFromString(frame.second);
      topics.push_back(request.topic());
      stand.Answer(frame, code, "", 4);
    }
    return topics;
  }
};

TEST_F(RelayedBrokerTest, EachSignInReplacesTheManagerAndALostLinkIsSubscribedAgain) {
  const std::vector<std::string> all = {"friends", "presence", "chat"};
  context->InitializeCommunicationServiceBrokerManager();
  EXPECT_EQ(AnswerSubscriptions(200), all);
  const auto first = context->GetCommunicationServiceBrokerManager();

  context->InitializeCommunicationServiceBrokerManager();
  EXPECT_NE(context->GetCommunicationServiceBrokerManager(), first);
  EXPECT_EQ(AnswerSubscriptions(200), all);
  ASSERT_TRUE(stand.Pump([&] { return root->Logged("Successfully subscribed for topic: chat"); }));

  webbroker::MessageFromTopic message;
  message.set_topic("presence");
  message.set_content(R"({"key":"delete_presence_status","data":{"user_id":"6"}})");
  stand.Push(2, 5, 0, message.SerializeAsString());
  ASSERT_TRUE(stand.Pump([&] { return root->Logged("DeleteRichPresenceFacadeEvent"); }));

  stand.Hangup();
  ASSERT_TRUE(stand.Pump([&] { return root->Logged("Failed to re-subscribe for topic: presence"); }));
  EXPECT_TRUE(root->Logged("Failed to re-subscribe for topic: friends"));
  EXPECT_TRUE(root->Logged("Failed to re-subscribe for topic: chat"));
  root->lines.clear();
  Elapse(1'000'000);
  EXPECT_TRUE(root->Logged("Performing a subscribe topic request: topic=friends"));

  context->Reset();
  EXPECT_EQ(context->GetCommunicationServiceBrokerManager(), nullptr);
}

}  // namespace
}  // namespace tavrel::peer
