#include "preferences/config_preferences.h"

#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/product_id.h"
#include "fundamentals/string_algorithms.h"
#include "fundamentals/utilities.h"
#include "json/json_utilities.h"
#include "json/serializer.h"
#include "preferences/config_file_readers.h"
#include "preferences/preferences.h"
#include "preferences/settings_file.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <QString>

#include <cstdint>
#include <mutex>

namespace tavrel::preferences {

using fundamentals::Optional;
using service_library::Logger;

namespace config_preferences {

namespace {

const std::string globalJsonContext = "Global json.config";
const std::string installationPathsKey = "installationPaths";
const std::string lastUsedInstallationPathKey = "lastUsedInstallationPath";
const std::string clientInstanceIdKey = "clientInstanceId";
const std::string productConfigurationKey = "ProductConfiguration";

std::string configPath() { return fundamentals::constants::globalConfigurationFilePath(); }

// The file's object; null when there is no file. A file that is there but does not hold a
// JSON object throws, so that callers treat it as damaged rather than absent.
Poco::JSON::Object::Ptr parseConfigFile(const std::string& path) {
  if (!file_system::fileExists(file_system::Path(path))) return {};
  Poco::JSON::Object::Ptr object;
  if (json::Serializer::Deserialize(object, path) && object) return object;
  if (!file_system::fileExists(file_system::Path(path))) return {};
  throw Poco::DataFormatException("The file does not hold a JSON object");
}

// Like `parseConfigFile`, but an empty object where there is no file (for writers).
Poco::JSON::Object::Ptr parseConfigFileForWriting(const std::string& path) {
  auto object = parseConfigFile(path);
  return object ? object : Poco::JSON::Object::Ptr(new Poco::JSON::Object);
}

void writeConfigFile(const Poco::JSON::Object::Ptr& object, const std::string& path) {
  if (!json::Serializer::Serialize(object, path)) throw Poco::WriteFileException(path);
}

// Every program that changes the machine-wide file takes this lock around its read and write,
// so that none of them writes back a copy that misses another's change.
using FileLock = preferences::internals::SettingsFileLock;

template <typename Action>
void logReadFailures(const std::string& key, const std::string& path, Action&& action) {
  try {
    action();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not read {} from: '{}'.", key, path);
  } catch (const std::exception& error) {
    Logger::Warning("Could not read {} from: '{}'. {}", key, path, error.what());
  }
}

SwitchList commonSwitches() {
  // "no-sandbox" is deliberately not among the defaults: pages loaded from the network must
  // stay inside the browser's sandbox. A deployment that needs it can still configure it.
  return {{"autoplay-policy", "no-user-gesture-required"},
          {"disable-spell-checking", ""},
          {"enable-aggressive-domstorage-flushing", ""},
          {"enable-smooth-scrolling", ""},
          {"js-flags", "--expose-gc"},
          {"no-message-box", ""},
          {"no-proxy-server", ""}};
}

SwitchList switchesOrDefaults(const std::string& key, const SwitchList& defaults) {
  try {
    return internals::readMapFromConfigWithObligatoryValues(key, defaults);
  } catch (const Poco::Exception& error) {
    Logger::Error("{} had to fallback to the default value. {}", key, error.displayText());
  } catch (const std::exception& error) {
    Logger::Error("{} had to fallback to the default value. {}", key, error.what());
  }
  return defaults;
}

}  // namespace

namespace internals {

template <typename T>
Optional<T> getOptionalSetting(const std::string& key) {
  const auto path = configPath();
  Optional<T> result;
  logReadFailures(key, path, [&] {
    auto object = parseConfigFile(path);
    if (!object || !object->has(key)) return;
    result = object->get(key).convert<T>();
  });
  return result;
}

template Optional<bool> getOptionalSetting<bool>(const std::string&);
template Optional<int> getOptionalSetting<int>(const std::string&);
template Optional<unsigned int> getOptionalSetting<unsigned int>(const std::string&);
template Optional<std::uint16_t> getOptionalSetting<std::uint16_t>(const std::string&);
template Optional<std::uint64_t> getOptionalSetting<std::uint64_t>(const std::string&);
template Optional<std::string> getOptionalSetting<std::string>(const std::string&);

void removeSettingIfExists(const std::string& key) {
  const auto path = configPath();
  try {
    FileLock lock(path);
    auto object = parseConfigFile(path);
    if (!object || !object->has(key)) return;
    Logger::Debug("Removing property {} from: '{}'.", key, path);
    object->remove(key);
    writeConfigFile(object, path);
  } catch (const Poco::Exception& error) {
    throw error_handling::TracedError("Could not remove property " + key + " from: '" + path + "'.", error);
  }
}

std::map<std::string, std::string> readMapFromConfig(const std::string& key) {
  auto object = parseConfigFile(configPath());
  if (!object || !object->has(key)) return {};
  return json::extractFieldAsMap<error_handling::TracedError>(globalJsonContext, *object, key);
}

std::map<std::string, std::string> readMapFromConfigWithObligatoryValues(
    const std::string& key, const std::map<std::string, std::string>& defaults) {
  if (!file_system::fileExists(file_system::Path(configPath()))) return defaults;
  auto values = readMapFromConfig(key);
  values.insert(defaults.begin(), defaults.end());  // keeps configured values
  return values;
}

}  // namespace internals

std::vector<std::string> GetLastInstallationPaths() {
  const auto path = configPath();
  std::vector<std::string> paths;
  logReadFailures(installationPathsKey, path, [&] {
    auto object = parseConfigFile(path);
    if (!object || !object->has(installationPathsKey)) return;
    const auto array = object->getArray(installationPathsKey);
    if (!array) return;
    for (unsigned index = 0; index < array->size(); ++index) paths.push_back(array->get(index).convert<std::string>());
  });
  return paths;
}

int GetLastUsedInstallationPathIndex() { return internals::getSetting(lastUsedInstallationPathKey, -1); }

namespace {

// The caller holds the file's lock.
void storeLastUsedInstallationPath(int index, const std::string& path) {
  logReadFailures(lastUsedInstallationPathKey, path, [&] {
    auto object = parseConfigFileForWriting(path);
    object->set(lastUsedInstallationPathKey, index);
    writeConfigFile(object, path);
  });
}

}  // namespace

void SetLastUsedInstallationPath(int index) {
  const auto path = configPath();
  FileLock lock(path);
  storeLastUsedInstallationPath(index, path);
}

void SetLastInstallationPath(const std::string& installationPath) {
  if (installationPath.empty()) return;
  const auto libraryPath = fundamentals::Singleton<Preferences, std::mutex>::Instance().libraryPath();
  const auto path = configPath();
  FileLock lock(path);
  logReadFailures(installationPathsKey, path, [&] {
    auto object = parseConfigFileForWriting(path);
    std::vector<std::string> paths;
    if (object->has(installationPathsKey)) {
      if (const auto array = object->getArray(installationPathsKey)) {
        for (unsigned index = 0; index < array->size(); ++index) {
          paths.push_back(array->get(index).convert<std::string>());
        }
      }
      object->remove(installationPathsKey);
    }
    if (fundamentals::string_algorithms::matchCaseInsensitive(installationPath, libraryPath)) {
      storeLastUsedInstallationPath(-1, path);
      return;
    }
    for (std::size_t index = 0; index < paths.size(); ++index) {
      if (paths[index] == installationPath) {
        storeLastUsedInstallationPath(static_cast<int>(index), path);
        return;
      }
    }
    paths.push_back(installationPath);
    while (paths.size() > 2) paths.erase(paths.begin());
    object->set(lastUsedInstallationPathKey, static_cast<int>(paths.size()) - 1);
    json::setStringArray(*object, installationPathsKey, paths);
    writeConfigFile(object, path);
  });
}

SwitchList cefClientAppArguments() {
  auto defaults = commonSwitches();
  defaults.insert({{"allow-file-access-from-files", ""},
                   {"disable-pdf-extension", ""},
                   {"disable-threaded-scrolling", ""},
                   {"enable-blink-features", "CSSBackdropFilter,AsyncClipboard"},
                   {"enable-dom-paste", ""}});
  if (disableGpuRendering()) defaults.insert({{"disable-gpu", ""}, {"disable-gpu-compositing", ""}});
  return switchesOrDefaults("cefClientAppArguments", defaults);
}

SwitchList cefNotificationAppArguments() {
  auto defaults = commonSwitches();
  defaults.insert({{"disable-gpu", ""}, {"disable-gpu-compositing", ""}, {"single-process", ""}});
  return switchesOrDefaults("cefNotificationAppArguments", defaults);
}

const std::unordered_map<std::string, std::string>& extraRequestHeaders() {
  static const std::unordered_map<std::string, std::string> headers = [] {
    std::unordered_map<std::string, std::string> result;
    try {
      const auto values = internals::readMapFromConfig("extraRequestHeaders");
      result.insert(values.begin(), values.end());
    } catch (const Poco::Exception& error) {
      Logger::Error("extraRequestHeaders had to fallback to the default value. {}", error.displayText());
    } catch (const std::exception& error) {
      Logger::Error("extraRequestHeaders had to fallback to the default value. {}", error.what());
    }
    return result;
  }();
  return headers;
}

std::vector<std::string> overlayExecutableArguments(const std::string& startupUrl) {
  std::vector<std::string> arguments{"--advanced-features", "--startoverlay", "--startup-url=" + startupUrl};
  if (Logger::IsDebugEnabled()) arguments.emplace_back("--verbose-logging");
  try {
    const auto extra = fundamentals::Singleton<Preferences, std::mutex>::Instance().overlayExecutableArguments();
    arguments.insert(arguments.end(), extra.begin(), extra.end());
  } catch (const error_handling::TracedError& error) {
    Logger::Warning("Could not read overlay executable arguments: {}", error.what());
  }
  return arguments;
}

ProductConfigurationOverride overrideProductConfiguration(const fundamentals::ProductId& productId) {
  const auto path = configPath();
  ProductConfigurationOverride result;
  try {
    auto object = parseConfigFile(path);
    if (!object || object->isNull(productConfigurationKey)) return result;
    const auto configurations = object->getObject(productConfigurationKey);
    if (!configurations) throw Poco::DataFormatException(productConfigurationKey + " is not an object");
    const auto product = configurations->getObject(productId.str());
    if (!product) return result;
    result.platformConfiguration = product->getObject("MacOS");
    if (!result.platformConfiguration) return result;
    result.installation = json::Object::fromPoco(product->getObject("installation"));
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not read '{}' from '{}'.", productConfigurationKey, path);
    return {};
  }
  return result;
}

Optional<std::string> clientInstanceId() { return internals::getOptionalSetting<std::string>(clientInstanceIdKey); }

void setClientInstanceId(const std::string& id) {
  const auto path = configPath();
  try {
    FileLock lock(path);
    // A missing file is created: otherwise every start would hand out another id.
    auto object = parseConfigFileForWriting(path);
    object->set(clientInstanceIdKey, id);
    writeConfigFile(object, path);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Could not write {} to: '{}'.", clientInstanceIdKey, path);
  } catch (const std::exception& error) {
    Logger::Error("Could not write {} to: '{}'. {}", clientInstanceIdKey, path, error.what());
  }
}

void ClearLastAllProductDetailsUpdateTimeStamp() {
  internals::removeSettingIfExists("lastAllProductDetailsUpdateTimeStamp");
}

void removeDeprecatedConfigs() {
  try {
    internals::removeSettingIfExists("lastErrorTimestamp");
    internals::removeSettingIfExists("overlayExecutableArguments");
  } catch (const error_handling::TracedError& error) {
    Logger::Warning("Problem while removing deprecated configs from config.json: {}", error.what());
  }
}

}  // namespace config_preferences

std::string initializeClientInstanceId() {
  if (auto id = config_preferences::clientInstanceId()) return *id;
  const std::string id = fundamentals::generateUuid().toStdString();
  config_preferences::setClientInstanceId(id);
  return id;
}

}  // namespace tavrel::preferences
