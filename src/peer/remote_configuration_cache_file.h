#pragma once
// The peer's on-disk cache of the remote configuration: one JSON file per environment and region
// ("<prefix>_production_worldwide.json") holding the content and the second it was written,
// given back only while it is neither from the future nor older than the expiration period.
//
//   tavrel::peer::RemoteConfigurationCacheFile cache(loggerRoot, folder, "remote_config_cache",
//                                                    zarn_1_92_2::TimeInterval(3600'000'000),
//                                                    &zarn_1_92_2::TimeProvider::GetInstance());
//   cache.Update(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, content);
//   zarn_1_92_2::JsonObject cached;
//   if (auto written = cache.Get(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, cached)) { ... }
//
// Nothing here throws; a missing, damaged, future-dated or stale file reads as no content. The
// file is shared by every run of the game and the last writer wins.

#include <memory>
#include <optional>
#include <string>

#include "peer/tavrel_common/enum_converters.h"
#include "peer/zarn_utils/filesystem/filesystem.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn_1_92_2 {
class JsonObject;
}

namespace tavrel::peer {

class IRemoteConfigurationCache {
public:
  virtual ~IRemoteConfigurationCache() = default;
  virtual bool Update(common_1_92_2::EnvironmentType environment, common_1_92_2::RegionType region,
                      zarn_1_92_2::JsonObject& content) = 0;
  virtual std::optional<zarn_1_92_2::Time> Get(common_1_92_2::EnvironmentType environment,
                                               common_1_92_2::RegionType region, zarn_1_92_2::JsonObject& content) = 0;
};

class RemoteConfigurationCacheFile : public IRemoteConfigurationCache {
public:
  // Touches no file; `clock` is not owned.
  RemoteConfigurationCacheFile(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, zarn_1_92_2::Path folder,
                               std::string prefix, zarn_1_92_2::TimeInterval expiration,
                               const zarn_1_92_2::ITimeProvider* clock);

  // Replaces the file whole; members of `content` that are null are not stored.
  bool Update(common_1_92_2::EnvironmentType environment, common_1_92_2::RegionType region,
              zarn_1_92_2::JsonObject& content) override;
  // The write time, with `content` filled, while the file is valid (an age equal to the
  // expiration period still is).
  std::optional<zarn_1_92_2::Time> Get(common_1_92_2::EnvironmentType environment, common_1_92_2::RegionType region,
                                       zarn_1_92_2::JsonObject& content) override;

  zarn_1_92_2::Path GetFilePath(common_1_92_2::EnvironmentType environment, common_1_92_2::RegionType region) const;

private:
  zarn_1_92_2::ContextLogger logger_;
  zarn_1_92_2::Path folder_;
  std::string prefix_;
  zarn_1_92_2::TimeInterval expiration_;
  const zarn_1_92_2::ITimeProvider* clock_;
};

}  // namespace tavrel::peer
