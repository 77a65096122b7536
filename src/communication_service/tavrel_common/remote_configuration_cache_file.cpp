#include "communication_service/tavrel_common/remote_configuration_cache_file.h"

#include <cerrno>
#include <fstream>

#include <json/value.h>

#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace tavrel::common {

RemoteConfigurationCacheFile::RemoteConfigurationCacheFile(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                           zarn::Path folder, std::string prefix,
                                                           zarn::TimeInterval validity,
                                                           const zarn::ITimeProvider& timeProvider)
    : logger_("RemoteConfigurationCacheFile", std::move(loggerRoot)),
      folder_(std::move(folder)),
      prefix_(std::move(prefix)),
      validity_(validity),
      timeProvider_(timeProvider) {}

zarn::Path RemoteConfigurationCacheFile::GetFilePath(EnvironmentType environment, RegionType region) const {
  std::string environmentText;
  std::string regionText;
  if (EnvironmentTypeConverter::SerializeEnvironmentType(environment, environmentText)) {
    RegionTypeConverter::SerializeRegionType(region, regionText);
  }
  return folder_ / zarn::String::Format("%s_%s_%s.json", prefix_.c_str(), environmentText.c_str(), regionText.c_str());
}

bool RemoteConfigurationCacheFile::Update(EnvironmentType environment, RegionType region,
                                          const zarn::JsonObject& content) {
  zarn::JsonObject file;
  zarn::JsonObject metadata = file.InsertObject("metadata");
  metadata.GetRawValue()["modification_time"] = timeProvider_.GetTime().ToISO8601String();
  file.InsertObject("content").Patch(content);
  const std::string text = file.ToString();
  const zarn::Path path = GetFilePath(environment, region);
  logger_.Debug("Updating cache file; filePath=%s", path.ToString().c_str());
  std::ofstream stream;
  zarn::Filesystem::OpenFilestream(stream, path, std::ios::binary | std::ios::trunc);
  if (stream) stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (stream) stream.close();
  if (!stream) {
    logger_.Warning("Update cache failed; environmentType=%u, region=%u, filePath=%s, errno=%d",
                    static_cast<unsigned>(environment), static_cast<unsigned>(region), path.ToString().c_str(), errno);
    return false;
  }
  return true;
}

std::optional<zarn::Time> RemoteConfigurationCacheFile::Get(EnvironmentType environment, RegionType region,
                                                            zarn::JsonObject& content) {
  const zarn::Path path = GetFilePath(environment, region);
  const std::string pathText = path.ToString();
  std::string text;
  if (!zarn::Filesystem::ReadFileContent(path, text)) {
    logger_.Debug("Failed to read cache file; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  zarn::JsonObject file;
  if (!zarn::JsonObject::Parse(text, file)) {
    logger_.Debug("Failed to parse cache file; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  zarn::JsonObject metadata;
  if (!file.Get("metadata", metadata, true)) {
    logger_.Debug("Missing metadata; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  zarn::Time modified;
  if (!metadata.Get("modification_time", modified, &zarn::Time::ParseISO8601String, true)) {
    logger_.Debug("Missing or invalid modificationTime element; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  const zarn::Time now = timeProvider_.GetTime();
  if (now < modified) {
    logger_.Debug("Cached content from future (possible time manipulation); filePath=%s; modificationTime=%s",
                  pathText.c_str(), modified.ToISO8601String().c_str());
    return std::nullopt;
  }
  if ((now - modified).GetMicroseconds() > validity_.GetMicroseconds()) {
    logger_.Debug("Cached content too old; filePath=%s; modificationTime=%s", pathText.c_str(),
                  modified.ToISO8601String().c_str());
    return std::nullopt;
  }
  if (!file.Get("content", content, true)) return std::nullopt;
  return modified;
}

}  // namespace tavrel::common
