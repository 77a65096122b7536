#include "peer/tavrel_common_configuration.h"

namespace tavrel {

namespace {
constexpr const char* kSdkName = "ZARNTavrelSDK";
constexpr const char* kServiceName = "TavrelCommunication";
constexpr const char* kPropertyListPath = "/Library/LaunchAgents/com.zarn.tavrel.commservice.plist";
}  // namespace

TavrelCommonConfiguration::TavrelCommonConfiguration(const std::string& contextName,
                                                     std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                     const std::string& version, std::string clientId,
                                                     std::string clientSecret,
                                                     common_1_92_2::EnvironmentType environment,
                                                     common_1_92_2::RegionType region)
    : ConfigurationBase(contextName, std::move(loggerRoot), kSdkName, version, std::move(clientId),
                        std::move(clientSecret), environment, region),
      serviceDescriptor_(
          kServiceName, kPropertyListPath,
          (common_1_92_2::EnvironmentPaths::GetCommonAppDataPath() / "ZARN.com" / "Tavrel" / "TavrelCommunication.txt")
              .ToString()),
      localAppDataPath_(common_1_92_2::EnvironmentPaths::GetLocalAppDataPath()) {
  applicationInfo_ = std::make_shared<zarn_1_92_2::ApplicationInfo>(
      kSdkName, version, std::vector<zarn_1_92_2::ApplicationInfo::Extension>{{"ZARNTavrelMultiplayerProtocol", "1"}});
}

zarn_1_92_2::Path TavrelCommonConfiguration::GetApplicationLocation() const {
  return zarn_1_92_2::Path(localAppDataPath_ / "ZARN.com" / "Tavrel" / "Applications" / GetClientID());
}

zarn_1_92_2::Path TavrelCommonConfiguration::GetStorageLocation() const {
  return zarn_1_92_2::Path(GetApplicationLocation() / "Storage" / "Shared" / "Files");
}

zarn_1_92_2::Path TavrelCommonConfiguration::GetRemoteConfigCacheLocation() const {
  return zarn_1_92_2::Path(GetApplicationLocation() / "RemoteConfigCache");
}

bool TavrelCommonConfiguration::ReadFromConfig(const zarn_1_92_2::ConfigReader& reader) {
  if (!ConfigurationBase::ReadFromConfig(reader)) return false;
  const zarn_1_92_2::ConfigReader serviceReader(reader, "CommunicationService");
  std::optional<std::string> name;
  std::optional<std::string> propertyList;
  std::optional<std::string> controlFile;
  // An absent key ends the reading there: the later paths stay empty.
  if (serviceReader.Get("serviceName", name, false) && name &&
      serviceReader.Get("plistFilePath", propertyList, false) && propertyList) {
    serviceReader.Get("controlFilePath", controlFile, false);
  }
  if (name && !name->empty()) {
    serviceDescriptor_ = zarn_1_92_2::ServiceDescriptor(*name, propertyList.value_or(""), controlFile.value_or(""));
    logger_.Info("Overriding default communication service descriptor with '%s' from properties",
                 serviceDescriptor_.ToString().c_str());
  }
  std::optional<zarn_1_92_2::Path> path;
  if (reader.Get("localAppDataPath", path, false) && path) {
    logger_.Info("Overriding localAppDataPath path with '%s' from config file", path->ToString().c_str());
    localAppDataPath_ = *path;
  }
  return true;
}

bool TavrelCommonConfiguration::ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  if (!ConfigurationBase::ReadFromJson(json, tolerant)) return false;
  if (!ReadServiceDescriptorFromJson(json, tolerant)) return false;
  std::optional<std::string> path;
  if (!json.Get("local_app_data_path", path, false)) {
    logger_.Debug("%s", json.GetErrorMessage().c_str());
    if (!tolerant) return false;
  } else if (path) {
    logger_.Info("Overriding localAppDataPath path with '%s' from config file", path->c_str());
    localAppDataPath_ = zarn_1_92_2::Path(*path);
  }
  return true;
}

bool TavrelCommonConfiguration::ReadServiceDescriptorFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  std::optional<zarn_1_92_2::JsonObject> object;
  if (!json.Get("communication_service", object, false)) {
    logger_.Warning("%s", json.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!object) return true;
  if (object->GetLength() == 0) {
    logger_.Warning("'communication_service' object was provided, yet it's empty");
    return tolerant;
  }
  std::string fields[] = {serviceDescriptor_.GetServiceName(), serviceDescriptor_.GetPropertyListPath(),
                          serviceDescriptor_.GetControlFilePath()};
  const char* keys[] = {"service_name", "plist_file_path", "control_file_path"};
  for (std::size_t index = 0; index < 3; ++index) {
    std::optional<std::string> value;
    if (!object->Get(keys[index], value, false)) {
      logger_.Warning("%s", object->GetErrorMessage().c_str());
      if (!tolerant) return false;
    } else if (value) {
      fields[index] = *value;
    }
  }
  serviceDescriptor_ = zarn_1_92_2::ServiceDescriptor(fields[0], fields[1], fields[2]);
  logger_.Info("Overriding default communication service descriptor with '%s' from properties",
               serviceDescriptor_.ToString().c_str());
  return true;
}

}  // namespace tavrel
