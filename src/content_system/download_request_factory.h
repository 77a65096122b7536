#pragma once
// The ranged requests that fetch sub-chunks. A request is queued without a URL; its filler asks
// the chunk URL provider for one just before the HTTP stack sends it, so every attempt gets a
// fresh CDN choice and a fresh signed link.
//
//   auto request = downloader::createEmptyFetchFilePartRequest(provider, productId, 2, file, chunk, buildId,
//                                                              PermanentDownloadFailureType::None, offset, size,
//                                                              context, onHostChosen, metrics);
//   downloader::requestRange(request);   // "bytes=0-10485759"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "content_system/cdn_choice.h"
#include "content_system/multi_cdn_event_collector.h"
#include "fundamentals/product_id.h"
#include "http/http_request.h"

namespace tavrel::content_system {
class CdnMetrics;
}

namespace tavrel::content_system_base {
class ProductContentFile;
struct FileChunk;
}  // namespace tavrel::content_system_base

namespace tavrel::content_system::internals {

class SecureUrlProvider;

namespace downloader {

// The host of a request whose URL was never filled; no CDN can have it.
inline constexpr const char* hostNotSet = "host-not-set.invalid";

using HostCallback = std::function<void(const std::string& host)>;

class DownloadRequestFactory {
public:
  DownloadRequestFactory(std::weak_ptr<SecureUrlProvider> provider, fundamentals::ProductId productId,
                         std::uint8_t generation, const content_system_base::ProductContentFile& file,
                         const content_system_base::FileChunk& chunk, std::uint64_t buildId,
                         PermanentDownloadFailureType failureType);

  // Puts the chosen CDN's URL into the request. A request whose provider is gone is refused
  // (an error result), so that it never reaches the network.
  http::HttpRequest::FillResult fillRequest(http::HttpRequest& request, const SubChunkDownloadContext& context,
                                            CdnMetrics& metrics) const;

private:
  std::weak_ptr<SecureUrlProvider> provider_;
  fundamentals::ProductId productId_;
  std::uint8_t generation_;
  const content_system_base::ProductContentFile& file_;
  const content_system_base::FileChunk& chunk_;
  std::uint64_t buildId_;
  PermanentDownloadFailureType failureType_;
};

// A GET of the bytes offset .. offset + size - 1 ("Range" only when either is not 0), no
// authentication, identity encoding, no ETag, the download receive time-out.
http::HttpRequest createEmptyFetchFilePartRequest(std::uint64_t offset, std::uint64_t size);
http::HttpRequest createEmptyFetchFilePartRequest(std::weak_ptr<SecureUrlProvider> provider,
                                                  fundamentals::ProductId productId, std::uint8_t generation,
                                                  const content_system_base::ProductContentFile& file,
                                                  const content_system_base::FileChunk& chunk, std::uint64_t buildId,
                                                  PermanentDownloadFailureType failureType, std::uint64_t offset,
                                                  std::uint64_t size, SubChunkDownloadContext context,
                                                  HostCallback onHostChosen, CdnMetrics& metrics);

// "bytes={offset}-{offset + size - 1}".
std::string rangeHeaderValue(std::uint64_t offset, std::uint64_t size);
// The "Range" header's value, or empty text.
std::string requestRange(const http::HttpRequest& request);

}  // namespace downloader
}  // namespace tavrel::content_system::internals
