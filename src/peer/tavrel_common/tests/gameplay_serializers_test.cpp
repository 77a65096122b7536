#include "peer/tavrel_common/gameplay_serializers.h"

#include <gtest/gtest.h>

#include "peer/protocols/communication_service.pb.h"

namespace tavrel::protocols::communication_service {
namespace {

constexpr std::uint64_t kSecond = 1000000;

GetUserStatsResponse_UserStat StatElement(std::uint64_t id, ValueType type) {
  GetUserStatsResponse_UserStat element;
  element.set_stat_id(id);
  element.set_key("stat" + std::to_string(id));
  element.set_value_type(type);
  return element;
}

TEST(GameplaySerializersTest, UserStatisticsNeedTheValueOfTheirKind) {
  model::UserStat stat;
  auto intWithoutValue = StatElement(1, VALUE_TYPE_INT);
  intWithoutValue.set_float_value(1);
  EXPECT_FALSE(GetUserStatsResponseSerializer::FromPb(intWithoutValue, stat));
  auto floatWithIntOnly = StatElement(1, VALUE_TYPE_FLOAT);
  floatWithIntOnly.set_int_value(1);
  EXPECT_FALSE(GetUserStatsResponseSerializer::FromPb(floatWithIntOnly, stat));
  EXPECT_FALSE(GetUserStatsResponseSerializer::FromPb(StatElement(1, VALUE_TYPE_UNDEFINED), stat));

  auto rateWithoutWindow = StatElement(1, VALUE_TYPE_AVGRATE);
  rateWithoutWindow.set_float_value(2.5F);
  EXPECT_FALSE(GetUserStatsResponseSerializer::FromPb(rateWithoutWindow, stat));
  auto floating = rateWithoutWindow;
  floating.set_value_type(VALUE_TYPE_FLOAT);
  model::UserStat read;
  ASSERT_TRUE(GetUserStatsResponseSerializer::FromPb(floating, read));
  EXPECT_EQ(read.GetWindow(), 0.0);
  EXPECT_EQ(read.GetFloatValue(), 2.5F);
  EXPECT_FALSE(read.IsChanged());
}

TEST(GameplaySerializersTest, IncrementOnlyIsTakenBeforeTheKindIsTested) {
  auto element = StatElement(1, VALUE_TYPE_INT);
  element.set_increment_only(true);
  model::UserStat stat;
  EXPECT_FALSE(StatSerializer::FromPb(element, stat));
  EXPECT_TRUE(stat.IsIncrementOnly());
}

TEST(GameplaySerializersTest, UserStatisticsWriteOnlyTheBoundsTheyHave) {
  model::UserStat stat;
  stat.SetID(model::UserStatID(7));
  stat.SetKey("wins");
  stat.SetValueType(model::STAT_VALUE_TYPE_INT);
  stat.SetIntValue(3);
  stat.GetIntDefinition().maxValue = 10;
  GetUserStatsResponse_UserStat element;
  GetUserStatsResponseSerializer::ToPb(stat, element);
  EXPECT_TRUE(element.has_int_value());
  EXPECT_TRUE(element.has_int_default_value());
  EXPECT_EQ(element.int_max_value(), 10);
  EXPECT_FALSE(element.has_int_min_value());
  EXPECT_FALSE(element.has_float_value());
  EXPECT_TRUE(element.has_increment_only());
  EXPECT_FALSE(element.has_window_size());
}

TEST(GameplaySerializersTest, UserStatisticsRoundTripAndLaterDuplicatesWin) {
  GetUserStatsResponse response;
  auto& rate = *response.add_user_stats() = StatElement(2, VALUE_TYPE_AVGRATE);
  rate.set_float_value(1.5F);
  rate.set_window_size(30);
  rate.set_float_min_value(-1);
  rate.set_float_max_change(4);
  auto& first = *response.add_user_stats() = StatElement(1, VALUE_TYPE_INT);
  first.set_int_value(1);
  auto& again = *response.add_user_stats() = StatElement(1, VALUE_TYPE_INT);
  again.set_key("second");
  again.set_int_value(2);
  again.set_int_default_value(-3);

  model::UserStatMap stats;
  ASSERT_TRUE(GetUserStatsResponseSerializer::FromPb(response, stats));
  ASSERT_EQ(stats.size(), 2u);
  const model::UserStat& kept = stats.at(model::UserStatID(1));
  EXPECT_EQ(kept.GetKey(), "second");
  EXPECT_EQ(kept.GetIntValue(), 2);
  EXPECT_EQ(kept.GetIntDefinition().defaultValue, -3);
  EXPECT_EQ(stats.at(model::UserStatID(2)).GetWindow(), 30.0);

  GetUserStatsResponse written;
  GetUserStatsResponseSerializer::ToPb(stats, written);
  ASSERT_EQ(written.user_stats_size(), 2);
  EXPECT_EQ(written.user_stats(0).stat_id(), 1u);
  model::UserStatMap again_read;
  ASSERT_TRUE(GetUserStatsResponseSerializer::FromPb(written, again_read));
  const model::UserStat& rateRead = again_read.at(model::UserStatID(2));
  EXPECT_EQ(rateRead.GetValueType(), model::STAT_VALUE_TYPE_AVGRATE);
  EXPECT_EQ(rateRead.GetFloatDefinition().minValue, -1.0F);
  EXPECT_EQ(rateRead.GetFloatDefinition().maxChange, 4.0F);
  EXPECT_FALSE(rateRead.GetFloatDefinition().maxValue.has_value());
}

TEST(GameplaySerializersTest, AFailingElementStopsTheResponseAndKeepsEarlierOnes) {
  GetUserStatsResponse response;
  auto& good = *response.add_user_stats() = StatElement(1, VALUE_TYPE_INT);
  good.set_int_value(1);
  *response.add_user_stats() = StatElement(2, VALUE_TYPE_INT);
  model::UserStatMap stats;
  EXPECT_FALSE(GetUserStatsResponseSerializer::FromPb(response, stats));
  EXPECT_EQ(stats.size(), 1u);
  model::UserStatMap none;
  EXPECT_TRUE(GetUserStatsResponseSerializer::FromPb(GetUserStatsResponse(), none));
}

TEST(GameplaySerializersTest, GlobalStatisticsAreKeyedByKey) {
  GetGlobalStatsResponse response;
  for (std::uint64_t id : {1, 2}) {
    auto& element = *response.add_global_stats();
    element.set_stat_id(id);
    element.set_key("kills");
    element.set_value_type(VALUE_TYPE_INT);
    element.set_int_value(5000000000LL + static_cast<std::int64_t>(id));
  }
  model::GlobalStatMap stats;
  ASSERT_TRUE(GetGlobalStatsResponseSerializer::FromPb(response, stats));
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats.at("kills").GetID(), model::GlobalStatID(2));
  EXPECT_EQ(stats.at("kills").GetIntValue(), 5000000002LL);

