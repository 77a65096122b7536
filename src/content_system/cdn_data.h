#pragma once
// The CDNs that may serve a product's files, as the content system service lists them in a
// secure-link or open-link reply under "urls"; and the requests that ask for such lists.
//
//   std::vector<std::shared_ptr<const CdnData>> cdns;
//   if (!parseMultiCdnResponse(*reply, cdns, 200, true)) ...     // no "urls": false
//   filterSupportedGenerations(cdns, 2);
//   auto request = createGetSecureMultiCdnRequest(productId, "/", "");
//
// `parseMultiCdnResponse` throws `ServerProblemError` for a malformed reply. A CDN's
// "parameters" carry its secret and security tokens: `maskedCdnListText` is the only form of a
// reply that may reach the log.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <Poco/JSON/Object.h>

#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::http {
class HttpRequest;
}

namespace tavrel::content_system::internals {

namespace token_generation {
enum class TokenGenerationAlgorithm : std::int32_t { AlibabaSha1 = 0 };
}

namespace multi_cdn {

struct CdnData {
  CdnData(std::string endpointName, std::uint32_t priority, std::map<std::string, std::string> parameters,
          std::string urlFormat, std::uint32_t maxFails, std::vector<std::uint8_t> supportedGenerations,
          fundamentals::Optional<token_generation::TokenGenerationAlgorithm> algorithm, bool fallbackOnly);

  std::string endpointName;
  // Weight in the random choice; 0 is never chosen.
  std::uint32_t priority;
  // The CDN's own token values; filled only when the URL format has placeholders.
  std::map<std::string, std::string> parameters;
  // With the placeholders known from `parameters` already replaced.
  std::string urlFormat;
  std::uint32_t maxFails;
  std::vector<std::uint8_t> supportedGenerations;
  fundamentals::Optional<token_generation::TokenGenerationAlgorithm> algorithm;
  bool fallbackOnly;
};

using CdnList = std::vector<std::shared_ptr<const CdnData>>;

// By endpoint name.
bool operator<(const CdnData& left, const CdnData& right);
bool operator<(const std::shared_ptr<const CdnData>& left, const std::shared_ptr<const CdnData>& right);
// Every field but `maxFails`.
bool operator==(const CdnData& left, const CdnData& right);
bool operator!=(const CdnData& left, const CdnData& right);
bool sameCdn(const std::shared_ptr<const CdnData>& left, const std::shared_ptr<const CdnData>& right);

// Appends one record per usable element of "urls"; false only when there is no "urls".
// `allowUnknownTokens` keeps placeholders without a value for per-chunk filling.
bool parseMultiCdnResponse(const Poco::JSON::Object& reply, CdnList& cdns, std::uint32_t defaultMaxFails,
                           bool allowUnknownTokens);
void filterSupportedGenerations(CdnList& cdns, std::uint8_t generation);
// The reply as JSON text with every CDN's "parameters" values masked.
std::string maskedCdnListText(const Poco::JSON::Object& reply);

http::HttpRequest createGetSecureMultiCdnRequest(const fundamentals::ProductId& productId, const std::string& path,
                                                 const std::string& root);
http::HttpRequest createOpenLinkForDependencyRequestGen1(const std::string& productId, std::uint64_t buildId);
http::HttpRequest createGetSecureUrlRequestGen1(const fundamentals::ProductId& productId, std::uint64_t buildId);

}  // namespace multi_cdn

http::HttpRequest createGetSecureUrlRequestGen2(const fundamentals::ProductId& productId, const std::string& path);
http::HttpRequest createOpenLinkForDependencyRequestGen2();

}  // namespace tavrel::content_system::internals
