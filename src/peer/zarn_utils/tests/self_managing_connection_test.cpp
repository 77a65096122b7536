#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/network/zarn_pb_wire_header.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/network/authenticated_web_socket_manager.h"
#include "peer/zarn_utils/network/self_managing_zarn_pb_connection.h"
#include "peer/zarn_utils/scheduling/scheduler.h"
#include "tests/support/test_backend.h"

namespace {

using tavrel::test_support::TestBackend;
using tavrel::test_support::WebSocketFrame;
using zarn::internals::ZarnPbWireHeader;
using zarn::testing::LoopbackPeer;
using zarn::testing::PumpUntil;
using Connection = zarn_1_92_2::SelfManagingZarnPbConnection;

class ConnectionRecorder : public zarn_1_92_2::IZarnPbMessageListener, public zarn_1_92_2::IZarnPbResponseListener {
public:
  void OnMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override { messages.push_back(message); }
  void OnResponse(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage> request,
                  std::shared_ptr<const zarn_1_92_2::ZarnPbResponseMessage> response) override {
    events.push_back("response:" + std::to_string(request->GetMessageID()) + ":" + response->GetContent());
  }
  void OnError(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage> request) override {
    events.push_back("error:" + std::to_string(request->GetMessageID()));
  }

  std::vector<std::shared_ptr<const zarn_1_92_2::ZarnPbMessage>> messages;
  std::vector<std::string> events;
};

std::shared_ptr<zarn_1_92_2::ZarnPbRequestMessage> Request(const std::string& content) {
  auto request = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
  request->SetSort(1);
  request->SetType(3);
  request->SetRetryMode(zarn_1_92_2::ZarnPbRequestHeader::NO_RETRY);
  request->SetContent(content);
  return request;
}

// One whole frame from a byte source that gives exactly the bytes asked for.
template <typename Read>
std::pair<ZarnPbWireHeader, std::string> ReadFrame(Read read) {
  const std::string length = read(2);
  if (length.size() != 2) return {};
  const std::size_t headerSize = (static_cast<unsigned char>(length[0]) << 8) | static_cast<unsigned char>(length[1]);
  ZarnPbWireHeader header = zarn::internals::ParseZarnPbWireHeader(read(headerSize));
  return {header, read(header.size.value_or(0))};
}

std::string Answer(std::uint32_t rseq, const std::string& content) {
  ZarnPbWireHeader header;
  header.sort = 1;
  header.type = 4;
  header.rseq = rseq;
  return zarn::internals::WriteZarnPbFrame(header, content);
}

class PeerSelfManagingConnectionTest : public ::testing::Test {
protected:
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return PumpUntil(manager, done, timeout);
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock;
  zarn_1_92_2::DataProcessorManager manager;
  zarn_1_92_2::Scheduler scheduler{&manager, &clock};
  std::shared_ptr<ConnectionRecorder> recorder = std::make_shared<ConnectionRecorder>();
};

// The road to the communication service: on demand over TCP, not again after a close.
TEST_F(PeerSelfManagingConnectionTest, OnDemandLinkToTheServiceConnectsForTheFirstRequestOnly) {
  LoopbackPeer service;
  auto connector = std::make_shared<zarn_1_92_2::TcpSocketConnector>(
      "CommunicationService", root, &manager, &scheduler,
      zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", service.Port()));
  auto connection = Connection::Create("CommunicationService", root, &scheduler, connector,
                                       Connection::CONNECT_ON_DEMAND, nullptr, nullptr);
  connection->Initialize(recorder);
  EXPECT_FALSE(Pump([&] { return service.Accept(std::chrono::milliseconds(1)); }, std::chrono::milliseconds(100)))
      << "no connection without a request";

  connection->SendRequestMessage(Request("auth?"), recorder);
  ASSERT_TRUE(Pump([&] { return service.Accept(std::chrono::milliseconds(1)); }));
  const auto serviceRead = [&](std::size_t count) {
    std::string bytes;
    Pump([&] {
      bytes += service.Read(count - bytes.size(), std::chrono::milliseconds(1));
      return bytes.size() == count;
    });
    return bytes;
  };
  const auto [header, content] = ReadFrame(serviceRead);
  EXPECT_EQ(header.oseq, 1u);
  EXPECT_EQ(content, "auth?");
  service.Write(Answer(1, "auth!"));
  ASSERT_TRUE(Pump([&] { return !recorder->events.empty(); }));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"response:1:auth!"}));

  service.CloseConnection();
  ASSERT_TRUE(Pump([&] { return root->Logged("Connection closed"); }));
  connection->SendRequestMessage(Request("again"), recorder);  // queued; without reconnecting it times out
  EXPECT_FALSE(Pump([&] { return service.Accept(std::chrono::milliseconds(1)); }, std::chrono::milliseconds(100)));
  clock.AdvanceMilliseconds(3000);
  ASSERT_TRUE(Pump([&] { return recorder->events.size() == 2; }));
  EXPECT_EQ(recorder->events[1], "error:0");
}

