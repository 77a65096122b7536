#include "communication_service/tavrel_common/endpoint_provider.h"

#include "communication_service/tavrel_common/enum_texts.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/endpoint/deployment_domain.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "service_library/application_environment.h"

namespace tavrel::common {

namespace {

constexpr const char* kEnvironmentTexts[] = {"production", "test", "preprod"};
constexpr const char* kRegionTexts[] = {"worldwide", "china"};

// The store's domains (settings of the deployment), and no domain for the local service.
enum class Domain { WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, CHINA_PREPROD, NONE };

std::string DomainName(Domain domain) {
  return zarn::DeploymentDomainName(static_cast<zarn::DeploymentDomain>(domain));
}

using enum Domain;

// Per service: its label, whether it is reached over TLS, its port and the domain of each
// column (production world-wide, test, pre-production world-wide, production China,
// pre-production China). The local communication service has no domain.
struct ServiceRow {
  const char* label;
  bool secure;
  std::uint16_t port;
  Domain columns[5];
};

constexpr ServiceRow kServiceRows[BACKEND_SERVICE_COUNT] = {
    {"auth", true, 443, {WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, CHINA_PREPROD}},
    {"multiplayer", true, 443, {WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, CHINA_PREPROD}},
    {"users", true, 443, {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA}},
    {"gameplay", true, 443, {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA}},
    {"nat-detection", false, 6001, {WORLDWIDE, WORLDWIDE, WORLDWIDE, WORLDWIDE, WORLDWIDE}},
    {"presence", true, 443, {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA}},
    {"notifications", true, 443, {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA}},
    {"chat", true, 443, {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA}},
    {"cloudstorage", true, 443, {WORLDWIDE, TEST, WORLDWIDE, WORLDWIDE, WORLDWIDE}},
    {"filesharing", true, 443, {WORLDWIDE, TEST, WORLDWIDE, WORLDWIDE, WORLDWIDE}},
    {"remote-config", true, 443, {WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, CHINA_PREPROD}},
    {"127.0.0.1", false, 9977, {NONE, NONE, NONE, NONE, NONE}},
    {"telemetry", true, 443, {WORLDWIDE, TEST, WORLDWIDE, WORLDWIDE, WORLDWIDE}},
    {"api", true, 443, {WORLDWIDE, TEST, WORLDWIDE, WORLDWIDE, WORLDWIDE}},
};

struct OverrideKeys {
  const char* iniPrefix;
  const char* jsonKey;
};

constexpr OverrideKeys kOverrideKeys[BACKEND_SERVICE_COUNT] = {
    {"AuthWebAPI", "auth_web_api"},
    {"MultiplayerWebAPI", "multiplayer_web_api"},
    {"UsersWebAPI", "users_web_api"},
    {"GameplayWebAPI", "gameplay_web_api"},
    {"NatDetection", "nat_detection"},
    {"RichPresenceWebAPI", "rich_presence_web_api"},
    {"Broker", "broker"},
    {"ChatWebAPI", "chat_web_api"},
    {"FileStorageWebAPI", "file_storage_web_api"},
    {"FileSharingWebAPI", "file_sharing_web_api"},
    {"RemoteConfiguration", "remote_configuration"},
    {"CommunicationService", "communication_service"},
    {"TelemetryWebAPI", "telemetry_web_api"},
    {"ZarnWebAPI", "zarn_web_api"},
};

std::uint16_t DefaultPort(bool secure) { return secure ? 443 : 80; }

const zarn::ServiceEndpoint& NoEndpoint() {
  static const zarn::ServiceEndpoint none(false, std::string(), 0);
  return none;
}

}  // namespace

bool EnvironmentTypeConverter::ParseEnvironmentType(const std::string& text, EnvironmentType& value) {
  return internals::ParseEnumText(kEnvironmentTexts, text, value);
}

bool EnvironmentTypeConverter::SerializeEnvironmentType(EnvironmentType value, std::string& text) {
  return internals::SerializeEnumText(kEnvironmentTexts, value, text);
}

bool RegionTypeConverter::ParseRegionType(const std::string& text, RegionType& value) {
  return internals::ParseEnumText(kRegionTexts, text, value);
}

bool RegionTypeConverter::SerializeRegionType(RegionType value, std::string& text) {
  return internals::SerializeEnumText(kRegionTexts, value, text);
}

EndpointProvider::EndpointProvider(Column column) {
  for (const ServiceRow& row : kServiceRows) {
    const Domain domain = row.columns[static_cast<std::size_t>(column)];
    const std::string host =
        domain == NONE ? std::string(row.label) : std::string(row.label) + "." + DomainName(domain);
    endpoints_.emplace_back(row.secure, host, row.port);
  }
}

std::shared_ptr<EndpointProvider> EndpointProvider::CreateFor(EnvironmentType environment, RegionType region) {
  if (region == RegionType::WORLDWIDE) {
    switch (environment) {
      case EnvironmentType::PRODUCTION:
        return CreateForProductionEnvWorldWide();
      case EnvironmentType::TEST:
        return CreateForTestEnvWorldWide();
      case EnvironmentType::PREPROD:
        return CreateForPreprodEnvWorldWide();
    }
  } else if (region == RegionType::CHINA) {
    switch (environment) {
      case EnvironmentType::PRODUCTION:
        return CreateForProductionEnvChina();
      case EnvironmentType::TEST:
        return CreateForTestEnvWorldChina();
      case EnvironmentType::PREPROD:
        return CreateForPreprodEnvChina();
    }
  }
  return CreateNullForInvalidArguments();
}

std::shared_ptr<EndpointProvider> EndpointProvider::CreateForProductionEnvWorldWide() {
  return std::shared_ptr<EndpointProvider>(new EndpointProvider(Column::PRODUCTION_WORLDWIDE));
}

std::shared_ptr<EndpointProvider> EndpointProvider::CreateForTestEnvWorldWide() {
  return std::shared_ptr<EndpointProvider>(new EndpointProvider(Column::TEST));
}

std::shared_ptr<EndpointProvider> EndpointProvider::CreateForPreprodEnvWorldWide() {
  return std::shared_ptr<EndpointProvider>(new EndpointProvider(Column::PREPROD_WORLDWIDE));
}

std::shared_ptr<EndpointProvider> EndpointProvider::CreateForProductionEnvChina() {
  return std::shared_ptr<EndpointProvider>(new EndpointProvider(Column::PRODUCTION_CHINA));
}

std::shared_ptr<EndpointProvider> EndpointProvider::CreateForPreprodEnvChina() {
  return std::shared_ptr<EndpointProvider>(new EndpointProvider(Column::PREPROD_CHINA));
}

const zarn::ServiceEndpoint& EndpointProvider::Get(BackendService service) const {
  return endpoints_[static_cast<std::size_t>(service)];
}

bool ServiceEndpointJsonConverter::Convert(zarn::JsonObject& object, zarn::ServiceEndpoint& endpoint) {
  std::string host;
  if (!object.Get("host", host, true)) return false;
  bool secure = false;
  if (!object.Get("ssl", secure, false)) secure = false;
  std::optional<std::uint32_t> port;
  if (!object.Get("port", port, false) || (port && *port > 0xFFFF)) port.reset();
  endpoint = zarn::ServiceEndpoint(secure, host, port ? static_cast<std::uint16_t>(*port) : DefaultPort(secure));
  return true;
}

ConfigEndpointProvider::ConfigEndpointProvider(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                               EnvironmentType environment, RegionType region)
    : logger_("ConfigEndpointProvider", std::move(loggerRoot)),
      defaults_(EndpointProvider::CreateFor(environment, region)) {}

void ConfigEndpointProvider::ChangeDefaultEndpointProvider(EnvironmentType environment, RegionType region) {
  defaults_ = EndpointProvider::CreateFor(environment, region);
}

const zarn::ServiceEndpoint& ConfigEndpointProvider::Get(BackendService service) const {
  const auto& endpoint = overrides_[static_cast<std::size_t>(service)];
  if (endpoint) return *endpoint;
  return defaults_ ? defaults_->Get(service) : NoEndpoint();
}

const std::optional<zarn::ServiceEndpoint>& ConfigEndpointProvider::GetOverride(BackendService service) const {
  return overrides_[static_cast<std::size_t>(service)];
}

void ConfigEndpointProvider::SetOverride(BackendService service, std::optional<zarn::ServiceEndpoint> endpoint) {
  overrides_[static_cast<std::size_t>(service)] = std::move(endpoint);
}

bool ConfigEndpointProvider::ReadFromConfig(const zarn::ConfigReader& reader) {
  for (std::size_t index = 0; index < BACKEND_SERVICE_COUNT; ++index) {
    if (!ReadOneFromConfig(reader, index)) return false;
  }
  return true;
}

bool ConfigEndpointProvider::ReadOneFromConfig(const zarn::ConfigReader& reader, std::size_t index) {
  const zarn::ConfigReader service(reader, kOverrideKeys[index].iniPrefix);
  std::optional<std::string> host;
  if (!service.Get("host", host, false)) return false;
  if (!host) return true;
  std::optional<bool> secure;
  service.Get("ssl", secure, false);
  std::optional<std::uint16_t> port;
  service.Get("port", port, false);
  const bool isSecure = secure.value_or(false);
  overrides_[index] = zarn::ServiceEndpoint(isSecure, *host, port.value_or(DefaultPort(isSecure)));
  logger_.Debug("Overriding endpoint %s with %s", kOverrideKeys[index].iniPrefix,
                overrides_[index]->ToString().c_str());
  return true;
}

bool ConfigEndpointProvider::ReadFromJson(zarn::JsonObject& object, bool tolerant) {
  for (std::size_t index = 0; index < BACKEND_SERVICE_COUNT; ++index) {
    if (!ReadOneFromJson(object, index, tolerant)) return false;
  }
  return true;
}

bool ConfigEndpointProvider::ReadOneFromJson(zarn::JsonObject& object, std::size_t index, bool tolerant) {
  const char* key = kOverrideKeys[index].jsonKey;
  std::optional<zarn::JsonObject> member;
  if (!object.Get(key, member, false)) {
    logger_.Warning("%s", object.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!member) return true;
  if (member->GetLength() == 0) {
    logger_.Warning("'%s' object was provided, yet it's empty", key);
    return tolerant;
  }
  zarn::ServiceEndpoint endpoint(false, std::string(), 0);
  if (!ServiceEndpointJsonConverter::Convert(*member, endpoint)) {
    logger_.Warning("%s", member->GetErrorMessage().c_str());
    return tolerant;
  }
  overrides_[index] = endpoint;
  logger_.Debug("Overriding endpoint %s with %s", key, endpoint.ToString().c_str());
  return true;
}

zarn::Path EnvironmentPaths::GetCommonAppDataPath() { return zarn::Path(ApplicationEnvironment::sharedSupportPath()); }

zarn::Path EnvironmentPaths::GetLocalAppDataPath() {
  return zarn::Path(ApplicationEnvironment::libraryAppSupportPath());
}

}  // namespace tavrel::common
