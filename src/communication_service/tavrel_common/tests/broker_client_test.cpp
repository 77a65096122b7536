#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/broker_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/tavrel_common/tests/backend_client_test.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "platform/reachability/reachability.h"
#include "protocols/frame.h"
#include "protocols/webbroker_service.pb.h"
#include "tests/support/temporary_root.h"

namespace tavrel::common {
namespace {

using protocols::Frame;
using protocols::Header;
using test_support::CannedResponse;
using test_support::WebSocketFrame;
using test_support::WebSocketPeer;
namespace webbroker = protocols::webbroker_service;

constexpr std::uint64_t kBrokerUserType = std::uint64_t{2} << 56;

class BrokerEvents : public IBrokerClientSubscribeTopicListener, public IBrokerClientMessageListener {
public:
  explicit BrokerEvents(std::string name) : name_(std::move(name)) {}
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

class CountingFactory : public zarn::ISelfManagingZarnPbConnectionFactory {
public:
  explicit CountingFactory(std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> inner)
      : inner_(std::move(inner)) {}
  std::shared_ptr<zarn::IZarnPbConnection> Create(const std::string& name, std::int32_t options,
                                                  std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> up,
                                                  std::shared_ptr<zarn::IZarnPbConnectionListener> down) override {
    ++created;
    return inner_->Create(name, options, std::move(up), std::move(down));
  }
  int created = 0;

private:
  std::shared_ptr<zarn::ISelfManagingZarnPbConnectionFactory> inner_;
};

class BrokerClientTest : public testing::BackendClientTest {
protected:
  void SetUp() override {
    test_support::writeTextFile(routes_.path() / "route",
                                "Iface\tDestination\tGateway\tFlags\neth0\t00000000\t01\t0003\n");
    ::setenv(platform::reachability::routeTableVariable, (routes_.path() / "route").c_str(), 1);
    backend.route("GET", "/token",
                  CannedResponse{.body = R"({"session_id":"9","access_token":"token","refresh_token":"r",)"
                                         R"("expires_in":3600,"user_id":"5678"})"});
    backend.webSocketRoute("/clients/1234/users/5678/push");
    userClient->SignInWithPassword("me", "pw", zarn::AuthScopes(), nullptr);
    ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return userClient->HasAccessToken(); }));
    broker->Initialize(messages);
  }
  void TearDown() override { ::unsetenv(platform::reachability::routeTableVariable); }

