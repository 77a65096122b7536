#pragma once
// The game library's way to a release's cached images: which are cached for a user, fetching
// them through the web-cache downloader, deleting them, and checking in the background that the
// cached files are still there (a failed check asks for a new fetch on the game-data queue).
//
//   ProductImagesManager images(downloader, sharedExecutor);
//   if (auto urls = images.cached(db.session(), userId, key)) show(*urls);   // type -> file URL
//   else images.fetchAndSerialize(userId, key, {{"image/logo", "https://img/logo.png"}});
//   images.verifyCacheIntegrity(key, *urls);                                  // on the executor

#include <cstdint>
#include <map>
#include <string>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace tavrel::scheduling {
class OperationExecutor;
}  // namespace tavrel::scheduling

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::website_data {

class WebCacheDownloaderInterface;

// Image type to URL (remote, or a file URL once cached).
using ImageUrls = std::map<std::string, std::string>;

class ProductImagesManagerInterface {
public:
  virtual ~ProductImagesManagerInterface() = default;
  // Nothing when the release has no web cache for the user; else its images (possibly none).
  virtual fundamentals::Optional<ImageUrls> cached(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                                                   const fundamentals::GameReleaseKey& key) const = 0;
  virtual void fetchAndSerialize(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                                 const ImageUrls& images) = 0;
  // The release's folder, rows and resources for the user.
  virtual void deleteCached(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                            const fundamentals::GameReleaseKey& key) const = 0;
  virtual const std::string& webCacheRootPath() const = 0;
  // Files given as file URLs or local paths; the first missing or empty one is reported.
  virtual void verifyCacheIntegrity(const fundamentals::GameReleaseKey& key, const ImageUrls& files) const = 0;
};

class ProductImagesManager : public ProductImagesManagerInterface {
public:
  // Both must outlive the manager.
  ProductImagesManager(WebCacheDownloaderInterface& downloader, scheduling::OperationExecutor& executor);

  fundamentals::Optional<ImageUrls> cached(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                                           const fundamentals::GameReleaseKey& key) const override;
  void fetchAndSerialize(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                         const ImageUrls& images) override;
  void deleteCached(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                    const fundamentals::GameReleaseKey& key) const override;
  const std::string& webCacheRootPath() const override;
  void verifyCacheIntegrity(const fundamentals::GameReleaseKey& key, const ImageUrls& files) const override;

private:
  WebCacheDownloaderInterface& downloader_;
  scheduling::OperationExecutor& executor_;
};

}  // namespace tavrel::website_data