  auto& rate = *response.add_global_stats();
  rate.set_stat_id(3);
  rate.set_key("rate");
  rate.set_value_type(VALUE_TYPE_AVGRATE);
  rate.set_float_value(0.5);
  EXPECT_FALSE(GetGlobalStatsResponseSerializer::FromPb(response, stats));
  rate.set_window_size(7);
  ASSERT_TRUE(GetGlobalStatsResponseSerializer::FromPb(response, stats));
  GetGlobalStatsResponse written;
  GetGlobalStatsResponseSerializer::ToPb(stats, written);
  ASSERT_EQ(written.global_stats_size(), 2);
  EXPECT_EQ(written.global_stats(1).window_size(), 7.0);
  EXPECT_FALSE(written.global_stats(0).has_float_value());
}

TEST(GameplaySerializersTest, AchievementsFromTheService) {
  GetUserAchievementsResponse message;
  auto& locked = *message.add_user_achievements();
  locked.set_achievement_id(4);
  locked.set_key("first");
  locked.set_rarity(0.25F);
  auto& unlocked = *message.add_user_achievements();
  unlocked.set_achievement_id(9);
  unlocked.set_unlock_time(1700000000);
  message.set_language("de");
  message.set_achievements_mode("m");

  model::UserAchievementsResponse response;
  ASSERT_TRUE(GetUserAchievementsResponseSerializer::FromPb(message, response));
  const auto& achievements = *response.GetUserAchievementMap();
  ASSERT_EQ(achievements.size(), 2u);
  EXPECT_FALSE(achievements.at(model::UserAchievementID(4)).IsUnlocked());
  EXPECT_EQ(achievements.at(model::UserAchievementID(4)).GetRarity(), 0.25F);
  const auto& done = achievements.at(model::UserAchievementID(9));
  EXPECT_EQ(done.GetUnlockTime().GetMicroseconds(), 1700000000 * kSecond);
  EXPECT_FALSE(done.IsChanged());
  EXPECT_EQ(response.GetLanguage(), "de");
  EXPECT_EQ(response.GetAchievementsMode(), "m");
}

TEST(GameplaySerializersTest, AchievementsWriteWholeSecondsOfUnlockedOnesOnly) {
  model::UserAchievement unlocked;
  unlocked.SetAchievementID(model::UserAchievementID(9));
  unlocked.SetUnlockTime(zarn_1_92_2::Time(1700000000 * kSecond + 999999));
  GetUserAchievementsResponse_UserAchievement element;
  GetUserAchievementsResponseSerializer::ToPb(unlocked, element);
  EXPECT_EQ(element.unlock_time(), 1700000000u);
  EXPECT_TRUE(element.IsInitialized());

  unlocked.SetUnlockTime(zarn_1_92_2::Time(((std::uint64_t{1} << 32) + 5) * kSecond));
  GetUserAchievementsResponseSerializer::ToPb(unlocked, element);
  EXPECT_EQ(element.unlock_time(), 5u);

  GetUserAchievementsResponse_UserAchievement lockedElement;
  GetUserAchievementsResponseSerializer::ToPb(model::UserAchievement(), lockedElement);
  EXPECT_FALSE(lockedElement.has_unlock_time());
  EXPECT_TRUE(lockedElement.has_rarity_level_slug());
}

TEST(GameplaySerializersTest, LeaderboardDefinitionsNeedDefinedKinds) {
  GetLeaderboardsResponse response;
  auto& good = *response.add_leaderboard_definitions();
  good.set_leaderboard_id(1);
  good.set_key("k");
  good.set_name("n");
  good.set_sort_method(SORT_METHOD_ASCENDING);
  good.set_display_type(DISPLAY_TYPE_TIME_SECONDS);
  auto& bad = *response.add_leaderboard_definitions() = good;
  bad.set_leaderboard_id(2);
  bad.set_sort_method(SORT_METHOD_UNDEFINED);

  model::LeaderboardDefinitionMap definitions;
  EXPECT_FALSE(GetLeaderboardsResponseSerializer::FromPb(response, definitions));
  ASSERT_EQ(definitions.size(), 1u);
  EXPECT_EQ(definitions.begin()->second.GetDisplayType(), model::LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS);

  GetLeaderboardsResponse written;
  model::LeaderboardDefinition undefined;
  undefined.SetLeaderboardID(model::LeaderboardDefinitionID(3));
  definitions[undefined.GetLeaderboardID()] = undefined;
  GetLeaderboardsResponseSerializer::ToPb(definitions, written);
  ASSERT_EQ(written.leaderboard_definitions_size(), 2);
  EXPECT_TRUE(written.leaderboard_definitions(0).has_sort_method());
  EXPECT_FALSE(written.leaderboard_definitions(1).has_sort_method());
  EXPECT_FALSE(written.leaderboard_definitions(1).has_display_type());
}

TEST(GameplaySerializersTest, CreateLeaderboardRequests) {
  model::LeaderboardDefinition definition;
  definition.SetKey("k");
  definition.SetName("Best");
  definition.SetSortMethod(model::LeaderboardDefinition::SORT_METHOD_DESCENDING);
  CreateLeaderboardRequest request;
  CreateLeaderboardRequestSerializer::ToPb(definition, request);
  EXPECT_EQ(request.sort_method(), SORT_METHOD_DESCENDING);
  EXPECT_FALSE(request.has_display_type());

  model::LeaderboardDefinition read;
  EXPECT_FALSE(CreateLeaderboardRequestSerializer::FromPb(request, read));
  EXPECT_EQ(read.GetName(), "Best");
  request.set_display_type(DISPLAY_TYPE_NUMERIC);
  ASSERT_TRUE(CreateLeaderboardRequestSerializer::FromPb(request, read));
  EXPECT_EQ(read.GetSortMethod(), model::LeaderboardDefinition::SORT_METHOD_DESCENDING);
}

TEST(GameplaySerializersTest, LeaderboardEntriesKeepOrderAndWholeUserValues) {
  const std::uint64_t lobbyValue = (std::uint64_t{1} << 56) + 5;
  GetLeaderboardEntriesResponse response;
  auto& entry = *response.add_leaderboard_entries();
  entry.set_rank(3);
  entry.set_score(-4);
  entry.set_user_id(lobbyValue);
  entry.set_details(std::string("\0\xff", 2));
  std::uint32_t count = 99;
  std::vector<model::LeaderboardEntry> entries(1);
  ASSERT_TRUE(GetLeaderboardEntriesResponseSerializer::FromPb(response, count, entries));
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].GetUserID().GetValue(), lobbyValue);
  EXPECT_EQ(entries[1].GetDetails(), std::string("\0\xff", 2));

  GetLeaderboardEntriesResponse written;
  GetLeaderboardEntriesResponseSerializer::ToPb(7, entries, written);
  EXPECT_EQ(written.leaderboard_entry_total_count(), 7u);
  EXPECT_FALSE(written.leaderboard_entries(0).has_details());
  EXPECT_EQ(written.leaderboard_entries(1).details(), std::string("\0\xff", 2));
}

