#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection_manager.h"
#include "communication_service/zarn_utils/network/zarn_pb_wire_header.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "protocols/frame.h"

namespace zarn {
namespace {

using tavrel::protocols::Frame;
using tavrel::protocols::Header;
using testing::FakeTimeProvider;
using testing::LoopbackPeer;
using testing::PumpUntil;
using testing::RecordingLoggerRoot;

using testing::kSecond;

class Recorder : public IZarnPbMessageListener,
                 public IZarnPbResponseListener,
                 public IZarnPbConnectionListener,
                 public IZarnPbConnectionManagerListener {
public:
  void OnMessage(std::shared_ptr<const ZarnPbMessage> message) override { messages.push_back(message); }
  void OnResponse(std::shared_ptr<const ZarnPbRequestMessage> request,
                  std::shared_ptr<const ZarnPbResponseMessage> response) override {
    events.push_back("response:" + std::to_string(request->GetMessageID()));
    responses.push_back(response);
  }
  void OnError(std::shared_ptr<const ZarnPbRequestMessage> request) override {
    events.push_back("error:" + std::to_string(request->GetMessageID()));
  }
  void OnConnectionClosed() override { events.push_back("closed"); }
  void OnConnectionAccepted(std::shared_ptr<IZarnPbConnection> connection) override { accepted.push_back(connection); }
  void OnConnectionEstablished(std::shared_ptr<IZarnPbConnection> connection) override {
    established.push_back(connection);
  }
  void OnConnectionFailed(const ServiceEndpoint& endpoint) override { failed.push_back(endpoint.ToString()); }

  std::vector<std::shared_ptr<const ZarnPbMessage>> messages;
  std::vector<std::shared_ptr<const ZarnPbResponseMessage>> responses;
  std::vector<std::string> events;
  std::vector<std::shared_ptr<IZarnPbConnection>> accepted;
  std::vector<std::shared_ptr<IZarnPbConnection>> established;
  std::vector<std::string> failed;
};

std::shared_ptr<ZarnPbRequestMessage> Request(std::uint32_t sort, std::uint32_t type, const std::string& content = {}) {
  auto request = std::make_shared<ZarnPbRequestMessage>();
  request->SetSort(sort);
  request->SetType(type);
  request->SetContent(content);
  return request;
}

Header PeerHeader(std::uint32_t sort, std::uint32_t type) {
  Header header;
  header.set_sort(sort);
  header.set_type(type);
  return header;
}

// The service's end is a connection of the connection manager; the test's end is a plain
// socket that writes and reads raw frames.
class ZarnPbConnectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    const ServiceEndpoint endpoint(false, "127.0.0.1", testing::UnusedLoopbackPort());
    ASSERT_TRUE(connections.StartListening(endpoint, recorder));
    ASSERT_TRUE(peer.ConnectTo(endpoint.GetPort()));
    ASSERT_TRUE(Pump([&] { return !recorder->accepted.empty(); }));
    connection = std::static_pointer_cast<ZarnPbConnection>(recorder->accepted.back());
    connection->Initialize(recorder);
    connection->SetListener(recorder);
  }

  bool Pump(const std::function<bool()>& done) { return PumpUntil(manager, done); }
  // Tasks that fall due may queue bytes after the transport's turn in the pass; the second pass
  // writes them.
  void Step() {
    manager.ProcessData();
    manager.ProcessData();
  }
  bool Logged(LogLevel level, const std::string& text) const {
    return std::any_of(root->lines.begin(), root->lines.end(), [&](const auto& line) {
      return line.level == level && line.message.find(text) != std::string::npos;
    });
  }
  // The peer's bytes make the service close the connection.
  void ExpectClosedAfter(const std::string& bytes) {
    peer.Write(bytes);
    ASSERT_TRUE(Pump([&] { return recorder->events == std::vector<std::string>{"closed"}; }));
    EXPECT_TRUE(peer.SeesClose());
  }

