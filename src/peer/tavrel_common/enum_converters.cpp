#include "peer/tavrel_common/enum_converters.h"

#include "peer/protocols/communication_service.pb.h"
#include "peer/zarn_utils/enum_texts.h"

namespace tavrel::common_1_92_2 {

namespace {

namespace pb = protocols::communication_service;

constexpr const char* kConnectivityModeTexts[] = {"RakNet.default", "RakNet.AES256"};
constexpr const char* kEnvironmentTypeTexts[] = {"production", "test", "preprod"};
constexpr const char* kRegionTypeTexts[] = {"worldwide", "china"};
constexpr const char* kNatTypeTexts[] = {"none",      "full_cone", "address_restricted",    "port_restricted",
                                         "symmetric", "unknown",   "detection_in_progress", "supports_upnp"};
constexpr const char* kTopologyTypeTexts[] = {"fcm_host_migration",
                                              "fcm",
                                              "star",
                                              "connectionless",
                                              "fcm_ownership_transition",
                                              "connectionless_p2p_proxying",
                                              "connectionless_p2p_proxying_ownership_transition"};

template <typename To, typename From>
bool ConvertWithin(From from, int last, To& to) {
  const int value = static_cast<int>(from);
  if (value < 0 || value > last) return false;
  to = static_cast<To>(value);
  return true;
}

}  // namespace

bool ConnectivityModeConverter::ParseConnectivityMode(const std::string& text, ConnectivityMode& mode) {
  return zarn_1_92_2::internals::ParseEnumText(kConnectivityModeTexts, text, mode);
}

bool ConnectivityModeConverter::SerializeConnectivityMode(const ConnectivityMode& mode, std::string& text) {
  return zarn_1_92_2::internals::SerializeEnumText(kConnectivityModeTexts, mode, text);
}

bool EnvironmentTypeConverter::ParseEnvironmentType(const std::string& text, EnvironmentType& environment) {
  return zarn_1_92_2::internals::ParseEnumText(kEnvironmentTypeTexts, text, environment);
}

bool EnvironmentTypeConverter::SerializeEnvironmentType(const EnvironmentType& environment, std::string& text) {
  return zarn_1_92_2::internals::SerializeEnumText(kEnvironmentTypeTexts, environment, text);
}

bool RegionTypeConverter::ParseRegionType(const std::string& text, RegionType& region) {
  return zarn_1_92_2::internals::ParseEnumText(kRegionTypeTexts, text, region);
}

bool RegionTypeConverter::SerializeRegionType(const RegionType& region, std::string& text) {
  return zarn_1_92_2::internals::SerializeEnumText(kRegionTypeTexts, region, text);
}

bool NatTypeConverter::ParseNatType(const std::string& text, RakNet::NATTypeDetectionResult& natType) {
  return zarn_1_92_2::internals::ParseEnumText(kNatTypeTexts, text, natType);
}

bool TopologyTypeConverter::ParseTopologyType(const std::string& text, LobbyTopologyType& topology) {
  return zarn_1_92_2::internals::ParseEnumText(kTopologyTypeTexts, text, topology);
}

bool TopologyTypeConverter::SerializeTopologyType(const LobbyTopologyType& topology, std::string& text) {
  return zarn_1_92_2::internals::SerializeEnumText(kTopologyTypeTexts, topology, text);
}

bool EnvironmentTypePbConverter::Convert(pb::EnvironmentType from, EnvironmentType& to) {
  return ConvertWithin(from, pb::ENVIRONMENT_PREPROD, to);
}

void EnvironmentTypePbConverter::Convert(EnvironmentType from, pb::EnvironmentType& to) {
  ConvertWithin(from, pb::ENVIRONMENT_PREPROD, to);
}

bool RegionPbConverter::Convert(pb::Region from, RegionType& to) { return ConvertWithin(from, pb::REGION_CHINA, to); }

void RegionPbConverter::Convert(RegionType from, pb::Region& to) { ConvertWithin(from, pb::REGION_CHINA, to); }

bool OverlayStatePbConverter::Convert(pb::OverlayStateChangeNotification_OverlayState from, OverlayState& to) {
  const int value = static_cast<int>(from);
  if (!pb::OverlayStateChangeNotification_OverlayState_IsValid(value)) {
    to = OverlayState::UNKNOWN;
    return false;
  }
  to = static_cast<OverlayState>(value + 1);
  return true;
}

void OverlayStatePbConverter::Convert(OverlayState from, pb::OverlayStateChangeNotification_OverlayState& to) {
  const int value = static_cast<int>(from);
  if (value >= 1 && value <= 4) to = static_cast<pb::OverlayStateChangeNotification_OverlayState>(value - 1);
}

}  // namespace tavrel::common_1_92_2
