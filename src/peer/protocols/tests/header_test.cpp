#include <gtest/gtest.h>

#include "peer/protocols/header.pb.h"
#include "peer/protocols/response_code.h"
#include "tests/support/protoc.h"

namespace zarn::protocols::pb {
namespace {

using tavrel::test_support::fromHex;
using tavrel::test_support::runProtoc;
using tavrel::test_support::sourceFolder;
using tavrel::test_support::toHex;

// Bytes of the client's and the service's revision, written by protoc from their schema.
std::string EncodeNewerHeader(const std::string& text) {
  const auto run = runProtoc(
      {"--proto_path=" + sourceFolder("src/protocols"), "--encode=zarn.protocols.pb.Header", "header.proto"}, text);
  EXPECT_EQ(run.exitCode, 0) << text;
  return run.output;
}

std::string DecodeAsNewerHeader(const std::string& bytes) {
  const auto run = runProtoc(
      {"--proto_path=" + sourceFolder("src/protocols"), "--decode=zarn.protocols.pb.Header", "header.proto"}, bytes);
  EXPECT_EQ(run.exitCode, 0);
  return run.output;
}

TEST(PeerHeaderTest, ResponseFieldsEncodeAsTheNewerRevisionsPlainFields) {
  Header header;
  header.set_sort(1);
  header.set_type(16);
  header.set_size(12);
  header.SetExtension(Response::rseq, 7);
  header.SetExtension(Response::code, Response::NOT_FOUND);
  header.SetExtension(Response::description, "no such user");
  header.SetExtension(Response::retry_after, 30);
  const std::string bytes = header.SerializeAsString();

  EXPECT_EQ(toHex(bytes),
            toHex(EncodeNewerHeader("sort: 1 type: 16 size: 12 rseq: 7 code: NOT_FOUND description: \"no such user\" "
                                    "retry_after: 30")));
  EXPECT_EQ(DecodeAsNewerHeader(bytes),
            "sort: 1\ntype: 16\nsize: 12\nrseq: 7\ncode: NOT_FOUND\ndescription: \"no such user\"\nretry_after: 30\n");
}

TEST(PeerHeaderTest, NewerHeadersParseAndKeepTheAuthenticationCode) {
  const std::string newer = EncodeNewerHeader("sort: 5 type: 1 oseq: 9 rseq: 0 authentication_code { hmac: \"00ff\" }");
  Header header;
  ASSERT_TRUE(header.ParseFromString(newer));
  EXPECT_EQ(header.sort(), 5u);
  EXPECT_EQ(header.oseq(), 9u);
  EXPECT_TRUE(header.HasExtension(Response::rseq));
  EXPECT_EQ(header.GetExtension(Response::rseq), 0u);
  EXPECT_FALSE(header.HasExtension(Response::code));
  EXPECT_EQ(header.GetExtension(Response::code), Response::OK);
  EXPECT_EQ(header.SerializeAsString(), newer);
}

TEST(PeerHeaderTest, AnOkResponseCarriesNoCodeOnTheWire) {
  Header header;
  header.set_sort(1);
  header.set_type(4);
  header.SetExtension(Response::rseq, 0);
  EXPECT_EQ(toHex(header.SerializeAsString()), "08 01 10 04 A0 06 00");
  EXPECT_EQ(GetResponseCode(header), 200u);
}

TEST(PeerHeaderTest, HeadersWithoutSortOrTypeDoNotParse) {
  Header header;
  EXPECT_FALSE(header.ParseFromString(fromHex("10 04")));
  EXPECT_FALSE(header.ParseFromString(fromHex("08 01")));
  EXPECT_TRUE(header.ParseFromString(fromHex("08 01 10 04")));
}

TEST(PeerHeaderTest, ResponseCodesKeepTheirNumberAndAreJudgedByRange) {
  struct Case {
    const char* bytes;
    std::uint32_t code;
    bool success;
    bool clientError;
    bool serverError;
  };
  // 502 is no code of the enumeration: the generated parser moves it to the unknown fields.
  const Case cases[] = {
      {"08 01 10 04 A0 06 01", 200, true, false, false},
      {"08 01 10 04 A0 06 01 A8 06 CA 01", 202, true, false, false},
      {"08 01 10 04 A0 06 01 A8 06 94 03", 404, false, true, false},
      {"08 01 10 04 A0 06 01 A8 06 F6 03", 502, false, false, true},
      {"08 01 10 04 A0 06 01 A8 06 CB 01", 203, true, false, false},
  };
  for (const Case& c : cases) {
    Header header;
    ASSERT_TRUE(header.ParseFromString(fromHex(c.bytes))) << c.bytes;
    const std::uint32_t code = GetResponseCode(header);
    EXPECT_EQ(code, c.code) << c.bytes;
    EXPECT_EQ(IsSuccessCode(code), c.success) << c.bytes;
    EXPECT_EQ(IsClientErrorCode(code), c.clientError) << c.bytes;
    EXPECT_EQ(IsServerErrorCode(code), c.serverError) << c.bytes;
    EXPECT_EQ(header.SerializeAsString(), fromHex(c.bytes)) << c.bytes;
  }
}

TEST(PeerHeaderTest, TheCodeEnumerationHoldsElevenValues) {
  int valid = 0;
  for (int value = -1; value <= 600; ++value) valid += Response_Code_IsValid(value) ? 1 : 0;
  EXPECT_EQ(valid, 11);
  EXPECT_TRUE(Response_Code_IsValid(0));
  EXPECT_TRUE(Response_Code_IsValid(503));
  EXPECT_FALSE(Response_Code_IsValid(502));
  EXPECT_EQ(Response::Code_MIN, 0);
  EXPECT_EQ(Response::Code_MAX, 503);
  EXPECT_EQ(Header().GetTypeName(), "zarn.protocols.pb.Header");
  EXPECT_EQ(Response().GetTypeName(), "zarn.protocols.pb.Response");
}

}  // namespace
}  // namespace zarn::protocols::pb
