#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "protocols/authentication_code.h"
#include "protocols/communication_service.pb.h"
#include "protocols/frame.h"
#include "protocols/privileged_service.pb.h"
#include "protocols/tests/decode_raw.h"
#include "protocols/webbroker_service.pb.h"

namespace {

namespace cs = tavrel::protocols::communication_service;
namespace wb = tavrel::protocols::webbroker_service;
namespace ps = tavrel::protocols::privileged_service;
using tavrel::protocols::Frame;
using tavrel::protocols::FrameError;
using tavrel::protocols::Header;
using tavrel::protocols::readFrame;
using tavrel::protocols::tryReadFrame;
using tavrel::protocols::writeFrame;
using tavrel::protocols::testing::decodeRaw;
using tavrel::protocols::testing::fromHex;
using tavrel::protocols::testing::toHex;

constexpr std::size_t kLimit = 1 << 20;

Header header(std::uint32_t sort, std::uint32_t type) {
  Header h;
  h.set_sort(sort);
  h.set_type(type);
  return h;
}

struct WrittenFrame {
  std::string label;
  std::string bytes;
  std::string headerDecoded;
  std::string contentDecoded;
};

std::vector<WrittenFrame> writtenFrames() {
  std::vector<WrittenFrame> frames;

  cs::GetUserStatsRequest stats;
  stats.set_user_id(0x0200000000000007);
  Header request = header(cs::MESSAGE_SORT, cs::GET_USER_STATS_REQUEST);
  request.set_oseq(4000000000u);
  frames.push_back(
      {"request", writeFrame(request, stats), "1: 1\n2: 15\n3: 9\n4: 4000000000\n", "1: 0x0200000000000007\n"});

  Header failed = header(cs::MESSAGE_SORT, cs::GET_USER_STATS_RESPONSE);
  failed.set_rseq(77);
  failed.set_code(zarn::protocols::pb::Header_Code_UNAVAILABLE);
  failed.set_description("wait");
  failed.set_retry_after(1);
  frames.push_back({"response without content", writeFrame(failed, std::string_view()),
                    "1: 1\n2: 16\n100: 77\n101: 503\n102: \"wait\"\n103: 1\n", ""});

  Header emptyWithSize = header(cs::MESSAGE_SORT, cs::DELETE_USER_STATS_REQUEST);
  emptyWithSize.set_size(123);
  emptyWithSize.set_oseq(8);
  frames.push_back(
      {"empty content with size", writeFrame(emptyWithSize, std::string_view()), "1: 1\n2: 19\n3: 0\n4: 8\n", ""});

  wb::MessageFromTopic push;
  push.set_topic("chat");
  push.set_content("{}");
  push.set_broker_flag(true);
  frames.push_back({"push message", writeFrame(header(wb::MESSAGE_SORT, wb::MESSAGE_FROM_TOPIC), push),
                    "1: 2\n2: 5\n3: 12\n", "1: \"chat\"\n2: \"{}\"\n4: 1\n"});

  ps::KillProcessRequest kill;
  kill.set_process_id(300);
  Header signedRequest = header(ps::MESSAGE_SORT, ps::KILL_PROCESS_REQUEST);
  signedRequest.set_oseq(3);
  const std::string key = "-----BEGIN PRIVATE KEY-----\nkey\n-----END PRIVATE KEY-----\n";
  tavrel::protocols::signHeader(signedRequest, key, kill);
  frames.push_back({"signed privileged request", writeFrame(signedRequest, kill),
                    "1: 4\n2: 15\n3: 3\n4: 3\n200 {\n  1: \"" +
                        tavrel::protocols::authenticationCode(key, "\x08\xAC\x02") + "\"\n}\n",
                    "1: 300\n"});
  return frames;
}

TEST(Frame, WrittenFramesDecodeWithProtocAndReadBack) {
  for (const auto& frame : writtenFrames()) {
    SCOPED_TRACE(frame.label);
    const std::string& bytes = frame.bytes;
    ASSERT_GE(bytes.size(), 2u);
    const std::size_t headerLength = (static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]);
    ASSERT_LE(2 + headerLength, bytes.size());
    const auto decodedHeader = decodeRaw(bytes.substr(2, headerLength));
    const auto decodedContent = decodeRaw(bytes.substr(2 + headerLength));
    EXPECT_EQ(decodedHeader.exitCode, 0);
    EXPECT_EQ(decodedHeader.output, frame.headerDecoded);
    EXPECT_EQ(decodedContent.exitCode, 0);
    EXPECT_EQ(decodedContent.output, frame.contentDecoded);

    const Frame read = readFrame(bytes, kLimit);
    EXPECT_EQ(read.header.SerializeAsString(), bytes.substr(2, headerLength));
    EXPECT_EQ(read.content, bytes.substr(2 + headerLength));
    EXPECT_EQ(read.frameSize, bytes.size());
  }
}

