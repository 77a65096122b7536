#pragma once
// The configuration every part of the peer library is set up from. `ConfigurationSource`
// finds the file of a base name in the game's configuration folder ("<name>.json" before
// "<name>.ini") and loads it; `ConfigurationBase` holds the client credentials, application
// information, endpoints of the environment and region with their overrides, HTTP client and
// RakNet peer settings and logging, with their defaults, and lays loaded sources over them.
// `EnvironmentPaths` gives the folders below which the peer keeps its data.
//
//   ConfigurationSource defaults;
//   ConfigurationSource main;
//   if (!defaults.ReadFromFile(folder, "TavrelPeer_default", logger) || !main.ReadFromFile(folder, "TavrelPeer",
//   logger)) {
//     return false;                                   // a file was found but cannot be used
//   }
//   PeerConfiguration configuration(...);             // derives from ConfigurationBase
//   if (main.GetDetectedConfigurationType() == ConfigurationSource::JSON) {
//     configuration.ReadFromJson(main.GetJsonConfiguration(), false);
//   }
//   configuration.PrepareLoggerOutputs(nullptr);
//
// Reading never throws; it reports a malformed setting with false (with the tolerance flag, a
// JSON entry only costs a warning). The client secret is never logged. A configuration is
// built and read on one thread before others see it.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>

#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tavrel_common/enum_converters.h"
#include "peer/tavrel_common/tavrel_rak_peer_configuration.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/configuration/config_reader.h"
#include "peer/zarn_utils/filesystem/filesystem.h"
#include "peer/zarn_utils/json/json_object.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/logging/logger_output.h"
#include "peer/zarn_utils/logging/logging_config.h"
#include "peer/zarn_utils/network/http_client_configuration.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::common_1_92_2 {

class ConfigurationSource {
public:
  enum ConfigurationType : std::int32_t { NONE = 0, INI = 1, JSON = 2 };

  // True when a file was loaded or when neither form exists; false when the file found cannot
  // be opened or parsed (a broken JSON file never falls back to the INI file beside it).
  bool ReadFromFile(const std::string& folder, const std::string& baseName, const zarn_1_92_2::ContextLogger& logger);
  ConfigurationType GetDetectedConfigurationType() const { return type_; }
  // The "content" object of the JSON file loaded last.
  zarn_1_92_2::JsonObject& GetJsonConfiguration() { return *json_; }
  // Null before an INI file was loaded.
  zarn_1_92_2::ConfigReader* GetIniConfiguration() const { return ini_.get(); }
  // Back to NONE; what was loaded is kept.
  void ClearDetectedConfigurationType() { type_ = NONE; }

private:
  ConfigurationType type_ = NONE;
  std::optional<zarn_1_92_2::JsonObject> json_;
  std::unique_ptr<zarn_1_92_2::ConfigReader> ini_;
};

class ConfigurationBase {
public:
  ConfigurationBase(const std::string& contextName, std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                    const std::string& applicationName, const std::string& applicationVersion, std::string clientId,
                    std::string clientSecret, EnvironmentType environment, RegionType region);
  virtual ~ConfigurationBase();

  // Builds the outputs of the logging configuration, keeping those of `previous` that it
  // still describes open.
  virtual void PrepareLoggerOutputs(const ConfigurationBase* previous);

