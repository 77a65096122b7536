#include "preferences/eula_preferences.h"

#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "file_system/path.h"
#include "json/json_error.h"
#include "json/json_serializer.h"
#include "preferences/settings_file.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include <functional>

namespace tavrel::preferences::eula_preferences {

using service_library::Logger;

namespace {

std::string eulaJsonPath() {
  return (file_system::Path(ApplicationEnvironment::GetApplicationSupportRootPath()) / "eulas.json").string();
}

Poco::JSON::Object::Ptr newEntry(const fundamentals::GameReleaseKey& releaseKey, bool accepted) {
  Poco::JSON::Object::Ptr entry = new Poco::JSON::Object;
  entry->set("grk", releaseKey.str());
  entry->set("response", accepted);
  return entry;
}

// Calls `onMatch` with the first entry of the release; false when there is none.
bool findEntry(const Poco::JSON::Object& root, const fundamentals::GameReleaseKey& releaseKey,
               const std::function<void(Poco::JSON::Object&)>& onMatch) {
  const auto eulas = root.getArray("eulas");
  if (!eulas) throw json::JsonError("The member 'eulas' is not an array.");
  for (const auto& element : *eulas) {
    if (element.isEmpty()) {
      Logger::Warning("ProductId element is neither a string nor an object. Skipping.");
      continue;
    }
    if (element.type() != typeid(Poco::JSON::Object::Ptr))
      throw json::JsonError("An element of 'eulas' is not an object.");
    Poco::JSON::Object::Ptr entry = element.extract<Poco::JSON::Object::Ptr>();
    if (!entry) {
      Logger::Warning("ProductId element is neither a string nor an object. Skipping.");
      continue;
    }
    if (!entry->has("grk")) throw json::JsonError("An element of 'eulas' has no 'grk'.");
    if (fundamentals::GameReleaseKey(entry->getValue<std::string>("grk")) == releaseKey) {
      onMatch(*entry);
      return true;
    }
  }
  return false;
}

}  // namespace

bool isEulaAccepted(const fundamentals::GameReleaseKey& releaseKey) {
  const std::string path = eulaJsonPath();
  if (!file_system::fileExists(file_system::Path(path))) return false;
  const auto root = internals::readSharedJsonFile(path);
  if (!root || !root->has("eulas")) return false;
  bool accepted = false;
  findEntry(*root, releaseKey, [&](Poco::JSON::Object& entry) {
    if (!entry.has("response")) throw json::JsonError("An element of 'eulas' has no 'response'.");
    accepted = entry.getValue<bool>("response");
  });
  return accepted;
}

void cacheEulaResponse(const fundamentals::GameReleaseKey& releaseKey, bool accepted) {
  const std::string path = eulaJsonPath();
  internals::SettingsFileLock lock(path);
  Poco::JSON::Object::Ptr root = new Poco::JSON::Object;
  if (file_system::fileExists(file_system::Path(path))) {
    root = internals::readSharedJsonFile(path);
    if (!root) return;
  }
  if (!root->has("eulas")) {
    Poco::JSON::Array::Ptr eulas = new Poco::JSON::Array;
    eulas->add(newEntry(releaseKey, accepted));
    root->set("eulas", eulas);
  } else if (!findEntry(*root, releaseKey, [&](Poco::JSON::Object& entry) { entry.set("response", accepted); })) {
    root->getArray("eulas")->add(newEntry(releaseKey, accepted));
  }
  json::JsonSerializer::writeToFile(root, path);
}

void deleteEnvironmentJson() { file_system::deleteFile(file_system::Path(eulaJsonPath())); }

}  // namespace tavrel::preferences::eula_preferences
