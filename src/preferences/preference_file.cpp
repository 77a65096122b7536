#include "preferences/preference.h"

#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "json/json_serializer.h"
#include "json/object.h"
#include "preferences/setting.h"
#include "preferences/settings_file.h"
#include "service_library/logger.h"

#include <fmt/format.h>

namespace tavrel::preferences {

using error_handling::TracedError;
using service_library::Logger;

namespace {

// The object of the file, restarting from an empty file when the content cannot be read.
json::Object readForChange(FileStoragePolicy& policy, const std::string& path) {
  if (!file_system::fileExists(path)) {
    Logger::Debug("Creating configuration file '{}', because it doesn't exists.", path);
    policy.createStorageFile();
  }
  auto object = json::JsonSerializer::readFromFile(path);
  if (!object) {
    Logger::Error("Falling back to default content of the file '{}', because we cannot handle what's in there.", path);
    internals::keepCorruptFileAside(path);
    policy.createStorageFile();
    object = json::JsonSerializer::readFromFile(path);
  }
  if (!object) throw TracedError(fmt::format("Unable to read from file '{}' even after it was recreated.", path));
  return std::move(*object);
}

}  // namespace

template <typename T, typename Policy>
void PreferenceFile<T, Policy>::write(const std::string& key, const T& value) {
  const std::string path = this->storage();
  internals::SettingsFileLock lock(path);
  json::Object object = readForChange(*this, path);
  object.set(key, value);
  if (!json::JsonSerializer::writeToFile(object, path)) {
    throw TracedError(fmt::format("Failed to write preference '{}' in '{}' with value '{}'.", key, path,
                                  internals::settingValueText(value)));
  }
}

template <typename T, typename Policy>
void PreferenceFile<T, Policy>::remove(const std::string& key) {
  const std::string path = this->storage();
  internals::SettingsFileLock lock(path);
  auto object = file_system::fileExists(path) ? json::JsonSerializer::readFromFile(path) : std::nullopt;
  if (!object) throw TracedError(fmt::format("Failed to read from the preference file '{}'.", path));
  if (!object->remove(key)) {
    throw TracedError(fmt::format("The preference '{}' does not exist in file '{}', unable to remove.", key, path));
  }
  if (!json::JsonSerializer::writeToFile(*object, path)) {
    throw TracedError(fmt::format("Failed to remove preference '{}' from the preference file '{}'.", key, path));
  }
}

template <typename T, typename Policy>
bool PreferenceFile<T, Policy>::read(const std::string& key, T& value) const {
  const std::string path = this->storage();
  if (!file_system::fileExists(path)) return false;
  const auto object = json::JsonSerializer::readFromFile(path);
  if (!object || !object->has(key)) return false;
  value = object->template get<T>(key, path);
  return true;
}

template <typename T, typename Policy>
bool PreferenceFile<T, Policy>::has(const std::string& key) const {
  try {
    T ignored{};
    return read(key, ignored);
  } catch (const std::exception& error) {
    Logger::Warning("Failed to determine if key '{}' exists in file '{}': {}", key, this->storage(),
                    error_handling::shortErrorMessage(error));
    return false;
  }
}

#define TAVREL_PREFERENCE_FILE_TYPES(policy)            \
  template class PreferenceFile<bool, policy>;          \
  template class PreferenceFile<std::uint8_t, policy>;  \
  template class PreferenceFile<std::int32_t, policy>;  \
  template class PreferenceFile<std::uint32_t, policy>; \
  template class PreferenceFile<std::int64_t, policy>;  \
  template class PreferenceFile<std::uint64_t, policy>; \
  template class PreferenceFile<std::string, policy>;   \
  template class PreferenceFile<std::vector<std::string>, policy>;
TAVREL_PREFERENCE_FILE_TYPES(LocalStoragePolicy)
TAVREL_PREFERENCE_FILE_TYPES(SystemStoragePolicy)
TAVREL_PREFERENCE_FILE_TYPES(DevStoragePolicy)
#undef TAVREL_PREFERENCE_FILE_TYPES

}  // namespace tavrel::preferences
