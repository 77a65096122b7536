#pragma once
// The on-disk cache of the remote configuration: one JSON file per environment and region
// ("<prefix>_production_worldwide.json") holding the content and the time it was written, given
// back only while it is younger than the validity period.
//
//   tavrel::common::RemoteConfigurationCacheFile cache(loggerRoot, folder, "remote_config_cache",
//                                                      zarn::TimeInterval(3600'000'000),
//                                                      zarn::TimeProvider::GetInstance());
//   cache.Update(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, content);
//   zarn::JsonObject cached;
//   if (auto written = cache.Get(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, cached)) { ... }
//
// Nothing here throws: a missing, damaged or stale file is simply not returned.

#include <memory>
#include <optional>
#include <string>

#include "communication_service/tavrel_common/endpoint_provider.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {
class ITimeProvider;
class JsonObject;
}  // namespace zarn

namespace tavrel::common {

class IRemoteConfigurationCache {
public:
  virtual ~IRemoteConfigurationCache() = default;
  virtual bool Update(EnvironmentType environment, RegionType region, const zarn::JsonObject& content) = 0;
  virtual std::optional<zarn::Time> Get(EnvironmentType environment, RegionType region, zarn::JsonObject& content) = 0;
};

class RemoteConfigurationCacheFile : public IRemoteConfigurationCache {
public:
  RemoteConfigurationCacheFile(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Path folder, std::string prefix,
                               zarn::TimeInterval validity, const zarn::ITimeProvider& timeProvider);

  // Rewrites the file whole; top-level members that are null are not stored.
  bool Update(EnvironmentType environment, RegionType region, const zarn::JsonObject& content) override;
  // The content and its write time while the file is fresh (not from the future, not older
  // than the validity).
  std::optional<zarn::Time> Get(EnvironmentType environment, RegionType region, zarn::JsonObject& content) override;

  zarn::Path GetFilePath(EnvironmentType environment, RegionType region) const;

private:
  zarn::ContextLogger logger_;
  zarn::Path folder_;
  std::string prefix_;
  zarn::TimeInterval validity_;
  const zarn::ITimeProvider& timeProvider_;
};

}  // namespace tavrel::common
