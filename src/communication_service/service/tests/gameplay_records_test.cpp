#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "communication_service/service/db/achievement_facade.h"
#include "communication_service/service/db/game_info_facade.h"
#include "communication_service/service/db/leaderboard_facade.h"
#include "communication_service/service/db/statistic_facade.h"
#include "communication_service/service/tests/gameplay_file.h"

namespace tavrel::communication_service {
namespace {

using common::LeaderboardDefinition;
using common::StatValueType;
using common::UserStat;
using common::UserStatID;
using db::LeaderboardFacade;
using db::StatisticFacade;
using testing::GameplayFile;
using testing::RawFile;

constexpr std::uint64_t kWholeSecond = 1'000'000;
// 2024-05-01T12:00:00Z.
constexpr std::uint64_t kNoon = 1714564800ull * kWholeSecond;
const std::string kHostile = "it's'); DROP TABLE statistic; --";

UserStat MakeStat(std::uint64_t id, const std::string& key, StatValueType type) {
  UserStat stat;
  stat.SetID(UserStatID(id));
  stat.SetKey(key);
  stat.SetValueType(type);
  return stat;
}

common::UserAchievement MakeAchievement(std::uint64_t id, const std::string& key) {
  common::UserAchievement achievement;
  achievement.SetAchievementID(common::UserAchievementID(id));
  achievement.SetKey(key);
  achievement.SetName("Name " + key);
  achievement.SetDescription("it's done");
  achievement.SetImageUrlLocked("https://img/l");
  achievement.SetImageUrlUnlocked("https://img/u");
  achievement.SetVisibleWhileLocked(true);
  achievement.SetRarity(12.5f);
  achievement.SetRarityLevelDescription("rare");
  achievement.SetRarityLevelSlug("rare-slug");
  return achievement;
}

TEST(AchievementFacadeTest, StoresDefinitionsUnlocksAndMarks) {
  GameplayFile gameplay;
  auto* achievements = gameplay.manager->GetAchievementFacade();
  auto first = MakeAchievement(1, kHostile);
  first.SetUnlockTime(zarn::Time(kNoon + 750'000));  // also raises the record's own mark
  ASSERT_TRUE(achievements->Create(first));
  ASSERT_TRUE(achievements->Create(MakeAchievement(2, "second")));
  EXPECT_FALSE(achievements->Create(MakeAchievement(3, "second"))) << "keys are unique";

  RawFile file(gameplay.path);
  EXPECT_EQ(file.Value("SELECT unlock_time, changed, rarity, visible_while_locked FROM achievement WHERE id = 1"),
            "2024-05-01T12:00:00+00:00|0|12.5|1");
  common::UserAchievement read;
  ASSERT_TRUE(achievements->FindAchievement(common::UserAchievementID(1), read));
  EXPECT_EQ(read.GetKey(), kHostile);
  EXPECT_EQ(read.GetDescription(), "it's done");
  EXPECT_EQ(read.GetUnlockTime().GetMicroseconds(), kNoon) << "whole seconds are kept";
  EXPECT_FLOAT_EQ(read.GetRarity(), 12.5f);
  EXPECT_TRUE(read.IsVisibleWhileLocked());
  EXPECT_EQ(read.GetRarityLevelSlug(), "rare-slug");

  ASSERT_TRUE(achievements->Update(common::UserAchievementID(1), zarn::Time(), true));
  EXPECT_EQ(file.Value("SELECT unlock_time, changed FROM achievement WHERE id = 1"), "NULL|1");
  ASSERT_TRUE(achievements->FindAchievement(common::UserAchievementID(1), read));
  EXPECT_FALSE(read.IsUnlocked());

  // A map entry the caller holds already stays.
  common::UserAchievementMap changed;
  changed[common::UserAchievementID(1)] = MakeAchievement(1, "callers");
  ASSERT_TRUE(achievements->FindChanged(changed));
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed.begin()->second.GetKey(), "callers");

  ASSERT_TRUE(achievements->ResetAll());
  common::UserAchievementMap all;
  ASSERT_TRUE(achievements->FindChanged(all));
  EXPECT_EQ(all.size(), 2u);
  ASSERT_TRUE(achievements->SetSynchronized(common::UserAchievementID(2)));
  all.clear();
  ASSERT_TRUE(achievements->FindUnchanged(all));
  EXPECT_EQ(all.size(), 1u);

  auto renamed = MakeAchievement(2, "renamed");
  ASSERT_TRUE(achievements->UpdateDefinition(renamed));
  EXPECT_EQ(file.Value("SELECT key, changed FROM achievement WHERE id = 2"), "renamed|0");
  EXPECT_EQ(file.Value("SELECT count(*) FROM statistic"), "0") << "the hostile key stayed a value";
}

TEST(AchievementFacadeTest, UnlockTimeTextsAreReadOrTheRowIsSkipped) {
  const struct {
    const char* text;
    bool readable;
    std::uint64_t microseconds;
  } cases[] = {
      {"2024-05-01T12:00:00Z", true, kNoon},
      {"2024-05-01T12:00:00.123456+00:00", true, kNoon + 123456},
      {"2024-05-01 12:00:00+00:00", false, 0},
      {"2024-05-01T12:00+00:00", false, 0},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.text);
    GameplayFile gameplay;
    ASSERT_TRUE(gameplay.manager->GetAchievementFacade()->Create(MakeAchievement(1, "a")));
    ASSERT_TRUE(
        RawFile(gameplay.path).Execute(std::string("UPDATE achievement SET unlock_time = '") + each.text + "'"));
    common::UserAchievementMap all;
    ASSERT_TRUE(gameplay.manager->GetAchievementFacade()->FindAll(all));
    ASSERT_EQ(all.size(), each.readable ? 1u : 0u);
    if (each.readable) {
      EXPECT_EQ(all.begin()->second.GetUnlockTime().GetMicroseconds(), each.microseconds);
    }
  }
}

TEST(StatisticFacadeTest, StoresEachValueTypeInItsTable) {
  GameplayFile gameplay;
  auto* statistics = gameplay.manager->GetStatisticFacade();
  auto ints = MakeStat(1, kHostile, StatValueType::INT);
  ints.SetIntValue(7);
  ints.GetIntLimits().defaultValue = 2;
  ints.GetIntLimits().maxValue = 100;
  ints.SetIncrementOnly(true);
  auto floats = MakeStat(2, "f", StatValueType::FLOAT);
  floats.SetFloatValue(0.1f);
  floats.SetWindow(9);
  auto rate = MakeStat(3, "r", StatValueType::AVGRATE);
  rate.SetFloatValue(1.5f);
  rate.SetWindow(20);
  for (const auto* stat : {&ints, &floats, &rate}) ASSERT_TRUE(statistics->Create(*stat));
  EXPECT_FALSE(statistics->Create(MakeStat(4, "f", StatValueType::INT))) << "keys are unique";

  RawFile file(gameplay.path);
  EXPECT_EQ(file.Rows("SELECT id, type, increment_only, changed FROM statistic ORDER BY id"),
            (std::vector<std::string>{"1|INT|1|0", "2|FLOAT|0|0", "3|AVGRATE|0|0"}));
  EXPECT_EQ(file.Value("SELECT value, default_value, min_value, max_value FROM int_statistic"), "7|2|NULL|100");
  EXPECT_EQ(file.Rows("SELECT id, value, window FROM float_statistic ORDER BY id"),
            (std::vector<std::string>{"2|0.1|NULL", "3|1.5|20.0"}));

  StatisticFacade::UserStatMap all;
  ASSERT_TRUE(statistics->FindAll(all));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[UserStatID(1)].GetKey(), kHostile);
  EXPECT_EQ(all[UserStatID(1)].GetIntValue(), 7);
  EXPECT_EQ(all[UserStatID(1)].GetIntLimits().maxValue, 100);
  EXPECT_FALSE(all[UserStatID(1)].GetIntLimits().minValue);
  EXPECT_TRUE(all[UserStatID(1)].IsIncrementOnly());
  EXPECT_FLOAT_EQ(all[UserStatID(2)].GetFloatValue(), 0.1f);
  EXPECT_EQ(all[UserStatID(2)].GetWindow(), 0) << "a FLOAT statistic has no window";
  EXPECT_EQ(all[UserStatID(3)].GetWindow(), 20);
  EXPECT_TRUE(all[UserStatID(3)].IsChanged());

