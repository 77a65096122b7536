#include "preferences/user_settings_helper.h"

#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/path_algorithms.h"
#include "json/json_utilities.h"
#include "platform/login_items/login_items.h"
#include "preferences/settings_file.h"
#include "service_library/application_environment.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include <functional>
#include <sstream>

namespace tavrel::preferences {

using service_library::Logger;

namespace {

// The machine-wide file is the user's own, readable by the other programs of the system.
constexpr mode_t storeFileMode = 0644;

std::string expandHome(std::string path) {
  if (!path.empty() && path.front() == '~') path.replace(0, 1, ApplicationEnvironment::homePath());
  return path;
}

std::string storeFilePath() { return expandHome(fundamentals::constants::globalConfigurationFilePath()); }

// Null for text that does not parse or whose top-level value is not an object.
Poco::JSON::Object::Ptr parseObject(const std::string& bytes) {
  try {
    Poco::JSON::Parser parser;
    const auto value = parser.parse(bytes);
    if (value.type() == typeid(Poco::JSON::Object::Ptr)) return value.extract<Poco::JSON::Object::Ptr>();
  } catch (const Poco::Exception&) {
  } catch (const std::exception&) {}
  return {};
}

Poco::JSON::Object::Ptr readStoreObject(const std::string& path) {
  const auto bytes = file_system::fileContents(path);
  return bytes ? parseObject(*bytes) : Poco::JSON::Object::Ptr();
}

void changeStore(const std::function<void(Poco::JSON::Object&)>& change) {
  const std::string path = storeFilePath();
  internals::SettingsFileLock lock(path);
  Poco::JSON::Object::Ptr object;
  if (const auto bytes = file_system::fileContents(path)) {
    object = parseObject(*bytes);
    if (!object) internals::keepCorruptFileAside(path);
  }
  if (!object) object = new Poco::JSON::Object;
  change(*object);
  std::ostringstream text;
  try {
    object->stringify(text);
  } catch (const Poco::Exception&) {
    return;
  }
  internals::replaceFileContents(path, text.str(), storeFileMode);
}

template <typename T>
bool getMember(const std::string& key, T& value) {
  const auto object = readStoreObject(storeFilePath());
  if (!object || !object->has(key) || object->isNull(key)) return false;
  try {
    value = object->get(key).convert<T>();
    return true;
  } catch (const Poco::Exception&) {
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

template <typename T>
void setMember(const std::string& key, const T& value) {
  changeStore([&](Poco::JSON::Object& object) { object.set(key, value); });
}

}  // namespace

std::string settingValueText(const RunAtStartup& value) { return value.flag ? "true" : "false"; }

void UserSettingsHelper::DeleteValue(const std::string&, const std::string& key) {
  changeStore([&](Poco::JSON::Object& object) { object.remove(key); });
}

bool UserSettingsHelper::GetValue(const std::string&, const std::string& key, std::string& value) {
  const auto object = readStoreObject(storeFilePath());
  if (!object || !object->has(key) || !object->get(key).isString()) return false;
  value = object->get(key).extract<std::string>();
  return true;
}

bool UserSettingsHelper::GetValue(const std::string&, const std::string& key, unsigned int& value) {
  Poco::Int64 number = 0;
  if (!getMember(key, number)) return false;
  value = static_cast<unsigned int>(static_cast<std::int32_t>(number));
  return true;
}

// JSON true or false, or a number (true when not 0); text is not taken for a flag.
bool UserSettingsHelper::GetValue(const std::string&, const std::string& key, bool& value) {
  const auto object = readStoreObject(storeFilePath());
  if (!object || !object->has(key)) return false;
  const auto member = object->get(key);
  if (member.isBoolean()) {
    value = member.extract<bool>();
  } else if (member.isNumeric()) {
    value = member.convert<double>() != 0;
  } else {
    return false;
  }
  return true;
}

bool UserSettingsHelper::GetValue(const std::string&, const std::string& key, std::vector<std::string>& value) {
  const auto bytes = file_system::fileContents(storeFilePath());
  if (!bytes) return false;
  value.clear();
  const auto object = parseObject(*bytes);
  if (!object) return true;
  const auto array = object->getArray(key);
  if (!array) return true;
  for (const auto& element : *array) {
    try {
      value.push_back(element.template convert<std::string>());
    } catch (const Poco::Exception&) {
      value.push_back({});
    }
  }
  return true;
}

bool UserSettingsHelper::GetValue(const std::string& store, const std::string& key, RunAtStartup& value) {
  bool stored = false;
  const bool isStored = GetValue(store, key, stored);
  const bool inForce =
      platform::login_items::isLoginItemEnabled(std::string(fundamentals::constants::autoLauncherIdentifier));
  if (isStored && stored != inForce) {
    Logger::Warning("The stored start-at-log-in flag {} ({}) is not the state in force ({}).", key, stored, inForce);
  }
  if (!isStored && !inForce) return false;
  value.flag = inForce;
  return true;
}

void UserSettingsHelper::SetValue(const std::string&, const std::string& key, const std::string& value) {
  setMember(key, value);
}

void UserSettingsHelper::SetValue(const std::string&, const std::string& key, unsigned int value) {
  setMember(key, static_cast<std::int32_t>(value));
}

void UserSettingsHelper::SetValue(const std::string&, const std::string& key, bool value) { setMember(key, value); }

void UserSettingsHelper::SetValue(const std::string&, const std::string& key, const std::vector<std::string>& value) {
  changeStore([&](Poco::JSON::Object& object) { json::setStringArray(object, key, value); });
}

void UserSettingsHelper::SetValue(const std::string& store, const std::string& key, const RunAtStartup& value) {
  const std::string identifier(fundamentals::constants::autoLauncherIdentifier);
  bool inForce = value.flag;
  if (!platform::login_items::setLoginItemEnabled(identifier, value.flag)) {
    Logger::Error("Could not set preference value for key= {}, value= {}, error= {}.", key, value.flag,
                  "SMLoginItemSetEnabled request failed.");
    inForce = platform::login_items::isLoginItemEnabled(identifier);
  }
  SetValue(store, key, inForce);
}

namespace internals {

template <typename T, typename Policy>
void NamedStorePreference<T, Policy>::write(const std::string& key, const T& value) {
  try {
    UserSettingsHelper::SetValue(this->storage(), key, value);
  } catch (const Poco::Exception& error) {
    Logger::Error("Could not write preference for key= {}, exception= {}.", key, error.displayText());
  }
}

template <typename T, typename Policy>
void NamedStorePreference<T, Policy>::remove(const std::string& key) {
  try {
    UserSettingsHelper::DeleteValue(this->storage(), key);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Could not remove preference for key= {}", key);
  }
}

template <typename T, typename Policy>
bool NamedStorePreference<T, Policy>::read(const std::string& key, T& value) const {
  try {
    return UserSettingsHelper::GetValue(this->storage(), key, value);
  } catch (const Poco::Exception& error) {
    Logger::Info("Could not read preference for key: {}, exception= {}.", key, error.displayText());
    return false;
  }
}

template <typename T, typename Policy>
bool NamedStorePreference<T, Policy>::has(const std::string& key) const {
  try {
    T ignored{};
    return read(key, ignored);
  } catch (const std::exception&) {
    Logger::Warning("Failed to determine if key '{}' exists.", key);
    return false;
  }
}

template class NamedStorePreference<std::string, legacy::UserStoragePolicy>;
template class NamedStorePreference<RunAtStartup, StartupStoragePolicy>;

}  // namespace internals

namespace legacy {

bool autoUpdateEnabledForProduct(const fundamentals::ProductId& productId) {
  const auto path = expandHome(fundamentals::path_algorithms::appendPath(
      ApplicationEnvironment::GetApplicationSupportRootPath(), "ProductsSettings.json"));
  const auto object = readStoreObject(path);
  if (!object) return true;
  const auto product = object->getObject(productId.str());
  if (!product || !product->has("autoUpdate")) return true;
  try {
    return product->get("autoUpdate").convert<std::int32_t>() == 1;
  } catch (const Poco::Exception&) {
    return true;
  }
}

}  // namespace legacy

}  // namespace tavrel::preferences
