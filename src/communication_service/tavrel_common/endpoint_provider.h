#pragma once
// Addresses of the backend services by environment and region, and the overrides that
// configuration files lay over them.
//
//   auto endpoints = std::make_shared<tavrel::common::ConfigEndpointProvider>(loggerRoot,
//       tavrel::common::EnvironmentType::PRODUCTION, tavrel::common::RegionType::WORLDWIDE);
//   endpoints->ReadFromJson(content, false);      // {"gameplay_web_api": {"host": "127.0.0.1", "port": 8080}}
//   const zarn::ServiceEndpoint& gameplay = endpoints->GetGameplayWebApiEndpoint();
//
// The built-in hosts are a service label in one of the store's domains; the domains are
// settings of the deployment read from the environment (TAVREL_DOMAIN_PRODUCTION, _TEST,
// _PREPRODUCTION, _CHINA, _CHINA_PREPRODUCTION). An unset one falls back to a name in the
// reserved ".invalid" domain, which never resolves.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
class ConfigReader;
class JsonObject;
}  // namespace zarn

namespace tavrel::common {

enum class EnvironmentType : std::int32_t { PRODUCTION = 0, TEST = 1, PREPROD = 2 };
enum class RegionType : std::int32_t { WORLDWIDE = 0, CHINA = 1 };

class EnvironmentTypeConverter {
public:
  // "production", "test", "preprod", exactly.
  static bool ParseEnvironmentType(const std::string& text, EnvironmentType& value);
  static bool SerializeEnvironmentType(EnvironmentType value, std::string& text);
};

class RegionTypeConverter {
public:
  // "worldwide", "china", exactly.
  static bool ParseRegionType(const std::string& text, RegionType& value);
  static bool SerializeRegionType(RegionType value, std::string& text);
};

class IEndpointProvider {
public:
  virtual ~IEndpointProvider() = default;
  virtual const zarn::ServiceEndpoint& GetAuthEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetMuliplayerWebApiEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetUsersWebApiEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetGameplayWebApiEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetNatDetectionEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetRichPresenceWebApiEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetBrokerEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetChatWebApiEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetFileStorageEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetFileSharingEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetRemoteConfigurationEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetCommunicationServiceEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetTelemetryWebApiEndpoint() const = 0;
  virtual const zarn::ServiceEndpoint& GetZarnApiEndpoint() const = 0;
};

// The fourteen services, in the order of the getters.
enum class BackendService : std::size_t {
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
  TELEMETRY,
  ZARN_API,
};
inline constexpr std::size_t BACKEND_SERVICE_COUNT = 14;

// Shared implementation of the fourteen getters over one endpoint per service.
class EndpointTable : public IEndpointProvider {
public:
  const zarn::ServiceEndpoint& GetAuthEndpoint() const override { return Get(BackendService::AUTH); }
  const zarn::ServiceEndpoint& GetMuliplayerWebApiEndpoint() const override { return Get(BackendService::MULTIPLAYER); }
  const zarn::ServiceEndpoint& GetUsersWebApiEndpoint() const override { return Get(BackendService::USERS); }
  const zarn::ServiceEndpoint& GetGameplayWebApiEndpoint() const override { return Get(BackendService::GAMEPLAY); }
  const zarn::ServiceEndpoint& GetNatDetectionEndpoint() const override { return Get(BackendService::NAT_DETECTION); }
  const zarn::ServiceEndpoint& GetRichPresenceWebApiEndpoint() const override {
    return Get(BackendService::RICH_PRESENCE);
  }
  const zarn::ServiceEndpoint& GetBrokerEndpoint() const override { return Get(BackendService::BROKER); }
  const zarn::ServiceEndpoint& GetChatWebApiEndpoint() const override { return Get(BackendService::CHAT); }
  const zarn::ServiceEndpoint& GetFileStorageEndpoint() const override { return Get(BackendService::FILE_STORAGE); }
  const zarn::ServiceEndpoint& GetFileSharingEndpoint() const override { return Get(BackendService::FILE_SHARING); }
  const zarn::ServiceEndpoint& GetRemoteConfigurationEndpoint() const override {
    return Get(BackendService::REMOTE_CONFIGURATION);
  }
  const zarn::ServiceEndpoint& GetCommunicationServiceEndpoint() const override {
    return Get(BackendService::COMMUNICATION_SERVICE);
  }
  const zarn::ServiceEndpoint& GetTelemetryWebApiEndpoint() const override { return Get(BackendService::TELEMETRY); }
  const zarn::ServiceEndpoint& GetZarnApiEndpoint() const override { return Get(BackendService::ZARN_API); }

