#include "peer/tavrel_common/enum_converters.h"

#include <gtest/gtest.h>

#include "peer/protocols/communication_service.pb.h"

namespace tavrel::common_1_92_2 {
namespace {

namespace pb = protocols::communication_service;

template <typename Value, typename Parse, typename Serialize>
void ExpectTextTable(const std::vector<std::string>& texts, Parse parse, Serialize serialize) {
  for (std::size_t index = 0; index < texts.size(); ++index) {
    Value value = static_cast<Value>(99);
    ASSERT_TRUE(parse(texts[index], value)) << texts[index];
    EXPECT_EQ(static_cast<std::size_t>(value), index) << texts[index];
    std::string text = "kept";
    ASSERT_TRUE(serialize(value, text));
    EXPECT_EQ(text, texts[index]);
  }
  std::string kept = "kept";
  EXPECT_FALSE(serialize(static_cast<Value>(texts.size()), kept));
  EXPECT_FALSE(serialize(static_cast<Value>(-1), kept));
  EXPECT_EQ(kept, "kept");
}

TEST(EnumConvertersTest, TextFormsAndTheirValues) {
  ExpectTextTable<ConnectivityMode>({"RakNet.default", "RakNet.AES256"},
                                    ConnectivityModeConverter::ParseConnectivityMode,
                                    ConnectivityModeConverter::SerializeConnectivityMode);
  ExpectTextTable<EnvironmentType>({"production", "test", "preprod"}, EnvironmentTypeConverter::ParseEnvironmentType,
                                   EnvironmentTypeConverter::SerializeEnvironmentType);
  ExpectTextTable<RegionType>({"worldwide", "china"}, RegionTypeConverter::ParseRegionType,
                              RegionTypeConverter::SerializeRegionType);
  ExpectTextTable<LobbyTopologyType>(
      {"fcm_host_migration", "fcm", "star", "connectionless", "fcm_ownership_transition", "connectionless_p2p_proxying",
       "connectionless_p2p_proxying_ownership_transition"},
      TopologyTypeConverter::ParseTopologyType, TopologyTypeConverter::SerializeTopologyType);
}

TEST(EnumConvertersTest, TextsMatchExactly) {
  ConnectivityMode mode = ConnectivityMode::RAKNET_AES256;
  for (const char* text : {"raknet.default", "RakNet.aes256", " RakNet.default", ""}) {
    EXPECT_FALSE(ConnectivityModeConverter::ParseConnectivityMode(text, mode)) << text;
  }
  EXPECT_EQ(mode, ConnectivityMode::RAKNET_AES256);
  EnvironmentType environment = EnvironmentType::TEST;
  EXPECT_FALSE(EnvironmentTypeConverter::ParseEnvironmentType("preproduction", environment));
  EXPECT_EQ(environment, EnvironmentType::TEST);
}

TEST(EnumConvertersTest, NatTypes) {
  const char* texts[] = {"none",      "full_cone", "address_restricted",    "port_restricted",
                         "symmetric", "unknown",   "detection_in_progress", "supports_upnp"};
  for (int value = 0; value < RakNet::NAT_TYPE_COUNT; ++value) {
    RakNet::NATTypeDetectionResult natType = RakNet::NAT_TYPE_COUNT;
    ASSERT_TRUE(NatTypeConverter::ParseNatType(texts[value], natType));
    EXPECT_EQ(natType, value);
  }
  RakNet::NATTypeDetectionResult kept = RakNet::NAT_TYPE_SYMMETRIC;
  EXPECT_FALSE(NatTypeConverter::ParseNatType("", kept));
  EXPECT_EQ(kept, RakNet::NAT_TYPE_SYMMETRIC);
}

TEST(EnumConvertersTest, EnvironmentsAndRegionsKeepTheirNumbersInTheProtocol) {
  EnvironmentType environment = EnvironmentType::TEST;
  EXPECT_TRUE(EnvironmentTypePbConverter::Convert(pb::ENVIRONMENT_PREPROD, environment));
  EXPECT_EQ(environment, EnvironmentType::PREPROD);
  EXPECT_FALSE(EnvironmentTypePbConverter::Convert(static_cast<pb::EnvironmentType>(3), environment));
  EXPECT_EQ(environment, EnvironmentType::PREPROD);
  pb::EnvironmentType protocolEnvironment = pb::ENVIRONMENT_PRODUCTION;
  EnvironmentTypePbConverter::Convert(EnvironmentType::TEST, protocolEnvironment);
  EXPECT_EQ(protocolEnvironment, pb::ENVIRONMENT_TEST);
  EnvironmentTypePbConverter::Convert(static_cast<EnvironmentType>(7), protocolEnvironment);
  EXPECT_EQ(protocolEnvironment, pb::ENVIRONMENT_TEST);

  RegionType region = RegionType::WORLDWIDE;
  EXPECT_TRUE(RegionPbConverter::Convert(pb::REGION_CHINA, region));
  EXPECT_EQ(region, RegionType::CHINA);
  EXPECT_FALSE(RegionPbConverter::Convert(static_cast<pb::Region>(2), region));
  pb::Region protocolRegion = pb::REGION_CHINA;
  RegionPbConverter::Convert(RegionType::WORLDWIDE, protocolRegion);
  EXPECT_EQ(protocolRegion, pb::REGION_WORLD_WIDE);
}

TEST(EnumConvertersTest, OverlayStatesAreTheProtocolsPlusOne) {
  OverlayState state = OverlayState::UNKNOWN;
  EXPECT_TRUE(OverlayStatePbConverter::Convert(
      pb::OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_INITIALIZED, state));
  EXPECT_EQ(state, OverlayState::INITIALIZED);
  EXPECT_FALSE(
      OverlayStatePbConverter::Convert(static_cast<pb::OverlayStateChangeNotification_OverlayState>(7), state));
  EXPECT_EQ(state, OverlayState::UNKNOWN);

  auto protocolState = pb::OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_DISABLED;
  OverlayStatePbConverter::Convert(OverlayState::NOT_SUPPORTED, protocolState);
  EXPECT_EQ(protocolState, pb::OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_NOT_SUPPORTED);
  OverlayStatePbConverter::Convert(OverlayState::UNKNOWN, protocolState);
  EXPECT_EQ(protocolState, pb::OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_NOT_SUPPORTED);
}

}  // namespace
}  // namespace tavrel::common_1_92_2
