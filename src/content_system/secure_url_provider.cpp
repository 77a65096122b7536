#include "content_system/secure_url_provider.h"

#include <algorithm>
#include <numeric>

#include "content_system/cdn_metrics.h"
#include "content_system/chunk_token.h"
#include "content_system/hash_derived_uri.h"
#include "content_system/multi_cdn_event_collector.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_files.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/string_algorithms.h"
#include "http/exploded_url.h"
#include "http/http_request.h"
#include "offline_products/install_product_debug_channel.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals {

using content_system_base::FileChunk;
using content_system_base::ProductContentFile;
using service_library::Logger;

namespace multi_cdn {

namespace {

std::string insertBeforeQuery(const std::string& url, const std::string& path) {
  const auto query = url.rfind('?');
  if (query == std::string::npos) return url + "/" + path;
  return url.substr(0, query) + "/" + path + url.substr(query);
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

void addCdnToMetrics(const CdnData& cdn, CdnMetrics& metrics) {
  try {
    const auto host = http::explodeUrl(cdn.urlFormat).endpoint.host;
    if (!metrics.hasCdn(host)) metrics.addCdn(host, cdn.priority, cdn.maxFails, cdn.supportedGenerations);
  } catch (const std::exception& error) {
    Logger::Error("Failed to check/add CDN to metrics. {}", error.what());
  }
}

std::string couldNotRetrieveText(const fundamentals::ProductId& productId, std::uint8_t generation,
                                 std::uint64_t buildId) {
  return fmt::format("Couldn't retrieve CDN for: productID {}, generation {} and buildID {}.", productId.str(),
                     generation, buildId);
}

std::uint64_t prioritySum(const CdnList& cdns) {
  return std::accumulate(cdns.begin(), cdns.end(), std::uint64_t{0},
                         [](std::uint64_t sum, const auto& cdn) { return sum + cdn->priority; });
}

}  // namespace

std::string createUrlV1(const std::string& url, const std::string& downloadUrl) {
  std::string productId;
  std::string path;
  tokenizeV1Url(downloadUrl, productId, path);
  return insertBeforeQuery(url, path);
}

std::string createUrlV2(const std::string& url, const std::string& hash) {
  return insertBeforeQuery(url, createHashDerivedUri(hash));
}

void tokenizeV1Url(const std::string& downloadUrl, std::string& productId, std::string& path) {
  auto segments = fundamentals::string_algorithms::split(downloadUrl, "/", true);
  for (auto& segment : segments) segment = trimmed(segment);
  if (segments.size() == 1) {
    path = segments.front();
    return;
  }
  if (segments.empty()) return;
  productId = segments.front();
  path = segments.back();
}

FileChunksUrlMultiCdnProvider::FileChunksUrlMultiCdnProvider(
    http::RequestSender& sender, const fundamentals::AbortSignal& abort, const fundamentals::PauseSignal& pause,
    std::uint32_t defaultMaxRetriesCount, std::uint8_t fetchAttempts, LinkType linkType, UrlBuilder urlBuilder,
    const fundamentals::SystemClock& clock, std::string basePath)
    : sender_(sender),
      abort_(abort),
      pause_(pause),
      fetcher_(sender, abort, pause),
      fetchAttempts_(fetchAttempts),
      defaultMaxRetriesCount_(defaultMaxRetriesCount),
      basePath_(std::move(basePath)),
      linkType_(linkType),
      urlBuilder_(std::move(urlBuilder)),
      clock_(clock) {}

FileChunksUrlMultiCdnProvider::~FileChunksUrlMultiCdnProvider() {
  Logger::Info("FileChunksUrlMultiCdnProvider destroyed.");
}

std::string FileChunksUrlMultiCdnProvider::lookUpUrl(const fundamentals::ProductId& productId, std::uint8_t generation,
                                                     const std::string& hash, const std::string& fileName,
                                                     const std::string& range, std::uint64_t buildId,
                                                     const SubChunkDownloadContext& context, CdnMetrics& metrics) {
  Lock lock(mutex_);
  return lookUpUrlLocked(productId, generation, hash, fileName, range, buildId, context, metrics, lock);
}

std::string FileChunksUrlMultiCdnProvider::lookUpUrlLocked(const fundamentals::ProductId& productId,
                                                           std::uint8_t generation, const std::string& hash,
                                                           const std::string& fileName, const std::string& range,
                                                           std::uint64_t buildId,
                                                           const SubChunkDownloadContext& context, CdnMetrics& metrics,
                                                           const Lock& lock) {
  if (!cdns_.count(productId) && !fetchCdns(productId, generation, buildId, lock)) {
    const auto text = couldNotRetrieveText(productId, generation, buildId);
    Logger::Warning("{}", text);
    throw ServerProblemError("Fetching CDNs data failed, while looking up for url. " + text);
  }
  const auto list = cdns_.find(productId);
  if (list == cdns_.end()) throw ServerProblemError("No CDNs fetched for given productId " + productId.str());
  const auto cdn = chooseCdn(list->second);
  if (!cdn) throw ServerProblemError("CDN has not been chosen for the hash " + hash);
  addCdnToMetrics(*cdn, metrics);
  const auto url = urlFor(cdn, productId, hash, fileName, context);
  MultiCdnEventCollector::Instance().subChunkCdnChosen(context, cdn->endpointName);
  retries_[hash + range] = RetryData{list->second, cdn};
  Logger::ChannelInfo(offline_products::installProductDebugChannel,
                      "Chosen MultiCDN: '{}', productId: '{}', file: '{}', hash: '{}', range: '{}'", cdn->endpointName,
                      productId.str(), fileName, hash, range);
  return urlBuilder_(url, hash);
}

std::string FileChunksUrlMultiCdnProvider::retryLookUpUrl(const fundamentals::ProductId& productId,
                                                          std::uint8_t generation, const std::string& hash,
                                                          const std::string& fileName, const std::string& range,
                                                          std::uint64_t buildId, const SubChunkDownloadContext& context,
                                                          CdnMetrics& metrics) {
  Lock lock(mutex_);
  const auto retry = retries_.find(hash + range);
  if (retry == retries_.end()) {
    Logger::ChannelInfo(offline_products::installProductDebugChannel,
                        "Calling LookUpUrl as it didn't succeed or wasn't called for: generation: '{}, file: '{}', "
                        "hash: '{}', range: '{}'.",
                        generation, fileName, hash, range);
    return lookUpUrlLocked(productId, generation, hash, fileName, range, buildId, context, metrics, lock);
  }
  const bool cached = cdns_.count(productId) > 0;
  if (!cached && !fetchCdns(productId, generation, buildId, lock)) {
    const auto text = couldNotRetrieveText(productId, generation, buildId);
    Logger::Warning("{}", text);
    throw ServerProblemError("Fetching CDNs data failed, while retrying to look up url. " + text);
  }
  const auto list = cdns_.find(productId);
  if (list == cdns_.end()) throw ServerProblemError("No CDNs fetched for given productId " + productId.str());
  auto& pool = list->second;
  auto& candidates = retry->second.cdns;
  if (candidates.empty() || prioritySum(candidates) == 0 || !cached) {
    if (pool.empty()) throw content_system_base::RetriesCountReached("Retries count reached for all multiCDNs");
    candidates = pool;
  }
  std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a < b; });
  std::sort(pool.begin(), pool.end(), [](const auto& a, const auto& b) { return a < b; });
  std::erase_if(candidates, [&pool](const auto& candidate) {
    return std::none_of(pool.begin(), pool.end(),
                        [&](const auto& cdn) { return cdn->endpointName == candidate->endpointName; });
  });
  if (candidates.empty()) {
    if (pool.empty()) throw content_system_base::RetriesCountReached("Retries count reached for all multiCDNs");
    candidates = pool;
  }
  const auto cdn = chooseCdn(candidates);
  if (!cdn) throw ServerProblemError("CDN has not been chosen for the hash " + hash);
  addCdnToMetrics(*cdn, metrics);
  const auto url = urlFor(cdn, productId, hash, fileName, context);
  retry->second.chosenCdn = cdn;
  Logger::ChannelInfo(offline_products::installProductDebugChannel,
                      "Chosen MultiCDN for retry: '{}', file: '{}', hash: '{}', range: '{}'", cdn->endpointName,
                      fileName, hash, range);
  return urlBuilder_(url, hash);
}

