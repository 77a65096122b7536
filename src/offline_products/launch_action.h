#pragma once
// Play tasks of a game as its game info files list them: an executable of the game folder with
// its arguments, or a link. Reading a play-task object checks it; the records the product
// database keeps are made from them and matched back to them.
//
//   LaunchAction task(title, *playTaskObject, fileWorkingDir, gameFolder);   // throws when invalid
//   if (task.isPrimary) launch(task.path, task.arguments);

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::sql_fundamentals {
class PlayTask;
class UserPlayTasks;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::offline_products {

class MiniManifestContents;

enum class LaunchType : std::int32_t { undefined = 0, fileTask = 4, urlTask = 5 };

enum class LaunchCategory : std::int32_t {
  undefined = 0,
  game = 1,
  launcher = 2,
  tool = 3,
  document = 4,
  linked_executable = 5,
  other = 6,
};

enum class AdditionalPathType : std::int32_t { filesystemPath = 1, registry = 2 };

// "filesystemPath" or "registry", exactly; throws `std::logic_error` otherwise.
AdditionalPathType toAdditionalPathType(const std::string& text);

class AdditionalPath {
public:
  AdditionalPath() = default;
  AdditionalPath(AdditionalPathType type, std::string path, fundamentals::Optional<std::string> valueName);
  // A file-system path has its leading folder tag expanded and must stay inside that folder
  // (without a tag: inside the game folder); throws `TracedError` otherwise.
  AdditionalPath(const Poco::JSON::Object& object, const fundamentals::Optional<std::string>& gameFolder);

  AdditionalPathType type{};
  std::string path;
  fundamentals::Optional<std::string> valueName;
};

bool operator==(const AdditionalPath& first, const AdditionalPath& second);

class LaunchAction {
public:
  LaunchAction() = default;
  LaunchAction(const LaunchType& type, const LaunchCategory& category, std::string productTitle, std::string name,
               std::string path, std::string arguments, std::string workingDir, std::string link, bool isPrimary,
               bool isHidden, bool runAsAdmin, std::vector<AdditionalPath> additionalPaths);
  // One play-task object of a game info file; a file task's "path" and "workingDir" must be
  // relative and stay inside the game folder.
  LaunchAction(const std::string& productTitle, const Poco::JSON::Object& object, const std::string& workingDir,
               const std::string& gameFolder);

  // Equal in kind, category, path, arguments, working folder and link.
  bool operator==(const LaunchAction& other) const;
  bool operator!=(const LaunchAction& other) const { return !(*this == other); }

  LaunchType type = LaunchType::undefined;
  LaunchCategory category = LaunchCategory::undefined;
  std::string productTitle;
  std::string name = "Default";
  std::string path;
  std::string arguments;
  std::string workingDir;
  std::string link;
  bool isPrimary = false;
  bool isHidden = false;
  bool runAsAdmin = false;
  std::vector<AdditionalPath> additionalPaths;
};

// Appends `further` after one blank when `parameters` is not empty ("a" + "" gives "a ").
void concatenateLaunchParameters(std::string& parameters, const std::string& further);

// The records of the visible play tasks, ordered by their position among all tasks.
std::unordered_set<sql_fundamentals::PlayTask> convertMiniManifestToPlayTasks(const MiniManifestContents& contents,
                                                                              const fundamentals::GameReleaseKey& key);
// The same records as the play tasks of `userId` (0: no particular user).
sql_fundamentals::UserPlayTasks covertMiniManifestToUserPlayTasks(const MiniManifestContents& contents,
                                                                  std::uint64_t userId = 0);

}  // namespace tavrel::offline_products

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::offline_products::LaunchCategory> {
  static std::string toValueName(const offline_products::LaunchCategory& category);
};
