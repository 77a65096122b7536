#pragma once
// Where the peer library finds its twelve services: the built-in table of each environment and
// region, and overrides of single services from the configuration files.
//
//   auto endpoints = std::make_shared<tavrel::common_1_92_2::ConfigEndpointProvider>(loggerRoot,
//       tavrel::common_1_92_2::EnvironmentType::PRODUCTION, tavrel::common_1_92_2::RegionType::WORLDWIDE);
//   endpoints->ReadFromJson(content, true);     // {"users_web_api": {"host": "127.0.0.1", "port": 8080}}
//   zarn_1_92_2::ServiceEndpoint users = endpoints->GetUsersWebApiEndpoint();
//
// Built-in hosts are a service label below the deployment's domain (zarn_1_92_2::DeploymentDomain).
// An override without "ssl" is plain and, without "port", on 443 with TLS or 80 without. A
// service that carries credentials or tokens may be overridden to plain HTTP only on a loopback
// host ("localhost", 127.0.0.0/8, "::1"); elsewhere such an entry is malformed. Getters return
// references that stay valid until the table or the override changes.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "peer/tavrel_common/enum_converters.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/transport.h"

namespace zarn_1_92_2 {
class ConfigReader;
class JsonObject;
}  // namespace zarn_1_92_2

namespace tavrel::common_1_92_2 {

class IEndpointProvider {
public:
  virtual ~IEndpointProvider() = default;
  virtual const zarn_1_92_2::ServiceEndpoint& GetAuthEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetMuliplayerWebApiEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetUsersWebApiEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetGameplayWebApiEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetNatDetectionEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetRichPresenceWebApiEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetBrokerEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetChatWebApiEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetFileStorageEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetFileSharingEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetRemoteConfigurationEndpoint() const = 0;
  virtual const zarn_1_92_2::ServiceEndpoint& GetCommunicationServiceEndpoint() const = 0;
};

namespace internals {

// The twelve services in the order of the getters.
enum class ServiceRole : std::size_t {
  AUTH,
  MULTIPLAYER,
  USERS,
  GAMEPLAY,
  NAT_DETECTION,
  RICH_PRESENCE,
  BROKER,
  CHAT,
  FILE_STORAGE,
  FILE_SHARING,
  REMOTE_CONFIGURATION,
  COMMUNICATION_SERVICE,
};
inline constexpr std::size_t SERVICE_ROLE_COUNT = 12;

// The getters over one lookup by role.
class EndpointsByRole : public IEndpointProvider {
public:
  const zarn_1_92_2::ServiceEndpoint& GetAuthEndpoint() const override { return Get(ServiceRole::AUTH); }
  const zarn_1_92_2::ServiceEndpoint& GetMuliplayerWebApiEndpoint() const override {
    return Get(ServiceRole::MULTIPLAYER);
  }
  const zarn_1_92_2::ServiceEndpoint& GetUsersWebApiEndpoint() const override { return Get(ServiceRole::USERS); }
  const zarn_1_92_2::ServiceEndpoint& GetGameplayWebApiEndpoint() const override { return Get(ServiceRole::GAMEPLAY); }
  const zarn_1_92_2::ServiceEndpoint& GetNatDetectionEndpoint() const override {
    return Get(ServiceRole::NAT_DETECTION);
  }
  const zarn_1_92_2::ServiceEndpoint& GetRichPresenceWebApiEndpoint() const override {
    return Get(ServiceRole::RICH_PRESENCE);
  }
  const zarn_1_92_2::ServiceEndpoint& GetBrokerEndpoint() const override { return Get(ServiceRole::BROKER); }
  const zarn_1_92_2::ServiceEndpoint& GetChatWebApiEndpoint() const override { return Get(ServiceRole::CHAT); }
  const zarn_1_92_2::ServiceEndpoint& GetFileStorageEndpoint() const override { return Get(ServiceRole::FILE_STORAGE); }
  const zarn_1_92_2::ServiceEndpoint& GetFileSharingEndpoint() const override { return Get(ServiceRole::FILE_SHARING); }
  const zarn_1_92_2::ServiceEndpoint& GetRemoteConfigurationEndpoint() const override {
    return Get(ServiceRole::REMOTE_CONFIGURATION);
  }
  const zarn_1_92_2::ServiceEndpoint& GetCommunicationServiceEndpoint() const override {
    return Get(ServiceRole::COMMUNICATION_SERVICE);
  }

