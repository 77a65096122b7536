#include "protocols/authentication_code.h"

#include <google/protobuf/message_lite.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <limits>

namespace tavrel::protocols {

namespace {

void requireKey(std::string_view key) {
  if (key.empty()) {
    throw AuthenticationError("no key for the message authentication code");
  }
}

}  // namespace

std::string authenticationCode(std::string_view key, std::string_view content) {
  requireKey(key);
  if (key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw AuthenticationError("message authentication key is too long");
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  // An empty view may have no data pointer; zero bytes still need a valid one.
  static const unsigned char kNoBytes = 0;
  const auto* data = content.empty() ? &kNoBytes : reinterpret_cast<const unsigned char*>(content.data());
  if (HMAC(EVP_sha512(), key.data(), static_cast<int>(key.size()), data, content.size(), digest, &digestLength) ==
      nullptr) {
    throw AuthenticationError("HMAC-SHA512 computation failed");
  }
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digestLength * 2);
  for (unsigned int i = 0; i < digestLength; ++i) {
    hex.push_back(kHexDigits[digest[i] >> 4]);
    hex.push_back(kHexDigits[digest[i] & 0x0F]);
  }
  return hex;
}

void signHeader(zarn::protocols::pb::Header& header, std::string_view key, std::string_view content) {
  header.mutable_authentication_code()->set_hmac(authenticationCode(key, content));
}

void signHeader(zarn::protocols::pb::Header& header, std::string_view key,
                const google::protobuf::MessageLite& content) {
  const std::string bytes = content.SerializePartialAsString();
  signHeader(header, key, std::string_view(bytes));
}

void verifyHeader(const zarn::protocols::pb::Header& header, std::string_view key, std::string_view content) {
  requireKey(key);
  if (!header.has_authentication_code()) {
    throw AuthenticationError("frame carries no message authentication code");
  }
  if (!header.authentication_code().has_hmac()) {
    throw AuthenticationError("message authentication code lacks its hmac");
  }
  const std::string expected = authenticationCode(key, content);
  const std::string& received = header.authentication_code().hmac();
  if (received.size() != expected.size() || CRYPTO_memcmp(received.data(), expected.data(), expected.size()) != 0) {
    throw AuthenticationError("message authentication code does not match the content");
  }
}

void verifyHeader(const zarn::protocols::pb::Header& header, std::string_view key,
                  const google::protobuf::MessageLite& content) {
  const std::string bytes = content.SerializePartialAsString();
  verifyHeader(header, key, std::string_view(bytes));
}

}  // namespace tavrel::protocols
