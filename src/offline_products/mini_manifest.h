#pragma once
// The game info files of a game folder ("Contents/Resources/.zarngame-*.info",
// "zarngame-*.info" and the build id file "zarngame-*.id") read, merged and checked into one
// `MiniManifestContents` per product, and a process-wide cache of 256 products in front of it.
//
//   MiniManifestContents contents(gameFolder, productId, false);   // cached unless reloading
//   if (auto primary = contents.primaryPlayTask()) launch(*primary);
//   MiniManifestContents::removeFromCache(productId);

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "error_handling/traced_error.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"
#include "offline_products/launch_action.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::offline_products {

class MiniManifestLoadingError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

class NoMiniManifestFoundError : public MiniManifestLoadingError {
public:
  using MiniManifestLoadingError::MiniManifestLoadingError;
};

class MiniManifestContents {
public:
  MiniManifestContents();
  explicit MiniManifestContents(std::string installationPath);
  MiniManifestContents(fundamentals::ProductId productId, std::string installationPath,
                       std::map<fundamentals::ProductId, std::string> dlcs, fundamentals::language::Language language,
                       std::string name, std::vector<LaunchAction> playTasks,
                       fundamentals::Optional<std::uint64_t> buildId);
  // The cached read: the cache answers for the same product in the same game folder unless
  // `reload` is set; otherwise the folder is loaded and its contents replace the cached ones.
  MiniManifestContents(const std::string& gameFolder, const fundamentals::ProductId& productId, bool reload);

  static void removeFromCache(const fundamentals::ProductId& productId);

  // Adds each problem to `problems`; true when it is empty afterwards.
  bool verifyMiniManifestLogic(std::set<std::string>& problems) const;
  std::vector<LaunchAction> gamePlayTasks() const;
  fundamentals::Optional<LaunchAction> primaryPlayTask() const;
  // Once some task is a game, tasks without a category become other.
  void adjustPlayTaskCategories();
  bool arePlayTaskCategoriesDefined() const;
  // The play task a stored record was made from.
  LaunchAction launchAction(const sql_fundamentals::PlayTask& record) const;

  fundamentals::ProductId productId;
  std::string installationPath;
  std::map<fundamentals::ProductId, std::string> dlcs;
  fundamentals::language::Language language;
  std::string name;
  std::vector<LaunchAction> playTasks;
  fundamentals::Optional<std::uint64_t> buildId;
};

class MiniManifestLoader {
public:
  struct RawMiniManifest {
    explicit RawMiniManifest(std::string filePath) : filePath(std::move(filePath)) {}

    fundamentals::ProductId productId;
    fundamentals::ProductId rootGameId;
    std::string languageName;
    std::string name;
    std::string workingDir;
    std::vector<LaunchAction> playTasks;
    std::string filePath;
    std::string clientId;
    std::string clientSecret;
    fundamentals::Optional<std::uint64_t> buildId;
  };

  MiniManifestLoader(fundamentals::Optional<fundamentals::ProductId> expectedProductId, std::string gameFolder);

  // Throws `NoMiniManifestFoundError` when no file could be read, `MiniManifestLoadingError`
  // for other faults of the files.
  MiniManifestContents loadMiniManifests();
  void parseRawMiniManifest(const Poco::JSON::Object& object, RawMiniManifest& raw) const;
  void mergeRawMiniManifestIntoContents(const RawMiniManifest& raw, MiniManifestContents& contents) const;

private:
  fundamentals::Optional<fundamentals::ProductId> expectedProductId_;
  std::string gameFolder_;
};

}  // namespace tavrel::offline_products