  // The INI form never changes the environment or region.
  bool ReadFromConfig(const zarn_1_92_2::ConfigReader& reader);
  bool ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);
  // The "environment" object: "type" and "region".
  bool ReadEnvironmentFromJsonAndSet(zarn_1_92_2::JsonObject& json, bool tolerant);
  // Also switches the endpoints' table; overrides stay.
  void SetEnvironmentTypeAndRegion(EnvironmentType environment, RegionType region);

  // An optional member of a type the JSON reader reads (bool, numbers, text, objects).
  template <typename T>
  bool ReadOptional(zarn_1_92_2::JsonObject& json, T& setting, const std::string& key, bool tolerant);
  // An optional member held as text and converted by `parse`, a `bool (const std::string&, T&)`.
  template <typename T, typename Parse>
  bool ReadOptional(zarn_1_92_2::JsonObject& json, T& setting, Parse&& parse, const std::string& key, bool tolerant);

  const zarn_1_92_2::LoggerOutputSet& GetLoggerOutputs() const { return loggerOutputs_; }
  const std::shared_ptr<zarn_1_92_2::ApplicationInfo>& GetApplicationInfo() const { return applicationInfo_; }
  std::shared_ptr<ConfigEndpointProvider> GetEndpointProvider() const { return endpointProvider_; }
  const zarn_1_92_2::HttpClientConfiguration& GetHttpClientConfiguration() const { return httpClientConfiguration_; }
  const TavrelRakPeerConfiguration& GetTavrelConfig() const { return rakPeerConfiguration_; }
  const std::string& GetClientID() const { return clientId_; }
  const std::string& GetClientSecret() const { return clientSecret_; }
  const zarn_1_92_2::SpecialTokenExpander& GetTokenExpander() const { return tokenExpander_; }
  EnvironmentType GetEnvironmentType() const { return environment_; }
  RegionType GetRegion() const { return region_; }

protected:
  zarn_1_92_2::ContextLogger logger_;
  // Derived configurations may name themselves with extensions.
  std::shared_ptr<zarn_1_92_2::ApplicationInfo> applicationInfo_;

private:
  template <typename T, typename Read>
  bool ReadOptionalWith(zarn_1_92_2::JsonObject& json, T& setting, const std::string& key, bool tolerant, Read&& read);

  std::string clientId_;
  std::string clientSecret_;
  zarn_1_92_2::SpecialTokenExpander tokenExpander_;
  std::shared_ptr<zarn_1_92_2::LoggingConfig> loggingConfig_;
  zarn_1_92_2::LoggerOutputSet loggerOutputs_;
  std::shared_ptr<ConfigEndpointProvider> endpointProvider_;
  zarn_1_92_2::HttpClientConfiguration httpClientConfiguration_;
  TavrelRakPeerConfiguration rakPeerConfiguration_;
  EnvironmentType environment_;
  RegionType region_;
};

class EnvironmentPaths {
public:
  // The support folder that all users of the machine share.
  static zarn_1_92_2::Path GetCommonAppDataPath();
  // The user's application-support folder.
  static zarn_1_92_2::Path GetLocalAppDataPath();
};

namespace internals {

inline std::string SettingText(bool value) { return value ? "1" : "0"; }
inline std::string SettingText(const std::string& value) { return value; }
inline std::string SettingText(const zarn_1_92_2::TimeInterval& value) { return value.ToString(); }
// Numbers in decimal, enumerations by their number.
template <typename T>
std::string SettingText(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return std::to_string(static_cast<std::underlying_type_t<T>>(value));
  } else {
    return zarn_1_92_2::String::ToString(value);
  }
}

}  // namespace internals

template <typename T, typename Read>
bool ConfigurationBase::ReadOptionalWith(zarn_1_92_2::JsonObject& json, T& setting, const std::string& key,
                                         bool tolerant, Read&& read) {
  const bool present = json.Has(key) && !json.IsNull(key);
  T value = setting;
  if (!read(value)) {
    logger_.Warning("%s", json.GetErrorMessage().c_str());
    return tolerant;
  }
  if (present) {
    logger_.Debug("Overriding %s with '%s' from config file", key.c_str(), internals::SettingText(value).c_str());
    setting = value;
  }
  logger_.Trace("Effective value of %s is '%s'", key.c_str(), internals::SettingText(setting).c_str());
  return true;
}

template <typename T>
bool ConfigurationBase::ReadOptional(zarn_1_92_2::JsonObject& json, T& setting, const std::string& key, bool tolerant) {
  return ReadOptionalWith(json, setting, key, tolerant, [&](T& value) { return json.Get(key, value, false); });
}

template <typename T, typename Parse>
bool ConfigurationBase::ReadOptional(zarn_1_92_2::JsonObject& json, T& setting, Parse&& parse, const std::string& key,
                                     bool tolerant) {
  return ReadOptionalWith(json, setting, key, tolerant,
                          [&](T& value) { return json.Get(key, value, std::forward<Parse>(parse), false); });
}

}  // namespace tavrel::common_1_92_2