  UserStat found;
  ASSERT_TRUE(statistics->FindStatistic(UserStatID(3), found));
  EXPECT_EQ(found.GetValueType(), StatValueType::AVGRATE);
  UserStat untouched = MakeStat(77, "mine", StatValueType::INT);
  EXPECT_FALSE(statistics->FindStatistic(UserStatID(9), untouched));
  EXPECT_EQ(untouched.GetKey(), "mine");
}

TEST(StatisticFacadeTest, UpdatesTouchExactlyOneStatistic) {
  GameplayFile gameplay;
  auto* statistics = gameplay.manager->GetStatisticFacade();
  ASSERT_TRUE(statistics->Create(MakeStat(1, "i", StatValueType::INT)));
  auto rate = MakeStat(2, "r", StatValueType::AVGRATE);
  rate.SetWindow(5);
  ASSERT_TRUE(statistics->Create(rate));

  EXPECT_TRUE(statistics->Update(UserStatID(1), 12, true));
  EXPECT_TRUE(statistics->Update(UserStatID(1), 12, true)) << "the same value still counts";
  EXPECT_TRUE(statistics->Update(UserStatID(2), 2.25f, true));
  EXPECT_FALSE(statistics->Update(UserStatID(2), 3, true)) << "an integer for a float statistic";
  EXPECT_FALSE(statistics->Update(UserStatID(9), 3, true));
  EXPECT_FALSE(statistics->Update(UserStatID(2), std::numeric_limits<float>::quiet_NaN(), true));
  EXPECT_FALSE(statistics->Update(UserStatID(2), std::numeric_limits<float>::infinity(), false));

  RawFile file(gameplay.path);
  EXPECT_EQ(file.Value("SELECT value, window FROM float_statistic"), "2.25|5.0");
  StatisticFacade::UserStatMap changed;
  ASSERT_TRUE(statistics->FindChanged(changed));
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[UserStatID(2)].GetWindow(), 0) << "the changed search reads no window";

