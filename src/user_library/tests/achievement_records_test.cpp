#include "user_library/achievement_records.h"

#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_operation_result.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"

namespace tavrel::user_library::internals {
namespace {

using client_base::Achievement;
using fundamentals::GameReleaseKey;
using fundamentals::language::Language;
using sql_fundamentals::DatabaseOperationResult;

const GameReleaseKey steamGame("steam_10");
const Language english("en-US");
const Language german("de-DE");

Achievement sampleAchievement(const std::string& apiKey, bool withUnlockTime = true) {
  fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> unlocked;
  if (withUnlockTime) unlocked = fundamentals::chrono_algorithms::EpochTimePoint(std::chrono::seconds(1700000123));
  return Achievement(apiKey, "Name of " + apiKey, fundamentals::nullopt, english, true, unlocked, "https://img/u.png",
                     fundamentals::nullopt, withUnlockTime, true, 12.5, "rare", "backend-" + apiKey);
}

class AchievementRecordsTest : public sql_fundamentals::test_fixtures::ProductTablesTest {
protected:
  DatabaseOperationResult storeRecord(const GameReleaseKey& key, std::uint64_t user, const Achievement& achievement) {
    return AchievementSerialization(key, user, achievement).store(session).first;
  }
};

TEST_F(AchievementRecordsTest, StoresPerUserAndReadsBackTheSameValues) {
  const auto unlocked = sampleAchievement("A1");
  const auto locked = sampleAchievement("A2", false);
  EXPECT_EQ(storeRecord(steamGame, 7, unlocked), DatabaseOperationResult::Inserted);
  EXPECT_EQ(storeRecord(steamGame, 7, unlocked), DatabaseOperationResult::Updated);  // unchanged still counts
  EXPECT_EQ(storeRecord(steamGame, 7, locked), DatabaseOperationResult::Inserted);
  EXPECT_EQ(storeRecord(steamGame, 8, unlocked), DatabaseOperationResult::Inserted);
  EXPECT_EQ(rowsIn("Achievements"), 2);
  EXPECT_EQ(rowsIn("LocalizedAchievements"), 2);
  EXPECT_EQ(rowsIn("UserAchievements"), 3);

  auto read = allAchievementsFor(session, steamGame, 7, english);
  ASSERT_EQ(read.size(), 2u);
  if (read[0].apiKey != unlocked.apiKey) std::swap(read[0], read[1]);
  EXPECT_EQ(read[0], unlocked);
  EXPECT_EQ(read[1], locked);

  const auto byRelease = allAchievementsFor(session, 8, english);
  ASSERT_EQ(byRelease.size(), 1u);
  EXPECT_EQ(byRelease.at(steamGame), std::vector<Achievement>{unlocked});
  EXPECT_TRUE(allAchievementsFor(session, 9, english).empty());
  EXPECT_TRUE(allAchievementsFor(session, GameReleaseKey("steam_11"), 7, english).empty());

  AchievementSerialization probe(steamGame, 7, std::string("A1"));
  EXPECT_TRUE(probe.exists(session));
  EXPECT_FALSE(AchievementSerialization(steamGame, 9, std::string("A1")).exists(session));
  EXPECT_THROW(probe.retrieve(session), error_handling::TracedError);
}

TEST_F(AchievementRecordsTest, TextsAreKeptPerLanguage) {
  auto achievement = sampleAchievement("A1");
  ASSERT_EQ(storeRecord(steamGame, 7, achievement), DatabaseOperationResult::Inserted);
  achievement.locale = german;
  achievement.name = "Name auf Deutsch";
  EXPECT_EQ(storeRecord(steamGame, 7, achievement), DatabaseOperationResult::Updated);
  EXPECT_EQ(rowsIn("LocalizedAchievements"), 2);
  EXPECT_EQ(*allAchievementsFor(session, steamGame, 7, english).at(0).name, "Name of A1");
  EXPECT_EQ(*allAchievementsFor(session, steamGame, 7, german).at(0).name, "Name auf Deutsch");
  EXPECT_TRUE(allAchievementsFor(session, steamGame, 7, Language("fr-FR")).empty());
}

TEST_F(AchievementRecordsTest, InvalidDataIsRefusedBeforeAnyRowIsWritten) {
  struct Case {
    GameReleaseKey key;
    std::uint64_t user;
    std::function<void(Achievement&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {GameReleaseKey(), 7, [](Achievement&) {}, "Failed to store achievement 'A1' due to invalid platform."},
      {GameReleaseKey(fundamentals::known_platform::Unknown, "5"), 7, [](Achievement&) {},
       "Failed to store achievement 'A1' due to invalid platform."},
      {steamGame, 0, [](Achievement& a) { a.backendId.reset(); },
       "Failed to store achievement 'A1' due to invalid user ID."},
      {steamGame, 7, [](Achievement& a) { a.backendId = ""; },
       "Failed to store achievement 'A1' due to invalid backend ID."},
      {steamGame, 7, [](Achievement& a) { a.apiKey.reset(); },
       "Failed to store achievement 'Name of A1' due to invalid API key."},
      {steamGame, 7, [](Achievement& a) { a.name.reset(); }, "Failed to store achievement 'A1' due to invalid name."},
  };
  for (const auto& testCase : cases) {
    auto achievement = sampleAchievement("A1");
    testCase.spoil(achievement);
    const auto [result, message] = AchievementSerialization(testCase.key, testCase.user, achievement).store(session);
    EXPECT_EQ(result, DatabaseOperationResult::InvalidData) << testCase.message;
    EXPECT_EQ(message, testCase.message);
  }
  EXPECT_EQ(rowsIn("ReleaseKeys"), 0);
  EXPECT_EQ(rowsIn("Users"), 0);
  EXPECT_EQ(rowsIn("RecentClientLanguages"), 0);
  EXPECT_EQ(rowsIn("Achievements"), 0);
  // Through the entity stream the refusal is an error, not a half-written record.
  auto nameless = sampleAchievement("A1");
  nameless.name.reset();
  EXPECT_THROW(session << AchievementSerialization(steamGame, 7, nameless), error_handling::TracedError);
  EXPECT_EQ(rowsIn("ReleaseKeys"), 0);
}

TEST_F(AchievementRecordsTest, RemovingOneKeepsWhatOtherUsersStillHave) {
  ASSERT_EQ(storeRecord(steamGame, 7, sampleAchievement("A1")), DatabaseOperationResult::Inserted);
  ASSERT_EQ(storeRecord(steamGame, 8, sampleAchievement("A1")), DatabaseOperationResult::Inserted);
  AchievementSerialization(steamGame, 7, std::string("A1")).remove(session);
  EXPECT_EQ(rowsIn("UserAchievements"), 1);
  EXPECT_EQ(rowsIn("Achievements"), 1);
  AchievementSerialization(steamGame, 8, std::string("A1")).remove(session);
  EXPECT_EQ(rowsIn("Achievements"), 0);
  EXPECT_EQ(rowsIn("LocalizedAchievements"), 0);
}

TEST_F(AchievementRecordsTest, RemovingAPlatformTouchesOnlyItsOwnReleases) {
  const GameReleaseKey xbox("xbox_1");
  const GameReleaseKey xboxOne("xboxone_1");
  const GameReleaseKey xboxTwo("xbox_2");
  ASSERT_EQ(storeRecord(xbox, 7, sampleAchievement("A1")), DatabaseOperationResult::Inserted);
  ASSERT_EQ(storeRecord(xboxTwo, 7, sampleAchievement("A1")), DatabaseOperationResult::Inserted);
  ASSERT_EQ(storeRecord(xbox, 8, sampleAchievement("A1")), DatabaseOperationResult::Inserted);
  ASSERT_EQ(storeRecord(xboxOne, 7, sampleAchievement("A1")), DatabaseOperationResult::Inserted);

  // Another user still has the platform: only user 7's states go, on every release of it.
  removeAllAchievementsFor(session, 7, fundamentals::SupportedPlatform("xbox"));
  EXPECT_EQ(rowsIn("Achievements"), 3);
  EXPECT_TRUE(allAchievementsFor(session, 7, english).count(xboxOne));
  EXPECT_EQ(allAchievementsFor(session, 7, english).size(), 1u);

  removeAllAchievementsFor(session, 8, fundamentals::SupportedPlatform("xbox"));
  EXPECT_EQ(rowsIn("Achievements"), 1);
  EXPECT_EQ(rowsIn("LocalizedAchievements"), 1);

  removeAllAchievementsForKey(session, xboxOne);
  EXPECT_EQ(rowsIn("Achievements"), 0);
  EXPECT_EQ(rowsIn("UserAchievements"), 0);
}

}  // namespace
}  // namespace tavrel::user_library::internals
