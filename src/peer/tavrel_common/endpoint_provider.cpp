#include "peer/tavrel_common/endpoint_provider.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "peer/zarn_utils/configuration/config_reader.h"
#include "peer/zarn_utils/endpoint/deployment_domain.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {

namespace {

using internals::SERVICE_ROLE_COUNT;
using internals::ServiceRole;
using zarn_1_92_2::DeploymentDomain;
using zarn_1_92_2::ServiceEndpoint;

// A column's domain; LOCAL for the communication service, which runs on this machine.
enum class HostDomain { WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, CHINA_PREPROD, LOCAL };

struct RoleRow {
  const char* label;
  bool secure;
  std::uint16_t port;
  // Production world-wide, test, pre-production world-wide, production China, pre-production China.
  HostDomain columns[5];
  const char* iniSection;
  const char* jsonKey;
  const ServiceEndpoint& (IEndpointProvider::*getter)() const;
};

using enum HostDomain;

constexpr RoleRow kRoleRows[SERVICE_ROLE_COUNT] = {
    {"auth",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA_PREPROD},
     "AuthWebAPI",
     "auth_web_api",
     &IEndpointProvider::GetAuthEndpoint},
    {"multiplayer",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, CHINA_PREPROD},
     "MultiplayerWebAPI",
     "multiplayer_web_api",
     &IEndpointProvider::GetMuliplayerWebApiEndpoint},
    {"users",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA_PREPROD},
     "UsersWebAPI",
     "users_web_api",
     &IEndpointProvider::GetUsersWebApiEndpoint},
    {"gameplay",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA_PREPROD},
     "GameplayWebAPI",
     "gameplay_web_api",
     &IEndpointProvider::GetGameplayWebApiEndpoint},
    {"nat-detection",
     false,
     6001,
     {WORLDWIDE, WORLDWIDE, WORLDWIDE, WORLDWIDE, WORLDWIDE},
     "NatDetection",
     "nat_detection",
     &IEndpointProvider::GetNatDetectionEndpoint},
    {"presence",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA_PREPROD},
     "RichPresenceWebAPI",
     "rich_presence_web_api",
     &IEndpointProvider::GetRichPresenceWebApiEndpoint},
    {"notifications",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA_PREPROD},
     "Broker",
     "broker",
     &IEndpointProvider::GetBrokerEndpoint},
    {"chat",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, CHINA, CHINA_PREPROD},
     "ChatWebAPI",
     "chat_web_api",
     &IEndpointProvider::GetChatWebApiEndpoint},
    {"cloudstorage",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, WORLDWIDE, WORLDWIDE},
     "FileStorageWebAPI",
     "file_storage_web_api",
     &IEndpointProvider::GetFileStorageEndpoint},
    {"filesharing",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE, WORLDWIDE, WORLDWIDE},
     "FileSharingWebAPI",
     "file_sharing_web_api",
     &IEndpointProvider::GetFileSharingEndpoint},
    {"remote-config",
     true,
     443,
     {WORLDWIDE, TEST, WORLDWIDE_PREPROD, CHINA, WORLDWIDE_PREPROD},
     "RemoteConfiguration",
     "remote_configuration",
     &IEndpointProvider::GetRemoteConfigurationEndpoint},
    {"127.0.0.1",
     false,
     9977,
     {LOCAL, LOCAL, LOCAL, LOCAL, LOCAL},
     "CommunicationService",
     "communication_service",
     &IEndpointProvider::GetCommunicationServiceEndpoint},
};

std::uint16_t DefaultPort(bool secure) { return secure ? 443 : 80; }

const ServiceEndpoint& NoEndpoint() {
  static const ServiceEndpoint none;
  return none;
}

