#include "communication_service/tavrel_common/protocol_serializers.h"

#include <gtest/gtest.h>

#include "protocols/communication_service.pb.h"
#include "tests/support/protoc.h"

namespace tavrel::protocols::communication_service {
namespace {

using common::LeaderboardDefinition;

// The wire form as protoc reads it, without the schema.
std::string decodedWire(const google::protobuf::MessageLite& message) {
  const auto result = test_support::runProtoc({"--decode_raw"}, message.SerializePartialAsString());
  EXPECT_EQ(0, result.exitCode);
  return result.output;
}

TEST(ProtocolSerializersTest, CreatingALeaderboardNeedsKnownKinds) {
  CreateLeaderboardRequest request;
  request.set_key("speed");
  request.set_name("Speed");
  request.set_sort_method(static_cast<SortMethod>(0));
  request.set_display_type(DISPLAY_TYPE_NUMERIC);
  LeaderboardDefinition definition;
  definition.SetDisplayType(LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS);
  EXPECT_FALSE(CreateLeaderboardRequestSerializer::FromPb(request, definition));
  EXPECT_EQ("speed", definition.GetKey());
  EXPECT_EQ(LeaderboardDefinition::SORT_METHOD_NONE, definition.GetSortMethod());
  EXPECT_EQ(LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS, definition.GetDisplayType());

  request.set_sort_method(SORT_METHOD_DESCENDING);
  ASSERT_TRUE(CreateLeaderboardRequestSerializer::FromPb(request, definition));
  CreateLeaderboardRequest written;
  CreateLeaderboardRequestSerializer::ToPb(definition, written);
  EXPECT_EQ("1: \"speed\"\n2: \"Speed\"\n3: 2\n4: 1\n", decodedWire(written));
}

TEST(ProtocolSerializersTest, LeaderboardDefinitionsAndKeys) {
  GetLeaderboardsResponse response;
  // The third element has no display type the model knows.
  for (const auto& [id, display] : {std::pair{7, 1}, std::pair{7, 2}, std::pair{9, 0}}) {
    auto* element = response.add_leaderboards();
    element->set_leaderboard_id(id);
    element->set_key("k" + std::to_string(display));
    element->set_name("n");
    element->set_sort_method(SORT_METHOD_ASCENDING);
    if (display != 0) element->set_display_type(static_cast<DisplayType>(display));
  }
  LeaderboardDefinitionMap definitions;
  EXPECT_FALSE(GetLeaderboardsResponseSerializer::FromPb(response, definitions));
  ASSERT_EQ(1U, definitions.size());
  EXPECT_EQ("k2", definitions.at(common::LeaderboardDefinitionID(7)).GetKey());

  definitions.at(common::LeaderboardDefinitionID(7)).SetSortMethod(LeaderboardDefinition::SORT_METHOD_NONE);
  GetLeaderboardsResponse written;
  GetLeaderboardsResponseSerializer::ToPb(definitions, written);
  EXPECT_FALSE(written.IsInitialized());
  GetLeaderboardsResponse parsed;
  EXPECT_FALSE(parsed.ParseFromString(written.SerializePartialAsString()));

  GetLeaderboardsByKeyRequest keys;
  std::set<std::string> set;
  EXPECT_FALSE(GetLeaderboardsByKeyRequestSerializer::FromPb(keys, set));
  for (const char* key : {"b", "a", "b"}) keys.add_keys(key);
  ASSERT_TRUE(GetLeaderboardsByKeyRequestSerializer::FromPb(keys, set));
  EXPECT_EQ((std::set<std::string>{"a", "b"}), set);
}

TEST(ProtocolSerializersTest, LeaderboardEntriesCarryTheWholeUserId) {
  common::LeaderboardEntry entry;
  entry.SetRank(3);
  entry.SetScore(-5);
  entry.SetUserID(common::UserID(common::EntityID(common::EntityID::USER, 46)));
  GetLeaderboardEntriesResponse written;
  GetLeaderboardEntriesResponseSerializer::ToPb(10, {entry}, written);
  EXPECT_EQ("1 {\n  1: 3\n  2: 18446744073709551611\n  3: 0x020000000000002e\n}\n2: 10\n", decodedWire(written));

  std::uint32_t total = 0;
  std::vector<common::LeaderboardEntry> read;
  ASSERT_TRUE(GetLeaderboardEntriesResponseSerializer::FromPb(written, total, read));
  EXPECT_EQ(10U, total);
  ASSERT_EQ(1U, read.size());
  EXPECT_EQ(entry.GetUserID(), read[0].GetUserID());
  EXPECT_TRUE(read[0].GetDetails().empty());
}

TEST(ProtocolSerializersTest, AchievementsKeepWholeSecondsOfTheirUnlockTime) {
  common::UserAchievement unlocked;
  unlocked.SetAchievementID(common::UserAchievementID(5));
  unlocked.SetKey("first");
  unlocked.SetUnlockTime(zarn::Time(1'700'000'000'500'000ULL));
  common::UserAchievement locked;
  locked.SetAchievementID(common::UserAchievementID(6));
  common::UserAchievementsResponse achievements;
  achievements.SetUserAchievementMap(std::make_shared<common::UserAchievementMap>(
      common::UserAchievementMap{{unlocked.GetAchievementID(), unlocked}, {locked.GetAchievementID(), locked}}));
  achievements.SetLanguage("en-US");
  GetUserAchievementsResponse written;
  GetUserAchievementsResponseSerializer::ToPb(achievements, written);
  ASSERT_EQ(2, written.user_achievements_size());
  EXPECT_EQ(1'700'000'000U, written.user_achievements(0).unlock_time());
  EXPECT_FALSE(written.user_achievements(1).has_unlock_time());

  common::UserAchievementsResponse read;
  ASSERT_TRUE(GetUserAchievementsResponseSerializer::FromPb(written, read));
  const auto& map = *read.GetUserAchievementMap();
  EXPECT_EQ(1'700'000'000'000'000ULL, map.at(common::UserAchievementID(5)).GetUnlockTime().GetMicroseconds());
  EXPECT_FALSE(map.at(common::UserAchievementID(5)).IsChanged());
  EXPECT_FALSE(map.at(common::UserAchievementID(6)).IsUnlocked());
  EXPECT_EQ("en-US", read.GetLanguage());
}

TEST(ProtocolSerializersTest, StatisticsByKind) {
  GetUserStatsResponse_UserStat element;
  element.set_stat_id(4);
  element.set_stat_key("kills");
  element.set_value_type(VALUE_TYPE_INT);
  element.set_int_value(12);
  common::UserStat stat;
  ASSERT_TRUE(GetUserStatsResponseSerializer::FromPb(element, stat));
  EXPECT_EQ(12, stat.GetIntValue());
  EXPECT_EQ(0, stat.GetIntLimits().defaultValue);
  EXPECT_FALSE(stat.GetIntLimits().minValue.has_value());
  EXPECT_FALSE(stat.IsChanged());

  element.set_value_type(VALUE_TYPE_FLOAT);
  EXPECT_FALSE(StatSerializer::FromPb(element, stat));

  element.set_value_type(VALUE_TYPE_AVGRATE);
  element.set_float_value(1.5F);
  EXPECT_TRUE(StatSerializer::FromPb(element, stat));
  EXPECT_FALSE(GetUserStatsResponseSerializer::FromPb(element, stat));
  element.set_window(60);
  ASSERT_TRUE(GetUserStatsResponseSerializer::FromPb(element, stat));
  EXPECT_EQ(60, stat.GetWindow());

  common::UserStat undefined;
  undefined.SetID(common::UserStatID(8));
  undefined.SetKey("none");
  GetUserStatsResponse_UserStat written;
  GetUserStatsResponseSerializer::ToPb(undefined, written);
  EXPECT_EQ("1: 0x0000000000000008\n2: \"none\"\n15: 0\n", decodedWire(written));
}

TEST(ProtocolSerializersTest, TimePlayedInWholeSeconds) {
  GetUserTimePlayedResponse response;
  response.set_time_played(90);
  zarn::TimeInterval interval;
  ASSERT_TRUE(GetUserTimePlayedResponseSerializer::FromPb(response, interval));
  EXPECT_EQ(90'000'000U, interval.GetMicroseconds());
  GetUserTimePlayedResponseSerializer::ToPb(zarn::TimeInterval(1'999'999), response);
  EXPECT_EQ(1U, response.time_played());
}

TEST(ProtocolSerializersTest, EnumerationConverters) {
  common::OverlaySupport support = common::OverlaySupport::ENABLED;
  EXPECT_TRUE(common::OverlaySupportPbConverter::Convert(
      StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_DISABLED, support));
  EXPECT_EQ(common::OverlaySupport::DISABLED, support);
  EXPECT_FALSE(
      common::OverlaySupportPbConverter::Convert(static_cast<StartGameSessionRequest_OverlaySupport>(3), support));
  EXPECT_EQ(common::OverlaySupport::NOT_AVAILABLE, support);
  StartGameSessionRequest_OverlaySupport protocolSupport{};
  common::OverlaySupportPbConverter::Convert(common::OverlaySupport::ENABLED, protocolSupport);
  EXPECT_EQ(StartGameSessionRequest_OverlaySupport_OVERLAY_SUPPORT_ENABLED, protocolSupport);

  auto state = OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_DISABLED;
  common::OverlayStatePbConverter::Convert(common::OverlayState::INITIALIZED, state);
  EXPECT_EQ(OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_INITIALIZED, state);
  common::OverlayStatePbConverter::Convert(common::OverlayState::NONE, state);
  EXPECT_EQ(OverlayStateChangeNotification_OverlayState_OVERLAY_STATE_INITIALIZED, state);
  common::OverlayState model = common::OverlayState::DISABLED;
  EXPECT_FALSE(
      common::OverlayStatePbConverter::Convert(static_cast<OverlayStateChangeNotification_OverlayState>(4), model));
  EXPECT_EQ(common::OverlayState::NONE, model);

  common::EnvironmentType environment = common::EnvironmentType::TEST;
  EXPECT_FALSE(common::EnvironmentTypePbConverter::Convert(static_cast<EnvironmentType>(3), environment));
  EXPECT_EQ(common::EnvironmentType::TEST, environment);
  EXPECT_TRUE(common::EnvironmentTypePbConverter::Convert(ENVIRONMENT_PREPROD, environment));
  EXPECT_EQ(common::EnvironmentType::PREPROD, environment);
  Region region = REGION_WORLD_WIDE;
  common::RegionPbConverter::Convert(common::RegionType::CHINA, region);
  EXPECT_EQ(REGION_CHINA, region);
}

}  // namespace
}  // namespace tavrel::protocols::communication_service
