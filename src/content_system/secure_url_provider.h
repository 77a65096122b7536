#pragma once
// Where each chunk is fetched from. `SecureUrlProvider` is the one object a download asks for
// chunk URLs: it routes each chunk to the provider of its kind of link (secure links for a
// product's files, open links for dependencies, a separate secure link for diff patches, each
// per manifest generation). A provider fetches a product's CDN list once, chooses a CDN per
// request (weighted, within failure limits), signs the URL when the CDN asks for a token and
// remembers which CDNs already failed for a request, so that a retry avoids them.
//
//   auto provider = std::make_shared<SecureUrlProvider>(sender, abort, pause, systemClock);
//   std::string url = provider->lookUpUrl(productId, false, buildId, file, chunk, 2, range, context, metrics);
//   provider->receivedError(productId, file, chunk, 2, range, context);    // that CDN failed
//   url = provider->retryLookUpUrl(productId, false, buildId, file, chunk, 2, range, context, metrics);
//
// Look-ups throw `ServerProblemError`, `NotAuthorizedError`, `ConnectionProblemError` or
// `RetriesCountReached` (no CDN left); the request filler turns them into its result.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "content_system/cdn_choice.h"
#include "content_system/secure_url_fetcher.h"
#include "fundamentals/simple_clock.h"

namespace tavrel::content_system {
class CdnMetrics;
}

namespace tavrel::content_system_base {
class ProductContentFile;
struct FileChunk;
}  // namespace tavrel::content_system_base

namespace tavrel::content_system::internals {

struct SubChunkDownloadContext;

namespace multi_cdn {

enum class LinkType : std::int32_t { OpenLink = 0, SecureLink = 1 };

struct RetryData {
  CdnList cdns;
  std::shared_ptr<const CdnData> chosenCdn;
};

// The chunk's path goes between the format's path and its query (before the last "?").
std::string createUrlV1(const std::string& url, const std::string& downloadUrl);
std::string createUrlV2(const std::string& url, const std::string& hash);
// "123/abc": product id "123", path "abc"; a single segment keeps the given product id.
void tokenizeV1Url(const std::string& downloadUrl, std::string& productId, std::string& path);

class FileChunksUrlMultiCdnProvider {
public:
  using UrlBuilder = std::function<std::string(const std::string& url, const std::string& hash)>;

  FileChunksUrlMultiCdnProvider(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                const fundamentals::PauseSignal& pause, std::uint32_t defaultMaxRetriesCount,
                                std::uint8_t fetchAttempts, LinkType linkType, UrlBuilder urlBuilder,
                                const fundamentals::SystemClock& clock, std::string basePath);
  ~FileChunksUrlMultiCdnProvider();

  std::string lookUpUrl(const fundamentals::ProductId& productId, std::uint8_t generation, const std::string& hash,
                        const std::string& fileName, const std::string& range, std::uint64_t buildId,
                        const SubChunkDownloadContext& context, CdnMetrics& metrics);
  std::string retryLookUpUrl(const fundamentals::ProductId& productId, std::uint8_t generation, const std::string& hash,
                             const std::string& fileName, const std::string& range, std::uint64_t buildId,
                             const SubChunkDownloadContext& context, CdnMetrics& metrics);
  void receivedError(const fundamentals::ProductId& productId, const std::string& hash, const std::string& fileName,
                     const std::string& range, const SubChunkDownloadContext& context);
  void secureUrlExpired(const fundamentals::ProductId& productId);
  void setDefaultMaxRetriesCount(std::uint32_t count);

private:
  using Lock = std::unique_lock<std::mutex>;

  std::string lookUpUrlLocked(const fundamentals::ProductId& productId, std::uint8_t generation,
                              const std::string& hash, const std::string& fileName, const std::string& range,
                              std::uint64_t buildId, const SubChunkDownloadContext& context, CdnMetrics& metrics,
                              const Lock& lock);
  bool fetchCdns(const fundamentals::ProductId& productId, std::uint8_t generation, std::uint64_t buildId,
                 const Lock& lock);
  // The CDN's URL with its token filled in when it signs its links.
  std::string urlFor(const std::shared_ptr<const CdnData>& cdn, const fundamentals::ProductId& productId,
                     const std::string& hash, const std::string& fileName, const SubChunkDownloadContext& context);

