#include "peer/tavrel_common/configuration_base.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "peer/zarn_utils/configuration/json_config_reader.h"
#include "service_library/application_environment.h"

namespace tavrel::common_1_92_2 {

namespace {

enum class ConfigurationFileState { MISSING, READABLE, UNREADABLE };

// A file that is there but cannot be read must not pass for a missing one: the configuration
// would then silently fall back to its defaults or to the other form.
ConfigurationFileState StateOf(const std::string& path) {
  std::error_code error;
  const bool exists = std::filesystem::exists(zarn_1_92_2::NativePath::Utf8ToNativePath(path), error);
  if (error && error != std::errc::no_such_file_or_directory) return ConfigurationFileState::UNREADABLE;
  if (!exists) return ConfigurationFileState::MISSING;
  std::ifstream file(zarn_1_92_2::NativePath::Utf8ToNativePath(path));
  return file.is_open() ? ConfigurationFileState::READABLE : ConfigurationFileState::UNREADABLE;
}

}  // namespace

bool ConfigurationSource::ReadFromFile(const std::string& folder, const std::string& baseName,
                                       const zarn_1_92_2::ContextLogger& logger) {
  std::string prefix = folder;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  const std::string jsonPath = prefix + zarn_1_92_2::String::Format("%s.json", baseName.c_str());
  const std::string iniPath = prefix + zarn_1_92_2::String::Format("%s.ini", baseName.c_str());

  for (const std::string& path : {jsonPath, iniPath}) {
    if (StateOf(path) == ConfigurationFileState::UNREADABLE) {
      logger.Error("Configuration file %s exists but cannot be opened", path.c_str());
      return false;
    }
    if (StateOf(path) == ConfigurationFileState::MISSING) continue;
    if (path == jsonPath) {
      logger.Info("Found configuration file %s; Reading its contents", path.c_str());
      zarn_1_92_2::JsonObject root;
      if (!zarn_1_92_2::JsonConfigReader(logger.GetLoggerRoot()).Read(path, root)) return false;
      zarn_1_92_2::JsonObject content;
      if (!root.Get("content", content, true)) {
        logger.Warning("%s", root.GetErrorMessage().c_str());
        return false;
      }
      type_ = JSON;
      json_ = content;
      return true;
    }
    logger.Info("Found configuration file %s; reading its contents", path.c_str());
    auto parser =
        zarn_1_92_2::ConfigParser::Create(logger.GetLoggerRoot(), path, zarn_1_92_2::ConfigParser::DEFAULT_SECTION);
    if (!parser) return false;
    type_ = INI;
    ini_ = std::make_unique<zarn_1_92_2::ConfigReader>(logger.GetLoggerRoot(), parser,
                                                       zarn_1_92_2::ConfigParser::DEFAULT_SECTION, "", '.');
    return true;
  }
  return true;
}

ConfigurationBase::ConfigurationBase(const std::string& contextName,
                                     std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                     const std::string& applicationName, const std::string& applicationVersion,
                                     std::string clientId, std::string clientSecret, EnvironmentType environment,
                                     RegionType region)
    : logger_(contextName, loggerRoot),
      applicationInfo_(std::make_shared<zarn_1_92_2::ApplicationInfo>(
          applicationName, applicationVersion, std::vector<zarn_1_92_2::ApplicationInfo::Extension>{})),
      clientId_(std::move(clientId)),
      clientSecret_(std::move(clientSecret)),
      loggingConfig_(std::make_shared<zarn_1_92_2::LoggingConfig>(tokenExpander_)),
      endpointProvider_(std::make_shared<ConfigEndpointProvider>(loggerRoot, environment, region)),
      environment_(environment),
      region_(region) {}

ConfigurationBase::~ConfigurationBase() = default;

void ConfigurationBase::PrepareLoggerOutputs(const ConfigurationBase* previous) {
  loggerOutputs_ =
      loggingConfig_->PrepareLoggerOutputs(previous ? previous->loggerOutputs_ : zarn_1_92_2::LoggerOutputSet());
}

bool ConfigurationBase::ReadFromConfig(const zarn_1_92_2::ConfigReader& reader) {
  if (!loggingConfig_->ReadFromConfig(reader) || !applicationInfo_->ReadFromConfig(reader) ||
      !endpointProvider_->ReadFromConfig(reader)) {
    return false;
  }
  if (httpClientConfiguration_.ReadFromConfig(zarn_1_92_2::ConfigReader(reader, "HttpClient"))) {
    logger_.Debug("Overriding default http client configuration with %s from properties",
                  httpClientConfiguration_.ToString().c_str());
  }
  rakPeerConfiguration_.ReadFromConfig(zarn_1_92_2::ConfigReader(reader, "TavrelRakPeer"), false);
  return true;
}

bool ConfigurationBase::ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  if (!loggingConfig_->ReadFromJson(json, logger_, tolerant) ||
      !applicationInfo_->ReadFromJson(json, logger_, tolerant) || !endpointProvider_->ReadFromJson(json, tolerant) ||
      !httpClientConfiguration_.ReadFromJson(json, logger_, tolerant)) {
    return false;
  }
  logger_.Debug("Overriding default http client configuration with %s from properties",
                httpClientConfiguration_.ToString().c_str());
  if (!rakPeerConfiguration_.ReadFromJson(json, logger_, tolerant)) return false;
  return ReadEnvironmentFromJsonAndSet(json, tolerant);
}

bool ConfigurationBase::ReadEnvironmentFromJsonAndSet(zarn_1_92_2::JsonObject& json, bool tolerant) {
  std::optional<zarn_1_92_2::JsonObject> environmentObject;
  if (!json.Get("environment", environmentObject, false)) {
    logger_.Warning("%s", json.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!environmentObject) return true;
  EnvironmentType environment = environment_;
  RegionType region = region_;
  const bool hasType = environmentObject->Has("type") && !environmentObject->IsNull("type");
  const bool hasRegion = environmentObject->Has("region") && !environmentObject->IsNull("region");
  if (!environmentObject->Get("type", environment, &EnvironmentTypeConverter::ParseEnvironmentType, false) ||
      !environmentObject->Get("region", region, &RegionTypeConverter::ParseRegionType, false)) {
    logger_.Warning("%s", environmentObject->GetErrorMessage().c_str());
    return tolerant;
  }
  if (!hasType && !hasRegion) {
    logger_.Warning("No configuration found in 'environment'  object");
    return tolerant;
  }
  SetEnvironmentTypeAndRegion(environment, region);
  return true;
}

void ConfigurationBase::SetEnvironmentTypeAndRegion(EnvironmentType environment, RegionType region) {
  endpointProvider_->ChangeDefaultEndpointProvider(environment, region);
  environment_ = environment;
  region_ = region;
  logger_.Debug("Overriding default environment type and region with %u and %u from properties",
                static_cast<unsigned>(environment), static_cast<unsigned>(region));
}

zarn_1_92_2::Path EnvironmentPaths::GetCommonAppDataPath() {
  return zarn_1_92_2::Path(ApplicationEnvironment::sharedSupportPath());
}

zarn_1_92_2::Path EnvironmentPaths::GetLocalAppDataPath() {
  return zarn_1_92_2::Path(ApplicationEnvironment::libraryAppSupportPath());
}

}  // namespace tavrel::common_1_92_2
