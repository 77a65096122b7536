#pragma once
// Fills the web cache in the background: the signed-in user's avatar images (with the user
// folder's "resources.json") and the images of a release. Each request is one operation of the
// downloader's executor (at most 3 at once); each file of a request is fetched on a thread of
// its own. A finished request is reported by a Qt signal emitted inside `serviceCalls`, on the
// thread that calls it.
//
//   WebCacheDownloader downloader(privilegedService, ApplicationEnvironment::GetWebcachePath(), sender);
//   QObject::connect(&downloader, &WebCacheDownloader::resourceDownloaded, &library, &Library::onImages);
//   downloader.setDownloadsEnabled(true);                      // downloads start disabled
//   downloader.requestProductResources(userId, key, {{"image/logo", "https://img/logo.png"}}, {});
//   ... every step of the owner's loop:
//   downloader.serviceCalls();
//
// Files are written under a temporary name and renamed into place once complete, so a failed
// or cut-off download leaves nothing behind. A file name from a URL is used only when it is a
// plain name in the request's folder. The access token goes only over https to the store's own
// configured hosts.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QMetaType>
#include <QObject>

#include "fundamentals/abort_signal.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "scheduling/operation_executor.h"
#include "website_data/user_data_monitor.h"
#include "website_data/web_cache_records.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::service_message_interchange {
class PrivilegedServiceInterface;
}  // namespace tavrel::service_message_interchange

namespace tavrel::website_data {

namespace internals {
class AbstractRequest;
}  // namespace internals

enum class WebCacheDownloaderRequestStatus : std::int32_t {
  // A file existed and nothing was downloaded; also every aborted request.
  UpToDate = 0,
  // A file existed and a download succeeded.
  Updated = 1,
  // No file existed and a download succeeded.
  Downloaded = 2,
  // No file existed and nothing was downloaded, also for a request without resources.
  NothingDownloaded = 3,
};

struct ResourceDownloadInfo {
  // The request's folder.
  std::string path;
  std::vector<ResourceInfo> resources;
};

// Resource type to URL.
using ResourceUrls = std::map<std::string, std::string>;

class WebCacheDownloaderInterface {
public:
  virtual ~WebCacheDownloaderInterface() = default;
  virtual void requestUserDataResources(const UserData& userData) = 0;
  // `path` only names the operation in logs.
  virtual void requestProductResources(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                                       const ResourceUrls& resources,
                                       const fundamentals::Optional<std::string>& path) = 0;
  virtual const std::string& webCacheRootPath() const = 0;
};

class WebCacheDownloader : public QObject, public WebCacheDownloaderInterface {
  Q_OBJECT

public:
  // Creates the root and asks the privileged service to fix its permissions, in the background.
  WebCacheDownloader(service_message_interchange::PrivilegedServiceInterface& privilegedService, std::string rootPath,
                     http::AuthenticatedRequestSender& sender);
  // Stops every download; no signal follows.
  ~WebCacheDownloader() override;

  // Disabled, requests only report the files they already have.
  void setDownloadsEnabled(bool enabled);
  void requestUserDataResources(const UserData& userData) override;
  // An empty map schedules nothing.
  void requestProductResources(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                               const ResourceUrls& resources, const fundamentals::Optional<std::string>& path) override;
  const std::string& webCacheRootPath() const override { return rootPath_; }

  // Emits the signals of finished requests.
  void serviceCalls();
  bool anyExecutorsRunning() const;

signals:
  void resourceDownloaded(fundamentals::GameReleaseKey productDetails, WebCacheDownloaderRequestStatus status,
                          std::vector<ResourceInfo> downloadedResources);
  void userDataDownloaded(UserData userData, WebCacheDownloaderRequestStatus status);

private:
  void schedule(std::shared_ptr<const internals::AbstractRequest> request, const std::string& description);

  fundamentals::AbortSignal downloads_;
  std::string rootPath_;
  http::AuthenticatedRequestSender& sender_;
  scheduling::OperationExecutor executor_;
};

}  // namespace tavrel::website_data

// The signals' arguments, for connections that queue them to another thread.
Q_DECLARE_METATYPE(tavrel::fundamentals::GameReleaseKey)
Q_DECLARE_METATYPE(tavrel::website_data::WebCacheDownloaderRequestStatus)
Q_DECLARE_METATYPE(std::vector<tavrel::website_data::ResourceInfo>)
Q_DECLARE_METATYPE(tavrel::website_data::UserData)