  virtual const zarn_1_92_2::ServiceEndpoint& Get(ServiceRole role) const = 0;
};

}  // namespace internals

class EndpointProvider : public internals::EndpointsByRole {
public:
  // Every role plain, without host, on port 0.
  EndpointProvider() = default;

  // Empty for an environment or region without a table.
  static std::shared_ptr<IEndpointProvider> CreateFor(EnvironmentType environment, RegionType region);
  static std::shared_ptr<IEndpointProvider> CreateForProductionEnvWorldWide();
  static std::shared_ptr<IEndpointProvider> CreateForTestEnvWorldWide();
  static std::shared_ptr<IEndpointProvider> CreateForPreprodEnvWorldWide();
  static std::shared_ptr<IEndpointProvider> CreateForProductionEnvChina();
  // The test environment has one table for both regions.
  static std::shared_ptr<IEndpointProvider> CreateForTestEnvWorldChina() { return CreateForTestEnvWorldWide(); }
  static std::shared_ptr<IEndpointProvider> CreateForPreprodEnvChina();
  static std::shared_ptr<IEndpointProvider> CreateNullForInvalidArguments() { return nullptr; }

  const zarn_1_92_2::ServiceEndpoint& Get(internals::ServiceRole role) const override;

private:
  enum class Column { PRODUCTION_WORLDWIDE, TEST, PREPROD_WORLDWIDE, PRODUCTION_CHINA, PREPROD_CHINA };

  static std::shared_ptr<IEndpointProvider> CreateForColumn(Column column);

  std::array<zarn_1_92_2::ServiceEndpoint, internals::SERVICE_ROLE_COUNT> endpoints_;
};

class ServiceEndpointJsonConverter {
public:
  // {"host": text, "ssl": bool, "port": number}: false without a usable host; a missing "ssl"
  // means plain, and a missing port, or one above 65535, 443 with TLS and 80 without.
  static bool Convert(zarn_1_92_2::JsonObject& object, zarn_1_92_2::ServiceEndpoint& endpoint);
};

class ConfigEndpointProvider : public internals::EndpointsByRole {
public:
  ConfigEndpointProvider(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, EnvironmentType environment,
                         RegionType region);

  // Sections "AuthWebAPI", ... with "host", "ssl", "port"; false at the first section whose
  // host cannot be read or that is malformed.
  bool ReadFromConfig(const zarn_1_92_2::ConfigReader& reader);
  // Objects "auth_web_api", ...; a malformed one costs a warning and, unless `tolerant`, ends
  // the read with false.
  bool ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);
  bool ReadServiceEndpoint(const zarn_1_92_2::ConfigReader& reader, const std::string& section,
                           std::optional<zarn_1_92_2::ServiceEndpoint>& endpoint);
  bool ReadServiceEndpoint(zarn_1_92_2::JsonObject& json, const std::string& key,
                           std::optional<zarn_1_92_2::ServiceEndpoint>& endpoint, bool tolerant);
  // Overrides stay.
  void ChangeDefaultEndpointProvider(EnvironmentType environment, RegionType region);

  // The override when there is one, else the table's address (a plain address without host
  // when there is no table).
  const zarn_1_92_2::ServiceEndpoint& Get(internals::ServiceRole role) const override;

private:
  // Plain HTTP to another machine would carry credentials in clear: logged and refused for
  // the roles that are reached over TLS by default.
  bool IsRefusedPlainEndpoint(const std::string& name, const zarn_1_92_2::ServiceEndpoint& endpoint) const;

  zarn_1_92_2::ContextLogger logger_;
  std::shared_ptr<IEndpointProvider> defaultProvider_;
  std::array<std::optional<zarn_1_92_2::ServiceEndpoint>, internals::SERVICE_ROLE_COUNT> overrides_;
};

}  // namespace tavrel::common_1_92_2
