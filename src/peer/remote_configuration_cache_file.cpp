#include "peer/remote_configuration_cache_file.h"

#include <cerrno>

#include <json/value.h>

#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::peer {

using common_1_92_2::EnvironmentType;
using common_1_92_2::RegionType;

RemoteConfigurationCacheFile::RemoteConfigurationCacheFile(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                           zarn_1_92_2::Path folder, std::string prefix,
                                                           zarn_1_92_2::TimeInterval expiration,
                                                           const zarn_1_92_2::ITimeProvider* clock)
    : logger_("RemoteConfigurationCacheFile", std::move(loggerRoot)),
      folder_(std::move(folder)),
      prefix_(std::move(prefix)),
      expiration_(expiration),
      clock_(clock) {}

zarn_1_92_2::Path RemoteConfigurationCacheFile::GetFilePath(EnvironmentType environment, RegionType region) const {
  std::string environmentText;
  std::string regionText;
  common_1_92_2::EnvironmentTypeConverter::SerializeEnvironmentType(environment, environmentText);
  common_1_92_2::RegionTypeConverter::SerializeRegionType(region, regionText);
  return zarn_1_92_2::Path(folder_ / zarn_1_92_2::String::Format("%s_%s_%s.json", prefix_.c_str(),
                                                                 environmentText.c_str(), regionText.c_str()));
}

bool RemoteConfigurationCacheFile::Update(EnvironmentType environment, RegionType region,
                                          zarn_1_92_2::JsonObject& content) {
  zarn_1_92_2::JsonObject file;
  file.InsertObject("metadata").GetRawValue()["modification_time"] = clock_->GetTime().ToISO8601String();
  file.InsertObject("content").Patch(content);
  const std::string text = file.ToString();
  const zarn_1_92_2::Path path = GetFilePath(environment, region);
  logger_.Debug("Updating cache file; filePath=%s", path.ToString().c_str());
  errno = 0;
  if (!zarn_1_92_2::Filesystem::WriteFileBinaryContent(path, text.data(), static_cast<std::uint32_t>(text.size()))) {
    logger_.Warning("Update cache failed; environmentType=%u, region=%u, filePath=%s, errno=%d",
                    static_cast<unsigned>(environment), static_cast<unsigned>(region), path.ToString().c_str(), errno);
    return false;
  }
  return true;
}

std::optional<zarn_1_92_2::Time> RemoteConfigurationCacheFile::Get(EnvironmentType environment, RegionType region,
                                                                   zarn_1_92_2::JsonObject& content) {
  const zarn_1_92_2::Path path = GetFilePath(environment, region);
  const std::string pathText = path.ToString();
  std::string text;
  if (!zarn_1_92_2::Filesystem::ReadFileContent(path, text)) {
    logger_.Debug("Failed to read cache file; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  zarn_1_92_2::JsonObject file;
  if (!zarn_1_92_2::JsonObject::Parse(text, file)) {
    logger_.Debug("Failed to parse cache file; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  zarn_1_92_2::JsonObject metadata;
  if (!file.Get("metadata", metadata, true)) {
    logger_.Debug("Missing metadata; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  zarn::Time modified;
  if (!metadata.Get("modification_time", modified, &zarn::Time::ParseISO8601String, true)) {
    logger_.Debug("Missing or invalid modificationTime element; filePath=%s", pathText.c_str());
    return std::nullopt;
  }
  const zarn::Time now = clock_->GetTime();
  if (now < modified) {
    logger_.Debug("Cached content from future (possible time manipulation); filePath=%s; modificationTime=%s",
                  pathText.c_str(), modified.ToISO8601String().c_str());
    return std::nullopt;
  }
  if ((now - modified).GetMicroseconds() > expiration_.GetMicroseconds()) {
    logger_.Debug("Cached content too old; filePath=%s; modificationTime=%s", pathText.c_str(),
                  modified.ToISO8601String().c_str());
    return std::nullopt;
  }
  if (!file.Get("content", content, true)) return std::nullopt;
  return zarn_1_92_2::Time(modified);
}

}  // namespace tavrel::peer
