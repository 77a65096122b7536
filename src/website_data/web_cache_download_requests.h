#pragma once
// The two requests of the web-cache downloader: what each downloads into which folder, how a
// request runs, and what it reports. Internal to the downloader; apart for its tests.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "website_data/web_cache_downloader.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
class HttpRequest;
}  // namespace tavrel::http

namespace tavrel::website_data::internals {

struct SuccessNotification {
  explicit SuccessNotification(WebCacheDownloaderRequestStatus status) : status(status) {}
  virtual ~SuccessNotification() = default;
  WebCacheDownloaderRequestStatus status;
};

struct UserDataDownloadedNotification : SuccessNotification {
  UserDataDownloadedNotification(WebCacheDownloaderRequestStatus status, UserData userData)
      : SuccessNotification(status), userData(std::move(userData)) {}
  UserData userData;
};

struct ResourceDownloadedNotification : SuccessNotification {
  ResourceDownloadedNotification(WebCacheDownloaderRequestStatus status, fundamentals::GameReleaseKey key,
                                 std::vector<ResourceInfo> resources)
      : SuccessNotification(status), key(std::move(key)), resources(std::move(resources)) {}
  fundamentals::GameReleaseKey key;
  std::vector<ResourceInfo> resources;
};

class AbstractRequest {
public:
  explicit AbstractRequest(std::string rootPath) : rootPath_(std::move(rootPath)) {}
  virtual ~AbstractRequest() = default;

  // Downloads the missing files, removes the folder's files that no resource names, and reports.
  std::unique_ptr<SuccessNotification> perform(http::AuthenticatedRequestSender& sender,
                                               const fundamentals::AbortSignal& signal) const;
  // The resources whose files are there (the user request also writes its manifest).
  virtual std::vector<ResourceInfo> storeResources(const ResourceDownloadInfo& info) const = 0;
  virtual ResourceDownloadInfo generateResourceDownloadInfo(http::AuthenticatedRequestSender& sender) const = 0;
  virtual std::unique_ptr<SuccessNotification> generateSuccessNotification(
      WebCacheDownloaderRequestStatus status, std::vector<ResourceInfo> resources) const = 0;

protected:
  std::string rootPath_;
};

class UserDataDownloadRequest : public AbstractRequest {
public:
  UserDataDownloadRequest(std::string rootPath, UserData userData);

  std::vector<ResourceInfo> storeResources(const ResourceDownloadInfo& info) const override;
  // "avatar/<member>" for each member of the avatar JSON but "zarn_image_id".
  ResourceDownloadInfo generateResourceDownloadInfo(http::AuthenticatedRequestSender& sender) const override;
  std::unique_ptr<SuccessNotification> generateSuccessNotification(WebCacheDownloaderRequestStatus status,
                                                                   std::vector<ResourceInfo> resources) const override;

private:
  UserData userData_;
};

class ProductResourceDownloadRequest : public AbstractRequest {
public:
  ProductResourceDownloadRequest(std::string rootPath, std::uint64_t userId, fundamentals::GameReleaseKey key,
                                 ResourceUrls resources, fundamentals::Optional<std::string> path);

  std::vector<ResourceInfo> storeResources(const ResourceDownloadInfo& info) const override;
  // URLs in type order: "file" ones skipped, plain http and scheme-less ones made https.
  ResourceDownloadInfo generateResourceDownloadInfo(http::AuthenticatedRequestSender& sender) const override;
  std::unique_ptr<SuccessNotification> generateSuccessNotification(WebCacheDownloaderRequestStatus status,
                                                                   std::vector<ResourceInfo> resources) const override;

private:
  std::uint64_t userId_;
  fundamentals::GameReleaseKey key_;
  ResourceUrls resources_;
  fundamentals::Optional<std::string> path_;
};

// A GET of one file: low priority, one attempt of 8 s. It carries the access token only when the
// user is signed in and the URL is https on one of the store's configured hosts.
http::HttpRequest createWebcacheFileRequest(const std::string& url, bool signedIn);

// The plain file name that ends the URL's path (percent-decoded); empty when the URL cannot be
// split, its path or name is empty, or the name could leave the folder or is the manifest's.
fundamentals::Optional<std::string> webCacheFileNameOf(const std::string& url);

}  // namespace tavrel::website_data::internals
