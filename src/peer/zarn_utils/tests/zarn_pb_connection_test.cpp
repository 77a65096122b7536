#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/network/zarn_pb_wire_header.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/network/connector.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"
#include "peer/zarn_utils/scheduling/scheduler.h"

namespace {

using zarn::internals::ZarnPbWireHeader;
using zarn::testing::LoopbackPeer;
using zarn::testing::PumpUntil;

class Recorder : public zarn_1_92_2::IZarnPbMessageListener,
                 public zarn_1_92_2::IZarnPbResponseListener,
                 public zarn_1_92_2::IConnectorListener {
public:
  void OnMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) override { messages.push_back(message); }
  void OnResponse(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>,
                  std::shared_ptr<const zarn_1_92_2::ZarnPbResponseMessage> response) override {
    responses.push_back(response);
  }
  void OnError(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>) override { ++errors; }
  void OnConnectionEstablished(std::shared_ptr<zarn_1_92_2::ITransport> established) override {
    transport = std::move(established);
  }
  void OnConnectionFailed() override {}

  std::vector<std::shared_ptr<const zarn_1_92_2::ZarnPbMessage>> messages;
  std::vector<std::shared_ptr<const zarn_1_92_2::ZarnPbResponseMessage>> responses;
  int errors = 0;
  std::shared_ptr<zarn_1_92_2::ITransport> transport;
};

// The peer library's framed connection against a hand-driven service end on a loopback socket.
class PeerZarnPbConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    zarn_1_92_2::TcpSocketConnector connector("CommunicationService", root, &manager, &scheduler,
                                              zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", service.Port()));
    connector.Connect(recorder);
    ASSERT_TRUE(PumpUntil(manager, [&] { return recorder->transport != nullptr; }));
    ASSERT_TRUE(service.Accept());
    connection =
        zarn_1_92_2::ZarnPbConnection::Create("CommunicationService", root, &scheduler, recorder->transport, nullptr);
    connection->Initialize(recorder);
  }

  std::shared_ptr<zarn_1_92_2::ZarnPbRequestMessage> Request(zarn_1_92_2::ZarnPbRequestHeader::RetryMode mode) {
    auto request = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
    request->SetSort(1);
    request->SetType(2);
    request->SetRetryMode(mode);
    return request;
  }
  // The service end reads one whole frame.
  std::pair<ZarnPbWireHeader, std::string> ServiceReads() {
    const std::string length = service.Read(2);
    const std::size_t headerSize = (static_cast<unsigned char>(length[0]) << 8) | static_cast<unsigned char>(length[1]);
    ZarnPbWireHeader header = zarn::internals::ParseZarnPbWireHeader(service.Read(headerSize));
    return {header, service.Read(header.size.value_or(0))};
  }
  void ServiceAnswers(std::uint32_t rseq, std::optional<std::uint32_t> code, const std::string& content = {}) {
    ZarnPbWireHeader header;
    header.sort = 1;
    header.type = 3;
    header.rseq = rseq;
    header.code = code;
    service.Write(zarn::internals::WriteZarnPbFrame(header, content));
  }

  bool Logged(const std::string& text) const {
    for (const auto& line : root->lines) {
      if (line.message.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock;
  zarn_1_92_2::DataProcessorManager manager;
  zarn_1_92_2::Scheduler scheduler{&manager, &clock};
  LoopbackPeer service;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<zarn_1_92_2::ZarnPbConnection> connection;
};

TEST_F(PeerZarnPbConnectionTest, FirstRequestIsFramedAsTheProtocolGivesIt) {
  connection->SendRequestMessage(Request(zarn_1_92_2::ZarnPbRequestHeader::RETRY), recorder);
  manager.ProcessData();
  EXPECT_EQ(service.Read(8), std::string("\x00\x06\x08\x01\x10\x02\x20\x01", 8));

  ServiceAnswers(1, std::nullopt, "body");
  ASSERT_TRUE(PumpUntil(manager, [&] { return !recorder->responses.empty(); }));
  EXPECT_EQ(recorder->responses[0]->GetCode(), zarn_1_92_2::ZarnPbResponseCode::OK);
  EXPECT_EQ(recorder->responses[0]->GetContent(), "body");
}

// 502 is not among the protocol's codes; it must not read as the default 200.
TEST_F(PeerZarnPbConnectionTest, UnknownResponseCodeKeepsItsNumberAndCountsAsAServerError) {
  connection->SendRequestMessage(Request(zarn_1_92_2::ZarnPbRequestHeader::RETRY), recorder);
  manager.ProcessData();
  ASSERT_EQ(ServiceReads().first.oseq, 1u);
  ServiceAnswers(1, 502);
  ASSERT_TRUE(PumpUntil(manager, [&] { return Logged("Request finished with a server error response"); }));
  EXPECT_TRUE(recorder->responses.empty());  // a server error with a retry left is resent
  clock.AdvanceMilliseconds(100);
  manager.ProcessData();
  manager.ProcessData();
  EXPECT_EQ(ServiceReads().first.oseq, 1u);

  connection->SendRequestMessage(Request(zarn_1_92_2::ZarnPbRequestHeader::NO_RETRY), recorder);
  manager.ProcessData();
  ASSERT_EQ(ServiceReads().first.oseq, 2u);
  ServiceAnswers(2, 502);
  ASSERT_TRUE(PumpUntil(manager, [&] { return !recorder->responses.empty(); }));
  EXPECT_EQ(static_cast<std::uint32_t>(recorder->responses[0]->GetCode()), 502u);
  EXPECT_TRUE(recorder->responses[0]->IsServerError());
  EXPECT_FALSE(recorder->responses[0]->IsSuccess());
}

TEST_F(PeerZarnPbConnectionTest, UnlimitedRetriesNeverRunOut) {
  auto request = Request(zarn_1_92_2::ZarnPbRequestHeader::UNLIMITED_RETRY);
  request->SetTimeout(1);
  for (int use = 0; use < 40; ++use) EXPECT_TRUE(request->UseRetry());
  EXPECT_EQ(request->ToString(), "(sort=1, type=2, id=0, timeout=2147483648, retriesLeft=4294967255)");
}

}  // namespace
