#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "communication_service/zarn_utils/network/zarn_pb_wire_header.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "peer/broker_managers.h"
#include "peer/facade/facade_context.h"
#include "peer/protocols/webbroker_service.pb.h"
#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tests/peer_context_fixture.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/threading/thread_factory.h"
#include "tests/support/test_backend.h"

namespace tavrel::peer {
namespace {

namespace webbroker = tavrel::protocols::webbroker_service;
using test_support::CannedResponse;
using test_support::WebSocketFrame;
using test_support::WebSocketPeer;
using WireHeader = zarn::internals::ZarnPbWireHeader;

class SignedInUser : public common_1_92_2::IUserIdentityProvider {
public:
  common_1_92_2::UserID GetUserIdentity() const override { return testing::User(5678); }
};

class DirectBrokerTest : public testing::PeerContextFixture {
protected:
  DirectBrokerTest() {
    facade = std::make_shared<facade::FacadeContext>(root, &application);
    context->SetFacadeContext(facade);
    context->SetFacadeScheduler(facade->GetFacadeScheduler());
    context->SetEndpointProvider(LocalEndpoints("broker", backend.port()));
    context->SetUserIdentityProvider(std::make_shared<SignedInUser>());
  }
  bool Pump(const std::function<bool()>& done) {
    return zarn::testing::PumpUntil(*application.GetDataProcessorManager(), done);
  }
  // The next framed message the peer sent on the broker's web socket.
  std::optional<std::pair<WireHeader, std::string>> NextFrame() {
    std::optional<std::pair<WireHeader, std::string>> frame;
    Pump([&] {
      if (buffer.size() >= 2) {
        const std::size_t headerSize =
            (static_cast<unsigned char>(buffer[0]) << 8) | static_cast<unsigned char>(buffer[1]);
        if (buffer.size() >= 2 + headerSize) {
          auto header = zarn::internals::ParseZarnPbWireHeader(buffer.substr(2, headerSize));
          const std::size_t size = header.size.value_or(0);
          if (buffer.size() >= 2 + headerSize + size) {
            frame.emplace(header, buffer.substr(2 + headerSize, size));
            buffer.erase(0, 2 + headerSize + size);
            return true;
          }
        }
      }
      if (auto received = peer->receive(std::chrono::milliseconds(2));
          received && received->opcode == WebSocketFrame::Binary) {
        buffer += received->payload;
      }
      return false;
    });
    return frame;
  }

  test_support::TestBackend backend;
  std::shared_ptr<facade::FacadeContext> facade;
  std::unique_ptr<WebSocketPeer> peer;
  std::string buffer;
};

TEST_F(DirectBrokerTest, BuiltOnceAndOnlyWhileTheConfigurationEnablesTheBroker) {
  tavrel::test_support::TemporaryFolder disabledFolder;
  std::ofstream(disabledFolder.path() / "TavrelPeer.json") << R"({"content": {"broker_enabled": false}})";
  TavrelPeerApplication disabled(root);
  ASSERT_TRUE(disabled.Initialize("client1", "secret1", disabledFolder.string()));
  const auto configuration = disabled.GetConfiguration();
  ASSERT_FALSE(configuration->IsBrokerEnabled());
  auto disabledContext = std::make_shared<PeerContext>("client1", "secret1", &disabled);
  disabledContext->Initialize(root, configuration->GetHttpClientConfiguration(), configuration->GetApplicationInfo(),
                              std::make_shared<zarn::Random>());
  disabledContext->SetEndpointProvider(context->GetEndpointProvider());
  disabledContext->InitializeDirectBrokerManager();
  EXPECT_EQ(disabledContext->GetDirectBrokerManager(), nullptr);

  context->InitializeDirectBrokerManager();
  const auto manager = context->GetDirectBrokerManager();
  ASSERT_NE(manager, nullptr);
  context->InitializeDirectBrokerManager();
  EXPECT_EQ(context->GetDirectBrokerManager(), manager);
  context->Reset();
  EXPECT_EQ(context->GetDirectBrokerManager(), nullptr);
}

TEST_F(DirectBrokerTest, TopicsTravelOverTheUsersWebSocketAndPushedMessagesAreAcknowledged) {
  backend.route("GET", "/token",
                CannedResponse{.body = R"({"session_id":"9","access_token":"token","refresh_token":"r",)"
                                       R"("expires_in":3600,"user_id":"5678"})"});
  backend.webSocketRoute("/clients/client1/users/5678/push");
  zarn_1_92_2::HttpClientConfiguration configuration;
  configuration.SetThreadCount(1);
  auto http = std::make_shared<zarn_1_92_2::ThreadedHttpClient>(
      zarn_1_92_2::internals::PeerThreadFactory(), root, application.GetDataProcessorManager(),
      *application.GetConfiguration()->GetApplicationInfo(), configuration, std::make_shared<zarn::Random>(),
      std::nullopt);
  auto auth = zarn_1_92_2::AuthenticatedHttpClient::Create(
      root, application.GetDataProcessorManager(), "client1", "secret1", http,
      zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", backend.port()), application.GetListenerRegistry(),
      application.GetScheduler(), std::make_shared<zarn_1_92_2::Random>(), &clock);
  auth->SignInAsService(zarn_1_92_2::AuthScopes(), nullptr);
  ASSERT_TRUE(Pump([&] { return auth->HasAccessToken(); }));
  context->SetAuthClient(auth);

  context->InitializeDirectBrokerManager();
  context->GetDirectBrokerManager()->SubscribeTopic("offers");
  ASSERT_TRUE(Pump([&] { return (peer = backend.acceptWebSocket(std::chrono::milliseconds(2))) != nullptr; }));
  EXPECT_EQ(peer->request().query, "capabilities=ack-n");
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer token");
  const auto request = NextFrame();
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->first.sort, 2u);
  EXPECT_EQ(request->first.type, 3u);
  webbroker::SubscribeTopicRequest body;
  ASSERT_TRUE(body.ParseFromString(request->second));
  EXPECT_EQ(body.topic(), "offers");

  WireHeader answer;
  answer.sort = 2;
  answer.type = 4;
  answer.rseq = request->first.oseq.value_or(0);
  answer.code = 200;
  peer->send(zarn::internals::WriteZarnPbFrame(answer, ""));
  ASSERT_TRUE(Pump([&] { return root->Logged("Successfully subscribed for topic: offers"); }));

  webbroker::MessageFromTopic message;
  message.set_topic("offers");
  message.set_content("half price");
  message.set_id(42);
  WireHeader push;
  push.sort = 2;
  push.type = 5;
  push.oseq = 42;
  peer->send(zarn::internals::WriteZarnPbFrame(push, message.SerializeAsString()));
  const auto acknowledgement = NextFrame();
  ASSERT_TRUE(acknowledgement.has_value());
  EXPECT_EQ(acknowledgement->first.rseq, std::optional<std::uint32_t>(42));
  EXPECT_EQ(acknowledgement->first.type, 5u);
  EXPECT_EQ(acknowledgement->first.code.value_or(200), 200u);
  EXPECT_TRUE(acknowledgement->second.empty());
  facade->ProcessData();
  ASSERT_EQ(facade->GetNotifications().count(42), 1u);
  EXPECT_EQ(facade->GetNotifications().at(42).content, "half price");
}

}  // namespace
}  // namespace tavrel::peer
