#include "communication_service/tavrel_common/configuration_base.h"

#include <strings.h>

#include <cstdlib>
#include <fstream>

#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/json_config_reader.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::common {

namespace {

constexpr const char* kAllowRemoteEndpointOverridesVariable = "TAVREL_ALLOW_REMOTE_ENDPOINT_OVERRIDES";

bool FileExists(const std::string& path) {
  std::ifstream file(zarn::NativePath::Utf8ToNativePath(path));
  return file.is_open();
}

// Services that get the client secret, tokens or the user's session: a host of someone else's
// choosing would receive them.
bool ReceivesCredentials(BackendService service) {
  return service != BackendService::NAT_DETECTION && service != BackendService::COMMUNICATION_SERVICE;
}

bool RemoteEndpointOverridesAllowed() {
  const char* value = std::getenv(kAllowRemoteEndpointOverridesVariable);
  return value != nullptr && std::string(value) == "1";
}

}  // namespace

bool ConfigurationSource::ReadFromFile(const std::string& directory, const std::string& baseName,
                                       const zarn::ContextLogger& logger) {
  std::string folder = directory;
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string jsonPath = folder + zarn::String::Format("%s.json", baseName.c_str());
  const std::string iniPath = folder + zarn::String::Format("%s.ini", baseName.c_str());
  if (FileExists(jsonPath)) {
    logger.Info("Found configuration file %s; Reading its contents", jsonPath.c_str());
    zarn::JsonObject root;
    if (!zarn::JsonConfigReader(logger.GetLoggerRoot()).Read(jsonPath, root)) return false;
    zarn::JsonObject content;
    if (!root.Get("content", content, true)) {
      logger.Warning("%s", root.GetErrorMessage().c_str());
      return false;
    }
    type_ = JSON;
    json_ = content;
    return true;
  }
  if (FileExists(iniPath)) {
    logger.Info("Found configuration file %s; reading its contents", iniPath.c_str());
    auto parser = zarn::ConfigParser::Create(logger.GetLoggerRoot(), iniPath, zarn::ConfigParser::DEFAULT_SECTION);
    if (!parser) return false;
    type_ = INI;
    ini_ = std::make_unique<zarn::ConfigReader>(logger.GetLoggerRoot(), parser, zarn::ConfigParser::DEFAULT_SECTION, "",
                                                '.');
    return true;
  }
  return true;
}

ConfigurationBase::ConfigurationBase(const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                     const std::string& applicationName, const std::string& applicationVersion,
                                     std::string clientId, std::string clientSecret, EnvironmentType environment,
                                     RegionType region, const zarn::threading::IThreadFactory& threadFactory,
                                     const AppenderFactory& appenders)
    : logger_(loggerName, loggerRoot),
      clientId_(std::move(clientId)),
      clientSecret_(std::move(clientSecret)),
      applicationInfo_(std::make_shared<zarn::ApplicationInfo>(applicationName, applicationVersion,
                                                               std::vector<zarn::ApplicationInfo::Extension>{})),
      endpointProvider_(std::make_shared<ConfigEndpointProvider>(loggerRoot, environment, region)),
      environment_(environment),
      region_(region),
      localAppDataPath_(EnvironmentPaths::GetLocalAppDataPath()) {
  tokenExpander_.AddToken("{client_id}", clientId_);
  loggingConfig_ = std::make_shared<zarn::LoggingConfig>(threadFactory, tokenExpander_, appenders);
}

ConfigurationBase::~ConfigurationBase() = default;

void ConfigurationBase::SetClientCredentials(std::string clientId, std::string clientSecret) {
  clientId_ = std::move(clientId);
  clientSecret_ = std::move(clientSecret);
  tokenExpander_.AddToken("{client_id}", clientId_);
}

void ConfigurationBase::PrepareLoggerOutputs(const ConfigurationBase* previous) {
  loggerOutputs_ = loggingConfig_->PrepareLoggerOutputs(previous ? previous->loggerOutputs_ : zarn::LoggerOutputSet());
}