// The road to the notification broker: the framed protocol over a web socket, reconnecting
// after a close.
TEST_F(PeerSelfManagingConnectionTest, BrokerLinkRunsTheFramedProtocolOverAWebSocketAndReconnects) {
  TestBackend broker;
  broker.webSocketRoute("/broker");
  auto sockets =
      std::make_shared<zarn_1_92_2::TcpSocketManager>("TcpSocketWebSocketManager", root, &manager, &scheduler);
  const zarn_1_92_2::ApplicationInfo application("Game", "1.0", {});
  auto webSockets = std::make_shared<zarn_1_92_2::WebSocketManager>("BrokerConnection", root, sockets, &scheduler,
                                                                    application, zarn_1_92_2::TimeInterval(30'000'000));
  zarn_1_92_2::Url url;
  ASSERT_TRUE(zarn_1_92_2::Url::Parse(broker.url("/broker").replace(0, 4, "ws"), url));
  auto connector = std::make_shared<zarn_1_92_2::WebSocketConnector>(root, webSockets, url);
  auto connection = Connection::Create("BrokerConnection", root, &scheduler, connector,
                                       Connection::CONNECT_ON_DEMAND | Connection::ALLOW_RECONNECT, nullptr, nullptr);
  connection->Initialize(recorder);

  for (const std::string round : {"first", "second"}) {
    connection->SendRequestMessage(Request(round), recorder);
    std::unique_ptr<tavrel::test_support::WebSocketPeer> peer;
    ASSERT_TRUE(Pump([&] { return (peer = broker.acceptWebSocket(std::chrono::milliseconds(1))) != nullptr; }));
    EXPECT_EQ(peer->request().header("User-Agent").value_or(""), "Game/1.0 (MacOSX_64bit)");
    std::optional<WebSocketFrame> frame;
    ASSERT_TRUE(Pump([&] { return (frame = peer->receive(std::chrono::milliseconds(1))).has_value(); }));
    EXPECT_EQ(frame->opcode, WebSocketFrame::Binary);
    std::string bytes = frame->payload;
    const auto [header, content] = ReadFrame([&](std::size_t count) {
      std::string taken = bytes.substr(0, count);
      bytes.erase(0, count);
      return taken;
    });
    EXPECT_EQ(content, round);
    peer->send(Answer(*header.oseq, round + " answer"));
    ASSERT_TRUE(Pump([&] { return recorder->events.size() == (round == "first" ? 1u : 2u); }));
    EXPECT_EQ(recorder->events.back(), "response:" + std::to_string(*header.oseq) + ":" + round + " answer");
    peer->cutOff();
    ASSERT_TRUE(Pump([&] { return root->Logged("Connection closed"); }));
    root->lines.clear();
  }
}

}  // namespace