TEST(Frame, StreamReaderWaitsForTheWholeFrameAndTakesOneAtATime) {
  cs::GetUserTimePlayedResponse played;
  played.set_time_played(3600);
  Header response = header(cs::MESSAGE_SORT, cs::GET_USER_TIME_PLAYED_RESPONSE);
  response.set_rseq(9);
  const std::string first = writeFrame(response, played);
  EXPECT_EQ(toHex(first), "00 09 08 01 10 2C 18 05 A0 06 09 0D 10 0E 00 00");

  for (std::size_t length = 0; length < first.size(); ++length) {
    EXPECT_FALSE(tryReadFrame(std::string_view(first).substr(0, length), kLimit)) << length;
  }
  const std::string second =
      writeFrame(header(cs::MESSAGE_SORT, cs::AUTH_STATE_CHANGE_NOTIFICATION), std::string_view());
  const std::string stream = first + second;
  const auto frame = tryReadFrame(stream, kLimit);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->frameSize, first.size());
  EXPECT_EQ(frame->header.rseq(), 9u);
  const auto next = tryReadFrame(std::string_view(stream).substr(frame->frameSize), kLimit);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->header.type(), static_cast<std::uint32_t>(cs::AUTH_STATE_CHANGE_NOTIFICATION));
  EXPECT_TRUE(next->content.empty());
}

TEST(Frame, RefusesTruncatedMalformedAndOversizedFrames) {
  struct Case {
    std::string label;
    std::string bytes;
    std::size_t limit;
    FrameError::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty buffer", "", kLimit, FrameError::Kind::Truncated, "inside its 2-byte header length"},
      {"one length byte", fromHex("00"), kLimit, FrameError::Kind::Truncated, "2-byte header length"},
      {"header longer than the buffer", fromHex("00 10 08 01 10 01"), kLimit, FrameError::Kind::Truncated,
       "ends before the header"},
      {"largest header length, nothing behind", fromHex("FF FF"), kLimit, FrameError::Kind::Truncated,
       "ends before the header"},
      {"content shorter than its size", fromHex("00 06 08 01 10 01 18 09 01 02 03"), kLimit,
       FrameError::Kind::Truncated, "ends before the header"},
      {"header that does not parse", fromHex("00 02 FF FF"), kLimit, FrameError::Kind::MalformedHeader,
       "does not parse"},
      {"empty header", fromHex("00 00"), kLimit, FrameError::Kind::MalformedHeader, "lacks a required field"},
      {"header without type", fromHex("00 02 08 01"), kLimit, FrameError::Kind::MalformedHeader,
       "lacks a required field"},
      {"authentication code without hmac", fromHex("00 07 08 04 10 01 C2 0C 00"), kLimit,
       FrameError::Kind::MalformedHeader, "lacks a required field"},
      {"content above the limit", fromHex("00 06 08 01 10 01 18 0B") + std::string(11, 'x'), 10,
       FrameError::Kind::ContentTooLarge, "11 content bytes, more than the limit of 10"},
      {"huge size, content not sent", fromHex("00 0A 08 01 10 01 18 FF FF FF FF 0F"), kLimit,
       FrameError::Kind::ContentTooLarge, "4294967295 content bytes"},
      {"bytes after the frame", fromHex("00 04 08 01 10 01 00"), kLimit, FrameError::Kind::TrailingBytes,
       "1 bytes follow"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.label);
    try {
      readFrame(example.bytes, example.limit);
      ADD_FAILURE() << "accepted";
    } catch (const FrameError& error) {
      EXPECT_EQ(error.kind(), example.kind);
      EXPECT_NE(std::string(error.what()).find(example.message), std::string::npos) << error.what();
    }
  }
  // The stream reader refuses an oversized frame as soon as its header is in.
  EXPECT_THROW(tryReadFrame(fromHex("00 06 08 01 10 01 18 0B"), 10), FrameError);
}