  Frame PeerReadFrame() {
    std::string bytes = peer.Read(2);
    if (bytes.size() != 2) throw std::runtime_error("no frame");
    const std::size_t headerLength = (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
    bytes += peer.Read(headerLength);
    auto header = tavrel::protocols::tryReadFrameHeader(bytes, 1 << 20);
    bytes += peer.Read(header->header.size());
    return tavrel::protocols::readFrame(bytes, 1 << 20);
  }

  bool PeerHasNothing() { return peer.Read(1, std::chrono::milliseconds(30)).empty(); }

  // Sends one response to the request that the peer read.
  void PeerAnswer(const Frame& request, std::uint32_t code, const std::string& content = {}) {
    Header header = PeerHeader(request.header.sort(), request.header.type());
    header.set_rseq(request.header.oseq());
    if (code != 200) header.set_code(static_cast<Header::Code>(code));
    peer.Write(tavrel::protocols::writeFrame(header, content));
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  FakeTimeProvider clock;
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &clock};
  std::shared_ptr<TcpSocketManager> sockets = std::make_shared<TcpSocketManager>("Sockets", root, &manager, &scheduler);
  ZarnPbConnectionManager connections{"Session", root, sockets, &scheduler};
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  LoopbackPeer peer;
  std::shared_ptr<ZarnPbConnection> connection;
};

TEST_F(ZarnPbConnectionTest, NumbersRequestsAndWritesOnlyTheFieldsOfEachKind) {
  connection->SendRequestMessage(Request(1, 10, "abc"));
  connection->SendRequestMessage(Request(1, 11));
  auto preset = Request(1, 12);
  preset->SetMessageID(7);
  connection->SendRequestMessage(preset);
  connection->SendRequestMessage(Request(1, 13));
  auto adHoc = std::make_shared<ZarnPbMessage>();
  adHoc->SetSort(6);
  adHoc->SetType(3);
  adHoc->SetMessageID(99);
  connection->SendAdHocMessage(adHoc);
  auto ok = std::make_shared<ZarnPbResponseMessage>();
  ok->SetSort(1);
  ok->SetType(20);
  ok->SetReferenceMessageID(0);
  ok->SetCode(ZarnPbResponseCode::OK);
  connection->SendResponseMessage(ok);
  auto unknown = std::make_shared<ZarnPbResponseMessage>(*ok);
  unknown->SetCode(ZarnPbResponseCode::UNKNOWN_RESPONSE);
  unknown->SetDescription("why");
  unknown->SetRetryAfter(5);
  connection->SendResponseMessage(unknown);
  manager.ProcessData();

  const Frame first = PeerReadFrame();
  EXPECT_EQ(first.header.oseq(), 1u);
  EXPECT_EQ(first.header.size(), 3u);
  EXPECT_EQ(first.content, "abc");
  const Frame second = PeerReadFrame();
  EXPECT_EQ(second.header.oseq(), 2u);
  EXPECT_FALSE(second.header.has_size());
  EXPECT_EQ(PeerReadFrame().header.oseq(), 7u);
  EXPECT_EQ(PeerReadFrame().header.oseq(), 3u);  // the preset id left the counter alone
  const Frame message = PeerReadFrame();
  EXPECT_FALSE(message.header.has_oseq());
  EXPECT_FALSE(message.header.has_rseq());
  const Frame okFrame = PeerReadFrame();
  EXPECT_TRUE(okFrame.header.has_rseq());
  EXPECT_FALSE(okFrame.header.has_code());
  EXPECT_FALSE(okFrame.header.has_description());
  const Frame unknownFrame = PeerReadFrame();
  EXPECT_TRUE(unknownFrame.header.has_code());
  EXPECT_EQ(unknownFrame.code, 0u);
  EXPECT_EQ(unknownFrame.header.description(), "why");
  EXPECT_EQ(unknownFrame.header.retry_after(), 5u);
}

// The wire header is written without the generated class: it must give the generated class's
// bytes, and read what the generated class writes, unknown fields included.
TEST(ZarnPbWireHeaderTest, MatchesTheGeneratedHeaderByteForByte) {
  internals::ZarnPbWireHeader wire;
  wire.sort = 2;
  wire.type = 300;
  wire.size = 70000;
  wire.oseq = 0;
  wire.rseq = 9;
  wire.code = 502;
  wire.description = "busy";
  wire.retryAfter = 4;
  Header generated;
  generated.set_sort(2);
  generated.set_type(300);
  generated.set_size(70000);
  generated.set_oseq(0);
  generated.set_rseq(9);
  generated.set_code(Header::UNAVAILABLE);
  generated.set_description("busy");
  generated.set_retry_after(4);
  std::string expected = generated.SerializeAsString();
  // 502 has no name in the enumeration: write it as the varint the wire carries.
  expected.replace(expected.find(std::string("\xA8\x06\xF7\x03", 4)), 4, "\xA8\x06\xF6\x03");
  EXPECT_EQ(internals::SerializeZarnPbWireHeader(wire), expected);

  Header withAuthentication = generated;
  withAuthentication.mutable_authentication_code()->set_hmac("ab");
  const internals::ZarnPbWireHeader read = internals::ParseZarnPbWireHeader(withAuthentication.SerializeAsString());
  EXPECT_EQ(read.sort, 2u);
  EXPECT_EQ(read.type, 300u);
  EXPECT_EQ(read.size, 70000u);
  EXPECT_EQ(read.oseq, 0u);
  EXPECT_EQ(read.rseq, 9u);
  EXPECT_EQ(read.code, 503u);
  EXPECT_EQ(read.description, "busy");
  EXPECT_EQ(read.retryAfter, 4u);
  const internals::ZarnPbWireHeader unknown = internals::ParseZarnPbWireHeader(expected);
  EXPECT_EQ(unknown.code, 502u);
  Header reparsed;
  ASSERT_TRUE(reparsed.ParseFromString(expected));
  EXPECT_EQ(tavrel::protocols::resultCode(expected), 502u);

  for (const std::string& bad : {std::string("\x08\x01"), std::string("\x10\x01"), std::string("\x08\x01\x10"),
                                 std::string("\x08\x01\x10\x01\x00", 5), std::string()}) {
    EXPECT_THROW(internals::ParseZarnPbWireHeader(bad), internals::ZarnPbWireError) << ::testing::PrintToString(bad);
  }
  // A known field number with another wire type is skipped, as the generated class skips it.
  EXPECT_FALSE(internals::ParseZarnPbWireHeader(std::string("\x08\x01\x10\x02\x22\x01x", 7)).oseq);
}

TEST_F(ZarnPbConnectionTest, ReadsFramesSplitAtAnyByteAndSeveralFramesInOneRead) {
  Header request = PeerHeader(1, 5);
  request.set_oseq(4);
  const std::string first = tavrel::protocols::writeFrame(request, std::string("hello"));
  const std::string second = tavrel::protocols::writeFrame(PeerHeader(6, 2), std::string());
  for (std::size_t split = 1; split < first.size(); ++split) {
    recorder->messages.clear();
    peer.Write(first.substr(0, split));
    for (int pass = 0; pass < 3; ++pass) manager.ProcessData();
    EXPECT_TRUE(recorder->messages.empty()) << split;
    peer.Write(first.substr(split) + second);
    ASSERT_TRUE(Pump([&] { return recorder->messages.size() == 2; })) << split;
  }
  EXPECT_EQ(recorder->messages[0]->GetMessageID(), 4u);
  EXPECT_EQ(recorder->messages[0]->GetContent(), "hello");
  EXPECT_EQ(recorder->messages[1]->GetMessageID(), 0u);
  EXPECT_EQ(recorder->messages[1]->GetSort(), 6u);
  EXPECT_TRUE(recorder->messages[1]->GetContent().empty());
}

TEST_F(ZarnPbConnectionTest, MatchesResponsesBySortAndNumber) {
  connection->SendRequestMessage(Request(1, 10), recorder);
  manager.ProcessData();
  const Frame request = PeerReadFrame();

  Header otherSort = PeerHeader(2, 10);
  otherSort.set_rseq(request.header.oseq());
  peer.Write(tavrel::protocols::writeFrame(otherSort, std::string("wrong")));
  PeerAnswer(request, 200, "right");
  ASSERT_TRUE(Pump([&] { return !recorder->events.empty(); }));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"response:1"}));
  EXPECT_EQ(recorder->responses[0]->GetContent(), "right");
  EXPECT_EQ(recorder->responses[0]->GetCode(), ZarnPbResponseCode::OK);
}