void FileChunksUrlMultiCdnProvider::receivedError(const fundamentals::ProductId& productId, const std::string& hash,
                                                  const std::string&, const std::string& range,
                                                  const SubChunkDownloadContext& context) {
  Lock lock(mutex_);
  const auto retry = retries_.find(hash + range);
  if (retry == retries_.end()) return;
  const auto& chosen = retry->second.chosenCdn;
  if (!chosen) return;
  // A reply of a request sent before the product's list expired still counts against its CDN;
  // the next list leaves the CDN out once it reached its limit.
  const auto list = cdns_.find(productId);
  if (counter_.increaseAndCheck(*chosen) && list != cdns_.end() && cdnRemoveFromList(chosen, list->second)) {
    MultiCdnEventCollector::Instance().cdnRemoved(context, chosen->endpointName, "Failed too many times");
    problem_reporter::legacy::ProblemReporter::Instance().cdnRemovedFromMultiCdnPool(productId.str(),
                                                                                     chosen->endpointName);
  }
  std::erase_if(retry->second.cdns, [&chosen](const auto& cdn) { return sameCdn(cdn, chosen); });
}

void FileChunksUrlMultiCdnProvider::secureUrlExpired(const fundamentals::ProductId& productId) {
  Lock lock(mutex_);
  cdns_.erase(productId);
}