TEST(Frame, WriterRefusesAHeaderLongerThanTheLengthPrefix) {
  Header tooLong = header(1, 1);
  tooLong.set_description(std::string(70000, 'd'));
  try {
    writeFrame(tooLong, std::string_view());
    FAIL() << "written";
  } catch (const FrameError& error) {
    EXPECT_EQ(error.kind(), FrameError::Kind::Unwritable);
  }
}

TEST(Frame, KindFollowsSequenceNumbers) {
  using tavrel::protocols::FrameKind;
  using tavrel::protocols::frameKind;
  const std::vector<std::pair<std::string, FrameKind>> cases = {
      {"08 01 10 03 20 07", FrameKind::Request},
      {"08 01 10 04 A0 06 07", FrameKind::Response},
      {"08 01 10 27", FrameKind::Message},
      {"08 01 10 27 20 00", FrameKind::Message},
  };
  for (const auto& [headerHex, kind] : cases) {
    Header parsed;
    ASSERT_TRUE(parsed.ParseFromString(fromHex(headerHex)));
    EXPECT_EQ(frameKind(parsed), kind) << headerHex;
  }
}

TEST(Frame, ResultCodeIsTheLastCodeSentAndKeepsCodesOutsideTheEnumeration) {
  struct Case {
    std::string headerHex;
    std::uint32_t code;
    bool success;
  };
  const std::vector<Case> cases = {
      {"08 01 10 01", 200, true},
      {"08 01 10 01 A8 06 CA 01", 202, true},
      {"08 01 10 01 A8 06 94 03", 404, false},
      {"08 01 10 01 A8 06 F6 03", 502, false},
      {"08 01 10 01 A8 06 92 03", 402, false},
      // Repeated: a valid number after an invalid one, and the other way round.
      {"08 01 10 01 A8 06 F6 03 A8 06 F7 03", 503, false},
      {"08 01 10 01 A8 06 F6 03 A8 06 C8 01", 200, true},
      {"08 01 10 01 A8 06 94 03 A8 06 F6 03", 502, false},
      {"08 01 10 01 A8 06 F6 03 A8 06 92 03", 402, false},
      {"08 01 A8 06 94 03 10 01 A8 06 C8 01", 200, true},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.headerHex);
    const std::string header = fromHex(example.headerHex);
    EXPECT_EQ(tavrel::protocols::resultCode(header), example.code);
    EXPECT_EQ(tavrel::protocols::isSuccessCode(example.code), example.success);
    std::string bytes{static_cast<char>(header.size() >> 8), static_cast<char>(header.size() & 0xFF)};
    const Frame frame = tavrel::protocols::readFrame(bytes + header, 16);
    EXPECT_EQ(frame.code, example.code);
  }
  EXPECT_EQ(Frame{}.code, 200u);
  EXPECT_THROW(tavrel::protocols::resultCode(fromHex("A8 06")), FrameError);
}

}  // namespace