  ASSERT_TRUE(statistics->SetSynchronized(UserStatID(1)));
  ASSERT_TRUE(statistics->ResetAll());
  EXPECT_EQ(file.Value("SELECT value FROM int_statistic"), "0");
  EXPECT_EQ(file.Value("SELECT value FROM float_statistic"), "0.0");
  EXPECT_EQ(file.Value("SELECT count(*) FROM statistic WHERE changed = 1"), "2");

  ASSERT_TRUE(statistics->Delete(UserStatID(1)));
  EXPECT_EQ(file.Value("SELECT count(*) FROM int_statistic"), "0");
  ASSERT_TRUE(statistics->DeleteAll());
  EXPECT_EQ(file.Value("SELECT count(*) FROM statistic"), "0");
}

TEST(StatisticFacadeTest, AFailedUpdateRollsBackTheCallersTransaction) {
  GameplayFile gameplay;
  auto* statistics = gameplay.manager->GetStatisticFacade();
  ASSERT_TRUE(statistics->Create(MakeStat(1, "i", StatValueType::INT)));
  {
    auto scope = gameplay.manager->GetTransactionScope();
    ASSERT_TRUE(statistics->Update(UserStatID(1), 5, true));
    EXPECT_FALSE(statistics->Update(UserStatID(1), 1.5f, true));
    EXPECT_FALSE(scope.Complete());
  }
  EXPECT_EQ(RawFile(gameplay.path).Value("SELECT value FROM int_statistic"), "0");
}

LeaderboardDefinition MakeDefinition(std::uint64_t id, const std::string& key) {
  LeaderboardDefinition definition;
  definition.SetLeaderboardID(common::LeaderboardDefinitionID(id));
  definition.SetKey(key);
  definition.SetName("Board " + key);
  return definition;
}

