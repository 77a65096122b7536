#include "user_library/games_db_api.h"
#include "user_library/release_key_translator.h"

#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/games_db_requests.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "http/http_response.h"
#include "http/synchronous_request.h"
#include "json/serializer.h"
#include "tests/support/log_capture.h"
#include "user_library/tests/games_db_test_support.h"

namespace tavrel::user_library {
namespace {

using backend_apis::CachedItemsPolicy;
using backend_apis::testing_support::BackendApiTest;
using backend_apis::testing_support::thrownMessage;
using fundamentals::GameReleaseKey;
using fundamentals::language::Language;
using games_db_data::GameId;
using test_support::CannedResponse;
using testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();

std::string gamesDbGameText(const std::string& id, const std::string& title) {
  return R"({"id": ")" + id + R"(", "title": {"*": ")" + title + R"("}})";
}

std::string gamesDbReleaseText(const std::string& externalId, const std::string& title) {
  return R"({"id": "r-)" + externalId + R"(", "platform_id": "steam", "external_id": ")" + externalId +
         R"(", "title": {"*": ")" + title + R"("}, "game": {}})";
}

class GamesDbApiTest : public BackendApiTest {
protected:
  GamesDbApiTest() { resetReleaseCache(); }
  ~GamesDbApiTest() override { backend_apis::CachedItemsProviders::instance().removeAll(); }

  void resetReleaseCache() { testing_support::resetReleaseCache(*manager_); }

  std::vector<games_db::GamesDbGame> search(const std::string& title) {
    return run([&] { return api_.fetchGamesDataByQuery(abort_, pause_, title, Language::NeutralLanguage); });
  }
  GamesDbApi::GamesById byIds(const std::vector<GameId>& ids) {
    return run([&] { return api_.fetchGamesDataByIds(abort_, pause_, ids, Language::NeutralLanguage); });
  }
  games_db::GamesDbRelease byKey(const GameReleaseKey& key, CachedItemsPolicy policy) {
    return run([&] { return api_.fetchReleaseData(key, abort_, pause_, policy); });
  }

  GamesDbApi api_{*manager_};
  const fundamentals::PauseSignal& pause_ = fundamentals::PauseSignal::nonPauseable_;
};

TEST_F(GamesDbApiTest, ATitleSearchListsTheGamesInTheServicesOrder) {
  backend_.route(
      "GET", "/games",
      CannedResponse{.body = R"({"items": [)" + gamesDbGameText("g2", "B") + "," + gamesDbGameText("g1", "A") + "]}"});
  const auto games = search("a b");
  ASSERT_EQ(2u, games.size());
  EXPECT_EQ(GameId("g2"), games[0].backendId());
  EXPECT_EQ(GameId("g1"), games[1].backendId());
  EXPECT_EQ("title=a%20b", onlyRequest("/games").query);

  backend_.route("GET", "/games", CannedResponse{.body = R"({"items": []})"});
  EXPECT_TRUE(search("x").empty());

  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  backend_.clearRequests();
  EXPECT_TRUE(search("x").empty());
  EXPECT_TRUE(backend_.requests("/games").empty());
}

TEST_F(GamesDbApiTest, ATitleSearchFailsWholeOrAnswersARefusedTitleWithNothing) {
  struct Case {
    CannedResponse response;
    std::string failure;
  };
  const std::vector<Case> cases{
      {{.body = R"({"nothing": 1})"}, "JSON property 'items' is not an array!"},
      {{.body = R"({"items": {}})"}, "JSON property 'items' is not an array!"},
      {{.body = R"({"items": [)" + gamesDbGameText("g1", "A") + ", 5]}"}, "not a JSON object"},
      {{.body = "not json"}, "Failed to deserialize game data for query 'q'"},
      {{.status = 403}, "403"},
  };
  for (const auto& entry : cases) {
    backend_.route("GET", "/games", entry.response);
    EXPECT_THAT(thrownMessage([&] { search("q"); }), HasSubstr(entry.failure)) << entry.response.body;
  }
  test_support::LogCapture log;
  backend_.route("GET", "/games", CannedResponse{.status = 400});
  EXPECT_TRUE(search("bad title").empty());
  EXPECT_THAT(log.lines(), HasSubstr("400 Bad request response from GamesDB title search. Queried title: 'bad title'"));
}