  virtual const zarn::ServiceEndpoint& Get(BackendService service) const = 0;
};

class EndpointProvider : public EndpointTable {
public:
  // Empty for an environment or region without a table.
  static std::shared_ptr<EndpointProvider> CreateFor(EnvironmentType environment, RegionType region);
  static std::shared_ptr<EndpointProvider> CreateForProductionEnvWorldWide();
  static std::shared_ptr<EndpointProvider> CreateForTestEnvWorldWide();
  static std::shared_ptr<EndpointProvider> CreateForPreprodEnvWorldWide();
  static std::shared_ptr<EndpointProvider> CreateForProductionEnvChina();
  static std::shared_ptr<EndpointProvider> CreateForPreprodEnvChina();
  // The test environment has one table for both regions.
  static std::shared_ptr<EndpointProvider> CreateForTestEnvWorldChina() { return CreateForTestEnvWorldWide(); }
  static std::shared_ptr<EndpointProvider> CreateNullForInvalidArguments() { return nullptr; }

  const zarn::ServiceEndpoint& Get(BackendService service) const override;

private:
  enum class Column { PRODUCTION_WORLDWIDE, TEST, PREPROD_WORLDWIDE, PRODUCTION_CHINA, PREPROD_CHINA };

  explicit EndpointProvider(Column column);

  std::vector<zarn::ServiceEndpoint> endpoints_;
};

class ServiceEndpointJsonConverter {
public:
  // {"host": text (required), "ssl": bool, "port": number}; the port defaults to 443 with
  // "ssl" and 80 without. False when the host cannot be read.
  static bool Convert(zarn::JsonObject& object, zarn::ServiceEndpoint& endpoint);
};

class ConfigEndpointProvider : public EndpointTable {
public:
  ConfigEndpointProvider(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, EnvironmentType environment, RegionType region);

  // Overrides stay.
  void ChangeDefaultEndpointProvider(EnvironmentType environment, RegionType region);
  // "<Prefix>.host", ".ssl", ".port" per service; stops with false at the first failure.
  bool ReadFromConfig(const zarn::ConfigReader& reader);
  // One object per service ("auth_web_api", ...); a malformed one fails the reading unless
  // `tolerant`, which skips it.
  bool ReadFromJson(zarn::JsonObject& object, bool tolerant);

  // The override when set, else the default table's endpoint.
  const zarn::ServiceEndpoint& Get(BackendService service) const override;
  const std::optional<zarn::ServiceEndpoint>& GetOverride(BackendService service) const;
  void SetOverride(BackendService service, std::optional<zarn::ServiceEndpoint> endpoint);

private:
  bool ReadOneFromConfig(const zarn::ConfigReader& reader, std::size_t index);
  bool ReadOneFromJson(zarn::JsonObject& object, std::size_t index, bool tolerant);

  zarn::ContextLogger logger_;
  std::shared_ptr<EndpointProvider> defaults_;
  std::array<std::optional<zarn::ServiceEndpoint>, BACKEND_SERVICE_COUNT> overrides_;
};

class EnvironmentPaths {
public:
  // The support folder shared by all users of the machine.
  static zarn::Path GetCommonAppDataPath();
  // The user's application-support folder.
  static zarn::Path GetLocalAppDataPath();
};

}  // namespace tavrel::common