TEST(LeaderboardFacadeTest, StoresDefinitionsAndTheUsersEntry) {
  GameplayFile gameplay;
  auto* leaderboards = gameplay.manager->GetLeaderboardFacade();
  auto ascending = MakeDefinition(1, kHostile);
  ascending.SetSortMethod(LeaderboardDefinition::SORT_METHOD_ASCENDING);
  ascending.SetDisplayType(LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS);
  ASSERT_TRUE(leaderboards->Create(ascending));
  ASSERT_TRUE(leaderboards->Create(MakeDefinition(2, "plain")));
  EXPECT_FALSE(leaderboards->Create(MakeDefinition(2, "other")));

  RawFile file(gameplay.path);
  EXPECT_EQ(file.Value("SELECT sort_method, display_type, score, changed FROM leaderboard WHERE id = 2"),
            "SORT_METHOD_DESCENDING|DISPLAY_TYPE_TIME_MILLISECONDS|0|0");

  const std::string details("a'b\0c", 5);
  ASSERT_TRUE(leaderboards->Update(common::LeaderboardDefinitionID(1), -2147483648, details, 3, true, true));
  ASSERT_TRUE(leaderboards->SetLeaderboardEntryTotalCount(common::LeaderboardDefinitionID(1), 40));
  EXPECT_TRUE(leaderboards->Update(common::LeaderboardDefinitionID(9), 1, "", 0, false, true)) << "no row, no error";

  LeaderboardFacade::LeaderboardEntry entry;
  ASSERT_TRUE(leaderboards->FindLeaderboardEntry(common::LeaderboardDefinitionID(1), entry));
  EXPECT_EQ(entry.GetKey(), kHostile);
  EXPECT_EQ(entry.GetSortMethod(), LeaderboardDefinition::SORT_METHOD_ASCENDING);
  EXPECT_EQ(entry.GetDisplayType(), LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS);
  EXPECT_EQ(entry.GetScore(), -2147483648);
  EXPECT_EQ(entry.GetDetails(), details);
  EXPECT_EQ(entry.GetRank(), 3u);
  EXPECT_EQ(entry.GetEntryTotalCount(), 40u);
  EXPECT_TRUE(entry.WasStoredWithForceUpdate());

  LeaderboardFacade::EntryMap changed;
  ASSERT_TRUE(leaderboards->FindChanged(changed));
  EXPECT_EQ(changed.size(), 1u);
  ASSERT_TRUE(leaderboards->SetSynchronized(common::LeaderboardDefinitionID(1)));
  EXPECT_EQ(file.Value("SELECT force_update, changed FROM leaderboard WHERE id = 1"), "0|0");

  LeaderboardFacade::DefinitionMap byKey;
  byKey[common::LeaderboardDefinitionID(1)] = MakeDefinition(1, "stale");
  ASSERT_TRUE(leaderboards->FindByKey(byKey, {kHostile}));
  ASSERT_EQ(byKey.size(), 1u);
  EXPECT_EQ(byKey.begin()->second.GetKey(), kHostile) << "definition maps are overwritten";

  ASSERT_TRUE(file.Execute("UPDATE leaderboard SET score = 2147483648 WHERE id = 2"));
  LeaderboardFacade::EntryMap all;
  ASSERT_TRUE(leaderboards->FindAll(all));
  EXPECT_EQ(all.size(), 1u) << "a score beyond 32 bits makes the row unreadable";
}

TEST(GameInfoFacadeTest, KeepsTheTimePlayedInWholeSeconds) {
  GameplayFile gameplay;
  auto* gameInfo = gameplay.manager->GetGameInfoFacade();
  common::GameInfo info;
  info.SetTimePlayed(zarn::TimeInterval(5 * kWholeSecond));
  EXPECT_FALSE(gameInfo->FindGameInfo(info));
  EXPECT_EQ(info.GetTimePlayed().GetMicroseconds(), 5 * kWholeSecond);
  EXPECT_TRUE(gameInfo->UpdateUserTimePlayed(zarn::TimeInterval(kWholeSecond)));
  EXPECT_EQ(RawFile(gameplay.path).Value("SELECT count(*) FROM game_info"), "0");

  ASSERT_TRUE(gameInfo->Create(common::GameInfo()));
  ASSERT_TRUE(gameInfo->UpdateUserTimePlayed(zarn::TimeInterval(59'999'999)));
  ASSERT_TRUE(gameInfo->FindGameInfo(info));
  EXPECT_EQ(info.GetTimePlayed().GetMicroseconds(), 59 * kWholeSecond);
}

TEST(DatabaseInfoFacadeTest, KeepsNamedValues) {
  GameplayFile gameplay;
  auto* databaseInfo = gameplay.manager->GetDatabaseInfoFacade();
  EXPECT_FALSE(databaseInfo->GetValue("language"));
  ASSERT_TRUE(databaseInfo->Create("stats_retrieved", "1"));
  EXPECT_FALSE(databaseInfo->Create("stats_retrieved", "2"));
  ASSERT_TRUE(databaseInfo->Create(kHostile, "it's"));
  EXPECT_EQ(databaseInfo->GetValue(kHostile), "it's");
  EXPECT_TRUE(databaseInfo->Update("absent", "x"));
  EXPECT_FALSE(databaseInfo->GetValue("absent"));
  ASSERT_TRUE(databaseInfo->Update("stats_retrieved", "yes"));
  EXPECT_EQ(databaseInfo->GetValue("stats_retrieved"), "yes");
  ASSERT_TRUE(databaseInfo->Delete("stats_retrieved"));
  EXPECT_FALSE(databaseInfo->GetValue("stats_retrieved"));
  ASSERT_TRUE(databaseInfo->DeleteAll());
  EXPECT_FALSE(databaseInfo->GetValue(kHostile));
}

}  // namespace
}  // namespace tavrel::communication_service
