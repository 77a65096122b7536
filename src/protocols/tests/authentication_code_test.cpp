#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <vector>

#include "protocols/authentication_code.h"
#include "protocols/privileged_service.pb.h"

namespace {

namespace ps = tavrel::protocols::privileged_service;
using tavrel::protocols::authenticationCode;
using tavrel::protocols::AuthenticationError;
using tavrel::protocols::signHeader;
using tavrel::protocols::verifyHeader;
using zarn::protocols::pb::Header;

const std::string kKey =
    "-----BEGIN PRIVATE KEY-----\nMIIBVQIBADANBgkqhkiG9w0BAQEFAASCAT8wggE7AgEAAkEA\n"
    "-----END PRIVATE KEY-----\n";

TEST(AuthenticationCode, IsHmacSha512AsLowerCaseHex) {
  // RFC 4231, test case 2.
  EXPECT_EQ(authenticationCode("Jefe", "what do ya want for nothing?"),
            "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d0"
            "34f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737");
  // Empty content: the code over zero bytes.
  EXPECT_EQ(authenticationCode("Jefe", ""),
            "b9d14c51a6d4dd41604eb06c9c240f1f64f143b5cfdea37129b28bb75d1371d326fc219216171261a84e6"
            "c05707cd3be0f61e0a973a33f706d190db9acffc68f");
}

TEST(AuthenticationCode, SignedHeaderVerifiesOverTheReparsedContent) {
  ps::KillProcessRequest request;
  request.set_process_id(300);
  Header header;
  header.set_sort(ps::MESSAGE_SORT);
  header.set_type(ps::KILL_PROCESS_REQUEST);
  signHeader(header, kKey, request);
  EXPECT_EQ(header.authentication_code().hmac(), authenticationCode(kKey, "\x08\xAC\x02"));

  ps::KillProcessRequest received;
  ASSERT_TRUE(received.ParseFromString(request.SerializeAsString()));
  EXPECT_NO_THROW(verifyHeader(header, kKey, received));

  // Unknown fields come back in the order read, so a newer sender's content still verifies.
  const std::string withUnknownField = request.SerializeAsString() + "\x78\x05";
  Header newerHeader = header;
  signHeader(newerHeader, kKey, std::string_view(withUnknownField));
  ps::KillProcessRequest newer;
  ASSERT_TRUE(newer.ParseFromString(withUnknownField));
  EXPECT_NO_THROW(verifyHeader(newerHeader, kKey, newer));

  // A content-less answer is verified over zero bytes.
  Header answer;
  answer.set_sort(ps::MESSAGE_SORT);
  answer.set_type(ps::CREATE_DIRECTORY_RESPONSE);
  signHeader(answer, kKey, std::string_view());
  EXPECT_NO_THROW(verifyHeader(answer, kKey, std::string_view()));
}

TEST(AuthenticationCode, RefusesMissingOrWrongCodesAndAnEmptyKey) {
  const std::string content = "\x08\xAC\x02";
  Header signedHeader;
  signedHeader.set_sort(4);
  signedHeader.set_type(15);
  signHeader(signedHeader, kKey, std::string_view(content));

  struct Case {
    std::string label;
    std::function<void(Header&)> change;
    std::string key;
    std::string content;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no code", [](Header& h) { h.clear_authentication_code(); }, kKey, content,
       "carries no message authentication code"},
      {"no hmac", [](Header& h) { h.mutable_authentication_code()->clear_hmac(); }, kKey, content, "lacks its hmac"},
      {"upper-case hex",
       [](Header& h) {
         auto& hmac = *h.mutable_authentication_code()->mutable_hmac();
         for (auto& c : hmac) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       kKey, content, "does not match"},
      {"shortened hmac", [](Header& h) { h.mutable_authentication_code()->mutable_hmac()->pop_back(); }, kKey, content,
       "does not match"},
      {"other content", [](Header&) {}, kKey, "\x08\xAD\x02", "does not match"},
      {"other key", [](Header&) {}, kKey + " ", content, "does not match"},
      {"no key", [](Header&) {}, "", content, "no key"},
  };
  for (const auto& example : cases) {
    SCOPED_TRACE(example.label);
    Header header = signedHeader;
    example.change(header);
    try {
      verifyHeader(header, example.key, std::string_view(example.content));
      ADD_FAILURE() << "accepted";
    } catch (const AuthenticationError& error) {
      EXPECT_NE(std::string(error.what()).find(example.message), std::string::npos) << error.what();
    }
  }
  Header header;
  EXPECT_THROW(signHeader(header, "", std::string_view(content)), AuthenticationError);
}

}  // namespace