bool ConfigurationBase::ReadFromConfig(const zarn::ConfigReader& reader) {
  if (!loggingConfig_->ReadFromConfig(reader) || !applicationInfo_->ReadFromConfig(reader) ||
      !endpointProvider_->ReadFromConfig(reader)) {
    return false;
  }
  if (httpClientConfiguration_.ReadFromConfig(zarn::ConfigReader(reader, "HttpClient"))) {
    logger_.Debug("Overriding default http client configuration with %s from properties",
                  httpClientConfiguration_.ToString().c_str());
  }
  std::optional<zarn::Path> localAppDataPath;
  if (reader.Get("localAppDataPath", localAppDataPath, false) && localAppDataPath) {
    logger_.Info("Overriding localAppDataPath path with '%s' from config file", localAppDataPath->ToString().c_str());
    localAppDataPath_ = *localAppDataPath;
  }
  return true;
}

bool ConfigurationBase::ReadFromJson(zarn::JsonObject& object, bool tolerant) {
  std::vector<zarn::ServiceEndpoint> before;
  for (std::size_t index = 0; index < BACKEND_SERVICE_COUNT; ++index) {
    before.push_back(endpointProvider_->Get(static_cast<BackendService>(index)));
  }
  const bool guarded = tolerant && !RemoteEndpointOverridesAllowed();
  bool read = loggingConfig_->ReadFromJson(object, logger_, tolerant) &&
              applicationInfo_->ReadFromJson(object, logger_, tolerant) &&
              endpointProvider_->ReadFromJson(object, tolerant) &&
              httpClientConfiguration_.ReadFromJson(object, logger_, tolerant);
  if (read) {
    logger_.Debug("Overriding default http client configuration with %s from properties",
                  httpClientConfiguration_.ToString().c_str());
    read = ReadEnvironmentFromJsonAndSet(object, tolerant);
  }
  if (guarded) KeepCredentialEndpoints(before);
  if (!read) return false;
  const bool present = object.Has("local_app_data_path") && !object.IsNull("local_app_data_path");
  zarn::Path localAppDataPath;
  if (!object.Get("local_app_data_path", localAppDataPath, &zarn::Path::Parse, false)) {
    logger_.Debug("%s", object.GetErrorMessage().c_str());
    return tolerant;
  }
  if (present) {
    logger_.Info("Overriding localAppDataPath path with '%s' from config file", localAppDataPath.ToString().c_str());
    localAppDataPath_ = localAppDataPath;
  }
  return true;
}

void ConfigurationBase::KeepCredentialEndpoints(const std::vector<zarn::ServiceEndpoint>& before) {
  for (std::size_t index = 0; index < BACKEND_SERVICE_COUNT; ++index) {
    const auto service = static_cast<BackendService>(index);
    const zarn::ServiceEndpoint& now = endpointProvider_->Get(service);
    if (!ReceivesCredentials(service) || ::strcasecmp(now.GetHost().c_str(), before[index].GetHost().c_str()) == 0) {
      continue;
    }
    logger_.Warning("Remote configuration may not move a service that receives credentials to another host; kept %s",
                    before[index].ToString().c_str());
    endpointProvider_->SetOverride(service, before[index]);
  }
}

bool ConfigurationBase::ReadEnvironmentFromJsonAndSet(zarn::JsonObject& object, bool tolerant) {
  std::optional<zarn::JsonObject> environmentObject;
  if (!object.Get("environment", environmentObject, false)) {
    logger_.Warning("%s", object.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!environmentObject) return true;
  EnvironmentType environmentValue = environment_;
  RegionType regionValue = region_;
  const bool hasType = environmentObject->Has("type") && !environmentObject->IsNull("type");
  const bool hasRegion = environmentObject->Has("region") && !environmentObject->IsNull("region");
  if (!environmentObject->Get("type", environmentValue, &EnvironmentTypeConverter::ParseEnvironmentType, false) ||
      !environmentObject->Get("region", regionValue, &RegionTypeConverter::ParseRegionType, false)) {
    logger_.Warning("%s", environmentObject->GetErrorMessage().c_str());
    return tolerant;
  }
  if (!hasType && !hasRegion) {
    logger_.Warning("No configuration found in 'environment'  object");
    return tolerant;
  }
  SetEnvironmentTypeAndRegion(environmentValue, regionValue);
  return true;
}

void ConfigurationBase::SetEnvironmentTypeAndRegion(EnvironmentType environment, RegionType region) {
  endpointProvider_->ChangeDefaultEndpointProvider(environment, region);
  environment_ = environment;
  region_ = region;
  logger_.Debug("Overriding default environment type and region with %u and %u from properties",
                static_cast<unsigned>(environment), static_cast<unsigned>(region));
}

}  // namespace tavrel::common
