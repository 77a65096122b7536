#pragma once
// The web cache of the images the client's pages show: files in one folder per user and release
// below the web-cache root, and rows of the product database that say which file holds which
// image type of which release for which user.
//
//   root/1234/user                    the user's avatars and their "resources.json"
//   root/1234/zarn/1000000001         the images of release zarn_1000000001 for user 1234
//   root/1234-test/...                the same user in the environment named "test"
//
//   db.session() << WebCacheResource(key, "image/logo", "logo.png", userId);   // Inserted / Updated
//   for (const auto& resource : allWebCacheResources(db.session(), key, userId)) show(resource.filename());
//   removeWebCacheResourcesOf(db.session(), key, userId);                      // the resources go too
//
// A folder name or a file name that is not a plain name (empty, ".", "..", or holding a path
// separator) is never used: folders refuse such names, readers skip such rows, so nothing of
// the cache ever reaches outside its root.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fundamentals/game_release_key.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::website_data {

// One file of a web-cache request.
struct ResourceInfo {
  std::string type;
  // A bare file name: the last component of the URL's path.
  std::string filename;
  // The request's folder joined with `filename`.
  std::string path;
  std::string url;

  friend bool operator==(const ResourceInfo&, const ResourceInfo&) = default;
};

// The user folder's manifest (resource type to file name); never removed by a clean-up.
extern const std::string resourceManifestFileName;

class WebCacheResource : public sql_fundamentals::Entity {
public:
  WebCacheResource(fundamentals::GameReleaseKey releaseKey, std::string type, std::string filename,
                   std::uint64_t userId);
  // The key of a read: no file name.
  WebCacheResource(fundamentals::GameReleaseKey releaseKey, std::string type, std::uint64_t userId);

  const fundamentals::GameReleaseKey& releaseKey() const { return releaseKey_; }
  const std::string& type() const { return type_; }
  const std::string& filename() const { return filename_; }
  std::uint64_t userId() const { return userId_; }

  // `Retrieved` with type and file name, or `MissingEntity`.
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> retrieve(
      sql_fundamentals::DatabaseSession& session) override;
  // `AlreadyUpToDate` without writing when the stored row is the same, else `Updated` or
  // `Inserted` (with the release key, user and type rows it needs).
  std::pair<sql_fundamentals::DatabaseOperationResult, std::string> store(
      sql_fundamentals::DatabaseSession& session) const override;
  // The resource row only; the release's web cache stays.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  friend bool operator==(const WebCacheResource& left, const WebCacheResource& right);

private:
  fundamentals::GameReleaseKey releaseKey_;
  std::string type_;
  std::string filename_;
  std::uint64_t userId_;
};

using WebCacheResourcesByRelease = std::unordered_map<fundamentals::GameReleaseKey, std::vector<WebCacheResource>>;

bool isWebCacheStored(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                      std::uint64_t userId);
// A plain insert: fails on the table's unique pair when the row exists (remove it first).
void storeEmptyWebCache(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                        std::uint64_t userId);
// False, writing nothing, when the type already names this file.
bool storeResourceInDb(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                       std::uint64_t userId, const ResourceInfo& resource);
std::vector<WebCacheResource> allWebCacheResources(sql_fundamentals::DatabaseSession& session,
                                                   const fundamentals::GameReleaseKey& key, std::uint64_t userId);
// One entry per web cache of the user, an empty list for a cache without resources.
WebCacheResourcesByRelease allWebCacheResources(sql_fundamentals::DatabaseSession& session, std::uint64_t userId);
// The release's web cache and, by cascade, its resources.
void removeWebCacheResourcesOf(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                               std::uint64_t userId);

// Empty in production, else "-" and the environment's name; read once per process.
const std::string& webCacheFolderSuffix();
std::string webCachePathForUserData(const std::string& root, std::uint64_t userId);
// Throws `TracedError` when the release's id leaves no plain folder name.
std::string webCachePathForProduct(const std::string& root, std::uint64_t userId,
                                   const fundamentals::GameReleaseKey& key);

namespace internals {
std::string webCacheFolderSuffixFor(bool production, const std::string& environmentName);
// Not empty, not "." or "..", and without "/", "\" or a NUL character.
bool isPlainFileName(const std::string& name);
}  // namespace internals

}  // namespace tavrel::website_data
