#include "peer/tavrel_common/broker_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "communication_service/zarn_utils/error.h"
#include "peer/protocols/webbroker_service.pb.h"
#include "peer/tests/service_stand_in.h"

namespace tavrel::common_1_92_2 {
namespace {

namespace webbroker = tavrel::protocols::webbroker_service;

class TopicEvents : public IBrokerClientSubscribeTopicListener, public IBrokerClientMessageListener {
public:
  explicit TopicEvents(std::string name) : name_(std::move(name)) {}
  void OnSubscriptionSuccess(const std::string& topic) override { events.push_back(name_ + " subscribed " + topic); }
  void OnSubscriptionFailure(const std::string& topic) override { events.push_back(name_ + " refused " + topic); }
  void OnSubscriptionLost(const std::string& topic) override { events.push_back(name_ + " lost " + topic); }
  void OnBrokerMessage(const std::string& topic, std::shared_ptr<const zarn::ZarnPbMessage> message) override {
    webbroker::MessageFromTopic content;
    content.ParseFromString(message->GetContent());
    events.push_back(name_ + " message " + topic + ": " + content.content());
  }
  std::vector<std::string> events;

private:
  std::string name_;
};

using Events = std::vector<std::string>;

class SessionBrokerClientTest : public ::testing::Test {
protected:
  SessionBrokerClientTest() {
    stand.connection->Initialize(session->CreateMessageListener());
    broker->Initialize(messages);
  }

  std::shared_ptr<SessionBrokerClient> NewClient() {
    return std::make_shared<SessionBrokerClient>(stand.root, session, &stand.scheduler, registry);
  }
  // The next subscribe request the service received, with its topic.
  peer::testing::Frame NextSubscribe(std::string* topic) {
    auto frame = stand.Receive();
    webbroker::SubscribeTopicRequest request;
    EXPECT_EQ(frame.first.sort, 2u);
    EXPECT_EQ(frame.first.type, 3u);
    EXPECT_TRUE(request.ParseFromString(frame.second));
    *topic = request.topic();
    return frame;
  }
  void Relay(const std::string& topic, const std::string& text, std::uint32_t id) {
    webbroker::MessageFromTopic message;
    message.set_topic(topic);
    message.set_content(text);
    message.set_id(id);
    stand.Push(2, 5, id, message.SerializeAsString());
  }
  void Subscribed(const std::string& topic, const std::shared_ptr<TopicEvents>& listener) {
    broker->SubscribeTopic(topic, listener);
    std::string requested;
    stand.Answer(NextSubscribe(&requested), 200, "", 4);
    ASSERT_EQ(requested, topic);
    ASSERT_TRUE(stand.Pump([&] { return !listener->events.empty(); }));
    listener->events.clear();
  }

  peer::testing::ServiceStandIn stand;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry =
      std::make_shared<zarn_1_92_2::GenericListenerRegistry>(stand.root);
  std::shared_ptr<BaseZarnPbSession> session =
      std::make_shared<BaseZarnPbSession>("CommunicationServiceZarnPbSession", stand.root, stand.connection);
  std::shared_ptr<SessionBrokerClient> broker = NewClient();
  std::shared_ptr<TopicEvents> messages = std::make_shared<TopicEvents>("messages");
  std::shared_ptr<TopicEvents> first = std::make_shared<TopicEvents>("first");
  std::shared_ptr<TopicEvents> second = std::make_shared<TopicEvents>("second");
};

TEST_F(SessionBrokerClientTest, OneRequestServesWaitingListenersAndRelayedMessagesAreNeverAnswered) {
  broker->Initialize(second);  // no second handler, no error
  broker->SubscribeTopic("friends", first);
  broker->SubscribeTopic("friends", second);
  std::string topic;
  const auto request = NextSubscribe(&topic);
  EXPECT_EQ(topic, "friends");
  EXPECT_TRUE(stand.SentNothing(std::chrono::milliseconds(50)));
  stand.Answer(request, 200, "", 4);
  ASSERT_TRUE(stand.Pump([&] { return !second->events.empty(); }));
  EXPECT_EQ(first->events, Events{"first subscribed friends"});
  EXPECT_EQ(second->events, Events{"second subscribed friends"});

  Relay("friends", "hello", 7);
  Relay("chat", "psst", 8);
  ASSERT_TRUE(stand.Pump([&] { return stand.root->Logged("Topic chat not subscribed"); }));
  EXPECT_EQ(messages->events, Events{"messages message friends: hello"});
  EXPECT_TRUE(stand.SentNothing());

  broker.reset();
  Relay("friends", "after", 10);
  EXPECT_TRUE(stand.SentNothing());
  EXPECT_EQ(messages->events.size(), 1u);
}

TEST_F(SessionBrokerClientTest, RefusalsAndTimeOutsFailWithoutResendingAndTheNextSubscribeAsksAgain) {
  broker->SubscribeTopic("friends", first);
  std::string topic;
  stand.Answer(NextSubscribe(&topic), 403, "", 4);
  ASSERT_TRUE(stand.Pump([&] { return !first->events.empty(); }));
  EXPECT_EQ(first->events, Events{"first refused friends"});

  broker->SubscribeTopic("friends", second);
  NextSubscribe(&topic);
  stand.clock.Advance(9'900'000);
  EXPECT_TRUE(stand.SentNothing(std::chrono::milliseconds(30)));
  EXPECT_TRUE(second->events.empty());
  stand.clock.Advance(200'000);
  ASSERT_TRUE(stand.Pump([&] { return !second->events.empty(); }));
  EXPECT_EQ(second->events, Events{"second refused friends"});
  EXPECT_TRUE(stand.SentNothing(std::chrono::milliseconds(50)));
  EXPECT_EQ(first->events.size(), 1u);
}

// Also a listener that joined the topic after its subscription hears of the loss.
TEST_F(SessionBrokerClientTest, AClosedLinkLosesEverySubscribedTopic) {
  Subscribed("friends", first);
  Subscribed("presence", first);
  broker->SubscribeTopic("friends", second);
  EXPECT_TRUE(second->events.empty());
  ASSERT_TRUE(stand.Pump([&] { return !second->events.empty(); }));
  EXPECT_EQ(second->events, Events{"second subscribed friends"});
  second->events.clear();

  stand.Hangup();
  ASSERT_TRUE(stand.Pump([&] { return first->events.size() == 2 && second->events.size() == 1; }));
  EXPECT_EQ(first->events, (Events{"first lost friends", "first lost presence"}));
  EXPECT_EQ(second->events, Events{"second lost friends"});
}

TEST_F(SessionBrokerClientTest, ASecondClientTakesTheSessionOnlyOnceTheFirstLetsGo) {
  auto newer = NewClient();
  EXPECT_THROW(newer->Initialize(messages), zarn::InvalidStateError);
  EXPECT_FALSE(newer->IsInitialized());

  broker->Detach();
  newer->Initialize(second);
  EXPECT_TRUE(newer->IsInitialized());
  broker.reset();
  newer->SubscribeTopic("chat", first);
  std::string topic;
  stand.Answer(NextSubscribe(&topic), 200, "", 4);
  ASSERT_TRUE(stand.Pump([&] { return !first->events.empty(); }));
  Relay("chat", "hi", 3);
  ASSERT_TRUE(stand.Pump([&] { return !second->events.empty(); }));
  EXPECT_EQ(second->events, Events{"second message chat: hi"});
  EXPECT_TRUE(messages->events.empty());
}

}  // namespace
}  // namespace tavrel::common_1_92_2