  // Accepts the next broker connection, pumping the main loop while it comes.
  bool Accept() {
    peer.reset();
    buffer.clear();
    return zarn::testing::PumpUntil(
        manager, [&] { return (peer = backend.acceptWebSocket(std::chrono::milliseconds(2))) != nullptr; });
  }
  // The next framed message the client sent, pumping the main loop while it comes.
  std::optional<Frame> NextFrame() {
    std::optional<Frame> frame;
    zarn::testing::PumpUntil(manager, [&] {
      if ((frame = protocols::tryReadFrame(buffer, 1 << 20))) return true;
      if (auto received = peer->receive(std::chrono::milliseconds(2));
          received && received->opcode == WebSocketFrame::Binary) {
        buffer += received->payload;
      }
      return false;
    });
    if (frame) buffer.erase(0, frame->frameSize);
    return frame;
  }
  void Answer(const Frame& request, zarn::protocols::pb::Header_Code code) {
    Header header;
    header.set_sort(request.header.sort());
    header.set_type(webbroker::SUBSCRIBE_TOPIC_RESPONSE);
    header.set_rseq(request.header.oseq());
    if (code != zarn::protocols::pb::Header_Code_OK) header.set_code(code);
    peer->send(protocols::writeFrame(header, std::string()));
  }
  void Push(std::uint32_t sort, std::uint32_t type, std::uint32_t id, const std::string& content) {
    Header header;
    header.set_sort(sort);
    header.set_type(type);
    header.set_oseq(id);
    peer->send(protocols::writeFrame(header, content));
  }
  static std::string TopicMessage(const std::string& topic, const std::string& text) {
    webbroker::MessageFromTopic message;
    message.set_topic(topic);
    message.set_content(text);
    return message.SerializeAsString();
  }
  void Pump(std::chrono::milliseconds duration) {
    zarn::testing::PumpUntil(
        manager, [] { return false; }, duration);
  }
  void Subscribed(const std::string& topic) {
    broker->SubscribeTopic(topic, first);
    ASSERT_TRUE(Accept());
    const auto request = NextFrame();
    ASSERT_TRUE(request.has_value());
    Answer(*request, zarn::protocols::pb::Header_Code_OK);
    ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !first->events.empty(); }));
    first->events.clear();
  }

  test_support::TemporaryFolder routes_;
  zarn::Scheduler scheduler{&manager, &zarn::TimeProvider::GetInstance()};
  std::shared_ptr<zarn::TcpSocketManager> tcp =
      std::make_shared<zarn::TcpSocketManager>("Test", root, &manager, &scheduler);
  std::shared_ptr<TavrelAuthenticatedHttpClient> userClient = TavrelAuthenticatedHttpClient::Create(
      root, &manager, "client", "secret", http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), registry,
      &scheduler, std::make_shared<zarn::Random>());
  std::shared_ptr<CountingFactory> factory =
      std::make_shared<CountingFactory>(std::make_shared<BrokerZarnPbConnectionFactory>(
          root, &scheduler, tcp, userClient,
          std::make_shared<zarn::ApplicationInfo>("Svc", "2.0.1", std::vector<zarn::ApplicationInfo::Extension>{}),
          zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), "1234",
          std::make_shared<StaticUserIdentityProvider>(UserID(kBrokerUserType | 5678))));
  std::shared_ptr<SelfConnectingBrokerClient> broker =
      std::make_shared<SelfConnectingBrokerClient>(root, &scheduler, factory, registry, nullptr, nullptr);
  std::shared_ptr<BrokerEvents> messages = std::make_shared<BrokerEvents>("messages");
  std::shared_ptr<BrokerEvents> first = std::make_shared<BrokerEvents>("first");
  std::shared_ptr<BrokerEvents> second = std::make_shared<BrokerEvents>("second");
  std::unique_ptr<WebSocketPeer> peer;
  std::string buffer;
};

TEST_F(BrokerClientTest, OneSubscribeRequestServesEveryWaitingListenerOnce) {
  broker->SubscribeTopic("friends", first);
  broker->SubscribeTopic("friends", second);
  broker->SubscribeTopic("friends", first);
  ASSERT_TRUE(Accept());
  EXPECT_EQ(peer->request().query, "capabilities=ack-n");
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer token");
  EXPECT_EQ(peer->request().header("X-Session"), "9");
  const auto request = NextFrame();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->header.sort(), 2u);
  EXPECT_EQ(request->header.type(), static_cast<std::uint32_t>(webbroker::SUBSCRIBE_TOPIC_REQUEST));
  webbroker::SubscribeTopicRequest body;
  ASSERT_TRUE(body.ParseFromString(request->content));
  EXPECT_EQ(body.topic(), "friends");

  Answer(*request, zarn::protocols::pb::Header_Code_OK);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !second->events.empty(); }));
  EXPECT_EQ(first->events, std::vector<std::string>{"first subscribed friends"});
  EXPECT_EQ(second->events, std::vector<std::string>{"second subscribed friends"});

  auto late = std::make_shared<BrokerEvents>("late");
  broker->SubscribeTopic("friends", late);
  EXPECT_TRUE(late->events.empty());
  Pump(std::chrono::milliseconds(50));
  EXPECT_EQ(late->events, std::vector<std::string>{"late subscribed friends"});
  EXPECT_TRUE(buffer.empty());
  EXPECT_FALSE(peer->receive(std::chrono::milliseconds(20)).has_value());

  broker->Initialize(second);
  EXPECT_EQ(factory->created, 1);

  BrokerZarnPbConnectionFactory misnamed(
      root, &scheduler, tcp, userClient,
      std::make_shared<zarn::ApplicationInfo>("Svc", "2.0.1", std::vector<zarn::ApplicationInfo::Extension>{}),
      zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), "1234/users/1",
      std::make_shared<StaticUserIdentityProvider>(UserID(kUserType | 5678)));
  EXPECT_THROW(misnamed.Create("Broker", SelfConnectingBrokerClient::CONNECTION_OPTIONS, nullptr, nullptr),
               zarn::InvalidArgumentError);
}

