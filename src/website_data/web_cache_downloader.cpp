#include "website_data/web_cache_downloader.h"

#include <algorithm>
#include <future>
#include <mutex>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>
#include <QUrl>

#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "fundamentals/optional_formatter.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/string_algorithms.h"
#include "http/exploded_url.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/json_serializer.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"
#include "service_message_interchange/privileged_service_interface.h"
#include "website_data/web_cache_download_requests.h"

namespace tavrel::website_data {

using fundamentals::Optional;
using internals::AbstractRequest;
using internals::SuccessNotification;
using service_library::Logger;

namespace {

constexpr std::int64_t fileRequestTimeout = 8;
constexpr const char* avatarIdMember = "zarn_image_id";

bool isStoreHost(const http::ServiceEndpoint& endpoint) {
  const auto hosts = preferences::ConfigurationProvider::instance().allHosts();
  if (hosts.contains(endpoint.host)) return true;
  return endpoint.port && hosts.contains(fmt::format("{}:{}", endpoint.host, *endpoint.port));
}

// The normalised URL of a product image: nothing for local files, https for the rest.
Optional<std::string> normalisedProductUrl(const std::string& url) {
  if (url.starts_with("file")) return fundamentals::nullopt;
  if (url.starts_with("https")) return url;
  if (url.starts_with("http")) return "https" + url.substr(4);
  if (url.starts_with("//")) return "https:" + url;
  return url;
}

bool downloadResource(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& signal,
                      const ResourceInfo& resource) {
  try {
    auto request = internals::createWebcacheFileRequest(resource.url, sender.isSignedIn());
    http::HttpResponse response;
    const auto outcome =
        http::synchronous_request::makeRequest(sender, request, response, http::RetryPolicy::SingleAttempt, signal,
                                               fundamentals::stdChronoClock<std::chrono::steady_clock>);
    if (outcome == http::SyncOutcome::Responded && response.isSuccess() && !signal) {
      if (response.content.isEmpty()) {
        Logger::Error("DownloadFile empty for URL {}. Treating as failure.", resource.url);
        return false;
      }
      // Written aside and renamed into place, so that only a whole file ever stands at the path.
      if (!file_system::writeToFile(file_system::Path(resource.path), response.content)) {
        throw error_handling::TracedError(fmt::format("Could not write '{}'.", resource.path));
      }
      return true;
    }
    const auto message =
        fmt::format("Failed downloading web-cache file at URL {} with code '{}'.", resource.url, response.statusCode);
    Logger::Error("{}", message);
    throw error_handling::TracedError(message);
  } catch (const std::exception& error) {
    Logger::Error("DownloadFile failed for URL {}: {}", resource.url, error_handling::shortErrorMessage(error));
  }
  return false;
}

// Under the names the signals spell them with.
void registerSignalTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    qRegisterMetaType<fundamentals::GameReleaseKey>("fundamentals::GameReleaseKey");
    qRegisterMetaType<WebCacheDownloaderRequestStatus>("WebCacheDownloaderRequestStatus");
    qRegisterMetaType<std::vector<ResourceInfo>>("std::vector<ResourceInfo>");
    qRegisterMetaType<UserData>("UserData");
  });
}

WebCacheDownloaderRequestStatus statusOf(bool anyExisted, bool anyDownloaded, bool aborted) {
  if (aborted) return WebCacheDownloaderRequestStatus::UpToDate;
  if (anyExisted)
    return anyDownloaded ? WebCacheDownloaderRequestStatus::Updated : WebCacheDownloaderRequestStatus::UpToDate;
  return anyDownloaded ? WebCacheDownloaderRequestStatus::Downloaded
                       : WebCacheDownloaderRequestStatus::NothingDownloaded;
}

void cleanUpFolder(const ResourceDownloadInfo& info, const fundamentals::AbortSignal& signal) {
  try {
    for (const auto& file :
         file_system::findFiles(file_system::Path(info.path), "*", file_system::FindFilesPolicy::TopDirectoryOnly, 0)) {
      if (signal) return;
      const auto name = file_system::filenameFromPath(file.string());
      const bool named = std::any_of(info.resources.begin(), info.resources.end(), [&](const ResourceInfo& resource) {
        return fundamentals::string_algorithms::matchCaseInsensitive(resource.filename, name);
      });
      if (name != resourceManifestFileName && !named) file_system::deleteFile(file);
    }
  } catch (const std::exception&) {
    Logger::Warning("Error occurred while performing clean-up on existing resources.");
  }
}

std::vector<ResourceInfo> resourcesWithFiles(const ResourceDownloadInfo& info) {
  std::vector<ResourceInfo> present;
  for (const auto& resource : info.resources) {
    const auto file = fundamentals::path_algorithms::appendPath(info.path, resource.filename);
    if (file_system::fileExists(file_system::Path(file))) present.push_back(resource);
  }
  return present;
}

ResourceInfo resourceIn(const std::string& folder, std::string type, std::string filename, std::string url) {
  auto path = fundamentals::path_algorithms::appendPath(folder, filename);
  return ResourceInfo{std::move(type), std::move(filename), std::move(path), std::move(url)};
}

}  // namespace

