#include "communication_service/service/tavrel_client_config_reader.h"

#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/json/json_object.h"

namespace tavrel::communication_service {

namespace {

zarn::Path userClientConfigFile(const zarn::Path& localAppDataPath) {
  return zarn::Path(localAppDataPath.ToString() + "/ZARN.com/Tavrel/Configuration/config.json");
}

zarn::Path sharedClientConfigFile(const zarn::Path& commonAppDataPath) {
  return zarn::Path(commonAppDataPath.ToString() + "/ZARN.com/Tavrel/config.json");
}

template <typename T>
T readClientSetting(const zarn::Path& file, const std::string& key, T fallback) {
  std::string text;
  if (!zarn::Filesystem::ReadFileContent(file, text)) text = "{}";
  zarn::JsonObject settings;
  if (!zarn::JsonObject::Parse(text, settings)) return fallback;
  std::optional<T> value;
  if (!settings.Get(key, value, false) || !value) return fallback;
  return *value;
}

}  // namespace

bool TavrelClientConfigReader::GetFeatureAchievements(const zarn::Path& localAppDataPath) {
  return readClientSetting(userClientConfigFile(localAppDataPath), "featureAchievements", true);
}

bool TavrelClientConfigReader::GetFeatureCloudSaves(const zarn::Path& localAppDataPath) {
  return readClientSetting(userClientConfigFile(localAppDataPath), "featureCloudSaves", true);
}

bool TavrelClientConfigReader::GetFeatureOverlay(const zarn::Path& localAppDataPath) {
  return readClientSetting(userClientConfigFile(localAppDataPath), "featureOverlay", true);
}

std::string TavrelClientConfigReader::GetLanguage(const zarn::Path& localAppDataPath) {
  return readClientSetting<std::string>(userClientConfigFile(localAppDataPath), "language", "en-US");
}

std::string TavrelClientConfigReader::GetInstallationSource(const zarn::Path& commonAppDataPath) {
  return readClientSetting<std::string>(sharedClientConfigFile(commonAppDataPath), "installationSource", "zarn");
}

}  // namespace tavrel::communication_service