TEST_F(ZarnPbConnectionTest, UnansweredRequestIsResentWithDoublingTimeOutsThenFails) {
  connection->SendRequestMessage(Request(1, 10), recorder);
  Step();
  EXPECT_EQ(PeerReadFrame().header.oseq(), 1u);
  // With 3 retries and 3 s: sent at 0, 3, 9 and 21 s, failed at 45 s.
  for (const std::uint64_t wait : {3, 6, 12}) {
    clock.Advance(wait * kSecond - 1);
    Step();
    EXPECT_TRUE(PeerHasNothing()) << wait;
    clock.Advance(1);
    Step();
    EXPECT_EQ(PeerReadFrame().header.oseq(), 1u) << wait;
  }
  clock.Advance(24 * kSecond - 1);
  Step();
  EXPECT_TRUE(recorder->events.empty());
  clock.Advance(1);
  Step();
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"error:1"}));
}

TEST_F(ZarnPbConnectionTest, ServerErrorsAreResentAfterTheirRetryAfterOrATenthOfASecond) {
  auto request = Request(1, 10);
  connection->SendRequestMessage(request, recorder);
  Step();
  const Frame sent = PeerReadFrame();

  Header unavailable = PeerHeader(1, 10);
  unavailable.set_rseq(sent.header.oseq());
  unavailable.set_code(Header::UNAVAILABLE);
  unavailable.set_retry_after(2);
  peer.Write(tavrel::protocols::writeFrame(unavailable, std::string()));
  ASSERT_TRUE(Pump([&] { return request->GetRetriesLeft() == 2; }));
  EXPECT_EQ(request->GetTimeout(), 6u);
  clock.Advance(2 * kSecond - 1);
  Step();
  EXPECT_TRUE(PeerHasNothing());
  clock.Advance(1);
  Step();
  EXPECT_EQ(PeerReadFrame().header.oseq(), sent.header.oseq());

  PeerAnswer(sent, 500);
  ASSERT_TRUE(Pump([&] { return request->GetRetriesLeft() == 1; }));
  clock.Advance(100 * 1000);
  Step();
  EXPECT_EQ(PeerReadFrame().header.oseq(), sent.header.oseq());
  // The time-out armed before the first server error no longer fires: no extra resend.
  clock.Advance(3 * kSecond);
  Step();
  EXPECT_TRUE(PeerHasNothing());

  PeerAnswer(sent, 404);
  ASSERT_TRUE(Pump([&] { return !recorder->events.empty(); }));
  EXPECT_EQ(recorder->responses[0]->GetCode(), ZarnPbResponseCode::NOT_FOUND);
  clock.Advance(60 * kSecond);
  Step();
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"response:1"}));
}

