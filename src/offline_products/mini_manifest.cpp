#include "offline_products/mini_manifest.h"

#include <regex>
#include <sstream>

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/safe_cache.h"
#include "preferences/config_preferences.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"

namespace tavrel::offline_products {

using fundamentals::Optional;
using fundamentals::ProductId;
using service_library::Logger;

namespace {

using MiniManifestCache = fundamentals::SafeCache<ProductId, MiniManifestContents, 256,
                                                  fundamentals::cache_strategy::Replacement::FirstDescent>;

MiniManifestCache& loadedMiniManifests() {
  static MiniManifestCache cache;
  return cache;
}

// Read once per process. A pattern that does not compile filters nothing rather than failing
// every game info read.
const fundamentals::Optional<std::regex>& supportSitePattern() {
  static const fundamentals::Optional<std::regex> pattern = []() -> fundamentals::Optional<std::regex> {
    const auto text = preferences::config_preferences::supportSitePattern();
    try {
      return std::regex(text, std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error& error) {
      Logger::Error("The support site pattern '{}' is not a regular expression: {}", text, error.what());
      return fundamentals::nullopt;
    }
  }();
  return pattern;
}

// The text of a file that did not parse still holds the game's client secret in the clear.
std::string withClientSecretMasked(const std::string& text) {
  static const std::regex secret(R"re(("clientSecret"\s*:\s*)("(?:[^"\\]|\\.)*"?|[^,}\s]+))re");
  return std::regex_replace(text, secret, "$1\"***\"");
}

bool isSupportUrlTask(const LaunchAction& task) {
  const auto& pattern = supportSitePattern();
  return task.type == LaunchType::urlTask && pattern && std::regex_match(task.link, *pattern);
}

std::string compactJson(const Poco::JSON::Object& object) {
  std::ostringstream text;
  object.stringify(text);
  return text.str();
}

Poco::JSON::Object::Ptr parseJsonObject(const std::string& text) {
  try {
    Poco::JSON::Parser parser;
    const auto value = parser.parse(text);
    if (value.type() == typeid(Poco::JSON::Object::Ptr)) return value.extract<Poco::JSON::Object::Ptr>();
  } catch (const Poco::Exception&) {
  } catch (const std::exception&) {}
  return nullptr;
}

std::uint64_t numberOf(const Poco::JSON::Object& object, const std::string& key) {
  return object.get(key).convert<std::uint64_t>();
}

void loadPlayTasksArrayFromJson(const std::string& key, const Poco::JSON::Object& object,
                                std::vector<LaunchAction>& tasks, const std::string& name,
                                const std::string& workingDir, const std::string& gameFolder) {
  if (!object.has(key)) return;
  const auto array = object.getArray(key);
  if (!array) throw Poco::NullPointerException("The member '" + key + "' is not an array");
  for (std::size_t index = 0; index < array->size(); ++index) {
    Poco::JSON::Object::Ptr element;
    try {
      element = array->getObject(static_cast<unsigned int>(index));
      if (!element) continue;
      LaunchAction task(name, *element, workingDir, gameFolder);
      if (!isSupportUrlTask(task)) tasks.push_back(std::move(task));
    } catch (const std::exception& cause) {
      const std::string text =
          element ? compactJson(*element) : std::string("The play task element object failed to be extracted.");
      throw MiniManifestLoadingError(name + " MiniManifest play task invalid: " + text, cause);
    }
  }
}

}  // namespace

MiniManifestContents::MiniManifestContents()
    : language(fundamentals::language::Language::fromEnglishNameGeneration1("Neutral")) {}

MiniManifestContents::MiniManifestContents(std::string installationPath) : MiniManifestContents() {
  this->installationPath = std::move(installationPath);
}

MiniManifestContents::MiniManifestContents(ProductId productId, std::string installationPath,
                                           std::map<ProductId, std::string> dlcs,
                                           fundamentals::language::Language language, std::string name,
                                           std::vector<LaunchAction> playTasks, Optional<std::uint64_t> buildId)
    : productId(std::move(productId)),
      installationPath(std::move(installationPath)),
      dlcs(std::move(dlcs)),
      language(language),
      name(std::move(name)),
      playTasks(std::move(playTasks)),
      buildId(buildId) {}

MiniManifestContents::MiniManifestContents(const std::string& gameFolder, const ProductId& productId, bool reload) {
  if (!reload) {
    // Another folder may hold another copy of the product: only the same folder counts.
    if (auto cached = loadedMiniManifests().find(productId); cached && cached->installationPath == gameFolder) {
      *this = std::move(*cached);
      return;
    }
  }
  *this = MiniManifestLoader(productId, gameFolder).loadMiniManifests();
  loadedMiniManifests().updateCacheLine(productId, *this);
}

void MiniManifestContents::removeFromCache(const ProductId& productId) { loadedMiniManifests().invalidate(productId); }

bool MiniManifestContents::verifyMiniManifestLogic(std::set<std::string>& problems) const {
  if (productId.empty()) problems.insert("Game Id was not resolved during merge.");
  if (name.empty()) problems.insert("Product Name was not resolved during merge.");
  if (playTasks.empty()) problems.insert("No play-tasks are available.");
  bool anyPrimary = false;
  bool primaryExists = false;
  for (const auto& task : playTasks) {
    if (!task.isPrimary) continue;
    anyPrimary = true;
    if (!task.path.empty() && file_system::fileExists(file_system::Path(installationPath) / task.path)) {
      primaryExists = true;
    }
  }
  if (!anyPrimary) {
    problems.insert("Primary Play Task is missing.");
  } else if (!primaryExists) {
    problems.insert("Primary Play Task is invalid.");
  }
  if (problems.empty()) return true;

  std::string listed;
  for (const auto& problem : problems) listed += problem + "; ";
  Logger::Error("MiniManifest Contents for product '{}' at path '{}' is invalid: {}", productId.str(), installationPath,
                listed);
  problem_reporter::legacy::ProblemReporter::Instance().miniManifestContentsInvalid(productId.str(), installationPath,
                                                                                    problems);
  return false;
}

std::vector<LaunchAction> MiniManifestContents::gamePlayTasks() const {
  std::vector<LaunchAction> tasks;
  for (const auto& task : playTasks) {
    if (task.category == LaunchCategory::game) tasks.push_back(task);
  }
  return tasks;
}

Optional<LaunchAction> MiniManifestContents::primaryPlayTask() const {
  for (const auto& task : playTasks) {
    if (task.isPrimary) return task;
  }
  return {};
}

void MiniManifestContents::adjustPlayTaskCategories() {
  if (gamePlayTasks().empty()) return;
  for (auto& task : playTasks) {
    if (task.category == LaunchCategory::undefined) task.category = LaunchCategory::other;
  }
}

bool MiniManifestContents::arePlayTaskCategoriesDefined() const {
  for (const auto& task : playTasks) {
    if (task.category != LaunchCategory::undefined) return true;
  }
  return false;
}

MiniManifestLoader::MiniManifestLoader(Optional<ProductId> expectedProductId, std::string gameFolder)
    : expectedProductId_(std::move(expectedProductId)), gameFolder_(std::move(gameFolder)) {}

MiniManifestContents MiniManifestLoader::loadMiniManifests() {
  MiniManifestContents contents(gameFolder_);
  const file_system::Path searchFolder(fundamentals::path_algorithms::appendPath(gameFolder_, "Contents", "Resources"));
  Logger::Debug("Reading directory '{}' in search of minimanifests", searchFolder.string());

  std::vector<std::pair<std::string, Poco::JSON::Object::Ptr>> kept;
  const std::vector<std::string> patterns{std::string(fundamentals::constants::minimanifestV1FilenamePattern),
                                          std::string(fundamentals::constants::minimanifestV2FilenamePattern)};
  for (const auto& file :
       file_system::findFiles(searchFolder, patterns, file_system::FindFilesPolicy::TopDirectoryOnly, 0)) {
    Logger::Info("Reading minimanifest '{}'", file.string());
    const auto text = file_system::fileContents(file);
    if (!text) {
      Logger::Error("Could not open minimanifest file {} for parsing.", file.string());
      continue;
    }
    auto object = parseJsonObject(*text);
    if (!object) {
      problem_reporter::legacy::ProblemReporter::Instance().miniManifestFailedParsing(file.string(),
                                                                                      withClientSecretMasked(*text));
      throw MiniManifestLoadingError("Failed parsing mini-manifest " + file.string());
    }
    kept.emplace_back(file.string(), std::move(object));
  }
  if (kept.empty()) throw NoMiniManifestFoundError("No valid mini-manifests were found at path " + gameFolder_);

  std::vector<RawMiniManifest> raws;
  for (const auto& [path, object] : kept) {
    raws.emplace_back(path);
    parseRawMiniManifest(*object, raws.back());
  }
  for (const auto& raw : raws) mergeRawMiniManifestIntoContents(raw, contents);

  if (expectedProductId_ && contents.productId != *expectedProductId_) {
    throw MiniManifestLoadingError(
        fmt::format("The product id ('{}') for product installed at '{}' is different than expected ('{}')",
                    contents.productId.str(), gameFolder_, expectedProductId_->str()));
  }
  contents.adjustPlayTaskCategories();

  Logger::Debug("Reading directory '{}' in search for a build id file.", searchFolder.string());
  const auto idFile =
      file_system::findFile(searchFolder, std::string(fundamentals::constants::buildIdFilenamePattern), false);
  if (!idFile) {
    Logger::Debug("Directory '{}' does not contain any build id files.", searchFolder.string());
  } else if (const auto text = file_system::fileContents(*idFile); !text) {
    Logger::Warning("Build id file under '{}' directory failed to read.", idFile->string());
  } else if (const auto object = parseJsonObject(*text); !object) {
    Logger::Error("Failed to deserialize build id file under '{}' directory.", idFile->string());
  } else if (object->has("buildId")) {
    const std::uint64_t buildId = numberOf(*object, "buildId");
    Logger::Debug("Replaced build id '{}' in minimanifest with '{}' from build id file.",
                  contents.buildId ? std::to_string(*contents.buildId) : std::string("<NULL>"), buildId);
    contents.buildId = buildId;
  }

  std::set<std::string> problems;
  if (!contents.verifyMiniManifestLogic(problems)) {
    std::string message = "Mini-manifest verification failed for product " + contents.productId.str() + "; problems: ";
    for (const auto& problem : problems) message += problem + ";";
    throw MiniManifestLoadingError(message);
  }
  return contents;
}

void MiniManifestLoader::parseRawMiniManifest(const Poco::JSON::Object& object, RawMiniManifest& raw) const {
  try {
    if (object.has("version")) (void)object.get("version").convert<std::int64_t>();
    raw.productId = ProductId(numberOf(object, "gameId"));
    if (object.has("rootGameId")) raw.rootGameId = ProductId(numberOf(object, "rootGameId"));
    if (object.has("language")) raw.languageName = object.get("language").convert<std::string>();
    if (object.has("name")) raw.name = object.get("name").convert<std::string>();
    if (!object.isNull("workingDir")) {
      try {
        raw.workingDir = object.get("workingDir").convert<std::string>();
      } catch (const Poco::Exception&) {
        raw.workingDir.clear();
      }
    }
    if (object.has("clientId")) raw.clientId = object.get("clientId").convert<std::string>();
    if (object.has("clientSecret")) raw.clientSecret = object.get("clientSecret").convert<std::string>();
    if (object.has("buildId")) raw.buildId = numberOf(object, "buildId");
  } catch (const Poco::Exception& error) {
    throw MiniManifestLoadingError(
        "Minimanifest json object was invalid for product '" + raw.productId.str() + "'; " + error.displayText() + ".",
        error);
  }
  try {
    for (const char* key : {"playTasks", "supportTasks"}) {
      loadPlayTasksArrayFromJson(key, object, raw.playTasks, raw.name, raw.workingDir, gameFolder_);
    }
  } catch (const Poco::Exception& error) {
    throw MiniManifestLoadingError(
        "Minimanifest json object was invalid for product '" + raw.productId.str() + "'; " + error.displayText() + ".",
        error);
  }
}

void MiniManifestLoader::mergeRawMiniManifestIntoContents(const RawMiniManifest& raw,
                                                          MiniManifestContents& contents) const {
  if (raw.productId == raw.rootGameId) {
    contents.language = fundamentals::language::Language::fromEnglishNameGeneration1(raw.languageName);
    contents.name = raw.name;
    contents.productId = raw.rootGameId;
  }
  if (raw.productId.empty()) throw MiniManifestLoadingError("Mini-manifest " + raw.filePath + " has empty product id");
  if (raw.rootGameId.empty()) {
    throw MiniManifestLoadingError("Mini-manifest " + raw.filePath + " has empty root product id");
  }
  if (raw.productId != raw.rootGameId) {
    if (const auto held = contents.dlcs.find(raw.productId); held != contents.dlcs.end()) {
      Logger::Warning("Another dlc '{}' was found with the same productId {} in minimanifests with title: {}.",
                      held->second, raw.productId.str(), raw.name);
    } else {
      contents.dlcs.emplace(raw.productId, raw.name);
    }
  }
  // A file without a build id keeps the one merged before it.
  if (raw.buildId) contents.buildId = raw.buildId;
  for (const auto& task : raw.playTasks) {
    if (std::find(contents.playTasks.begin(), contents.playTasks.end(), task) == contents.playTasks.end()) {
      contents.playTasks.push_back(task);
    }
  }
}

}  // namespace tavrel::offline_products
