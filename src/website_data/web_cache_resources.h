#pragma once
// The read side of the web cache: for one folder, the map from resource type to the file URL
// of the cached file, which the client's pages get in place of the remote image. The user set
// reads the user folder's "resources.json"; the product set reads the release's rows of the
// product database.
//
//   UserDataWebCacheResources avatars(webCacheRoot, userId);
//   avatars.reload();
//   page.setAvatar(avatars.value("avatar/menu_big_2"));     // "file:///.../user/big.png" or ""
//
//   ProductWebCacheResources images(db.session(), webCacheRoot, key, userId);
//   images.reload();
//   images.removeAll();                                      // folder, rows and map
//
// Reloads never throw for missing or unreadable data: they log and leave the map as far as it
// was read. Entries whose file name is not a plain name are left out. Not synchronised: the
// owner serialises its calls.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fundamentals/game_release_key.h"

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::website_data {

class WebCacheResource;

class WebCacheResources {
public:
  using Resources = std::map<std::string, std::string>;

  WebCacheResources(std::string fullPath, std::uint64_t userId);
  virtual ~WebCacheResources();

  virtual void reload() = 0;
  // Deletes the set's folder and what records it, then reloads (empty).
  virtual void removeAll() = 0;

  bool empty() const { return resources_.empty(); }
  std::size_t size() const { return resources_.size(); }
  // The URL of the type; empty when the type is not loaded.
  std::string value(const std::string& type) const;
  std::uint64_t userId() const { return userId_; }
  const std::string& fullPath() const { return fullPath_; }
  const Resources& resources() const { return resources_; }

protected:
  void logLoadedResources() const;

  Resources resources_;
  std::string fullPath_;
  std::uint64_t userId_;
};

class UserDataWebCacheResources : public WebCacheResources {
public:
  UserDataWebCacheResources(const std::string& webCacheRoot, std::uint64_t userId);

  void reload() override;
  void removeAll() override;
};

class ProductWebCacheResources : public WebCacheResources {
public:
  // Throws `TracedError` when the key gives no folder name. The session must outlive the set.
  ProductWebCacheResources(sql_fundamentals::DatabaseSession& session, const std::string& webCacheRoot,
                           fundamentals::GameReleaseKey key, std::uint64_t userId);

  void reload() override;
  void removeAll() override;

  // Type to the file URL of the folder's file; a later resource of a type wins.
  static Resources FilePathUrls(const std::string& folder, const std::vector<WebCacheResource>& resources);

private:
  sql_fundamentals::DatabaseSession& session_;
  fundamentals::GameReleaseKey key_;
};

}  // namespace tavrel::website_data
