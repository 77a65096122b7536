#include "content_system/chunk_token.h"

#include <cctype>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "content_system/cdn_data.h"
#include "content_system/hash_derived_uri.h"
#include "content_system/server_problem_error.h"

namespace tavrel::content_system::internals {

ChunkToken::ChunkToken(std::map<std::string, std::string> params, TimePoint expiresAt,
                       const fundamentals::SystemClock& clock)
    : params_(std::move(params)), expiresAt_(expiresAt), clock_(&clock) {}

bool ChunkToken::isExpired() const { return clock_->now() >= expiresAt_; }

namespace internals_tokens {

std::string hmacSha1Base64(const std::string& key, const std::string& message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
       message.size(), digest, &length);
  std::string encoded(4 * ((length + 2) / 3), '\0');
  EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), digest, static_cast<int>(length));
  return encoded;
}

std::string percentEncode(const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0f];
    }
  }
  return encoded;
}

std::string percentDecode(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

}  // namespace internals_tokens

namespace token_generation {

TokenGenerationAlgorithm toAlgorithm(const std::string& name) {
  if (name == alibabaSha1Str) return TokenGenerationAlgorithm::AlibabaSha1;
  throw std::logic_error("Unrecognized TokenGenerationAlgorithm value: " + name);
}

std::string toString(TokenGenerationAlgorithm algorithm) {
  if (algorithm == TokenGenerationAlgorithm::AlibabaSha1) return alibabaSha1Str;
  throw std::logic_error("Unrecognised conversion of the strong enumeration type TokenGenerationAlgorithm(" +
                         std::to_string(static_cast<std::int32_t>(algorithm)) + ") to its weak type mapping.");
}

fundamentals::Optional<ChunkToken> makeToken(const fundamentals::ProductId& productId, const std::string& chunkHash,
                                             const multi_cdn::CdnData& cdn, const fundamentals::SystemClock& clock) {
  if (!cdn.algorithm) return fundamentals::nullopt;
  AlibabaTokenGenerator generator(clock);
  return generator.generate(productId, createHashDerivedUri(chunkHash), cdn);
}

}  // namespace token_generation

ChunkToken AlibabaTokenGenerator::generate(const fundamentals::ProductId& productId, const std::string& chunkPath,
                                           const multi_cdn::CdnData& cdn) {
  const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
  const auto expiresAt = now + std::chrono::duration_cast<std::chrono::microseconds>(token_generation::tokenValidity);
  const auto expires =
      std::to_string(std::chrono::duration_cast<std::chrono::seconds>(expiresAt.time_since_epoch()).count());
  std::string securityToken;
  std::string secretToken;
  try {
    securityToken = internals_tokens::percentDecode(cdn.parameters.at("security_token"));
    secretToken = cdn.parameters.at("secret_token");
  } catch (const std::out_of_range& error) {
    throw ServerProblemError("Missing CDN parameter.", error);
  }
  try {
    const std::string toSign = "GET\n\n\n" + expires + "\n/" + token_generation::alibabaBucketName +
                               "/content-system/v2/store/" + productId.str() + "/" + chunkPath +
                               "?security-token=" + securityToken;
    const auto signature = internals_tokens::percentEncode(internals_tokens::hmacSha1Base64(secretToken, toSign));
    return ChunkToken({{"signature", signature}, {"expires", expires}}, expiresAt, clock_);
  } catch (const std::exception& error) {
    throw ServerProblemError("Unexpected error during token generation.", error);
  }
}

namespace multi_cdn {

void replaceCdnTokens(const std::map<std::string, std::string>& values, std::string& url, bool allowUnknownTokens) {
  const auto first = url.find('{');
  if (first == std::string::npos) return;
  const std::string tail = url.substr(first);
  std::size_t start = 0;
  while (start < tail.size()) {
    const auto next = tail.find('{', start + 1);
    const auto piece = tail.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
    start = next == std::string::npos ? tail.size() : next;
    if (piece.empty()) continue;
    const auto close = piece.rfind('}');
    // An unclosed placeholder is a damaged format, reported like an unknown one.
    if (close == std::string::npos) throw ServerProblemError("Unknown token '" + piece + "'");
    const auto name = piece.substr(0, close);
    const auto value = values.find(name);
    if (value == values.end()) {
      if (allowUnknownTokens) continue;
      throw ServerProblemError("Unknown token '" + name + "'");
    }
    const std::string placeholder = "{" + name + "}";
    for (auto at = url.find(placeholder); at != std::string::npos;
         at = url.find(placeholder, at + value->second.size()))
      url.replace(at, placeholder.size(), value->second);
  }
}

bool hasUnsubstitutedTokens(const std::string& url) { return url.find('{') != std::string::npos; }

}  // namespace multi_cdn

}  // namespace tavrel::content_system::internals
