#include "peer/tavrel_peer_configuration.h"

#include <array>
#include <cmath>
#include <utility>

namespace tavrel::peer {

namespace {

constexpr std::uint64_t kMillisecond = 1000;
constexpr std::uint64_t kMinute = 60'000'000;

constexpr std::array<std::pair<const char*, common_1_92_2::PeerType>, 5> kPeerTypes = {{
    {"desktop", common_1_92_2::PeerType::DESKTOP},
    {"ps4", common_1_92_2::PeerType::PS4},
    {"xbox", common_1_92_2::PeerType::XBOX},
    {"uwp", common_1_92_2::PeerType::UWP},
    {"ios", common_1_92_2::PeerType::IOS},
}};

bool ParsePeerInterval(const std::string& text, zarn_1_92_2::TimeInterval& interval) {
  return zarn_1_92_2::TimeInterval::Parse(text, interval);
}

}  // namespace

bool ConvertPeerType(const std::string& text, common_1_92_2::PeerType& type) {
  for (const auto& [name, value] : kPeerTypes) {
    if (text == name) {
      type = value;
      return true;
    }
  }
  return false;
}

TavrelPeerConfiguration::TavrelPeerConfiguration(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                 const std::string& version, std::string clientId,
                                                 std::string clientSecret, common_1_92_2::EnvironmentType environment,
                                                 common_1_92_2::RegionType region)
    : TavrelCommonConfiguration("TavrelPeerConfiguration", std::move(loggerRoot), version, std::move(clientId),
                                std::move(clientSecret), environment, region),
      internalThreadSleepTime_(kMillisecond),
      natType_(RakNet::NAT_TYPE_UNKNOWN),
      remoteConfigurationCache_(zarn_1_92_2::TimeInterval(60 * kMinute), zarn_1_92_2::TimeInterval(30 * kMinute),
                                "remote_config_cache") {}

zarn_1_92_2::TimeInterval TavrelPeerConfiguration::GetDefaultSubOperationTimeout() const {
  const auto& http = GetHttpClientConfiguration();
  const std::uint64_t first = http.GetTimeout().GetMicroseconds();
  const double factor = http.GetRetryTimeoutFactor();
  const auto second = static_cast<std::uint64_t>(std::floor(static_cast<double>(first) * factor));
  const auto third = static_cast<std::uint64_t>(std::floor(static_cast<double>(second) * factor));
  return zarn_1_92_2::TimeInterval(first + second + third);
}

bool TavrelPeerConfiguration::HasChatEndpoint() const {
  if (!GetEndpointProvider()->GetChatWebApiEndpoint().GetHost().empty()) return true;
  logger_.Error("ChatWebAPI endpoint not defined");
  return false;
}

bool TavrelPeerConfiguration::ReadFromConfig(const zarn_1_92_2::ConfigReader& reader) {
  if (!TavrelCommonConfiguration::ReadFromConfig(reader)) return false;
  if (!HasChatEndpoint()) return false;
  std::optional<zarn_1_92_2::TimeInterval> interval;
  if (zarn_1_92_2::ConfigReader(reader, "InternalThread").Get("timeout", interval, &ParsePeerInterval, false) &&
      interval) {
    internalThreadSleepTime_ = *interval;
    logger_.Debug("Overriding internal thread sleep time with '%llu' ms from config file",
                  static_cast<unsigned long long>(interval->GetMicroseconds() / kMillisecond));
  }
  const std::pair<const char*, bool*> flags[] = {{"brokerEnabled", &brokerEnabled_},
                                                 {"multithreadingEnabled", &multithreadingEnabled_},
                                                 {"networkingDebugModeEnabled", &networkingDebugModeEnabled_},
                                                 {"remoteConfigurationEnabled", &remoteConfigurationEnabled_}};
  for (const auto& [key, flag] : flags) {
    std::optional<bool> value;
    if (reader.Get(key, value, false) && value) {
      *flag = *value;
      logger_.Debug("Overriding %s flag with '%u' from config file", key, *value ? 1u : 0u);
    }
  }
  const zarn_1_92_2::ConfigReader cacheReader(reader, "RemoteConfigurationCache");
  // An absent key leaves the optional as it was.
  interval.reset();
  if (cacheReader.Get("cacheExpirationPeriod", interval, &ParsePeerInterval, false) && interval) {
    remoteConfigurationCache_.expirationPeriod = *interval;
    logger_.Debug("Overriding cacheExpirationPeriod with %s from config file", interval->ToString().c_str());
  }
  interval.reset();
  if (cacheReader.Get("cacheMinimumRefreshPeriod", interval, &ParsePeerInterval, false) && interval) {
    remoteConfigurationCache_.minimumRefreshPeriod = *interval;
    logger_.Debug("Overriding cacheMinimumRefreshPeriod with %s from config file", interval->ToString().c_str());
  }
  std::optional<std::string> prefix;
  if (cacheReader.Get("cacheFilenamePrefix", prefix, false) && prefix) {
    remoteConfigurationCache_.filenamePrefix = *prefix;
    logger_.Debug("Overriding cacheFilenamePrefix with %s from config file", prefix->c_str());
  }
  return true;
}

bool TavrelPeerConfiguration::ReadFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  if (!TavrelCommonConfiguration::ReadFromJson(json, tolerant)) return false;
  if (!HasChatEndpoint()) return false;
  if (!ReadInternalThreadTimeoutFromJson(json, tolerant)) return false;
  if (!ReadOptional(json, brokerEnabled_, "broker_enabled", tolerant) ||
      !ReadOptional(json, multithreadingEnabled_, "multithreading_enabled", tolerant) ||
      !ReadOptional(json, networkingDebugModeEnabled_, "networking_debug_mode_enabled", tolerant) ||
      !ReadOptional(json, remoteConfigurationEnabled_, "remote_configuration_enabled", tolerant)) {
    logger_.Trace(
        "Problem with one of flags: broker_enabled, multithreading_enabled, networking_debug_mode_enabled or "
        "remote_configuration_enabled");
    return false;
  }
  if (!ReadOptional(json, natType_, &common_1_92_2::NatTypeConverter::ParseNatType, "nat_type", tolerant)) {
    return false;
  }
  if (!ReadOptional(json, peerType_, &ConvertPeerType, "peer_type", tolerant)) return false;
  if (!ReadRemoteConfigurationCacheFromJson(json, tolerant)) return false;
  return ReadFixedMultiplayerServerDataListFromJson(json, tolerant);
}

