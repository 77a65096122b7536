#include "backend_apis/achievements_tracking_api.h"

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "fundamentals/language.h"
#include "json/object.h"
#include "user_library/cached_items.h"

namespace tavrel::backend_apis {
namespace {

using client_base::Achievement;
using fundamentals::GameReleaseKey;
using fundamentals::chrono_algorithms::EpochTimePoint;
using namespace fundamentals::literals;
using test_support::CannedResponse;
using testing_support::BackendApiTest;

TAVREL_QT_APPLICATION_FOR_TESTS();

const fundamentals::language::Language english("en-US");
const fundamentals::SupportedPlatform steam("steam");

std::string definition(const std::string& key, const std::string& extra = "") {
  return R"({"api_key":")" + key + R"(","name":"N )" + key +
         R"(","locale":"en-US","is_localized":true,"visible":true,"id":"b-)" + key + "\"" + extra + "}";
}

Achievement unlocked(const std::string& key, bool withBackendId = true, bool withDate = true) {
  Achievement achievement(key);
  if (withBackendId) achievement.backendId = "b-" + key;
  if (withDate) achievement.dateUnlocked = EpochTimePoint(std::chrono::seconds(1700000000));
  return achievement;
}

class AchievementsApiTest : public BackendApiTest {
protected:
  AchievementsTrackingApi api_{abort_, *manager_};
};

TEST_F(AchievementsApiTest, DefinitionsArePagedInTheUsersLanguageAndLocked) {
  backend_.routePages("GET", "/external_releases/steam_730/achievements",
                      {"[" + definition("A") + "," + definition("B", R"(,"rarity":2.5,"is_unlocked":true)") + "]",
                       "[" + definition("C") + "]"});
  const auto achievements = run([&] { return api_.allAchievements("steam_730"_grk, english); });
  ASSERT_EQ(3u, achievements.size());
  EXPECT_EQ("B", achievements[1].apiKey);
  EXPECT_EQ(2.5, achievements[1].rarity);
  EXPECT_EQ("b-B", achievements[1].backendId);
  EXPECT_FALSE(achievements[1].isUnlocked);
  EXPECT_EQ("en-US", achievements[2].locale.code());
  const auto requests = backend_.requests("/external_releases/steam_730/achievements");
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("", requests[0].query);
  EXPECT_EQ("page_token=p2", requests[1].query);
  EXPECT_EQ("en-US", requests[1].header("X-Zarn-Lc").value_or(""));
  EXPECT_EQ("Bearer access", requests[1].header("Authorization").value_or(""));
}

TEST_F(AchievementsApiTest, UserAchievementsCarryTheirUnlockFlagAndTimeWhenGiven) {
  backend_.routePages("GET", "/external_releases/steam_730/users/7/achievements",
                      {"[" + definition("A", R"(,"is_unlocked":true,"date_unlocked":1700000000)") + "," +
                       definition("B", R"(,"is_unlocked":true)") + "]"});
  const auto achievements = run([&] { return api_.allUserAchievements("steam_730"_grk, english); });
  ASSERT_EQ(2u, achievements.size());
  EXPECT_EQ(EpochTimePoint(std::chrono::seconds(1700000000)), achievements[0].dateUnlocked);
  EXPECT_TRUE(achievements[1].isUnlocked);
  EXPECT_FALSE(achievements[1].dateUnlocked);
  backend_.routePages("GET", "/external_releases/steam_730/users/7/achievements", {"[" + definition("A") + "]"});
  EXPECT_THROW(run([&] { return api_.allUserAchievements("steam_730"_grk, english); }), json::JsonError)
      << "\"is_unlocked\" is required in user listings";
}

TEST_F(AchievementsApiTest, UnlockedAchievementsOfAPlatformAreGroupedByRelease) {
  const std::string path = "/users/7/external_achievements";
  const auto item = [](const std::string& key, const std::string& release) {
    return definition(key, R"(,"is_unlocked":true,"release_per_platform_id":")" + release + "\"");
  };
  backend_.routePages(
      "GET", path, {"[" + item("A", "steam_1") + "," + item("B", "steam_2") + "]", "[" + item("C", "steam_1") + "]"});
  auto grouped = run([&] { return api_.allUnlockedAchievements(steam, fundamentals::nullopt, english); });
  ASSERT_EQ(2u, grouped.size());
  ASSERT_EQ(2u, grouped["steam_1"_grk].size());
  EXPECT_EQ("C", grouped["steam_1"_grk][1].apiKey);
  auto requests = backend_.requests(path);
  EXPECT_EQ("platform=steam", requests.at(0).query);
  EXPECT_EQ("page_token=p2&platform=steam", requests.at(1).query);
  backend_.clearRequests();
  run([&] { return api_.allUnlockedAchievements(steam, EpochTimePoint(std::chrono::seconds(1600000000)), english); });
  EXPECT_EQ("platform=steam&since=1600000000", backend_.requests(path).at(0).query);
}

