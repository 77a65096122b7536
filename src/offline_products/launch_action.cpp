#include "offline_products/launch_action.h"

#include <array>
#include <filesystem>
#include <sstream>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "file_system/path.h"
#include "fundamentals/bad_optional_access.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/string_algorithms.h"
#include "json/json_utilities.h"
#include "offline_products/mini_manifest.h"
#include "operating_system/system_tags.h"
#include "service_library/logger.h"
#include "sql_fundamentals/play_task.h"
#include "sql_fundamentals/user_play_tasks.h"

namespace tavrel::offline_products {

using error_handling::TracedError;
using fundamentals::Optional;
using service_library::Logger;

namespace {

std::string optionalText(const Poco::JSON::Object& object, const std::string& key) {
  if (object.isNull(key)) return {};
  try {
    return object.get(key).convert<std::string>();
  } catch (const Poco::Exception&) {
    return {};
  }
}

bool optionalFlag(const Poco::JSON::Object& object, const std::string& key) {
  if (object.isNull(key)) return false;
  try {
    return object.get(key).convert<bool>();
  } catch (const Poco::Exception&) {
    return false;
  }
}

// Game data must not aim a launch or a path anywhere else on the machine.
bool staysInsideFolder(const std::string& relative) {
  const std::filesystem::path path(relative);
  if (path.is_absolute() || path.has_root_name() || path.has_root_directory()) return false;
  const auto normal = path.lexically_normal();
  return normal.empty() || *normal.begin() != "..";
}

bool startsWithSystemTag(const std::string& path) {
  for (const auto& tag : operating_system::system_tags::systemTags()) {
    if (path.rfind("<?" + tag + "?>", 0) == 0) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 7> launchCategoryNames = {
    "undefined", "game", "launcher", "tool", "document", "linked_executable", "other"};

}  // namespace

AdditionalPathType toAdditionalPathType(const std::string& text) {
  if (text == "filesystemPath") return AdditionalPathType::filesystemPath;
  if (text == "registry") return AdditionalPathType::registry;
  throw std::logic_error("Unrecognized AdditionalPathType value: " + text);
}

AdditionalPath::AdditionalPath(AdditionalPathType type, std::string path, Optional<std::string> valueName)
    : type(type), path(std::move(path)), valueName(std::move(valueName)) {}

AdditionalPath::AdditionalPath(const Poco::JSON::Object& object, const Optional<std::string>& gameFolder) {
  type = toAdditionalPathType(
      json::extractField<std::string, TracedError>("extracing additional path type", object, "type"));
  path = json::extractField<std::string, TracedError>("extracting path", object, "path");
  if (type == AdditionalPathType::filesystemPath) {
    if (!startsWithSystemTag(path) && !staysInsideFolder(path)) {
      throw TracedError(fmt::format("The additional path '{}' leaves the game folder.", path));
    }
    path = operating_system::system_tags::expandSystemTagsInPath(path, gameFolder);
  }
  if (type == AdditionalPathType::registry && !object.has("valueName")) {
    std::ostringstream text;
    object.stringify(text);
    throw TracedError(fmt::format("Registry AdditionalPath has to have specified valueName, JSON: {}.", text.str()));
  }
  valueName = json::extractOptionalField<std::string, TracedError>("extracting value name", object, "valueName");
}

bool operator==(const AdditionalPath& first, const AdditionalPath& second) {
  return first.type == second.type && first.path == second.path && first.valueName == second.valueName;
}

LaunchAction::LaunchAction(const LaunchType& type, const LaunchCategory& category, std::string productTitle,
                           std::string name, std::string path, std::string arguments, std::string workingDir,
                           std::string link, bool isPrimary, bool isHidden, bool runAsAdmin,
                           std::vector<AdditionalPath> additionalPaths)
    : type(type),
      category(category),
      productTitle(std::move(productTitle)),
      name(std::move(name)),
      path(std::move(path)),
      arguments(std::move(arguments)),
      workingDir(std::move(workingDir)),
      link(std::move(link)),
      isPrimary(isPrimary),
      isHidden(isHidden),
      runAsAdmin(runAsAdmin),
      additionalPaths(std::move(additionalPaths)) {
  if (type == LaunchType::fileTask && this->path.empty()) {
    throw TracedError("The play task has a File launch type without a path value.");
  }
  if (type == LaunchType::urlTask && this->link.empty()) {
    throw TracedError("The play task has a URL launch type without a link value.");
  }
  if (this->name.empty()) {
    if (isPrimary) {
      this->name = "Play";
    } else {
      Logger::Warning("Play task name is empty for {}.", this->path);
    }
  }
}

namespace {

LaunchAction readPlayTask(const std::string& productTitle, const Poco::JSON::Object& object,
                          const std::string& fileWorkingDir, const std::string& gameFolder) {
  const std::string typeText = fundamentals::string_algorithms::toLower(optionalText(object, "type"));
  if (typeText.empty()) throw TracedError("Missing Type from play task.");
  LaunchType type;
  if (typeText == "urltask") {
    type = LaunchType::urlTask;
  } else if (typeText == "filetask") {
    type = LaunchType::fileTask;
  } else {
    throw TracedError("Unknown type supplied to play task.");
  }

  const std::string categoryText = fundamentals::string_algorithms::toLower(optionalText(object, "category"));
  LaunchCategory category = LaunchCategory::other;
  if (categoryText.empty()) category = LaunchCategory::undefined;
  for (int number = 1; number <= 4; ++number) {
    if (categoryText == launchCategoryNames[static_cast<std::size_t>(number)]) {
      category = static_cast<LaunchCategory>(number);
    }
  }

  const bool isFile = type == LaunchType::fileTask;
  std::string path = isFile ? optionalText(object, "path") : std::string();
  std::string workingDir = isFile ? optionalText(object, "workingDir") : fileWorkingDir;
  if (isFile && (!staysInsideFolder(path) || !staysInsideFolder(workingDir))) {
    throw TracedError("The play task's path or working folder leaves the game folder.");
  }
  std::string link;
  if (!isFile) {
    for (const char* key : {"link", "Link", "URL", "url"}) {
      link = optionalText(object, key);
      if (!link.empty()) break;
    }
  }

  std::vector<AdditionalPath> additionalPaths;
  if (!object.isNull("additionalPaths")) {
    Poco::JSON::Array::Ptr array;
    const auto& value = object.get("additionalPaths");
    if (value.type() == typeid(Poco::JSON::Array::Ptr)) {
      array = value.extract<Poco::JSON::Array::Ptr>();
    } else if (value.type() == typeid(Poco::JSON::Array)) {
      array = new Poco::JSON::Array(value.extract<Poco::JSON::Array>());
    } else {
      std::ostringstream text;
      object.stringify(text);
      throw TracedError(fmt::format("Additional paths aren't an array. Object: {}.", text.str()));
    }
    for (std::size_t index = 0; index < array->size(); ++index) {
      additionalPaths.emplace_back(*array->getObject(static_cast<unsigned int>(index)).get(), gameFolder);
    }
  }

  return LaunchAction(type, category, productTitle, optionalText(object, "name"), std::move(path),
                      isFile ? optionalText(object, "arguments") : std::string(), std::move(workingDir),
                      std::move(link), optionalFlag(object, "isPrimary"), optionalFlag(object, "isHidden"),
                      optionalFlag(object, "runAsAdmin"), std::move(additionalPaths));
}

}  // namespace

LaunchAction::LaunchAction(const std::string& productTitle, const Poco::JSON::Object& object,
                           const std::string& workingDir, const std::string& gameFolder)
    : LaunchAction(readPlayTask(productTitle, object, workingDir, gameFolder)) {}

bool LaunchAction::operator==(const LaunchAction& other) const {
  return type == other.type && category == other.category && path == other.path && arguments == other.arguments &&
         workingDir == other.workingDir && link == other.link;
}

void concatenateLaunchParameters(std::string& parameters, const std::string& further) {
  if (!parameters.empty()) parameters += ' ';
  parameters += further;
}

std::unordered_set<sql_fundamentals::PlayTask> convertMiniManifestToPlayTasks(const MiniManifestContents& contents,
                                                                              const fundamentals::GameReleaseKey& key) {
  std::unordered_set<sql_fundamentals::PlayTask> records;
  std::uint64_t position = 0;
  for (const auto& task : contents.playTasks) {
    ++position;
    if (task.isHidden) continue;
    records.emplace(
        key, fundamentals::nullopt, position,
        fundamentals::path_algorithms::appendPath(contents.installationPath, task.path), task.arguments, task.name,
        task.isPrimary ? sql_fundamentals::PlayTaskType::BuiltInPrimary : sql_fundamentals::PlayTaskType::BuiltIn,
        task.isPrimary);
  }
  return records;
}

sql_fundamentals::UserPlayTasks covertMiniManifestToUserPlayTasks(const MiniManifestContents& contents,
                                                                  std::uint64_t userId) {
  const fundamentals::GameReleaseKey key(contents.productId);
  sql_fundamentals::UserPlayTasks tasks(key, userId);
  for (const auto& record : convertMiniManifestToPlayTasks(contents, key)) tasks.insert(record);
  return tasks;
}

LaunchAction MiniManifestContents::launchAction(const sql_fundamentals::PlayTask& record) const {
  for (const auto& task : playTasks) {
    if (task.name != record.label().value_or(std::string())) continue;
    if (!record.executablePath()) throw fundamentals::BadOptionalAccess();
    if (!file_system::pathsMatch(fundamentals::path_algorithms::appendPath(installationPath, task.path),
                                 *record.executablePath())) {
      continue;
    }
    if (task.arguments == record.commandLineArgs().value_or(std::string())) return task;
  }
  throw TracedError(fmt::format("Failed to find matching launch action for {} play task order {}.",
                                record.gameReleaseKey().str(), record.order()));
}

}  // namespace tavrel::offline_products

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::offline_products::LaunchCategory>::toValueName(
    const offline_products::LaunchCategory& category) {
  const auto number = toNumber(category);
  if (number < 0 || number >= static_cast<std::int64_t>(offline_products::launchCategoryNames.size())) {
    throwUnrecognisedConversion("LaunchCategory", number);
  }
  return std::string(offline_products::launchCategoryNames[static_cast<std::size_t>(number)]);
}