bool TavrelPeerConfiguration::ReadInternalThreadTimeoutFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  std::optional<zarn_1_92_2::JsonObject> object;
  if (!json.Get("internal_thread", object, false)) {
    logger_.Warning("%s", json.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!object) return true;
  zarn_1_92_2::TimeInterval timeout;
  if (!object->Get("timeout", timeout, &ParsePeerInterval, true)) {
    logger_.Warning("%s", object->GetErrorMessage().c_str());
    return tolerant;
  }
  internalThreadSleepTime_ = timeout;
  logger_.Debug("Overriding internal thread sleep time with '%llu' ms from config file",
                static_cast<unsigned long long>(timeout.GetMicroseconds() / kMillisecond));
  return true;
}

bool TavrelPeerConfiguration::ReadRemoteConfigurationCacheFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  std::optional<zarn_1_92_2::JsonObject> object;
  if (!json.Get("remote_configuration_cache", object, false)) {
    logger_.Warning("%s", json.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!object) {
    logger_.Trace("No remote_config_cache element found");
    return true;
  }
  RemoteConfigurationCache read = remoteConfigurationCache_;
  if (!ReadOptional(*object, read.expirationPeriod, &ParsePeerInterval, "cache_expiration_period", tolerant) ||
      !ReadOptional(*object, read.minimumRefreshPeriod, &ParsePeerInterval, "cache_minimum_refresh_period", tolerant)) {
    logger_.Trace("Problem with parsing cache_expiration_period or cache_minimum_refresh_period");
    return false;
  }
  if (!ReadOptional(*object, read.filenamePrefix, "cache_filename_prefix", tolerant)) return false;
  remoteConfigurationCache_ = read;
  return true;
}

bool TavrelPeerConfiguration::ReadFixedMultiplayerServerDataListFromJson(zarn_1_92_2::JsonObject& json, bool tolerant) {
  std::optional<zarn::JsonArray> array;
  if (!json.Get("fixed_multiplayer_server_list", array, false)) {
    logger_.Warning("%s", json.GetErrorMessage().c_str());
    return tolerant;
  }
  if (!array) {
    logger_.Trace("No fixed_multiplayer_server_list element found");
    return true;
  }
  std::vector<common_1_92_2::ServerData> servers;
  if (!common_1_92_2::ServersJsonConverter::Convert(*array, servers)) {
    logger_.Warning("%s", array->GetErrorMessage().c_str());
    return tolerant;
  }
  fixedMultiplayerServers_ = std::move(servers);
  return true;
}

}  // namespace tavrel::peer