TEST(GameplaySerializersTest, LeaderboardKeysAndTimePlayed) {
  GetLeaderboardsByKeyRequest request;
  std::set<std::string> keys;
  EXPECT_FALSE(GetLeaderboardsByKeyRequestSerializer::FromPb(request, keys));
  for (const char* key : {"b", "a", "b"}) request.add_key(key);
  ASSERT_TRUE(GetLeaderboardsByKeyRequestSerializer::FromPb(request, keys));
  EXPECT_EQ(keys, (std::set<std::string>{"a", "b"}));
  GetLeaderboardsByKeyRequest written;
  GetLeaderboardsByKeyRequestSerializer::ToPb(keys, written);
  EXPECT_EQ(written.key(0), "a");
  EXPECT_EQ(written.key_size(), 2);

  GetUserTimePlayedResponse played;
  played.set_time_played(3600);
  zarn_1_92_2::TimeInterval interval;
  ASSERT_TRUE(GetUserTimePlayedResponseSerializer::FromPb(played, interval));
  EXPECT_EQ(interval.GetMicroseconds(), 3600 * kSecond);
  GetUserTimePlayedResponseSerializer::ToPb(zarn_1_92_2::TimeInterval(59 * kSecond + 999999), played);
  EXPECT_EQ(played.time_played(), 59u);
}

}  // namespace
}  // namespace tavrel::protocols::communication_service
