#include "preferences/self_update_settings.h"

#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/path_algorithms.h"
#include "json/json_serializer.h"
#include "json/json_utilities.h"
#include "preferences/settings_file.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

namespace tavrel::preferences {

using service_library::Logger;

namespace {

// What the JSON layer reports about a file that cannot be read or is not an object.
class UnreadableFile : public Poco::DataException {
public:
  explicit UnreadableFile(const std::string& path) : Poco::DataException("Not a readable JSON object", path) {}
};

Poco::JSON::Object::Ptr parseFile(const std::string& path) {
  Poco::JSON::Object::Ptr object;
  if (!json::JsonSerializer::readFromFile(object, path) || !object) throw UnreadableFile(path);
  return object;
}

std::string stringMember(const Poco::JSON::Object& object, const std::string& name) {
  const auto value = object.get(name);
  if (!value.isString()) throw Poco::BadCastException("'" + name + "' is not a string");
  return value.extract<std::string>();
}

bool readMembers(const std::string& component, const Poco::JSON::Object& object, SelfUpdateMountpointSetting& value) {
  const std::string channel = component + "Channel";
  const std::string version = component + "Version";
  if (!object.has(channel) || !object.has(version)) return false;
  SelfUpdateMountpointSetting read{stringMember(object, channel), stringMember(object, version)};
  value = std::move(read);
  return true;
}

bool readMembers(const std::string& component, const Poco::JSON::Object& object, UpdateFiles& value) {
  const std::string name = component + "Files";
  if (!object.has(name)) return false;
  const auto array = object.getArray(name);
  if (!array) throw Poco::BadCastException("'" + name + "' is not an array");
  UpdateFiles read;
  for (const auto& element : *array) {
    if (element.isEmpty()) throw Poco::InvalidArgumentException("null element in '" + name + "'");
    read.files.push_back(element.convert<std::string>());
  }
  value = std::move(read);
  return true;
}

bool readMembers(const std::string& component, const Poco::JSON::Object& object, UpdateSymlinks& value) {
  const std::string name = component + "Symlinks";
  if (!object.has(name)) return false;
  const auto links = object.getObject(name);
  if (!links) throw Poco::BadCastException("'" + name + "' is not an object");
  UpdateSymlinks read;
  for (const auto& link : links->getNames()) {
    const std::string target = stringMember(*links, link);
    if (!link.empty() && !target.empty()) read.symlinks.emplace(link, target);
  }
  value = std::move(read);
  return true;
}

void setMembers(const std::string& component, Poco::JSON::Object& object, const SelfUpdateMountpointSetting& value) {
  object.set(component + "Channel", value.channel);
  object.set(component + "Version", value.version);
}

void setMembers(const std::string& component, Poco::JSON::Object& object, const UpdateFiles& value) {
  json::setStringArray(object, component + "Files", value.files);
}

void setMembers(const std::string& component, Poco::JSON::Object& object, const UpdateSymlinks& value) {
  Poco::JSON::Object::Ptr links = new Poco::JSON::Object;
  for (const auto& [link, target] : value.symlinks) links->set(link, target);
  object.set(component + "Symlinks", links);
}

void logWritten(const std::string& component, const std::string& path, const SelfUpdateMountpointSetting& value) {
  Logger::Info("Wrote self-update mountpoint setting '{} / {}' for component {} into {}", value.channel, value.version,
               component, path);
}

void logWritten(const std::string& component, const std::string& path, const UpdateFiles&) {
  Logger::Info("Wrote self-update files for component {} into {}", component, path);
}

void logWritten(const std::string& component, const std::string& path, const UpdateSymlinks&) {
  Logger::Info("Wrote self-update symbolic links for component {} into {}", component, path);
}

const char* saveWarning(const SelfUpdateMountpointSetting&) { return "Could not save update information to: '{}'"; }
const char* saveWarning(const UpdateFiles&) { return "Could not save update information to: '{}'"; }
const char* saveWarning(const UpdateSymlinks&) { return "Could not save update information to: '{}'."; }

template <typename T>
bool readSetting(const std::string& component, T& value) {
  const std::string& path = selfUpdateFilePath();
  if (!file_system::fileExists(file_system::Path(path))) return false;
  try {
    return readMembers(component, *parseFile(path), value);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, "Could not read update information from: '{}'.", path);
    return false;
  }
}

template <typename T>
void writeSetting(const std::string& component, const T& value) {
  const std::string& path = selfUpdateFilePath();
  internals::SettingsFileLock lock(path);
  try {
    Poco::JSON::Object::Ptr object = new Poco::JSON::Object;
    if (file_system::fileExists(file_system::Path(path))) object = parseFile(path);
    setMembers(component, *object, value);
    if (json::JsonSerializer::writeToFile(object, path)) logWritten(component, path, value);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionWarning(error, fmt::runtime(saveWarning(value)), path);
  }
}

}  // namespace

std::string settingValueText(const SelfUpdateMountpointSetting& value) { return value.channel + "/" + value.version; }
std::string settingValueText(const UpdateFiles& value) { return std::to_string(value.files.size()); }
std::string settingValueText(const UpdateSymlinks& value) { return std::to_string(value.symlinks.size()); }

const std::string& selfUpdateFilePath() {
  static const std::string path =
      fundamentals::path_algorithms::appendPath(fundamentals::constants::rootPath(), "selfupdate.json");
  return path;
}

bool readSelfUpdateSetting(const std::string& component, SelfUpdateMountpointSetting& value) {
  return readSetting(component, value);
}
bool readSelfUpdateSetting(const std::string& component, UpdateFiles& value) { return readSetting(component, value); }
bool readSelfUpdateSetting(const std::string& component, UpdateSymlinks& value) {
  return readSetting(component, value);
}

void writeSelfUpdateSetting(const std::string& component, const SelfUpdateMountpointSetting& value) {
  writeSetting(component, value);
}
void writeSelfUpdateSetting(const std::string& component, const UpdateFiles& value) { writeSetting(component, value); }
void writeSelfUpdateSetting(const std::string& component, const UpdateSymlinks& value) {
  writeSetting(component, value);
}

namespace internals {

template <typename T>
void SelfUpdatePreference<T>::write(const std::string& key, const T& value) {
  writeSelfUpdateSetting(key, value);
}

template <typename T>
void SelfUpdatePreference<T>::remove(const std::string& key) {
  Logger::Warning("Attempted to remove a setting '{}' which does not support removing!", key);
}

template <typename T>
bool SelfUpdatePreference<T>::read(const std::string& key, T& value) const {
  return readSelfUpdateSetting(key, value);
}

template <typename T>
bool SelfUpdatePreference<T>::has(const std::string& key) const {
  T scratch;
  return readSelfUpdateSetting(key, scratch);
}

template class SelfUpdatePreference<SelfUpdateMountpointSetting>;
template class SelfUpdatePreference<UpdateFiles>;
template class SelfUpdatePreference<UpdateSymlinks>;

}  // namespace internals

}  // namespace tavrel::preferences
