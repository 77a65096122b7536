#pragma once
// Enumerations of the peer library's shared model and their text and protocol forms:
// connectivity modes ("RakNet.default", "RakNet.AES256"), environments ("production", "test",
// "preprod"), regions ("worldwide", "china"), lobby topologies ("fcm_host_migration", ...),
// RakNet's NAT types ("none", "full_cone", ...) and the overlay state (the protocol's value plus
// one; 0 when no state is known).
//
//   tavrel::common_1_92_2::EnvironmentType environment = tavrel::common_1_92_2::EnvironmentType::PRODUCTION;
//   if (!tavrel::common_1_92_2::EnvironmentTypeConverter::ParseEnvironmentType("preprod", environment)) { ... }
//   tavrel::common_1_92_2::OverlayState state;
//   tavrel::common_1_92_2::OverlayStatePbConverter::Convert(notification.overlay_state(), state);
//
// Texts match exactly, letter case included. Every operation returns false, and leaves its
// output unchanged, for a value or text outside its table (the overlay state from the protocol
// then reads 0); nothing throws.

#include <cstdint>
#include <string>

#include "platform/raknet/raknet_types.h"

namespace tavrel::protocols::communication_service {
enum EnvironmentType : int;
enum Region : int;
enum OverlayStateChangeNotification_OverlayState : int;
}  // namespace tavrel::protocols::communication_service

namespace tavrel::common_1_92_2 {

enum class ConnectivityMode : std::int32_t { RAKNET_DEFAULT = 0, RAKNET_AES256 = 1 };
enum class EnvironmentType : std::int32_t { PRODUCTION = 0, TEST = 1, PREPROD = 2 };
enum class RegionType : std::int32_t { WORLDWIDE = 0, CHINA = 1 };
enum class LobbyTopologyType : std::int32_t {
  FCM_HOST_MIGRATION = 0,
  FCM = 1,
  STAR = 2,
  CONNECTIONLESS = 3,
  FCM_OWNERSHIP_TRANSITION = 4,
  CONNECTIONLESS_P2P_PROXYING = 5,
  CONNECTIONLESS_P2P_PROXYING_OWNERSHIP_TRANSITION = 6,
};
// What a peer reports to a lobby's multiplayer server about its connection with another member.
enum class ConnectionStateChange : std::uint32_t { ESTABLISHED = 0, CLOSED = 1, LOST = 2 };
// Who sees a lobby; the lobby service tells it by the flags "public" and "visible_to_friends".
enum class LobbyType : std::int32_t {
  PRIVATE = 0,               // neither
  FRIENDS_ONLY = 1,          // visible to friends only
  PUBLIC = 2,                // both
  INVISIBLE_TO_FRIENDS = 3,  // public only
};
// The platform kind of a lobby member: "desktop", "ps4", "xbox", "uwp", "ios".
enum class PeerType : std::int32_t { DESKTOP = 0, PS4 = 1, XBOX = 2, UWP = 3, IOS = 4 };
// Only INITIALIZED is a usable overlay.
enum class OverlayState : std::int32_t {
  UNKNOWN = 0,
  NOT_SUPPORTED = 1,
  DISABLED = 2,
  FAILED_TO_INITIALIZE = 3,
  INITIALIZED = 4,
};

class ConnectivityModeConverter {
public:
  static bool ParseConnectivityMode(const std::string& text, ConnectivityMode& mode);
  static bool SerializeConnectivityMode(const ConnectivityMode& mode, std::string& text);
};

class EnvironmentTypeConverter {
public:
  static bool ParseEnvironmentType(const std::string& text, EnvironmentType& environment);
  static bool SerializeEnvironmentType(const EnvironmentType& environment, std::string& text);
};

class RegionTypeConverter {
public:
  static bool ParseRegionType(const std::string& text, RegionType& region);
  static bool SerializeRegionType(const RegionType& region, std::string& text);
};

class NatTypeConverter {
public:
  static bool ParseNatType(const std::string& text, RakNet::NATTypeDetectionResult& natType);
};

class TopologyTypeConverter {
public:
  static bool ParseTopologyType(const std::string& text, LobbyTopologyType& topology);
  static bool SerializeTopologyType(const LobbyTopologyType& topology, std::string& text);
};

class EnvironmentTypePbConverter {
public:
  static bool Convert(protocols::communication_service::EnvironmentType from, EnvironmentType& to);
  static void Convert(EnvironmentType from, protocols::communication_service::EnvironmentType& to);
};

class RegionPbConverter {
public:
  static bool Convert(protocols::communication_service::Region from, RegionType& to);
  static void Convert(RegionType from, protocols::communication_service::Region& to);
};

class OverlayStatePbConverter {
public:
  // A value outside the protocol's four gives UNKNOWN and false.
  static bool Convert(protocols::communication_service::OverlayStateChangeNotification_OverlayState from,
                      OverlayState& to);
  // UNKNOWN leaves `to` unchanged.
  static void Convert(OverlayState from,
                      protocols::communication_service::OverlayStateChangeNotification_OverlayState& to);
};

}  // namespace tavrel::common_1_92_2
