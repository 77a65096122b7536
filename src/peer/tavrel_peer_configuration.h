#pragma once
// The configuration object of the peer library: the common configuration plus the peer's own
// settings (internal-thread sleep time, broker, multithreading, networking debug mode, remote
// configuration and its cache, NAT type, peer type, a fixed multiplayer server list).
//
//   auto configuration = std::make_shared<tavrel::peer::TavrelPeerConfiguration>(
//       loggerRoot, "1.114.12.0", clientId, clientSecret, EnvironmentType::PRODUCTION, RegionType::WORLDWIDE);
//   configuration->ReadFromJson(content, false);   // files: a bad value fails the read
//   configuration->ReadFromJson(remote, true);     // remote content: a bad value is logged and skipped
//   if (configuration->IsBrokerEnabled()) { ... }
//
// Time intervals are written "1ms", "30m" (units "us", "ms", "s", "m"); booleans are JSON
// booleans; the NAT type and the peer type match their texts exactly.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "peer/tavrel_common/server_data.h"
#include "peer/tavrel_common_configuration.h"

namespace tavrel::peer {

// "desktop", "ps4", "xbox", "uwp" or "ios".
bool ConvertPeerType(const std::string& text, common_1_92_2::PeerType& type);

class TavrelPeerConfiguration : public TavrelCommonConfiguration {
public:
  struct RemoteConfigurationCache {
    RemoteConfigurationCache(zarn_1_92_2::TimeInterval expiration, zarn_1_92_2::TimeInterval minimumRefresh,
                             std::string prefix)
        : expirationPeriod(expiration), minimumRefreshPeriod(minimumRefresh), filenamePrefix(std::move(prefix)) {}

    zarn_1_92_2::TimeInterval expirationPeriod;
    zarn_1_92_2::TimeInterval minimumRefreshPeriod;
    std::string filenamePrefix;
  };

  TavrelPeerConfiguration(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, const std::string& version,
                          std::string clientId, std::string clientSecret, common_1_92_2::EnvironmentType environment,
                          common_1_92_2::RegionType region);

  zarn_1_92_2::TimeInterval GetInternalThreadSleepTime() const { return internalThreadSleepTime_; }
  bool IsBrokerEnabled() const { return brokerEnabled_; }
  bool IsMultithreadingEnabled() const { return multithreadingEnabled_; }
  bool IsNetworkingDebugModeEnabled() const { return networkingDebugModeEnabled_; }
  bool IsRemoteConfigurationEnabled() const { return remoteConfigurationEnabled_; }
  RakNet::NATTypeDetectionResult GetNatType() const { return natType_; }
  common_1_92_2::PeerType GetPeerType() const { return peerType_; }
  const std::optional<std::vector<common_1_92_2::ServerData>>& GetFixedMultiplayerServerDataList() const {
    return fixedMultiplayerServers_;
  }
  const RemoteConfigurationCache& GetRemoteConfigurationCache() const { return remoteConfigurationCache_; }
  // A first attempt and two retries of the HTTP client, each timeout grown by its factor.
  zarn_1_92_2::TimeInterval GetDefaultSubOperationTimeout() const;

  bool ReadFromConfig(const zarn_1_92_2::ConfigReader& reader);
  bool ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);
  bool ReadInternalThreadTimeoutFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);
  bool ReadRemoteConfigurationCacheFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);
  bool ReadFixedMultiplayerServerDataListFromJson(zarn_1_92_2::JsonObject& json, bool tolerant);

private:
  bool HasChatEndpoint() const;

  zarn_1_92_2::TimeInterval internalThreadSleepTime_;
  bool brokerEnabled_ = true;
  bool multithreadingEnabled_ = true;
  bool networkingDebugModeEnabled_ = false;
  bool remoteConfigurationEnabled_ = true;
  RakNet::NATTypeDetectionResult natType_;
  common_1_92_2::PeerType peerType_ = common_1_92_2::PeerType::DESKTOP;
  RemoteConfigurationCache remoteConfigurationCache_;
  std::optional<std::vector<common_1_92_2::ServerData>> fixedMultiplayerServers_;
};

}  // namespace tavrel::peer