void FileChunksUrlMultiCdnProvider::setDefaultMaxRetriesCount(std::uint32_t count) {
  Lock lock(mutex_);
  defaultMaxRetriesCount_ = count;
}

bool FileChunksUrlMultiCdnProvider::fetchCdns(const fundamentals::ProductId& productId, std::uint8_t generation,
                                              std::uint64_t buildId, const Lock&) {
  auto request = [&] {
    if (linkType_ == LinkType::SecureLink) {
      return generation == 1 ? createGetSecureUrlRequestGen1(productId, buildId)
                             : createGetSecureMultiCdnRequest(productId, "/", basePath_);
    }
    if (linkType_ == LinkType::OpenLink) {
      return generation == 1 ? createOpenLinkForDependencyRequestGen1(productId.str(), buildId)
                             : createOpenLinkForDependencyRequestGen2();
    }
    throw error_handling::TracedError("Unknown link type");
  }();
  Poco::JSON::Object::Ptr reply;
  try {
    reply = fetcher_.fetchNewSecureUrl(fetchAttempts_, request);
  } catch (const ServerProblemError& error) {
    problem_reporter::legacy::ProblemReporter::Instance().failedGettingFileUrl(
        productId.str(), fmt::format("{:uo}", request), error.httpStatus());
    throw;
  }
  if (!reply) {
    Logger::Error("Couldn't retrieve list of CDNs.");
    return false;
  }
  if (abort_) {
    Logger::Warning("CDN fetching has been aborted.");
    return false;
  }
  CdnList cdns;
  bool parsed = false;
  try {
    parsed = parseMultiCdnResponse(*reply, cdns, defaultMaxRetriesCount_, true);
  } catch (const ServerProblemError&) {}
  if (!parsed) {
    Logger::Error("Parsing multi-CDN response failed. List: {}", maskedCdnListText(*reply));
    return false;
  }
  filterSupportedGenerations(cdns, generation);
  std::erase_if(cdns, [this](const auto& cdn) {
    if (!counter_.check(*cdn)) return false;
    Logger::Debug("CDN '{}' reached its retries limit ({}). It will not be added to the pool.", cdn->endpointName,
                  cdn->maxFails);
    return true;
  });
  cdns_[productId] = std::move(cdns);
  return true;
}

