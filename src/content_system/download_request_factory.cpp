#include "content_system/download_request_factory.h"

#include "content_system/secure_url_provider.h"
#include "content_system/server_problem_error.h"
#include "content_system_base/content_files.h"
#include "http/exploded_url.h"
#include "offline_products/install_product_debug_channel.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::content_system::internals::downloader {

using service_library::Logger;

DownloadRequestFactory::DownloadRequestFactory(std::weak_ptr<SecureUrlProvider> provider,
                                               fundamentals::ProductId productId, std::uint8_t generation,
                                               const content_system_base::ProductContentFile& file,
                                               const content_system_base::FileChunk& chunk, std::uint64_t buildId,
                                               PermanentDownloadFailureType failureType)
    : provider_(std::move(provider)),
      productId_(std::move(productId)),
      generation_(generation),
      file_(file),
      chunk_(chunk),
      buildId_(buildId),
      failureType_(failureType) {}

http::HttpRequest::FillResult DownloadRequestFactory::fillRequest(http::HttpRequest& request,
                                                                  const SubChunkDownloadContext& context,
                                                                  CdnMetrics& metrics) const {
  using Result = http::HttpRequest::FillResult;
  if (request.currentState()->isAborted()) {
    Logger::Info("Request {} was aborted, it will not be filled.", request.requestId());
    return Result::Success;
  }
  const bool dependency = dynamic_cast<const content_system_base::DependencyFile*>(&file_) != nullptr;
  const auto range = requestRange(request);
  Logger::ChannelInfo(offline_products::installProductDebugChannel,
                      "Choosing URL for productId: '{}', file: '{}', hash: '{}', range: '{}'", productId_.str(),
                      file_.installPathFileName(), chunk_.compressedHash, range);
  const auto provider = provider_.lock();
  if (!provider) {
    Logger::Info("Request {} will not continue because its secure URL provider no longer exists.", request.requestId());
    return Result::ConnectionProblemError;
  }
  try {
    const auto url =
        failureType_ == PermanentDownloadFailureType::None
            ? provider->lookUpUrl(productId_, dependency, buildId_, file_, chunk_, generation_, range, context, metrics)
            : provider->retryLookUpUrl(productId_, dependency, buildId_, file_, chunk_, generation_, range, context,
                                       metrics);
    const auto exploded = http::explodeUrl(url);
    request.endpoint = exploded.endpoint;
    request.path = exploded.path;
    request.query = exploded.query;
    return Result::Success;
  } catch (const content_system_base::RetriesCountReached& error) {
    Logger::Error("Filling HttpRequest URL Failed. Error: {}", error.message());
    return Result::RetriesCountReached;
  } catch (const ServerProblemError& error) {
    Logger::Error("Filling HttpRequest URL Failed. Error: {}", error.message());
    return Result::ServerProblemError;
  } catch (const content_system_base::NotAuthorizedError& error) {
    Logger::Error("Filling HttpRequest URL Failed. Error: {}", error.message());
    return Result::NotAuthorizedError;
  } catch (const content_system_base::ConnectionProblemError& error) {
    Logger::Error("Filling HttpRequest URL Failed. Error: {}", error.message());
    return Result::ConnectionProblemError;
  } catch (const std::exception& error) {
    Logger::Error("Filling HttpRequest URL Failed. Error: {}", error.what());
    return Result::ServerProblemError;
  }
}

http::HttpRequest createEmptyFetchFilePartRequest(std::uint64_t offset, std::uint64_t size) {
  http::HttpRequest request(http::HttpRequest::Type::GameDownload,
                            http::HttpRequest::AuthenticationMethod::NoAuthentication,
                            http::HttpRequest::Priority::Medium);
  request.timeout = preferences::ConfigurationProvider::instance().downloadReceiveTimeoutValue().count();
  request.endpoint = {http::Scheme::http, hostNotSet, fundamentals::nullopt};
  request.method = http::HttpMethod::Get;
  request.acceptEncoding = static_cast<std::uint32_t>(http::HttpRequest::AcceptEncoding::Identity);
  request.useETagCache = false;
  if (offset != 0 || size != 0) request.headers.add("Range", rangeHeaderValue(offset, size));
  return request;
}

http::HttpRequest createEmptyFetchFilePartRequest(std::weak_ptr<SecureUrlProvider> provider,
                                                  fundamentals::ProductId productId, std::uint8_t generation,
                                                  const content_system_base::ProductContentFile& file,
                                                  const content_system_base::FileChunk& chunk, std::uint64_t buildId,
                                                  PermanentDownloadFailureType failureType, std::uint64_t offset,
                                                  std::uint64_t size, SubChunkDownloadContext context,
                                                  HostCallback onHostChosen, CdnMetrics& metrics) {
  auto request = createEmptyFetchFilePartRequest(offset, size);
  DownloadRequestFactory factory(std::move(provider), std::move(productId), generation, file, chunk, buildId,
                                 failureType);
  request.setRequestFiller([factory = std::move(factory), context = std::move(context),
                            onHostChosen = std::move(onHostChosen), &metrics](http::HttpRequest& filled) {
    const auto result = factory.fillRequest(filled, context, metrics);
    if (onHostChosen) onHostChosen(filled.endpoint.host);
    return result;
  });
  return request;
}

std::string rangeHeaderValue(std::uint64_t offset, std::uint64_t size) {
  return "bytes=" + std::to_string(offset) + "-" + std::to_string(offset + size - 1);
}

std::string requestRange(const http::HttpRequest& request) { return request.headers.find("Range").value_or(""); }

}  // namespace tavrel::content_system::internals::downloader
