#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <gtest/gtest.h>

#include <thread>

#include "protocols/authentication_code.h"
#include "protocols/communication_service.pb.h"
#include "protocols/frame.h"
#include "security/rsa.h"
#include "service_message_interchange/comm_protocol.h"
#include "service_message_interchange/generic_zarn_pb.h"
#include "tests/support/log_capture.h"

namespace tavrel::service_message_interchange::internals {
namespace {

namespace cs = protocols::communication_service;

const security::RsaPrivateKey& messageKey() {
  static const security::RsaPrivateKey key = security::makeRsaKey(1024).first;
  return key;
}

// A connected pair of loopback TCP sockets.
class FramedSockets : public ::testing::Test {
protected:
  static void SetUpTestSuite() { test_support::startTestLogger(); }

  void SetUp() override {
    Poco::Net::ServerSocket listener(Poco::Net::SocketAddress("127.0.0.1", 0));
    sender.connect(listener.address());
    receiver = listener.acceptConnection();
  }

  void sendRaw(const std::string& bytes) { sender.sendBytes(bytes.data(), static_cast<int>(bytes.size())); }

  // Reads until a frame is whole or something else happens.
  static std::uint32_t readUntilWhole(GenericZarnPbReader& reader, Header& header, std::vector<char>& content) {
    std::uint32_t result = reader.tryReadFromBuffer(header, content);
    while (result == MoreDataNeeded) result = reader.readWholePacket(header, content, 5);
    return result;
  }

  static std::string contentText(const std::vector<char>& content) {
    return std::string(content.begin(), content.end());
  }

