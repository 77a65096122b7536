#include <gtest/gtest.h>

#include <map>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/base_zarn_pb_session.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection_manager.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "protocols/frame.h"
#include "protocols/webbroker_service.pb.h"

namespace tavrel::common {
namespace {

using protocols::Frame;
using protocols::Header;
using zarn::testing::LoopbackPeer;
using zarn::testing::RecordingLoggerRoot;

class AcceptedConnections : public zarn::IZarnPbConnectionManagerListener {
public:
  void OnConnectionAccepted(std::shared_ptr<zarn::IZarnPbConnection> connection) override {
    connections.push_back(connection);
  }
  void OnConnectionEstablished(std::shared_ptr<zarn::IZarnPbConnection>) override {}
  void OnConnectionFailed(const zarn::ServiceEndpoint&) override {}

  std::vector<std::shared_ptr<zarn::IZarnPbConnection>> connections;
};

// Answers sort 1 type 5 with a topic, throws for type 6, answers type 7 with an unfinished body.
class TopicHandler : public SubprotocolZarnPbMessageHandler<BaseZarnPbSession, 1> {
public:
  TopicHandler(std::shared_ptr<zarn::ILoggerRoot> root, BaseZarnPbSession* session, std::uint32_t type)
      : SubprotocolZarnPbMessageHandler("TopicHandler", std::move(root), session, type) {}

  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override {
    if (GetMessageType() == 6) throw std::runtime_error("store is gone");
    if (GetMessageType() == 8) throw zarn::InvalidStateError("no user");
    auto response = std::make_shared<zarn::ZarnPbResponseMessage>();
    response->SetSort(message->GetSort());
    response->SetType(message->GetType());
    response->SetReferenceMessageID(message->GetMessageID());
    response->SetCode(zarn::ZarnPbResponseCode::OK);
    tavrel::protocols::webbroker_service::SubscribeTopicResponse body;
    if (GetMessageType() == 5) body.set_topic("news:" + message->GetContent());
    session_->SendResponse(response, &body);
  }
};

class ZarnPbSessionTest : public ::testing::Test {
protected:
  // One peer connected to the service's listening endpoint; its connection on the service's side.
  std::shared_ptr<zarn::IZarnPbConnection> Connect(LoopbackPeer& peer) {
    const std::size_t before = accepted->connections.size();
    if (!peer.ConnectTo(endpoint.GetPort())) throw std::runtime_error("cannot connect");
    if (!Pump([&] { return accepted->connections.size() > before; })) throw std::runtime_error("not accepted");
    return accepted->connections.back();
  }
  bool Pump(const std::function<bool()>& done) { return zarn::testing::PumpUntil(manager, done); }
  // Reads one frame at the peer, driving the service meanwhile.
  Frame ReadFrame(LoopbackPeer& peer) {
    std::string& bytes = received[&peer];
    std::optional<Frame> frame;
    Pump([&] {
      bytes += peer.Read(65536, std::chrono::milliseconds(1));
      frame = protocols::tryReadFrame(bytes, 1 << 20);
      return frame.has_value();
    });
    if (!frame) throw std::runtime_error("no frame");
    bytes.erase(0, frame->frameSize);
    return *frame;
  }
  bool Logged(zarn::LogLevel level, const std::string& text) const {
    return std::any_of(root->lines.begin(), root->lines.end(), [&](const auto& line) {
      return line.level == level && line.message.find(text) != std::string::npos;
    });
  }
  static std::string RequestFrame(std::uint32_t sort, std::uint32_t type, std::uint32_t id,
                                  const std::string& content = {}) {
    Header header;
    header.set_sort(sort);
    header.set_type(type);
    if (id != 0) header.set_oseq(id);
    return protocols::writeFrame(header, content);
  }