std::string FileChunksUrlMultiCdnProvider::urlFor(const std::shared_ptr<const CdnData>& cdn,
                                                  const fundamentals::ProductId& productId, const std::string& hash,
                                                  const std::string& fileName, const SubChunkDownloadContext& context) {
  auto url = cdn->urlFormat;
  if (!cdn->algorithm) return url;
  const auto token =
      context.chunk->makeToken(cdn, [&] { return token_generation::makeToken(productId, hash, *cdn, clock_); });
  if (!token) {
    throw ServerProblemError(fmt::format("Token generation failed for CDN: '{}', productId: '{}', file: '{}'",
                                         cdn->endpointName, productId.str(), fileName));
  }
  replaceCdnTokens(token->params(), url, false);
  return url;
}

}  // namespace multi_cdn

SecureUrlProvider::SecureUrlProvider(http::RequestSender& sender, const fundamentals::AbortSignal& abort,
                                     const fundamentals::PauseSignal& pause, const fundamentals::SystemClock& clock) {
  const auto make = [&](multi_cdn::LinkType type, multi_cdn::FileChunksUrlMultiCdnProvider::UrlBuilder builder,
                        std::string basePath) {
    return std::make_unique<multi_cdn::FileChunksUrlMultiCdnProvider>(sender, abort, pause, defaultMaxRetriesCount,
                                                                      fetchAttempts, type, std::move(builder), clock,
                                                                      std::move(basePath));
  };
  gen1OpenLinkProvider_ = make(multi_cdn::LinkType::OpenLink, multi_cdn::createUrlV1, "");
  gen1SecureLinkProvider_ = make(multi_cdn::LinkType::SecureLink, multi_cdn::createUrlV1, "");
  gen2OpenLinkProvider_ = make(multi_cdn::LinkType::OpenLink, multi_cdn::createUrlV2, "");
  gen2SecureLinkProvider_ = make(multi_cdn::LinkType::SecureLink, multi_cdn::createUrlV2, "");
  diffPatchProvider_ = make(multi_cdn::LinkType::SecureLink, multi_cdn::createUrlV2, "/patches/store");
}

SecureUrlProvider::~SecureUrlProvider() = default;

bool SecureUrlProvider::requiresSecureUrl(const ProductContentFile& file) {
  return !dynamic_cast<const content_system_base::ActivationFile*>(&file) &&
         !dynamic_cast<const content_system_base::ExtraFile*>(&file);
}

bool SecureUrlProvider::shouldUseDiffPatchProvider(const ProductContentFile& file) {
  if (const auto* container = dynamic_cast<const content_system_base::SmallFilesContainer*>(&file))
    return container->containsDiffPatches();
  return dynamic_cast<const content_system_base::DiffPatchFile*>(&file) != nullptr;
}

// Dependency chunks are routed to the open-link provider that served them for look-ups,
// failures and expiries alike, so that a failing or expired open link is counted and refreshed.
SecureUrlProvider::Route SecureUrlProvider::route(const fundamentals::ProductId& productId, bool dependency,
                                                  const ProductContentFile& file, const FileChunk& chunk,
                                                  std::uint8_t generation) {
  if (generation == 1) {
    if (!dependency) return {*gen1SecureLinkProvider_, productId, chunk.downloadUrl};
    std::string tokenizedProductId = productId.str();
    std::string path;
    multi_cdn::tokenizeV1Url(chunk.downloadUrl, tokenizedProductId, path);
    return {*gen1OpenLinkProvider_, fundamentals::ProductId(tokenizedProductId), chunk.downloadUrl};
  }
  if (shouldUseDiffPatchProvider(file)) return {*diffPatchProvider_, productId, chunk.compressedHash};
  return {dependency ? *gen2OpenLinkProvider_ : *gen2SecureLinkProvider_, productId, chunk.compressedHash};
}