bool IsLoopbackHost(const std::string& host) {
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  const std::string bare =
      host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
  in6_addr v6{};
  return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

bool ConfigEndpointProvider::IsRefusedPlainEndpoint(const std::string& name, const ServiceEndpoint& endpoint) const {
  const auto row = std::find_if(std::begin(kRoleRows), std::end(kRoleRows), [&name](const RoleRow& candidate) {
    return name == candidate.iniSection || name == candidate.jsonKey;
  });
  if (row == std::end(kRoleRows) || !row->secure || endpoint.IsSecure() || IsLoopbackHost(endpoint.GetHost())) {
    return false;
  }
  logger_.Warning("Refusing endpoint %s: plain connections to %s would carry credentials in clear", name.c_str(),
                  endpoint.ToString().c_str());
  return true;
}

std::shared_ptr<IEndpointProvider> EndpointProvider::CreateFor(EnvironmentType environment, RegionType region) {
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

std::shared_ptr<IEndpointProvider> EndpointProvider::CreateForProductionEnvWorldWide() {
  return CreateForColumn(Column::PRODUCTION_WORLDWIDE);
}

std::shared_ptr<IEndpointProvider> EndpointProvider::CreateForTestEnvWorldWide() {
  return CreateForColumn(Column::TEST);
}

std::shared_ptr<IEndpointProvider> EndpointProvider::CreateForPreprodEnvWorldWide() {
  return CreateForColumn(Column::PREPROD_WORLDWIDE);
}

std::shared_ptr<IEndpointProvider> EndpointProvider::CreateForProductionEnvChina() {
  return CreateForColumn(Column::PRODUCTION_CHINA);
}

std::shared_ptr<IEndpointProvider> EndpointProvider::CreateForPreprodEnvChina() {
  return CreateForColumn(Column::PREPROD_CHINA);
}

std::shared_ptr<IEndpointProvider> EndpointProvider::CreateForColumn(Column column) {
  auto provider = std::make_shared<EndpointProvider>();
  for (std::size_t role = 0; role < SERVICE_ROLE_COUNT; ++role) {
    const RoleRow& row = kRoleRows[role];
    const HostDomain domain = row.columns[static_cast<std::size_t>(column)];
    const std::string host =
        domain == LOCAL
            ? std::string(row.label)
            : std::string(row.label) + "." + zarn_1_92_2::DeploymentDomainName(static_cast<DeploymentDomain>(domain));
    provider->endpoints_[role] = ServiceEndpoint(row.secure, host, row.port);
  }
  return provider;
}

const ServiceEndpoint& EndpointProvider::Get(ServiceRole role) const {
  return endpoints_[static_cast<std::size_t>(role)];
}

bool ServiceEndpointJsonConverter::Convert(zarn_1_92_2::JsonObject& object, ServiceEndpoint& endpoint) {
  std::string host;
  if (!object.Get("host", host, true)) return false;
  bool secure = false;
  if (!object.Get("ssl", secure, true)) secure = false;
  std::uint32_t port = 0;
  // A port of more than 16 bits is refused as the INI form refuses it.
  if (!object.Get("port", port, true) || port > 0xFFFF) port = DefaultPort(secure);
  endpoint = ServiceEndpoint(secure, host, static_cast<std::uint16_t>(port));
  return true;
}

ConfigEndpointProvider::ConfigEndpointProvider(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                               EnvironmentType environment, RegionType region)
    : logger_("ConfigEndpointProvider", std::move(loggerRoot)),
      defaultProvider_(EndpointProvider::CreateFor(environment, region)) {}

void ConfigEndpointProvider::ChangeDefaultEndpointProvider(EnvironmentType environment, RegionType region) {
  defaultProvider_ = EndpointProvider::CreateFor(environment, region);
}

const ServiceEndpoint& ConfigEndpointProvider::Get(ServiceRole role) const {
  const std::size_t index = static_cast<std::size_t>(role);
  if (overrides_[index]) return *overrides_[index];
  return defaultProvider_ ? ((*defaultProvider_).*kRoleRows[index].getter)() : NoEndpoint();
}

bool ConfigEndpointProvider::ReadFromConfig(const zarn_1_92_2::ConfigReader& reader) {
  for (std::size_t role = 0; role < SERVICE_ROLE_COUNT; ++role) {
    if (!ReadServiceEndpoint(reader, kRoleRows[role].iniSection, overrides_[role])) return false;
  }
  return true;
}

bool ConfigEndpointProvider::ReadServiceEndpoint(const zarn_1_92_2::ConfigReader& reader, const std::string& section,
                                                 std::optional<ServiceEndpoint>& endpoint) {
  const zarn_1_92_2::ConfigReader sectionReader(reader, section);
  std::optional<std::string> host;
  if (!sectionReader.Get("host", host, false)) return false;
  if (!host) return true;
  std::optional<bool> secure;
  sectionReader.Get("ssl", secure, false);
  std::optional<std::uint16_t> port;
  sectionReader.Get("port", port, false);
  const bool isSecure = secure.value_or(false);
  const ServiceEndpoint read(isSecure, *host, port.value_or(DefaultPort(isSecure)));
  if (IsRefusedPlainEndpoint(section, read)) return false;
  endpoint = read;
  logger_.Debug("Overriding endpoint %s with %s", section.c_str(), endpoint->ToString().c_str());
  return true;
}

bool ConfigEndpointProvider::ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  for (std::size_t role = 0; role < SERVICE_ROLE_COUNT; ++role) {
    if (!ReadServiceEndpoint(json, kRoleRows[role].jsonKey, overrides_[role], tolerant)) return false;
  }
  return true;
}

bool ConfigEndpointProvider::ReadServiceEndpoint(zarn_1_92_2::JsonObject& json, const std::string& key,
                                                 std::optional<ServiceEndpoint>& endpoint, bool tolerant) {
  std::optional<zarn_1_92_2::JsonObject> object;
  if (!json.Get(key, object, false)) {
    logger_.Warning("%s", json.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!object) return true;
  if (object->GetLength() == 0) {
    logger_.Warning("'%s' object was provided, yet it's empty", key.c_str());
    return tolerant;
  }
  ServiceEndpoint converted;
  if (!ServiceEndpointJsonConverter::Convert(*object, converted)) {
    logger_.Warning("%s", object->GetErrorMessage().c_str());
    return tolerant;
  }
  if (IsRefusedPlainEndpoint(key, converted)) return tolerant;
  endpoint = converted;
  logger_.Debug("Overriding endpoint %s with %s", key.c_str(), converted.ToString().c_str());
  return true;
}

}  // namespace tavrel::common_1_92_2
