#include "backend_apis/game_time_tracking_api.h"

#include <gtest/gtest.h>

#include "backend_apis/game_play_api.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "json/object.h"
#include "user_library/cached_items.h"

namespace tavrel::backend_apis {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::ScoreboardType;
using fundamentals::chrono_algorithms::EpochTimePoint;
using namespace fundamentals::literals;
using test_support::CannedResponse;
using testing_support::BackendApiTest;
using testing_support::thrownMessage;

TAVREL_QT_APPLICATION_FOR_TESTS();

const EpochTimePoint sessionEnd{std::chrono::seconds(1700000000)};

GameTimeTrackingSumEntry sum(int minutes, const std::string& platform, std::uint64_t bucket) {
  return {Minutes(minutes), fundamentals::SupportedPlatform(platform), bucket};
}

class GameTimeApiTest : public BackendApiTest {
protected:
  GameTimeTrackingApi api_{abort_, *manager_};
};

TEST_F(GameTimeApiTest, SessionsOfStoreGamesAndTotalsOfOtherPlatformsAreUploadedAsJson) {
  backend_.route("POST", "/games/42/users/7/sessions", CannedResponse{.status = 201});
  run([&] { api_.increaseTotalPlayTime("zarn_42"_grk, Minutes(35), sessionEnd); });
  auto request = onlyRequest("/games/42/users/7/sessions");
  EXPECT_EQ(R"({"session_date":1700000000,"time":35})", request.body);
  EXPECT_EQ("application/json", request.header("Content-Type").value_or(""));

  backend_.route("POST", "/external_releases/steam_123/users/7/sessions", CannedResponse{.status = 204});
  run([&] { api_.setTotalPlayTime("steam_123"_grk, Minutes(600), fundamentals::nullopt); });
  EXPECT_EQ(R"({"minutes_played":600})", onlyRequest("/external_releases/steam_123/users/7/sessions").body);
  backend_.route("POST", "/external_releases/generic_9/users/7/sessions", CannedResponse{.status = 201});
  run([&] { api_.setTotalPlayTime("generic_9"_grk, Minutes(1), sessionEnd); });
  EXPECT_EQ(R"({"minutes_played":1,"session_date":1700000000})",
            onlyRequest("/external_releases/generic_9/users/7/sessions").body);
}

TEST_F(GameTimeApiTest, UploadsOfTheWrongPlatformAreRefusedBeforeAnyRequest) {
  EXPECT_EQ(
      "Attempted to increase for platform steam.Total play time increase is only allowed for ZARN and Generic "
      "games.",
      thrownMessage([&] { api_.increaseTotalPlayTime("steam_1"_grk, Minutes(1), sessionEnd); }));
  EXPECT_EQ("Attempted to store total play time for ZARN game which is not allowed.",
            thrownMessage([&] { api_.setTotalPlayTime("zarn_1"_grk, Minutes(1), fundamentals::nullopt); }));
  EXPECT_EQ("Attempted to touch GamePlay for ZARN game which is not allowed.",
            thrownMessage([&] { api_.touchRelease("zarn_1"_grk, sessionEnd); }));
  EXPECT_EQ(0u, backend_.requestCount());
}

TEST_F(GameTimeApiTest, OnlyTheStatusesOfEachUploadCountAsSuccess) {
  backend_.route("POST", "/external_releases/steam_1/users/7/sessions", CannedResponse{.status = 200, .body = "ok?"});
  EXPECT_EQ(
      "Uploading total play time for user 7 for product steam_1 was unsuccessful, backend returned status '200 "
      "- OK'. Response content is:\nok?",
      thrownMessage([&] { run([&] { api_.setTotalPlayTime("steam_1"_grk, Minutes(1), fundamentals::nullopt); }); }));
  backend_.route("POST", "/releases/steam_1/users/7/touches", CannedResponse{.status = 204});
  EXPECT_EQ(
      "Touching steam_1 release was unsuccessful, backend returned status '204 - No Content'. Response content "
      "is:\n",
      thrownMessage([&] { run([&] { api_.touchRelease("steam_1"_grk, sessionEnd); }); }));
}

// The touch's body is JSON and is labelled so (a form content type would misdescribe it).
TEST_F(GameTimeApiTest, ATouchPostsItsDateAsJson) {
  backend_.route("POST", "/releases/steam_1/users/7/touches", CannedResponse{.status = 201});
  run([&] { api_.touchRelease("steam_1"_grk, sessionEnd); });
  const auto request = onlyRequest("/releases/steam_1/users/7/touches");
  EXPECT_EQ(R"({"date_touched":1700000000})", request.body);
  EXPECT_EQ("application/json", request.header("Content-Type").value_or(""));
}

TEST_F(GameTimeApiTest, TheTotalOfOneReleaseIsReadFromItsSessionsSum) {
  const std::string path = "/external_releases/steam_123/users/7/sessions_sum";
  backend_.route("GET", path, CannedResponse{.body = R"({"time_sum":95})"});
  EXPECT_EQ(Minutes(95), run([&] { return api_.totalPlayTime("steam_123"_grk); }));
  backend_.route("GET", path, CannedResponse{.status = 404});
  EXPECT_EQ(
      "totalPlayTime: Getting total play time for user id '7' with the game release key 'steam_123' was "
      "unsuccessful, backend returned status '404 - Not Found'",
      thrownMessage([&] { run([&] { return api_.totalPlayTime("steam_123"_grk); }); }));
  backend_.route("GET", path, CannedResponse{.body = "time"});
  EXPECT_EQ("Failed to deserialize response data from GamePlay (total play time for any game).",
            thrownMessage([&] { run([&] { return api_.totalPlayTime("steam_123"_grk); }); }));
}

TEST_F(GameTimeApiTest, DailySumsArePagedAndPerPlatformElementsThatDoNotReadAreSkipped) {
  backend_.routePages("GET", "/users/7/external_game_time_sums",
                      {R"([{"time_sum":10,"bucket":100}])", R"([{"time_sum":20,"bucket":200}])"});
  EXPECT_EQ((std::vector<GameTimeTrackingSumEntry>{sum(10, "unknown", 100), sum(20, "unknown", 200)}),
            run([&] { return api_.allExternalGameTimeSums(GameTimeBucketSize::Day); }));
  EXPECT_EQ("_version=2&bucket_size=day", backend_.requests("/users/7/external_game_time_sums").at(0).query);

  backend_.routePages("GET", "/users/7/external_game_time_sums_per_platform",
                      {R"([{"bucket":100,"time_sums":[{"game_time":5,"platform":"steam"},{"game_time":6},)"
                       R"({"game_time":7,"platform":"gog"}]},{"bucket":200}])"});
  EXPECT_EQ((std::vector<GameTimeTrackingSumEntry>{sum(5, "steam", 100), sum(7, "gog", 100)}),
            run([&] { return api_.allExternalGameTimeSumsPerPlatform(GameTimeBucketSize::Day); }));
  EXPECT_THROW(fundamentals::enum_traits::EnumTraits<GameTimeBucketSize>::toValueName(GameTimeBucketSize{1}),
               std::exception);
}

TEST_F(GameTimeApiTest, TotalsAndTouchesComeFromTheSharedProviders) {
  EXPECT_THROW(run([&] { return api_.totalPlayTimes(CachedItemsPolicy::AllowCache); }), std::out_of_range);
  user_library::initializeAllCachedItemsProviders(
      *manager_, [this] { return manager_->userId(); }, fundamentals::nullopt);
  backend_.routePages("GET", "/users/7/external_game_time_stats",
                      {R"([{"release_per_platform_id":"steam_1","game_time":{"time_sum":30}},)"
                       R"({"release_per_platform_id":"gog_2","game_time":null}])"});
  const auto times = run([&] { return api_.totalPlayTimes(CachedItemsPolicy::AllowCache); });
  EXPECT_EQ(Minutes(30), times.at("steam_1"_grk).time);
  EXPECT_FALSE(times.at("gog_2"_grk).time);
  run([&] { return api_.totalPlayTimes(CachedItemsPolicy::AllowCache); });
  const auto stats = backend_.requests("/users/7/external_game_time_stats");
  ASSERT_EQ(1u, stats.size());
  EXPECT_EQ("_version=2", stats[0].query);
  EXPECT_EQ("application/json", stats[0].header("Accept").value_or(""));
  run([&] { return api_.totalPlayTimes(CachedItemsPolicy::BypassCache); });
  EXPECT_EQ(2u, backend_.requests("/users/7/external_game_time_stats").size());

  backend_.routePages("GET", "/users/7/touches",
                      {R"([{"release_per_platform_id":"steam_1","date_touched":1700000000},)"
                       R"({"release_per_platform_id":"gog_2"}])"});
  const auto touches = run([&] { return api_.allTouchEntries(CachedItemsPolicy::AllowCache); });
  EXPECT_EQ(GameTouchEntry(sessionEnd), touches.at("steam_1"_grk));
  EXPECT_EQ(GameTouchEntry(fundamentals::nullopt), touches.at("gog_2"_grk));
}

TEST_F(GameTimeApiTest, InSingleGameModeOnlyThatGamesTotalIsKept) {
  user_library::initializeAllCachedItemsProviders(
      *manager_, [this] { return manager_->userId(); }, "gog_2"_grk);
  backend_.routePages("GET", "/users/7/external_game_time_stats",
                      {R"([{"release_per_platform_id":"steam_1","game_time":{"time_sum":30}},)"
                       R"({"release_per_platform_id":"gog_2","game_time":{"time_sum":5}}])"});
  const auto times = run([&] { return api_.totalPlayTimes(CachedItemsPolicy::AllowCache); });
  ASSERT_EQ(1u, times.size());
  EXPECT_EQ(Minutes(5), times.at("gog_2"_grk).time);
}

TEST_F(GameTimeApiTest, ScoreboardsAskForTheTypesInTheirOrderAndReturnTheTextUnparsed) {
  GamePlayApi gamePlay(abort_, *manager_);
  const std::string path = "/users/7/period/month/scoreboards";
  backend_.route("GET", path, CannedResponse{.body = R"({"boards":[]})"});
  EXPECT_EQ(
      R"({"boards":[]})", run([&] {
        return gamePlay.scoreboards("month", {ScoreboardType::AchievementsLegendary, ScoreboardType::GamesAcquired});
      }));
  const auto request = onlyRequest(path);
  EXPECT_EQ("scoreboards=games_acquired,achievements_legendary", request.query);
  EXPECT_EQ("application/json", request.header("Accept").value_or(""));
  backend_.route("GET", path, CannedResponse{.status = 204});
  EXPECT_EQ("", run([&] { return gamePlay.scoreboards("month", {ScoreboardType::GameTime100H}); }));
  EXPECT_EQ("scoreboards=game_time_100h", backend_.requests(path).back().query);
  backend_.route("GET", path, CannedResponse{.status = 404});
  EXPECT_THROW(run([&] { return gamePlay.scoreboards("month", {ScoreboardType::GameTime100H}); }),
               http::ResponseFetcherError);
  backend_.clearRequests();
  EXPECT_EQ("Cannot send a request for unknown scoreboard.", thrownMessage([&] {
              gamePlay.scoreboards("month", {ScoreboardType::Unknown, ScoreboardType::GameTime100H});
            }));
  EXPECT_EQ("Must specify at least one scoreboard to fetch the data for.",
            thrownMessage([&] { gamePlay.scoreboards("month", {}); }));
  EXPECT_EQ(0u, backend_.requestCount());
}

}  // namespace
}  // namespace tavrel::backend_apis
