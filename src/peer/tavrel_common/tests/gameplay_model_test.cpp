#include "peer/tavrel_common/gameplay_model.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavrel::common_1_92_2 {
namespace {

TEST(GameplayModelTest, SortMethodAndDisplayTypeTexts) {
  LeaderboardDefinition::SortMethod method = LeaderboardDefinition::SORT_METHOD_NONE;
  EXPECT_TRUE(LeaderboardDefinition::ParseSortMethod("desc", method));
  EXPECT_EQ(method, LeaderboardDefinition::SORT_METHOD_DESCENDING);
  for (const char* text : {"ASC", " asc", "ascending", ""}) {
    EXPECT_FALSE(LeaderboardDefinition::ParseSortMethod(text, method)) << text;
    EXPECT_EQ(method, LeaderboardDefinition::SORT_METHOD_DESCENDING);
  }
  LeaderboardDefinition::DisplayType type = LeaderboardDefinition::DISPLAY_TYPE_NONE;
  EXPECT_TRUE(LeaderboardDefinition::ParseDisplayType("milliseconds", type));
  EXPECT_EQ(type, LeaderboardDefinition::DISPLAY_TYPE_TIME_MILLISECONDS);
  EXPECT_FALSE(LeaderboardDefinition::ParseDisplayType("Seconds", type));

  EXPECT_EQ(LeaderboardDefinition::SerializeSortMethod(LeaderboardDefinition::SORT_METHOD_ASCENDING), "asc");
  EXPECT_EQ(LeaderboardDefinition::SerializeSortMethod(LeaderboardDefinition::SORT_METHOD_NONE), "");
  EXPECT_EQ(LeaderboardDefinition::SerializeDisplayType(LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS), "seconds");
  EXPECT_EQ(LeaderboardDefinition::SerializeDisplayType(static_cast<LeaderboardDefinition::DisplayType>(4)), "");
  EXPECT_EQ(LeaderboardDefinition::SerializeDisplayType(static_cast<LeaderboardDefinition::DisplayType>(-1)), "");
}

TEST(GameplayModelTest, DefinitionsCompareEveryField) {
  LeaderboardDefinition first;
  first.SetKey("k");
  LeaderboardDefinition second = first;
  EXPECT_EQ(first, second);
  second.SetDisplayType(LeaderboardDefinition::DISPLAY_TYPE_NUMERIC);
  EXPECT_NE(first, second);
}

TEST(GameplayModelTest, CriteriaPrintTheirOwnKind) {
  EXPECT_EQ(LeaderboardEntryCriteria(1, 10).ToString(), "GlobalCriteria(rangeStart=1, rangeEnd=10)");
  const UserID user(EntityID(EntityID::TYPE_USER, 12345).GetValue());
  const LeaderboardEntryCriteria around(user, 2, 3);
  EXPECT_EQ(around.ToString(), "AroundUserCriteria(user=12345, countBefore=2, countAfter=3)");
  EXPECT_EQ(around.GetAroundUserCriteria().user, user);
  const std::set<UserID> users{UserID(user.GetValue() + 2), user, UserID(user.GetValue() + 1)};
  const LeaderboardEntryCriteria listed(users);
  EXPECT_EQ(listed.ToString(), "UsersCriteria(usersCount=3)");
  EXPECT_EQ(listed.GetUsersCriteria().front(), user);
  EXPECT_EQ(listed.GetAroundUserCriteria().user, UserID::NULL_ID);
}

TEST(GameplayModelTest, AchievementsTrackUnlockingAndLocking) {
  UserAchievement achievement;
  EXPECT_FALSE(achievement.IsUnlocked());
  EXPECT_FALSE(achievement.IsChanged());
  EXPECT_FALSE(achievement.IsVisible());
  achievement.SetName("n");
  EXPECT_FALSE(achievement.IsChanged());
  achievement.SetUnlockTime(zarn_1_92_2::Time(5));
  EXPECT_TRUE(achievement.IsUnlocked());
  EXPECT_TRUE(achievement.IsChanged());
  EXPECT_TRUE(achievement.IsVisible());
  achievement.Commit();
  EXPECT_TRUE(achievement.IsUnlocked());
  EXPECT_FALSE(achievement.IsChanged());
  achievement.ClearUnlockTime();
  EXPECT_FALSE(achievement.IsUnlocked());
  EXPECT_TRUE(achievement.IsChanged());
  achievement.SetVisibleWhileLocked(true);
  EXPECT_TRUE(achievement.IsVisible());
}

TEST(GameplayModelTest, AchievementsCompareAllButUnlockState) {
  UserAchievement first;
  first.SetKey("k");
  UserAchievement second = first;
  second.SetUnlockTime(zarn_1_92_2::Time(1));
  EXPECT_EQ(first, second);
  second.SetRarityLevelSlug("rare");
  EXPECT_NE(first, second);
  UserAchievement notANumber;
  notANumber.SetRarity(std::nanf(""));
  EXPECT_NE(notANumber, notANumber);
}

TEST(GameplayModelTest, SettingAStatisticsValueMarksItChanged) {
  UserStat stat;
  EXPECT_FALSE(stat.IsChanged());
  stat.SetIntValue(4);
  EXPECT_TRUE(stat.IsChanged());
  stat.Commit();
  EXPECT_FALSE(stat.IsChanged());
  stat.SetWindow(2);
  EXPECT_FALSE(stat.IsChanged());
}

}  // namespace
}  // namespace tavrel::common_1_92_2