TEST_F(AchievementsApiTest, CountsAreFetchedAnewOnEveryCall) {
  EXPECT_THROW(run([&] { return api_.allAchievementCounts(); }), std::out_of_range);
  user_library::initializeAllCachedItemsProviders(
      *manager_, [this] { return manager_->userId(); }, fundamentals::nullopt);

  backend_.routePages("GET", "/users/7/external_achievements_stats",
                      {R"([{"release_per_platform_id":"steam_1","achievements_stats":{"unlocked":3,"all":10}}])",
                       R"([{"release_per_platform_id":"gog_2","achievements_stats":{"unlocked":0,"all":4}}])"});
  const auto counts = run([&] { return api_.allAchievementCounts(); });
  EXPECT_EQ((AchievementCountEntry{3, 10}), counts.at("steam_1"_grk));
  EXPECT_EQ((AchievementCountEntry{0, 4}), counts.at("gog_2"_grk));
  run([&] { return api_.allAchievementCounts(); });
  EXPECT_EQ(4u, backend_.requests("/users/7/external_achievements_stats").size());
}

TEST_F(AchievementsApiTest, TheTotalCountNeedsA200AnswerWithACount) {
  const std::string path = "/external_releases/steam_730/achievements_stats";
  backend_.route("GET", path, CannedResponse{.body = R"({"total_count":12})"});
  EXPECT_EQ((AchievementCountEntry{0, 12}), run([&] { return api_.totalAchievementsCount("steam_730"_grk); }));
  backend_.route("GET", path, CannedResponse{.status = 204});
  EXPECT_EQ("Fetching total achievements count for game 'steam_730' failed with code '204 - No Content': ",
            testing_support::thrownMessage([&] { run([&] { return api_.totalAchievementsCount("steam_730"_grk); }); }));
  backend_.route("GET", path, CannedResponse{.body = "[1]"});
  EXPECT_EQ("Failed to deserialize total achievements count response: '[1]'.",
            testing_support::thrownMessage([&] { run([&] { return api_.totalAchievementsCount("steam_730"_grk); }); }));
  backend_.clearRequests();
  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  EXPECT_EQ((AchievementCountEntry{0, 0}), run([&] { return api_.totalAchievementsCount("steam_730"_grk); }));
  EXPECT_EQ(0u, backend_.requestCount());
}

TEST_F(AchievementsApiTest, NewUnlocksAreUploadedAsOneJsonArray) {
  const std::string path = "/external_releases/steam_730/users/7/achievements";
  backend_.route("POST", path, CannedResponse{.status = 202});
  run([&] { api_.storeAchievements("steam_730"_grk, {unlocked("A"), unlocked("B")}); });
  const auto request = onlyRequest(path);
  EXPECT_EQ("_version=2", request.query);
  EXPECT_EQ("application/json", request.header("Content-Type").value_or(""));
  EXPECT_EQ(R"([{"date_unlocked":1700000000,"id":"b-A"},{"date_unlocked":1700000000,"id":"b-B"}])", request.body);
  backend_.route("POST", path, CannedResponse{.status = 400, .body = "no"});
  EXPECT_EQ("Failed to store achievements for game 'steam_730' with code '400 - Bad Request': no",
            testing_support::thrownMessage([&] { run([&] { api_.storeAchievements("steam_730"_grk, {}); }); }));
  EXPECT_EQ("[]", backend_.requests(path).back().body);
}

TEST_F(AchievementsApiTest, UploadsThatCannotBeSentAreRefusedBeforeAnyRequest) {
  const struct {
    GameReleaseKey key;
    Achievement achievement;
    std::string message;
  } cases[] = {
      {"zarn_1"_grk, unlocked("A"),
       "External achievements should not be sent to backend this way. platform: zarn, achievement: OK"},
      {"steam_1"_grk, unlocked("A", false),
       "Unknown backend ID when preparing to send achievement 'A' object to backend."},
      {"steam_1"_grk, unlocked("A", true, false),
       "Unknown unlock timestamp when preparing to send achievement 'A' object to backend."},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(test.message, testing_support::thrownMessage([&] {
                run([&] { api_.storeAchievements(test.key, {unlocked("OK"), test.achievement}); });
              }));
  }
  EXPECT_EQ(0u, backend_.requestCount());
}

TEST(AchievementsDecisions, OnlyANewUnlockWithABackendIdOfAnotherPlatformIsSent) {
  const auto locked = Achievement("A");
  EXPECT_TRUE(shouldSendAchievement("steam_1"_grk, locked, unlocked("A")));
  EXPECT_FALSE(shouldSendAchievement("zarn_1"_grk, locked, unlocked("A")));
  EXPECT_FALSE(shouldSendAchievement("steam_1"_grk, unlocked("A"), unlocked("A")));
  EXPECT_FALSE(shouldSendAchievement("steam_1"_grk, locked, unlocked("A", false)));
  EXPECT_THROW(AchievementCountEntry::fromJson(*json::Object::parse(R"({"unlocked":1})")), json::JsonError);
}

}  // namespace
}  // namespace tavrel::backend_apis