std::string SecureUrlProvider::lookUp(bool retry, const fundamentals::ProductId& productId, bool dependency,
                                      std::uint64_t buildId, const ProductContentFile& file, const FileChunk& chunk,
                                      std::uint8_t generation, const std::string& range,
                                      const SubChunkDownloadContext& context, CdnMetrics& metrics) {
  if (!requiresSecureUrl(file)) {
    if (!retry) {
      try {
        const auto host = http::explodeUrl(chunk.downloadUrl).endpoint.host;
        if (!metrics.hasCdn(host)) metrics.addCdn(host, 0, 0, {generation});
      } catch (const std::exception& error) {
        // Another request may have added the CDN meanwhile.
        Logger::Error("Failed to check/add CDN to metrics. {}", error.what());
      }
    }
    return chunk.downloadUrl;
  }
  auto target = route(productId, dependency, file, chunk, generation);
  if (retry) {
    return target.provider.retryLookUpUrl(target.productId, generation, target.hash, file.installPathFileName(), range,
                                          buildId, context, metrics);
  }
  return target.provider.lookUpUrl(target.productId, generation, target.hash, file.installPathFileName(), range,
                                   buildId, context, metrics);
}

std::string SecureUrlProvider::lookUpUrl(const fundamentals::ProductId& productId, bool dependency,
                                         std::uint64_t buildId, const ProductContentFile& file, const FileChunk& chunk,
                                         std::uint8_t generation, const std::string& range,
                                         const SubChunkDownloadContext& context, CdnMetrics& metrics) {
  return lookUp(false, productId, dependency, buildId, file, chunk, generation, range, context, metrics);
}

std::string SecureUrlProvider::retryLookUpUrl(const fundamentals::ProductId& productId, bool dependency,
                                              std::uint64_t buildId, const ProductContentFile& file,
                                              const FileChunk& chunk, std::uint8_t generation, const std::string& range,
                                              const SubChunkDownloadContext& context, CdnMetrics& metrics) {
  return lookUp(true, productId, dependency, buildId, file, chunk, generation, range, context, metrics);
}

void SecureUrlProvider::receivedError(const fundamentals::ProductId& productId, const ProductContentFile& file,
                                      const FileChunk& chunk, std::uint8_t generation, const std::string& range,
                                      const SubChunkDownloadContext& context) {
  if (!requiresSecureUrl(file)) return;
  const bool dependency = dynamic_cast<const content_system_base::DependencyFile*>(&file) != nullptr;
  auto target = route(productId, dependency, file, chunk, generation);
  target.provider.receivedError(target.productId, target.hash, file.installPathFileName(), range, context);
}

void SecureUrlProvider::secureUrlExpired(std::uint8_t generation, const ProductContentFile& file,
                                         const fundamentals::ProductId& productId,
                                         const std::string& chunkDownloadUrl) {
  if (!requiresSecureUrl(file)) return;
  const bool dependency = dynamic_cast<const content_system_base::DependencyFile*>(&file) != nullptr;
  FileChunk chunk;
  chunk.downloadUrl = chunkDownloadUrl;
  auto target = route(productId, dependency, file, chunk, generation);
  target.provider.secureUrlExpired(target.productId);
}

void SecureUrlProvider::setMaxRetriesCount(std::uint32_t count) {
  const auto limit = std::max(defaultMaxRetriesCount, count);
  gen1SecureLinkProvider_->setDefaultMaxRetriesCount(limit);
  gen2SecureLinkProvider_->setDefaultMaxRetriesCount(limit);
  diffPatchProvider_->setDefaultMaxRetriesCount(limit);
}

}  // namespace tavrel::content_system::internals