  void SetUp() override { ASSERT_TRUE(connections.StartListening(endpoint, accepted)); }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock;
  zarn::DataProcessorManager manager;
  zarn::Scheduler scheduler{&manager, &clock};
  zarn::ServiceEndpoint endpoint{false, "127.0.0.1", zarn::testing::UnusedLoopbackPort()};
  zarn::ZarnPbConnectionManager connections{
      "Session", root, std::make_shared<zarn::TcpSocketManager>("Sockets", root, &manager, &scheduler), &scheduler};
  std::shared_ptr<AcceptedConnections> accepted = std::make_shared<AcceptedConnections>();
  std::map<LoopbackPeer*, std::string> received;
};

TEST_F(ZarnPbSessionTest, AnswersUnhandledRequestsWith501AndThrowingHandlersWith500) {
  LoopbackPeer game;
  auto session = std::make_shared<BaseZarnPbSession>("GameSession", root, Connect(game));
  session->GetConnection()->Initialize(session->CreateMessageListener());
  for (const std::uint32_t type : {5, 6, 7, 8}) {
    session->GetMessageHandlerRegistry().RegisterMessageHandler(
        std::make_shared<TopicHandler>(root, session.get(), type));
  }

  const struct {
    std::uint32_t sort;
    std::uint32_t type;
    std::uint32_t id;
    std::uint32_t code;
    std::string topic;
  } cases[] = {
      {4, 2, 12, 501, ""},        // no handler for the sort
      {1, 9, 13, 501, ""},        // no handler for the type
      {1, 6, 14, 500, ""},        // the handler throws a standard exception
      {1, 8, 15, 500, ""},        // the handler throws a service error
      {1, 7, 16, 500, ""},        // the handler's body lacks a required field
      {1, 5, 17, 200, "news:x"},  // and the session still works
  };
  for (const auto& request : cases) {
    game.Write(RequestFrame(request.sort, request.type, request.id, "x"));
    const Frame answer = ReadFrame(game);
    EXPECT_EQ(answer.header.rseq(), request.id);
    EXPECT_EQ(answer.header.sort(), request.sort);
    EXPECT_EQ(answer.header.type(), request.type);
    EXPECT_EQ(answer.code, request.code) << request.id;
    tavrel::protocols::webbroker_service::SubscribeTopicResponse body;
    ASSERT_TRUE(body.ParseFromString(answer.content) || request.topic.empty());
    EXPECT_EQ(body.topic(), request.topic);
  }
  EXPECT_TRUE(Logged(zarn::LogLevel::ERROR, "std::exception=store is gone"));
  EXPECT_TRUE(Logged(zarn::LogLevel::ERROR, "zarn::IError=InvalidStateError: no user"));
  EXPECT_TRUE(Logged(zarn::LogLevel::ERROR, "Failed to serialize response message"));

  game.Write(RequestFrame(4, 2, 0));  // an ad-hoc message nobody takes is never answered
  ASSERT_TRUE(Pump([&] { return Logged(zarn::LogLevel::WARNING, "Failed to handle request: sort=4, type=2, id=0"); }));
  EXPECT_TRUE(game.Read(1, std::chrono::milliseconds(30)).empty());
}

TEST_F(ZarnPbSessionTest, RegistryKeepsOneHandlerPerTypeAndDropsEmptySorts) {
  LoopbackPeer game;
  auto session = std::make_shared<BaseZarnPbSession>("GameSession", root, Connect(game));
  auto& registry = session->GetMessageHandlerRegistry();
  auto five = std::make_shared<TopicHandler>(root, session.get(), 5);
  auto six = std::make_shared<TopicHandler>(root, session.get(), 6);
  registry.RegisterMessageHandler(five);
  registry.RegisterHandler(six);
  EXPECT_THROW(registry.RegisterMessageHandler(std::make_shared<TopicHandler>(root, session.get(), 5)),
               zarn::InvalidStateError);
  auto forwarding = std::make_shared<ForwardingZarnPbSortHandler>(root, 1, session->GetConnection(), "a",
                                                                  session->GetConnection(), "b");
  EXPECT_THROW(registry.RegisterSortHandler(forwarding), zarn::InvalidStateError);
  EXPECT_THROW(forwarding->RegisterMessageHandler(five), zarn::InvalidStateError);

  registry.UnregisterMessageHandler(five);
  registry.UnregisterHandler(six);
  registry.UnregisterMessageHandler(six);  // the sort is gone: nothing, not even a warning
  auto message = std::make_shared<zarn::ZarnPbMessage>();
  message->SetSort(1);
  message->SetType(5);
  EXPECT_FALSE(registry.HandleMessage(message));
  EXPECT_TRUE(Logged(zarn::LogLevel::WARNING, "No handlers registered for message sort 1"));
  registry.RegisterSortHandler(forwarding);  // now the sort is free
}

TEST_F(ZarnPbSessionTest, ForwardsASortBothWaysUnderTheRequestersNumber) {
  LoopbackPeer overlay;
  LoopbackPeer client;
  auto source = Connect(overlay);
  auto target = Connect(client);
  auto session = std::make_shared<BaseZarnPbSession>("OverlaySession", root, source);
  source->Initialize(session->CreateMessageListener());
  target->Initialize(nullptr);
  session->GetMessageHandlerRegistry().RegisterSortHandler(
      std::make_shared<ForwardingZarnPbSortHandler>(root, 7, source, "overlay", target, "client"));

  overlay.Write(RequestFrame(7, 3, 9, "question") + RequestFrame(7, 4, 0, "notice"));
  const Frame forwarded = ReadFrame(client);
  EXPECT_EQ(forwarded.header.oseq(), 9u);
  EXPECT_EQ(forwarded.content, "question");
  const Frame notice = ReadFrame(client);
  EXPECT_FALSE(notice.header.has_oseq());
  EXPECT_EQ(notice.content, "notice");

  Header answer;
  answer.set_sort(7);
  answer.set_type(3);
  answer.set_rseq(9);
  answer.set_code(Header::NOT_FOUND);
  answer.set_description("no such game");
  client.Write(protocols::writeFrame(answer, std::string("details")));
  const Frame reply = ReadFrame(overlay);
  EXPECT_EQ(reply.header.rseq(), 9u);
  EXPECT_EQ(reply.code, 404u);
  EXPECT_EQ(reply.header.description(), "no such game");
  EXPECT_EQ(reply.content, "details");

  // A requester that went away before the answer is simply not answered.
  overlay.Write(RequestFrame(7, 3, 10));
  EXPECT_EQ(ReadFrame(client).header.oseq(), 10u);
  session.reset();
  source.reset();
  accepted->connections.erase(accepted->connections.begin());
  answer.set_rseq(10);
  client.Write(protocols::writeFrame(answer, std::string()));
  ASSERT_TRUE(Pump([&] { return Logged(zarn::LogLevel::WARNING, "Source connection does not exist"); }));
}

}  // namespace
}  // namespace tavrel::common
