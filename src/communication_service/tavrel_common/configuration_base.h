#pragma once
// The configuration of a service component: `ConfigurationSource` finds a component's file in a
// folder ("<name>.json", else "<name>.ini") and loads it; `ConfigurationBase` holds what every
// component configures (client credentials, application information, environment and region
// with their service endpoints, the HTTP client's settings, logging and the local application
// data folder) with their defaults, and lays sources over them.
//
//   MyConfiguration configuration("Config", loggerRoot, "TavrelCommunication", "2.0.1", clientId, clientSecret,
//                                 EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, threads, appenders);
//   tavrel::common::ConfigurationSource source;
//   if (!source.ReadFromFile(folder, "communication_config", logger)) { ... }
//   if (source.GetDetectedConfigurationType() == ConfigurationSource::JSON) {
//     configuration.ReadFromJson(source.GetJsonConfiguration(), false);     // files are read strictly
//   }
//   configuration.PrepareLoggerOutputs(nullptr);
//
// A tolerant read (the remote configuration's) skips malformed values, and may not move the
// endpoint of a service that receives credentials to another host unless the deployment allows
// it (TAVREL_ALLOW_REMOTE_ENDPOINT_OVERRIDES=1). The client secret is never logged or read from
// a file. Main thread, during start-up or reconfiguration.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/endpoint_provider.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/configuration/special_token_expander.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/logging/logging_config.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"

namespace tavrel::common {

class ConfigurationSource {
public:
  enum ConfigurationType : std::int32_t { NONE = 0, INI = 1, JSON = 2 };

  // True when a file was loaded or when neither file exists; false when the file found cannot
  // be used (a broken JSON file is not replaced by the INI file beside it).
  bool ReadFromFile(const std::string& directory, const std::string& baseName, const zarn::ContextLogger& logger);
  ConfigurationType GetDetectedConfigurationType() const { return type_; }
  // The "content" object of the JSON file read last.
  zarn::JsonObject& GetJsonConfiguration() { return *json_; }
  // Null before an INI file was read.
  zarn::ConfigReader* GetIniConfiguration() const { return ini_.get(); }
  // Back to NONE; what was read is kept.
  void ClearDetectedConfigurationType() { type_ = NONE; }

private:
  ConfigurationType type_ = NONE;
  std::optional<zarn::JsonObject> json_;
  std::unique_ptr<zarn::ConfigReader> ini_;
};

class ConfigurationBase {
public:
  using AppenderFactory = zarn::AppendersProvider;

  ConfigurationBase(const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                    const std::string& applicationName, const std::string& applicationVersion, std::string clientId,
                    std::string clientSecret, EnvironmentType environment, RegionType region,
                    const zarn::threading::IThreadFactory& threadFactory, const AppenderFactory& appenders);
  virtual ~ConfigurationBase();

  // Builds the outputs of the configured appenders, reusing those of `previous` that did not change.
  virtual void PrepareLoggerOutputs(const ConfigurationBase* previous);

  bool ReadFromConfig(const zarn::ConfigReader& reader);
  // Values already applied stay applied when a later step fails.
  bool ReadFromJson(zarn::JsonObject& object, bool tolerant);
  // The "environment" object: "type" and "region".
  bool ReadEnvironmentFromJsonAndSet(zarn::JsonObject& object, bool tolerant);
  void SetEnvironmentTypeAndRegion(EnvironmentType environment, RegionType region);

  // An optional member read from its text with `parse`.
  template <typename T, typename Parse>
  bool ReadOptional(zarn::JsonObject& object, T& value, Parse&& parse, const std::string& key, bool tolerant);
  // An optional member the JSON reader converts itself (bool, unsigned, text).
  template <typename T>
  bool ReadOptional(zarn::JsonObject& object, T& value, const std::string& key, bool tolerant);

  const zarn::LoggerOutputSet& GetLoggerOutputs() const { return loggerOutputs_; }
  const std::shared_ptr<zarn::ApplicationInfo>& GetApplicationInfo() const { return applicationInfo_; }
  std::shared_ptr<ConfigEndpointProvider> GetEndpointProvider() const { return endpointProvider_; }
  const zarn::HttpClientConfiguration& GetHttpClientConfiguration() const { return httpClientConfiguration_; }
  const std::string& GetClientID() const { return clientId_; }
  const std::string& GetClientSecret() const { return clientSecret_; }
  const zarn::SpecialTokenExpander& GetTokenExpander() const { return tokenExpander_; }
  EnvironmentType GetEnvironmentType() const { return environment_; }
  RegionType GetRegion() const { return region_; }
  const zarn::Path& GetLocalAppDataPath() const { return localAppDataPath_; }

protected:
  // The credentials of a configured sign-in replace the built-in ones together.
  void SetClientCredentials(std::string clientId, std::string clientSecret);
  void AddLoggerOutput(std::shared_ptr<zarn::ILoggerOutput> output) { loggerOutputs_.insert(std::move(output)); }

  zarn::ContextLogger logger_;

private:
  // Puts back the endpoints of credential-receiving services that a tolerant read moved.
  void KeepCredentialEndpoints(const std::vector<zarn::ServiceEndpoint>& before);
  static std::string ValueText(const std::string& value) { return value; }
  static std::string ValueText(const zarn::TimeInterval& value) { return value.ToString(); }
  static std::string ValueText(const zarn::Path& value) { return value.ToString(); }
  template <typename Number>
  static std::string ValueText(const Number& value) {
    return std::to_string(value);
  }
  template <typename T, typename Read>
  bool ReadOptionalWith(zarn::JsonObject& object, T& value, const std::string& key, bool tolerant, Read&& read);

  std::string clientId_;
  std::string clientSecret_;
  zarn::SpecialTokenExpander tokenExpander_;
  std::shared_ptr<zarn::LoggingConfig> loggingConfig_;
  zarn::LoggerOutputSet loggerOutputs_;
  std::shared_ptr<zarn::ApplicationInfo> applicationInfo_;
  std::shared_ptr<ConfigEndpointProvider> endpointProvider_;
  zarn::HttpClientConfiguration httpClientConfiguration_;
  EnvironmentType environment_;
  RegionType region_;
  zarn::Path localAppDataPath_;
};

template <typename T, typename Read>
bool ConfigurationBase::ReadOptionalWith(zarn::JsonObject& object, T& value, const std::string& key, bool tolerant,
                                         Read&& read) {
  const bool present = object.Has(key) && !object.IsNull(key);
  T readValue = value;
  if (!read(readValue)) {
    logger_.Warning("%s", object.GetErrorMessage().c_str());
    return tolerant;
  }
  if (present) {
    logger_.Debug("Overriding %s with '%s' from config file", key.c_str(), ValueText(readValue).c_str());
    value = readValue;
  }
  logger_.Trace("Effective value of %s is '%s'", key.c_str(), ValueText(value).c_str());
  return true;
}

template <typename T, typename Parse>
bool ConfigurationBase::ReadOptional(zarn::JsonObject& object, T& value, Parse&& parse, const std::string& key,
                                     bool tolerant) {
  return ReadOptionalWith(object, value, key, tolerant,
                          [&](T& output) { return object.Get(key, output, std::forward<Parse>(parse), false); });
}

template <typename T>
bool ConfigurationBase::ReadOptional(zarn::JsonObject& object, T& value, const std::string& key, bool tolerant) {
  return ReadOptionalWith(object, value, key, tolerant, [&](T& output) { return object.Get(key, output, false); });
}

}  // namespace tavrel::common