TEST_F(ZarnPbConnectionTest, ServerErrorWithoutRetriesReachesTheListener) {
  auto request = Request(1, 10);
  request->SetRetryMode(ZarnPbRequestHeader::NO_RETRY);
  connection->SendRequestMessage(request, recorder);
  manager.ProcessData();
  PeerAnswer(PeerReadFrame(), 503);
  ASSERT_TRUE(Pump([&] { return !recorder->events.empty(); }));
  EXPECT_EQ(recorder->responses[0]->GetCode(), ZarnPbResponseCode::UNAVAILABLE);
}

TEST_F(ZarnPbConnectionTest, ClosingFailsPendingRequestsInOrderBeforeTellingTheListener) {
  for (int index = 0; index < 3; ++index) connection->SendRequestMessage(Request(1, 10), recorder);
  manager.ProcessData();
  peer.CloseConnection();
  ASSERT_TRUE(Pump([&] { return recorder->events.size() == 4; }));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"error:1", "error:2", "error:3", "closed"}));
}

TEST_F(ZarnPbConnectionTest, HeaderThatDoesNotParseClosesTheConnection) {
  ExpectClosedAfter(std::string(2, '\0'));  // a header of length 0 lacks sort and type
}

TEST_F(ZarnPbConnectionTest, HeaderAnnouncingTooMuchContentClosesTheConnectionWithAnError) {
  Header huge = PeerHeader(1, 5);
  huge.set_size(ZarnPbConnection::MAX_CONTENT_SIZE + 1);
  std::string header;
  huge.SerializeToString(&header);
  ExpectClosedAfter(std::string{static_cast<char>(header.size() >> 8), static_cast<char>(header.size() & 0xFF)} +
                    header);
  EXPECT_TRUE(Logged(LogLevel::ERROR, "Incoming message refused"));
}

TEST_F(ZarnPbConnectionTest, RefusesToSendAHeaderTheLengthFieldCannotCarry) {
  auto response = std::make_shared<ZarnPbResponseMessage>();
  response->SetSort(1);
  response->SetType(2);
  response->SetCode(ZarnPbResponseCode::INTERNAL_ERROR);
  response->SetDescription(std::string(70000, 'd'));
  connection->SendResponseMessage(response);
  connection->SendRequestMessage(Request(1, 3));
  manager.ProcessData();
  EXPECT_EQ(PeerReadFrame().header.type(), 3u);  // the next frame is intact
  EXPECT_TRUE(Logged(LogLevel::ERROR, "Refused to send message: sort=1, type=2"));
}

}  // namespace
}  // namespace zarn
