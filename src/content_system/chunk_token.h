#pragma once
// Signed chunk URLs. Some CDNs of a secure-link reply accept a chunk URL only with a signature
// computed from credentials in the reply ("security_token", "secret_token"); the CDN names the
// algorithm ("alibaba_sha1"). A token is cached per chunk and CDN in the chunk's download
// context until it expires.
//
//   auto token = token_generation::makeToken(productId, chunk.compressedHash, cdn, clock);
//   std::string url = cdn.urlFormat;
//   replaceCdnTokens(token->params(), url, false);    // fills "{signature}" and "{expires}"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "fundamentals/simple_clock.h"

namespace tavrel::content_system::internals {

namespace multi_cdn {
struct CdnData;
}

class ChunkToken {
public:
  // Microseconds since the Unix epoch.
  using TimePoint = std::chrono::system_clock::time_point;

  ChunkToken(std::map<std::string, std::string> params, TimePoint expiresAt, const fundamentals::SystemClock& clock);

  const std::map<std::string, std::string>& params() const { return params_; }
  TimePoint expiresAt() const { return expiresAt_; }
  bool isExpired() const;

private:
  std::map<std::string, std::string> params_;
  TimePoint expiresAt_;
  const fundamentals::SystemClock* clock_;
};

namespace token_generation {

enum class TokenGenerationAlgorithm : std::int32_t;

inline constexpr const char* alibabaSha1Str = "alibaba_sha1";
// The object-storage bucket behind the Alibaba Cloud CDN.
inline constexpr const char* alibabaBucketName = "tavrel-content-system-store-0001";
inline constexpr std::chrono::seconds tokenValidity{900};

// Throws `std::logic_error` "Unrecognized TokenGenerationAlgorithm value: ..." for other names.
TokenGenerationAlgorithm toAlgorithm(const std::string& name);
std::string toString(TokenGenerationAlgorithm algorithm);

// Empty when the CDN signs nothing; throws `ServerProblemError` when signing fails.
fundamentals::Optional<ChunkToken> makeToken(const fundamentals::ProductId& productId, const std::string& chunkHash,
                                             const multi_cdn::CdnData& cdn, const fundamentals::SystemClock& clock);

}  // namespace token_generation

class ChunkTokenGenerator {
public:
  virtual ~ChunkTokenGenerator() = default;
  virtual ChunkToken generate(const fundamentals::ProductId& productId, const std::string& chunkPath,
                              const multi_cdn::CdnData& cdn) = 0;
};

// Version 1 URL signatures of the Alibaba Cloud object storage with a temporary security token:
// HMAC-SHA1 over "GET\n\n\n{expires}\n/{bucket}/content-system/v2/store/{product}/{path}
// ?security-token={token}", Base64, then percent-encoded.
class AlibabaTokenGenerator : public ChunkTokenGenerator {
public:
  explicit AlibabaTokenGenerator(const fundamentals::SystemClock& clock) : clock_(clock) {}
  ChunkToken generate(const fundamentals::ProductId& productId, const std::string& chunkPath,
                      const multi_cdn::CdnData& cdn) override;

private:
  const fundamentals::SystemClock& clock_;
};

namespace internals_tokens {
// Base64 of HMAC-SHA1, as the signature is computed.
std::string hmacSha1Base64(const std::string& key, const std::string& message);
// Every byte but letters, digits and "-._~" as "%XX".
std::string percentEncode(const std::string& text);
std::string percentDecode(const std::string& text);
}  // namespace internals_tokens

namespace multi_cdn {

// Replaces each "{name}" whose name has a value; without `allowUnknownTokens` a name without a
// value throws `ServerProblemError` "Unknown token '<name>'", and so does a "{" without "}".
void replaceCdnTokens(const std::map<std::string, std::string>& values, std::string& url, bool allowUnknownTokens);
bool hasUnsubstitutedTokens(const std::string& url);

}  // namespace multi_cdn

}  // namespace tavrel::content_system::internals