  Poco::Net::StreamSocket sender;
  Poco::Net::StreamSocket receiver;
};

std::string sampleFrame(std::uint32_t oseq, const std::string& content) {
  return prepareMessageToSend(cs::MESSAGE_SORT, oseq, std::nullopt, cs::START_GAME_SESSION_REQUEST, content,
                              std::nullopt, "", std::nullopt);
}

TEST_F(FramedSockets, FrameSplitAtEveryByteArrivesWhole) {
  const std::string frame = sampleFrame(7, "game session content");
  for (std::size_t split = 1; split < frame.size(); ++split) {
    GenericZarnPbReader reader(receiver);
    Header header;
    std::vector<char> content;
    sendRaw(frame.substr(0, split));
    EXPECT_EQ(reader.readWholePacket(header, content, 5), MoreDataNeeded) << split;
    sendRaw(frame.substr(split));
    ASSERT_EQ(readUntilWhole(reader, header, content), FrameRead) << split;
    EXPECT_EQ(header.oseq(), 7u);
    EXPECT_EQ(header.size(), 20u);
    EXPECT_EQ(contentText(content), "game session content");
    EXPECT_FALSE(reader.hasData());
  }
}

TEST_F(FramedSockets, FramesThatArriveTogetherAreDeliveredOneByOne) {
  sendRaw(sampleFrame(1, "first") + sampleFrame(2, "") + sampleFrame(3, "third"));
  GenericZarnPbReader reader(receiver);
  Header header;
  std::vector<char> content;
  ASSERT_EQ(readUntilWhole(reader, header, content), FrameRead);
  EXPECT_EQ(contentText(content), "first");
  for (const auto& [oseq, text] : {std::pair{2u, ""}, std::pair{3u, "third"}}) {
    ASSERT_TRUE(reader.hasData());
    ASSERT_EQ(reader.tryReadFromBuffer(header, content), FrameRead);
    EXPECT_EQ(header.oseq(), oseq);
    EXPECT_EQ(contentText(content), text);
  }
  EXPECT_FALSE(reader.hasData());
}

TEST_F(FramedSockets, UnreadableHeadersAndOversizedContentsDropEverythingPending) {
  Header withoutType;
  withoutType.set_sort(1);
  const std::string badHeader = withoutType.SerializePartialAsString();
  Header huge;
  huge.set_sort(1);
  huge.set_type(49);
  huge.set_size(GenericZarnPbReader::defaultMaxContentSize + 1);
  const std::string hugeHeader = huge.SerializeAsString();
  const std::string cases[] = {
      std::string("\0\0", 2),
      std::string(1, '\0') + static_cast<char>(badHeader.size()) + badHeader,
      std::string(1, '\0') + static_cast<char>(hugeHeader.size()) + hugeHeader,
  };
  for (const auto& bytes : cases) {
    GenericZarnPbReader reader(receiver);
    sendRaw(bytes + "tail");
    Header header;
    std::vector<char> content;
    EXPECT_EQ(readUntilWhole(reader, header, content), HeaderUnreadable);
    EXPECT_FALSE(reader.hasData());
    // Drain what the next case must not see.
    Poco::Net::StreamSocket& socket = receiver;
    socket.setReceiveTimeout(Poco::Timespan(0, 100000));
    char drain[64];
    try {
      while (socket.available() > 0) socket.receiveBytes(drain, sizeof drain);
    } catch (const Poco::Exception&) {}
  }
}

TEST_F(FramedSockets, ClosedPeerAndTimeoutAreReported) {
  GenericZarnPbReader reader(receiver);
  Header header;
  std::vector<char> content;
  EXPECT_EQ(reader.readWholePacket(header, content, 1), ReadFailed);
  sender.close();
  EXPECT_EQ(reader.readWholePacket(header, content, 5), ConnectionLost);
}

TEST_F(FramedSockets, GenericResponsesCarryTheAnswerFields) {
  GenericZarnPbWriter writer(sender, cs::MESSAGE_SORT);
  Header request;
  request.set_sort(cs::MESSAGE_SORT);
  request.set_type(cs::START_GAME_SESSION_REQUEST);
  request.set_oseq(42);
  ASSERT_TRUE(writer.sendGenericResponse(request, Header::UNAVAILABLE, "busy"));
  Header noOseq = request;
  noOseq.clear_oseq();
  ASSERT_TRUE(writer.sendGenericResponse(noOseq, Header::NOT_IMPLEMENTED, ""));

  GenericZarnPbReader reader(receiver);
  Header header;
  std::vector<char> content;
  ASSERT_EQ(readUntilWhole(reader, header, content), FrameRead);
  EXPECT_EQ(header.type(), 0u);
  EXPECT_EQ(header.rseq(), 42u);
  EXPECT_FALSE(header.has_oseq());
  EXPECT_FALSE(header.has_size());
  EXPECT_EQ(header.code(), Header::UNAVAILABLE);
  EXPECT_EQ(header.retry_after(), 1u);
  EXPECT_EQ(header.description(), "busy");
  ASSERT_EQ(readUntilWhole(reader, header, content), FrameRead);
  EXPECT_FALSE(header.has_rseq());
  EXPECT_FALSE(header.has_retry_after());
  EXPECT_EQ(header.code(), Header::NOT_IMPLEMENTED);
}

TEST(FrameBuilding, SizeIsAlwaysSetAndOversizedHeadersAreRefused) {
  const auto frame = protocols::readFrame(sampleFrame(5, ""), 1024);
  EXPECT_TRUE(frame.header.has_size());
  EXPECT_EQ(frame.header.size(), 0u);
  EXPECT_THROW(prepareMessageToSend(1, 1, std::nullopt, 49, "x", std::nullopt, std::string(70000, 'd'), std::nullopt),
               protocols::FrameError);
}

TEST(FrameChecks, AuthenticationCodeCoversTheContentOnly) {
  test_support::startTestLogger();
  cs::StartGameSessionRequest message;
  message.set_game_pid(1234);
  const std::string bytes = message.SerializeAsString();
  const auto frame = protocols::readFrame(
      prepareMessageToSend(4, 1, std::nullopt, 13, bytes, std::nullopt, "", messageKey()), 1 << 20);
  const std::vector<char> content(frame.content.begin(), frame.content.end());
  cs::StartGameSessionRequest parsed;
  EXPECT_TRUE(GenericZarnPbReader::genericParse(content, frame.header, parsed, "Request", messageKey()));
  EXPECT_EQ(parsed.game_pid(), 1234u);
  EXPECT_EQ(frame.header.authentication_code().hmac(), protocols::authenticationCode(messageKey().pem(), bytes));

  Header upperCase = frame.header;
  std::string hmac = upperCase.authentication_code().hmac();
  for (char& character : hmac) character = static_cast<char>(std::toupper(character));
  upperCase.mutable_authentication_code()->set_hmac(hmac);
  EXPECT_FALSE(GenericZarnPbReader::validateHmac(upperCase, bytes, messageKey(), "Request"));
  Header unsigned_ = frame.header;
  unsigned_.clear_authentication_code();
  EXPECT_FALSE(GenericZarnPbReader::validateHmac(unsigned_, bytes, messageKey(), "Request"));
  EXPECT_TRUE(GenericZarnPbReader::genericParse(content, unsigned_, parsed, "Request", std::nullopt));

  // Empty content: accepted only with the code of the empty byte string.
  Header empty;
  empty.set_sort(4);
  empty.set_type(20);
  protocols::signHeader(empty, messageKey().pem(), std::string_view());
  EXPECT_TRUE(GenericZarnPbReader::parseMessageWithEmptyContent({}, empty, "Empty", messageKey()));
  protocols::signHeader(empty, messageKey().pem(), std::string_view("x"));
  EXPECT_FALSE(GenericZarnPbReader::parseMessageWithEmptyContent({}, empty, "Empty", messageKey()));
  EXPECT_FALSE(GenericZarnPbReader::parseMessageWithEmptyContent({'x'}, Header(), "Empty", std::nullopt));
}

TEST(FrameChecks, ShortOrBrokenContentDoesNotParse) {
  test_support::startTestLogger();
  Header header;
  header.set_size(10);
  cs::StartGameSessionRequest parsed;
  EXPECT_FALSE(GenericZarnPbReader::genericParse({'a', 'b'}, header, parsed, "Short", std::nullopt));
  header.set_size(2);
  EXPECT_FALSE(GenericZarnPbReader::genericParse({'\xff', '\xff'}, header, parsed, "Broken", std::nullopt));
}

TEST(ResponseTypes, RequestsMapToTheirAnswers) {
  EXPECT_EQ(privilegedServiceRequestTypeToResponseType(1), 2u);
  EXPECT_EQ(privilegedServiceRequestTypeToResponseType(31), 32u);
  EXPECT_EQ(privilegedServiceRequestTypeToResponseType(15), 0u);
  EXPECT_EQ(commServiceRequestTypeToResponseType(56), 57u);
  EXPECT_EQ(commServiceRequestTypeToResponseType(50), 0u);
  EXPECT_EQ(overlayRequestTypeToResponseType(6), 7u);
  Header header;
  EXPECT_EQ(protobufHeaderIdentifierLogString(header), "-");
  header.set_oseq(0);
  EXPECT_EQ(protobufHeaderIdentifierLogString(header), "0");
}

TEST_F(FramedSockets, QuotaFailureCarriesAllFourQuotaMembers) {
  ASSERT_TRUE(CommProtocolWriter(sender).sendStorageSynchronizationFailureNotification(
      "game", cs::StorageSynchronizationFailureNotification::FAILURE_REASON_QUOTA_EXCEEDED, std::nullopt,
      QuotaExceededDetails{100, 90, 20, 3}));
  GenericZarnPbReader reader(receiver);
  Header header;
  std::vector<char> content;
  ASSERT_EQ(readUntilWhole(reader, header, content), FrameRead);
  cs::StorageSynchronizationFailureNotification message;
  ASSERT_TRUE(message.ParseFromArray(content.data(), static_cast<int>(content.size())));
  const auto& details = message.quota_exceeded_details();
  EXPECT_EQ(details.quota_bytes(), 100u);
  EXPECT_EQ(details.quota_used_bytes(), 90u);
  EXPECT_EQ(details.required_bytes(), 20u);
  EXPECT_EQ(details.required_uploads(), 3u);
}

}  // namespace
}  // namespace tavrel::service_message_interchange::internals