TEST_F(BrokerClientTest, PushedMessagesReachTheListenerForSubscribedTopicsAndAreAlwaysAcknowledged) {
  Subscribed("friends");
  Push(2, webbroker::MESSAGE_FROM_TOPIC, 17, TopicMessage("friends", "hello"));
  Push(2, webbroker::MESSAGE_FROM_TOPIC, 18, TopicMessage("strangers", "psst"));
  Push(1, 3, 19, "");
  Push(2, webbroker::MESSAGE_FROM_TOPIC, 20, "not a message");
  Push(2, webbroker::MESSAGE_FROM_TOPIC, 0, TopicMessage("friends", "no id"));
  for (std::uint32_t id : {17u, 18u, 19u, 20u}) {
    const auto acknowledgement = NextFrame();
    ASSERT_TRUE(acknowledgement.has_value()) << id;
    EXPECT_EQ(acknowledgement->header.rseq(), id);
    EXPECT_EQ(acknowledgement->header.type(), static_cast<std::uint32_t>(webbroker::MESSAGE_FROM_TOPIC));
    EXPECT_EQ(acknowledgement->code, 200u);
  }
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return messages->events.size() == 2; }));
  EXPECT_EQ(messages->events,
            (std::vector<std::string>{"messages message friends: hello", "messages message friends: no id"}));
  EXPECT_TRUE(root->Logged("Topic strangers not subscribed"));
  EXPECT_TRUE(root->Logged("Unexpected message received: message=(sort=1, type=3, id=19)"));
  EXPECT_TRUE(root->Logged("Failed to parse message, message type: 5"));
}

TEST_F(BrokerClientTest, ALostConnectionIsResubscribedWithoutTellingListenersAgainUnlessItFails) {
  Subscribed("friends");
  peer->cutOff();
  ASSERT_TRUE(Accept());
  auto renewal = NextFrame();
  ASSERT_TRUE(renewal.has_value());
  Answer(*renewal, zarn::protocols::pb::Header_Code_OK);
  Pump(std::chrono::milliseconds(50));
  EXPECT_TRUE(first->events.empty());

  peer->cutOff();
  ASSERT_TRUE(Accept());
  renewal = NextFrame();
  ASSERT_TRUE(renewal.has_value());
  Answer(*renewal, zarn::protocols::pb::Header_Code_FORBIDDEN);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !first->events.empty(); }));
  EXPECT_EQ(first->events, std::vector<std::string>{"first lost friends"});
}

// A message the broker pushes while the renewal is on its way is already counted as delivered
// by the broker once acknowledged; a listener that joined the subscribed topic hears the loss.
TEST_F(BrokerClientTest, MessagesOfARenewingTopicAreDeliveredAndLateListenersHearTheLoss) {
  Subscribed("friends");
  broker->SubscribeTopic("friends", second);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !second->events.empty(); }));
  second->events.clear();

  peer->cutOff();
  ASSERT_TRUE(Accept());
  const auto renewal = NextFrame();
  ASSERT_TRUE(renewal.has_value());
  Push(2, webbroker::MESSAGE_FROM_TOPIC, 21, TopicMessage("friends", "meanwhile"));
  const auto acknowledgement = NextFrame();
  ASSERT_TRUE(acknowledgement.has_value());
  EXPECT_EQ(acknowledgement->header.rseq(), 21u);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !messages->events.empty(); }));
  EXPECT_EQ(messages->events, std::vector<std::string>{"messages message friends: meanwhile"});

  Answer(*renewal, zarn::protocols::pb::Header_Code_FORBIDDEN);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !second->events.empty(); }));
  EXPECT_EQ(first->events, std::vector<std::string>{"first lost friends"});
  EXPECT_EQ(second->events, std::vector<std::string>{"second lost friends"});
  Push(2, webbroker::MESSAGE_FROM_TOPIC, 22, TopicMessage("friends", "too late"));
  ASSERT_TRUE(NextFrame().has_value());
  EXPECT_TRUE(root->Logged("Topic friends not subscribed"));
}

}  // namespace
}  // namespace tavrel::common