  http::RequestSender& sender_;
  const fundamentals::AbortSignal& abort_;
  const fundamentals::PauseSignal& pause_;
  SecureUrlFetcher fetcher_;
  std::uint8_t fetchAttempts_;
  std::mutex mutex_;
  std::map<fundamentals::ProductId, CdnList> cdns_;
  std::map<std::string, RetryData> retries_;
  MultiCdnRetryCounter counter_;
  std::uint32_t defaultMaxRetriesCount_;
  std::string basePath_;
  LinkType linkType_;
  UrlBuilder urlBuilder_;
  const fundamentals::SystemClock& clock_;
};

}  // namespace multi_cdn

class SecureUrlProvider {
public:
  static constexpr std::uint32_t defaultMaxRetriesCount = 200;
  static constexpr std::uint8_t fetchAttempts = 20;

  SecureUrlProvider(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                    const fundamentals::PauseSignal& pause, const fundamentals::SystemClock& clock);
  ~SecureUrlProvider();

  std::string lookUpUrl(const fundamentals::ProductId& productId, bool dependency, std::uint64_t buildId,
                        const content_system_base::ProductContentFile& file,
                        const content_system_base::FileChunk& chunk, std::uint8_t generation, const std::string& range,
                        const SubChunkDownloadContext& context, CdnMetrics& metrics);
  std::string retryLookUpUrl(const fundamentals::ProductId& productId, bool dependency, std::uint64_t buildId,
                             const content_system_base::ProductContentFile& file,
                             const content_system_base::FileChunk& chunk, std::uint8_t generation,
                             const std::string& range, const SubChunkDownloadContext& context, CdnMetrics& metrics);
  // The attempt with the latest URL failed: counts against the CDN that served it.
  void receivedError(const fundamentals::ProductId& productId, const content_system_base::ProductContentFile& file,
                     const content_system_base::FileChunk& chunk, std::uint8_t generation, const std::string& range,
                     const SubChunkDownloadContext& context);
  // The CDN reported the signed link as expired: the product's list is fetched again.
  void secureUrlExpired(std::uint8_t generation, const content_system_base::ProductContentFile& file,
                        const fundamentals::ProductId& productId, const std::string& chunkDownloadUrl);
  // The larger of 200 and `count` for the secure-link providers.
  void setMaxRetriesCount(std::uint32_t count);

  static bool requiresSecureUrl(const content_system_base::ProductContentFile& file);
  static bool shouldUseDiffPatchProvider(const content_system_base::ProductContentFile& file);

private:
  struct Route {
    multi_cdn::FileChunksUrlMultiCdnProvider& provider;
    fundamentals::ProductId productId;
    std::string hash;
  };
  Route route(const fundamentals::ProductId& productId, bool dependency,
              const content_system_base::ProductContentFile& file, const content_system_base::FileChunk& chunk,
              std::uint8_t generation);
  std::string lookUp(bool retry, const fundamentals::ProductId& productId, bool dependency, std::uint64_t buildId,
                     const content_system_base::ProductContentFile& file, const content_system_base::FileChunk& chunk,
                     std::uint8_t generation, const std::string& range, const SubChunkDownloadContext& context,
                     CdnMetrics& metrics);

  std::unique_ptr<multi_cdn::FileChunksUrlMultiCdnProvider> gen1OpenLinkProvider_;
  std::unique_ptr<multi_cdn::FileChunksUrlMultiCdnProvider> gen1SecureLinkProvider_;
  std::unique_ptr<multi_cdn::FileChunksUrlMultiCdnProvider> gen2OpenLinkProvider_;
  std::unique_ptr<multi_cdn::FileChunksUrlMultiCdnProvider> gen2SecureLinkProvider_;
  std::unique_ptr<multi_cdn::FileChunksUrlMultiCdnProvider> diffPatchProvider_;
};

}  // namespace tavrel::content_system::internals