namespace internals {

std::unique_ptr<SuccessNotification> AbstractRequest::perform(http::AuthenticatedRequestSender& sender,
                                                              const fundamentals::AbortSignal& signal) const {
  const auto info = generateResourceDownloadInfo(sender);
  if (!file_system::directoryExists(file_system::Path(info.path)))
    file_system::createDirectory(file_system::Path(info.path));
  bool anyExisted = false;
  std::vector<std::future<bool>> downloads;
  for (const auto& resource : info.resources) {
    if (signal) break;
    const auto size = file_system::fileSize(file_system::Path(resource.path));
    if (file_system::fileExists(file_system::Path(resource.path)) && size && *size != 0) {
      Logger::Debug("Skipping downloading file from '{}' to '{}': non-empty file exists.", resource.url, resource.path);
      anyExisted = true;
      continue;
    }
    downloads.push_back(
        std::async([&sender, &signal, resource] { return downloadResource(sender, signal, resource); }));
  }
  bool anyDownloaded = false;
  for (auto& download : downloads) anyDownloaded = download.get() || anyDownloaded;
  const auto status = info.resources.empty() ? WebCacheDownloaderRequestStatus::NothingDownloaded
                                             : statusOf(anyExisted, anyDownloaded, static_cast<bool>(signal));
  if (!info.resources.empty()) cleanUpFolder(info, signal);
  return generateSuccessNotification(status, storeResources(info));
}

UserDataDownloadRequest::UserDataDownloadRequest(std::string rootPath, UserData userData)
    : AbstractRequest(std::move(rootPath)), userData_(std::move(userData)) {}

ResourceDownloadInfo UserDataDownloadRequest::generateResourceDownloadInfo(http::AuthenticatedRequestSender&) const {
  ResourceDownloadInfo info{webCachePathForUserData(rootPath_, userData_.userId), {}};
  if (userData_.avatar.empty()) return info;
  Optional<json::Object> avatar;
  try {
    avatar = json::Object::parse(userData_.avatar);
  } catch (const std::exception&) {}
  if (!avatar) return info;
  try {
    for (const auto& member : avatar->keys()) {
      if (member == avatarIdMember) continue;
      auto url = avatar->get<std::string>(member);
      if (auto filename = webCacheFileNameOf(url))
        info.resources.push_back(resourceIn(info.path, "avatar/" + member, std::move(*filename), std::move(url)));
    }
  } catch (const std::exception&) {
    Logger::Warning("WebCacheDownloader could not parse resource JSON for user ID '{}'.", userData_.userId);
  }
  return info;
}

std::vector<ResourceInfo> UserDataDownloadRequest::storeResources(const ResourceDownloadInfo& info) const {
  if (info.resources.empty()) return {};
  auto present = resourcesWithFiles(info);
  json::Object manifest;
  for (const auto& resource : present) manifest.set(resource.type, resource.filename);
  json::JsonSerializer::writeToFile(manifest,
                                    fundamentals::path_algorithms::appendPath(info.path, resourceManifestFileName));
  return present;
}

std::unique_ptr<SuccessNotification> UserDataDownloadRequest::generateSuccessNotification(
    WebCacheDownloaderRequestStatus status, std::vector<ResourceInfo>) const {
  return std::make_unique<UserDataDownloadedNotification>(status, userData_);
}

ProductResourceDownloadRequest::ProductResourceDownloadRequest(std::string rootPath, std::uint64_t userId,
                                                               fundamentals::GameReleaseKey key, ResourceUrls resources,
                                                               Optional<std::string> path)
    : AbstractRequest(std::move(rootPath)),
      userId_(userId),
      key_(std::move(key)),
      resources_(std::move(resources)),
      path_(std::move(path)) {}

ResourceDownloadInfo ProductResourceDownloadRequest::generateResourceDownloadInfo(
    http::AuthenticatedRequestSender&) const {
  ResourceDownloadInfo info{webCachePathForProduct(rootPath_, userId_, key_), {}};
  for (const auto& [type, url] : resources_) {
    auto normalised = normalisedProductUrl(url);
    if (!normalised) continue;
    if (auto filename = webCacheFileNameOf(*normalised))
      info.resources.push_back(resourceIn(info.path, type, std::move(*filename), std::move(*normalised)));
  }
  return info;
}

std::vector<ResourceInfo> ProductResourceDownloadRequest::storeResources(const ResourceDownloadInfo& info) const {
  return resourcesWithFiles(info);
}

std::unique_ptr<SuccessNotification> ProductResourceDownloadRequest::generateSuccessNotification(
    WebCacheDownloaderRequestStatus status, std::vector<ResourceInfo> resources) const {
  return std::make_unique<ResourceDownloadedNotification>(status, key_, std::move(resources));
}

http::HttpRequest createWebcacheFileRequest(const std::string& url, bool signedIn) {
  const auto exploded = http::explodeUrl(url);
  const bool withToken = signedIn && exploded.endpoint.scheme == http::Scheme::https && isStoreHost(exploded.endpoint);
  http::HttpRequest request(withToken, http::HttpRequest::Type::Normal, http::HttpRequest::Priority::Low);
  request.method = http::HttpMethod::Get;
  request.endpoint = exploded.endpoint;
  request.path = exploded.path;
  request.query = exploded.query;
  request.timeout = fileRequestTimeout;
  return request;
}

Optional<std::string> webCacheFileNameOf(const std::string& url) {
  try {
    const auto exploded = http::explodeUrl(url);
    const auto path = exploded.path.toStdString();
    if (path.empty()) {
      Logger::Warning("Invalid URI syntax received by WebCacheDownloader (path is empty): {}", url);
      return fundamentals::nullopt;
    }
    const auto encodedName = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    if (encodedName.empty()) {
      Logger::Warning("Invalid URI syntax received by WebCacheDownloader (filename is empty): {}", url);
      return fundamentals::nullopt;
    }
    const auto name = QUrl::fromPercentEncoding(QByteArray::fromStdString(encodedName)).toStdString();
    // A name from outside becomes a file in the request's folder only when it cannot reach out of
    // it or stand in for the manifest.
    if (isPlainFileName(name) && !fundamentals::string_algorithms::matchCaseInsensitive(name, resourceManifestFileName))
      return name;
  } catch (const std::exception&) {}
  Logger::Warning("Invalid URI syntax received by WebCacheDownloader: {}.", url);
  return fundamentals::nullopt;
}

}  // namespace internals

