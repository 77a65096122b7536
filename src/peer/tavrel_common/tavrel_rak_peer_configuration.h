#pragma once
// Settings of a RakNet peer of the peer library: local address, connection limit and time-out,
// network thread priority and connectivity mode, read from the INI section "TavrelRakPeer" or
// the JSON object "tavrel_rak_peer"; the peer's GUID and key pair are filled in by whoever
// builds a peer from a copy.
//
//   TavrelRakPeerConfiguration settings;                   // 0.0.0.0:0, 255 connections, 5 s
//   settings.ReadFromJson(content, logger, false);         // {"tavrel_rak_peer": {"timeout": "2 s"}}
//
// INI keys: "host", "port", "connectionMaxCount", "timeout" (milliseconds), "threadPriority"
// ("high" or "normal"), "connectivityMode". JSON members: "host", "port" and
// "connectivity_mode" (all three or none), "connection_max_count", "timeout" (a duration text)
// and "thread_priority".

#include <cstdint>
#include <string>

#include "peer/tavrel_common/enum_converters.h"
#include "peer/zarn_utils/time/time.h"
#include "platform/raknet/raknet_types.h"

namespace zarn_1_92_2 {
class ConfigReader;
class ContextLogger;
class JsonObject;
}  // namespace zarn_1_92_2

namespace tavrel::common_1_92_2 {

enum class NetworkThreadPriority : std::int32_t { NORMAL = 0, HIGH = 1 };

class TavrelRakPeerConfiguration {
public:
  // "high" or "normal", exactly.
  static bool ParseThreadPriority(const std::string& text, NetworkThreadPriority& priority);

  // A missing key keeps its value unless `required`; the first key that fails ends the read.
  bool ReadFromConfig(const zarn_1_92_2::ConfigReader& reader, bool required);
  // A malformed member costs a warning and, unless `lenient`, ends the read with false.
  bool ReadFromJson(zarn_1_92_2::JsonObject& configuration, const zarn_1_92_2::ContextLogger& logger, bool lenient);

  const std::string& GetHost() const { return host_; }
  std::uint16_t GetPort() const { return port_; }
  std::uint16_t GetConnectionMaxCount() const { return connectionMaxCount_; }
  const zarn_1_92_2::TimeInterval& GetTimeout() const { return timeout_; }
  const RakNet::RakNetGUID& GetGuid() const { return guid_; }
  void SetGuid(const RakNet::RakNetGUID& guid) { guid_ = guid; }
  NetworkThreadPriority GetThreadPriority() const { return threadPriority_; }
  ConnectivityMode GetConnectivityMode() const { return connectivityMode_; }
  void SetConnectivityMode(ConnectivityMode mode) { connectivityMode_ = mode; }
  const std::string& GetPublicKey() const { return publicKey_; }
  void SetPublicKey(const std::string& key) { publicKey_ = key; }
  // A credential: never logged.
  const std::string& GetPrivateKey() const { return privateKey_; }
  void SetPrivateKey(const std::string& key) { privateKey_ = key; }

private:
  bool ReadAdressFromJson(zarn_1_92_2::JsonObject& object, const zarn_1_92_2::ContextLogger& logger, bool lenient);

  std::string host_ = "0.0.0.0";
  std::uint16_t port_ = 0;
  std::uint16_t connectionMaxCount_ = 255;
  zarn_1_92_2::TimeInterval timeout_{5000000};
  RakNet::RakNetGUID guid_;
  NetworkThreadPriority threadPriority_ = NetworkThreadPriority::HIGH;
  ConnectivityMode connectivityMode_ = ConnectivityMode::RAKNET_DEFAULT;
  std::string publicKey_;
  std::string privateKey_;
};

}  // namespace tavrel::common_1_92_2