TEST_F(GamesDbApiTest, GamesByIdKeepTheFirstAnswerAndMapFailuresToNoValue) {
  backend_.route("GET", "/games/g1", CannedResponse{.body = gamesDbGameText("g1", "One")});
  backend_.route("GET", "/games/broken", CannedResponse{.body = "[1]"});
  backend_.route("GET", "/games/a/b", CannedResponse{.body = gamesDbGameText("a/b", "Slash")});
  test_support::LogCapture log;
  const auto games = byIds({GameId("g1"), GameId("missing"), GameId("broken"), GameId("g1"), GameId("a/b")});
  EXPECT_EQ(4u, games.size());
  ASSERT_TRUE(games.at(GameId("g1")));
  EXPECT_EQ(GameId("g1"), games.at(GameId("g1"))->backendId());
  EXPECT_FALSE(games.at(GameId("missing")));
  EXPECT_FALSE(games.at(GameId("broken")));
  EXPECT_EQ(2u, backend_.requests("/games/g1").size());
  EXPECT_THAT(log.lines(), HasSubstr("404 response retrieved when getting data for the game 'missing'."));
  EXPECT_THAT(log.lines(), HasSubstr("There was a problem while parsing game response from GamesDB for the game "
                                     "'broken'. Message: Failed game data from games db resource 'games/broken'"));
  // An id with a slash stays one path segment.
  ASSERT_TRUE(games.at(GameId("a/b")));
  EXPECT_EQ(1u, backend_.requests("/games/a/b").size());
  EXPECT_EQ("/games/a%2Fb", backend_.requests("/games/a/b").front().uri);

  backend_.clearRequests();
  EXPECT_TRUE(byIds({}).empty());
  EXPECT_TRUE(backend_.requests().empty());
}

TEST_F(GamesDbApiTest, ReleasesByKeyComeFromTheCacheUnlessBypassedAndFailuresCacheNothing) {
  const std::string path = "/platforms/steam/external_releases/730";
  backend_.route("GET", path, CannedResponse{.body = gamesDbReleaseText("730", "First")});
  EXPECT_EQ("First", byKey(GameReleaseKey("steam_730"), CachedItemsPolicy::AllowCache).title().value_or(""));
  backend_.route("GET", path, CannedResponse{.body = gamesDbReleaseText("730", "Second")});
  EXPECT_EQ("First", byKey(GameReleaseKey("steam_730"), CachedItemsPolicy::AllowCache).title().value_or(""));
  EXPECT_EQ(1u, backend_.requests(path).size());
  EXPECT_EQ("Second", byKey(GameReleaseKey("steam_730"), CachedItemsPolicy::BypassCache).title().value_or(""));
  EXPECT_EQ(2u, backend_.requests(path).size());

  backend_.route("GET", "/platforms/steam/external_releases/9", CannedResponse{.status = 404});
  EXPECT_THROW(byKey(GameReleaseKey("steam_9"), CachedItemsPolicy::AllowCache), std::exception);
  EXPECT_FALSE(games_db::gamesDbReleaseCachedItemProvider().item(GameReleaseKey("steam_9")));
}

TEST_F(GamesDbApiTest, AReleaseByIdIsCachedUnderItsOwnKey) {
  backend_.route("GET", "/releases/r-440", CannedResponse{.body = gamesDbReleaseText("440", "By id")});
  const auto release = run([&] {
    return api_.fetchReleaseData(games_db_data::ReleaseId("r-440"), Language::NeutralLanguage, abort_, pause_);
  });
  ASSERT_TRUE(release);
  EXPECT_EQ(GameReleaseKey("steam_440"), release->gameReleaseKey());
  EXPECT_EQ("By id", byKey(GameReleaseKey("steam_440"), CachedItemsPolicy::AllowCache).title().value_or(""));
  EXPECT_TRUE(backend_.requests("/platforms/steam/external_releases/440").empty());

  backend_.route("GET", "/releases/gone", CannedResponse{.status = 404});
  EXPECT_FALSE(run([&] {
    return api_.fetchReleaseData(games_db_data::ReleaseId("gone"), Language::NeutralLanguage, abort_, pause_);
  }));
}