WebCacheDownloader::WebCacheDownloader(service_message_interchange::PrivilegedServiceInterface& privilegedService,
                                       std::string rootPath, http::AuthenticatedRequestSender& sender)
    : rootPath_(std::move(rootPath)), sender_(sender), executor_("Web-cache downloader", 3) {
  registerSignalTypes();
  downloads_.signal(fundamentals::AbortReason::AuthLost);
  executor_.runProducer<void*>(
      "Create web-cache directory",
      [this, &privilegedService](const fundamentals::AbortSignal&) {
        file_system::createDirectory(file_system::Path(rootPath_));
        privilegedService.fixPrivileges(rootPath_);
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [](void*&&) {},
      [](const std::exception& error) {
        Logger::Error("WebCacheDownloader initialization error: {}", error_handling::shortErrorMessage(error));
      });
}

WebCacheDownloader::~WebCacheDownloader() {
  Logger::Info("WebCacheDownloader shutting down.");
  try {
    if (!downloads_) downloads_.signal(fundamentals::AbortReason::ClientShutdown);
    executor_.shutdown();
  } catch (const error_handling::TracedError&) {
    Logger::Warning("An exception has occurred during WebCacheDownloader shutdown.");
  } catch (const std::exception& error) {
    Logger::Warning("An exception has occurred during WebCacheDownloader shutdown: {}", error.what());
  } catch (...) {
    Logger::Warning("An unknown exception has occurred during WebCacheDownloader shutdown.");
  }
}

void WebCacheDownloader::setDownloadsEnabled(bool enabled) {
  if (enabled) {
    downloads_.reset();
  } else if (!downloads_) {
    downloads_.signal(fundamentals::AbortReason::AuthLost);
  }
}

void WebCacheDownloader::requestUserDataResources(const UserData& userData) {
  schedule(std::make_shared<internals::UserDataDownloadRequest>(rootPath_, userData),
           "user resources for " + std::to_string(userData.userId));
}

void WebCacheDownloader::requestProductResources(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                                                 const ResourceUrls& resources, const Optional<std::string>& path) {
  if (resources.empty()) return;
  schedule(std::make_shared<internals::ProductResourceDownloadRequest>(rootPath_, userId, key, resources, path),
           fmt::format("product resources for '{}' (path: {})", key, path));
}

void WebCacheDownloader::schedule(std::shared_ptr<const AbstractRequest> request, const std::string& description) {
  executor_.runProducer<std::shared_ptr<SuccessNotification>>(
      "Schedule request for " + description,
      [this, request](const fundamentals::AbortSignal&) {
        return std::shared_ptr<SuccessNotification>(request->perform(sender_, downloads_));
      },
      [this](std::shared_ptr<SuccessNotification>&& notification) {
        if (const auto* resources =
                dynamic_cast<const internals::ResourceDownloadedNotification*>(notification.get())) {
          emit resourceDownloaded(resources->key, resources->status, resources->resources);
        } else if (const auto* user =
                       dynamic_cast<const internals::UserDataDownloadedNotification*>(notification.get())) {
          emit userDataDownloaded(user->userData, user->status);
        } else {
          Logger::Error("Unrecognized WebCacheDownloader internal notification");
        }
      },
      [](const std::exception& error) {
        Logger::Warning("WebCacheDownloader error: {}", error_handling::shortErrorMessage(error));
      });
}

void WebCacheDownloader::serviceCalls() { executor_.runConsumers(std::chrono::milliseconds(0)); }

bool WebCacheDownloader::anyExecutorsRunning() const { return executor_.executingCount() > 0; }

}  // namespace tavrel::website_data
