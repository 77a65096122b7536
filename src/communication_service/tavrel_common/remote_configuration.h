#pragma once
// The remote configuration of a component: `CacheableConfiguration` adds the settings of its
// local cache to the configuration base, `RemoteConfigurationCacheFactory` makes the cache file
// object for a configuration, and `RemoteConfigurationHttpClient` fetches the configuration of
// one component and client from the remote-configuration service.
//
//   auto remote = tavrel::common::RemoteConfigurationHttpClient::Create(loggerRoot, configuration.GetApplicationInfo(),
//       clientId, httpClient, endpoints->GetRemoteConfigurationEndpoint());
//   remote->GetRemoteConfiguration(RegionType::WORLDWIDE, EnvironmentType::PRODUCTION, listener);
//   ... listener: cache->Update(...); configuration.ReadFromJson(content, true);
//
// Main thread.

#include <memory>
#include <optional>
#include <string>

#include "communication_service/tavrel_common/configuration_base.h"
#include "communication_service/tavrel_common/remote_configuration_cache_file.h"
#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"

namespace tavrel::common {

class CacheableConfiguration : public ConfigurationBase {
public:
  struct RemoteConfigurationCache {
    zarn::TimeInterval cacheExpirationPeriod{3600ULL * 1000 * 1000};
    zarn::TimeInterval cacheMinimumRefreshPeriod{1800ULL * 1000 * 1000};
    // May hold "{client_id}".
    std::string cacheFilenamePrefix = "remote_config_cache";
  };

  using ConfigurationBase::ConfigurationBase;

  // INI sources carry no cache settings.
  bool ReadFromConfig(const zarn::ConfigReader& reader) { return ConfigurationBase::ReadFromConfig(reader); }
  // The base's values, then "remote_configuration_cache".
  bool ReadFromJson(zarn::JsonObject& object, bool tolerant);
  // The three settings change together or not at all.
  bool ReadRemoteConfigurationCacheFromJson(zarn::JsonObject& object, bool tolerant);

  const RemoteConfigurationCache& GetRemoteConfigurationCache() const { return remoteConfigurationCache_; }
  // <local application data>/ZARN.com/Tavrel/Applications/<client id>/RemoteConfigCache.
  zarn::Path GetRemoteConfigCacheLocation() const;

private:
  RemoteConfigurationCache remoteConfigurationCache_;
};

class RemoteConfigurationCacheFactory {
public:
  // Creates the cache folder (its failure is the cache file's to report later). A prefix that
  // would name a file outside the folder is replaced by the default one.
  static std::shared_ptr<RemoteConfigurationCacheFile> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                              const CacheableConfiguration& configuration);
};

class IRemoteConfigurationGetRemoteConfigurationListener : public zarn::TypeAwareListener<88> {
public:
  // `cachedAt`: when the configuration came from the cache, the time it was cached.
  virtual void OnGetRemoteConfigurationSuccess(zarn::JsonObject reply, std::optional<zarn::Time> cachedAt) = 0;
  virtual void OnGetRemoteConfigurationFailure(zarn::FailureReason reason) = 0;
};

class IRemoteConfigurationClient {
public:
  virtual ~IRemoteConfigurationClient() = default;
  virtual void GetRemoteConfiguration(RegionType region, EnvironmentType environment,
                                      std::shared_ptr<IRemoteConfigurationGetRemoteConfigurationListener> listener) = 0;
};

class RemoteConfigurationHttpClient : public IRemoteConfigurationClient,
                                      public std::enable_shared_from_this<RemoteConfigurationHttpClient>,
                                      public zarn::RemoteTimeHttpReader {
public:
  class GetRemoteConfigurationListener;

  static std::shared_ptr<RemoteConfigurationHttpClient> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                               std::shared_ptr<zarn::ApplicationInfo> applicationInfo,
                                                               std::string clientId,
                                                               std::shared_ptr<zarn::IHttpClient> httpClient,
                                                               const zarn::ServiceEndpoint& endpoint);

  // One request, never resent by the HTTP layer; the environment is not part of it.
  void GetRemoteConfiguration(RegionType region, EnvironmentType environment,
                              std::shared_ptr<IRemoteConfigurationGetRemoteConfigurationListener> listener) override;

private:
  RemoteConfigurationHttpClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                std::shared_ptr<zarn::ApplicationInfo> applicationInfo, std::string clientId,
                                std::shared_ptr<zarn::IHttpClient> httpClient, const zarn::ServiceEndpoint& endpoint);

  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::ApplicationInfo> applicationInfo_;
  std::string clientId_;
  std::shared_ptr<zarn::IHttpClient> httpClient_;
  zarn::ServiceEndpoint endpoint_;
};

}  // namespace tavrel::common