// A release of `platform` whose game lists `gameReleases` ("platform_id" pairs) in that order.
std::string releaseOfGameText(const std::string& platform, const std::string& externalId,
                              const std::vector<std::pair<std::string, std::string>>& gameReleases) {
  std::string entries;
  for (const auto& [entryPlatform, entryId] : gameReleases) {
    if (!entries.empty()) entries += ",";
    entries += R"({"platform_id": ")" + entryPlatform + R"(", "external_id": ")" + entryId + R"("})";
  }
  return R"({"id": "r-)" + externalId + R"(", "platform_id": ")" + platform + R"(", "external_id": ")" + externalId +
         R"(", "game": {"id": "g", "releases": [)" + entries + "]}}";
}

class TranslatorOverGamesDbTest : public GamesDbApiTest {
protected:
  std::vector<GameReleaseKey> translate(const GameReleaseKey& key) {
    return run([&] { return translator_.translate(abort_, pause_, key); });
  }

  ReleaseKeyTranslator translator_{*manager_};
};

TEST_F(TranslatorOverGamesDbTest, AnswersTheGamesStoreReleasesWithAStoreKeyFirst) {
  const std::vector<std::pair<std::string, std::string>> game{
      {"zarn", "1"}, {"steam", "730"}, {"zarn", "2"}, {"zarn", "3"}, {"epic", "e"}};
  backend_.route("GET", "/platforms/steam/external_releases/730",
                 CannedResponse{.body = releaseOfGameText("steam", "730", game)});
  backend_.route("GET", "/platforms/zarn/external_releases/3",
                 CannedResponse{.body = releaseOfGameText("zarn", "3", game)});
  backend_.route("GET", "/platforms/zarn/external_releases/9",
                 CannedResponse{.body = releaseOfGameText("zarn", "9", game)});
  backend_.route("GET", "/platforms/epic/external_releases/lone",
                 CannedResponse{.body = releaseOfGameText("epic", "lone", {{"epic", "lone"}, {"steam", "5"}})});

  struct Case {
    std::string key;
    std::vector<GameReleaseKey> expected;
  };
  const std::vector<Case> cases{
      {"steam_730", {GameReleaseKey("zarn_1"), GameReleaseKey("zarn_2"), GameReleaseKey("zarn_3")}},
      {"zarn_3", {GameReleaseKey("zarn_3"), GameReleaseKey("zarn_1"), GameReleaseKey("zarn_2")}},
      // Not listed among its game's releases: still answered first.
      {"zarn_9",
       {GameReleaseKey("zarn_9"), GameReleaseKey("zarn_1"), GameReleaseKey("zarn_2"), GameReleaseKey("zarn_3")}},
      {"epic_lone", {}},
  };
  for (const auto& entry : cases) EXPECT_EQ(entry.expected, translate(GameReleaseKey(entry.key))) << entry.key;
}

TEST_F(TranslatorOverGamesDbTest, RemembersAnswersButNotAbortsOrFailures) {
  const std::string lonePath = "/platforms/epic/external_releases/lone";
  backend_.route("GET", lonePath, CannedResponse{.body = releaseOfGameText("epic", "lone", {{"epic", "lone"}})});
  EXPECT_TRUE(translate(GameReleaseKey("epic_lone")).empty());
  // With the shared release cache emptied and the service failing, only the translator's own
  // memory can answer, empty list included.
  resetReleaseCache();
  backend_.route("GET", lonePath, CannedResponse{.status = 500});
  EXPECT_TRUE(translate(GameReleaseKey("epic_lone")).empty());
  EXPECT_EQ(1u, backend_.requests(lonePath).size());

  const std::string path = "/platforms/steam/external_releases/8";
  backend_.route("GET", path, CannedResponse{.status = 404});
  EXPECT_THROW(translate(GameReleaseKey("steam_8")), std::exception);
  backend_.route("GET", path, CannedResponse{.body = releaseOfGameText("steam", "8", {{"zarn", "4"}})});
  EXPECT_EQ(std::vector{GameReleaseKey("zarn_4")}, translate(GameReleaseKey("steam_8")));

  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  backend_.clearRequests();
  EXPECT_TRUE(translate(GameReleaseKey("steam_6")).empty());
  EXPECT_TRUE(backend_.requests().empty());
  EXPECT_EQ(std::vector{GameReleaseKey("zarn_4")}, translate(GameReleaseKey("steam_8")));
}

}  // namespace
}  // namespace tavrel::user_library
