#include "user_library/games_request_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/message_queues.h"
#include "product_management/product_settings.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_purchase_date.h"
#include "sql_fundamentals/user_licenses.h"
#include "tests/support/log_capture.h"
#include "user_library/game_piece_storage.h"
#include "user_library/product_operation_results.h"
#include "user_library/user_library_actions.h"
#include "website_data/tests/idle_web_cache_downloader.h"
#include "website_data/web_cache_records.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::BackendApiTest;
using backend_apis::testing_support::testUserId;
using fundamentals::GameReleaseKey;
using games_db_data::GameId;
using product_storage::tavrel_db::TavrelDb;
using test_support::CannedResponse;
using testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();

// The page's answers, one line each: "query Witcher: g1,g2", "byId g1=One,missing=null".
class PageAnswers : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const SendGamesDataForQueryAction& action) override {
    std::vector<std::string> ids;
    for (const auto& game : action.gamesData()) ids.push_back(game.backendId().value_or(GameId()).str());
    lines.push_back(fmt::format("query {}: {}", action.queriedTitle(), fmt::join(ids, ",")));
  }
  void visit(const SendGamesDataByIdAction& action) override {
    std::vector<std::string> entries;
    for (const auto& [id, game] : action.games()) {
      entries.push_back(fmt::format("{}={}", id, game ? game->title().value_or("") : "null"));
    }
    lines.push_back(fmt::format("byId {}", fmt::join(entries, ",")));
  }
  std::vector<std::string> lines;
};

class RequestCounter : public internals::GamesRequestMonitor {
public:
  void handleSearchGameData(const std::string& title) override { titles.push_back(title); }
  void handleGetGamesDataById(const std::vector<GameId>& ids) override { idLists.push_back(ids); }
  std::vector<std::string> titles;
  std::vector<std::vector<GameId>> idLists;
};

std::string gameText(const std::string& id, const std::string& title) {
  return R"({"id": ")" + id + R"(", "title": {"*": ")" + title + R"("}})";
}

class GamesRequestSchedulerTest : public BackendApiTest {
protected:
  GamesRequestSchedulerTest() {
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    queue_ = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
        communication::MessageQueueId::GameDataChanged);
    sql_fundamentals::UserLicenses::Instance().clear();
  }
  ~GamesRequestSchedulerTest() override {
    scheduler_.reset();
    communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
    sql_fundamentals::UserLicenses::Instance().clear();
    removeDatabase();
  }
  static void removeDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }

  bool runUntil(const std::function<bool()>& done) {
    return http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          scheduler_->processData();
          return done();
        },
        std::chrono::seconds(60));
  }

  // What the client keeps about the release for the test user, as words in a fixed order.
  static std::string traces(const GameReleaseKey& key) {
    using internals::GamePieceStringSerialisation;
    TavrelDb db("traces");
    auto& session = db.session();
    std::vector<std::string> found;
    const auto note = [&](bool present, const char* word) {
      if (present) found.emplace_back(word);
    };
    note(sql_fundamentals::UserLicenses::Instance().license(testUserId, key).has_value(), "licensed");
    note(hasEntry(session, sql_fundamentals::ProductLicense(fundamentals::User(testUserId), key)), "licence");
    note(hasEntry(session, product_management::ProductSettings(key)), "settings");
    for (const char* type : {"title", "images", "changelog"}) {
      note(GamePieceStringSerialisation(key, type, fundamentals::nullopt, fundamentals::nullopt).exists(session), type);
    }
    note(website_data::isWebCacheStored(session, key, testUserId), "webCache");
    int minutes = 0;
    sql_fundamentals::ReadStatement(session) >> "SELECT COUNT(*) FROM GameTimes WHERE releaseKey = ?",
        Poco::Data::Keywords::bind(key.str()), Poco::Data::Keywords::into(minutes), Poco::Data::Keywords::now;
    note(minutes > 0, "gameTime");
    note(sql_fundamentals::ProductPurchaseDate(key, testUserId).exists(session), "purchaseDate");
    return fmt::format("{}", fmt::join(found, " "));
  }

  static void seedCache(const GameReleaseKey& key) {
    TavrelDb db("seed");
    auto& session = db.session();
    for (const char* type : {"title", "images", "changelog"}) {
      session << internals::GamePieceStringSerialisation(key, type, R"("x")", fundamentals::nullopt,
                                                         fundamentals::nullopt);
    }
    website_data::storeEmptyWebCache(session, key, testUserId);
    session << sql_fundamentals::ProductPurchaseDate(key, testUserId, std::chrono::sys_seconds(std::chrono::seconds(9)),
                                                     fundamentals::nullopt);
    sql_fundamentals::WriteStatement(session)
        << "INSERT INTO GameTimes (userId, releaseKey, minutesInGame) VALUES (?, ?, 30)",
        Poco::Data::Keywords::bind(testUserId), Poco::Data::Keywords::bind(key.str()), Poco::Data::Keywords::now;
  }

  std::set<std::string> announcedKeys() {
    std::set<std::string> keys;
    while (auto event = queue_->tryPop())
      for (const auto& key : event->keys) keys.insert(key.str());
    return keys;
  }

  static fundamentals::Optional<product_management::ProductOperationResult> manualResult(const GameReleaseKey& key) {
    auto result =
        ProductOperationResultStorage::Instance().resultForOperationType(key, ProductOperationType::ManualAddRemove);
    if (!result) return fundamentals::nullopt;
    return result->result;
  }

  std::shared_ptr<fundamentals::ConcurrentQueue<communication::GameDataChangedEvent>> queue_;
  communication::ActionPublisher actions_;
  website_data::testing_support::IdleWebCacheDownloader downloader_;
  std::unique_ptr<GamesRequestScheduler> scheduler_ = std::make_unique<GamesRequestScheduler>(*manager_, downloader_);
  PageAnswers answers_;
  internals::GamesRequestPublisher publisher_;
};

TEST_F(GamesRequestSchedulerTest, SearchesAndLookupsReachThePageAsActions) {
  backend_.route("GET", "/games", [](const test_support::RecordedRequest& request) {
    return CannedResponse{.body = request.query == "title=none"
                                      ? R"({"items": []})"
                                      : R"({"items": [)" + gameText("g1", "One") + "," + gameText("g2", "Two") + "]}"};
  });
  backend_.route("GET", "/games/g1", CannedResponse{.body = gameText("g1", "One")});
  publisher_.publishSearchGameDataRequest("Witcher");
  publisher_.publishSearchGameDataRequest("none");
  publisher_.publishGetGamesDataById({GameId("g1"), GameId("missing")});
  ASSERT_TRUE(runUntil([&] { return answers_.lines.size() == 3; }));
  EXPECT_THAT(answers_.lines,
              testing::UnorderedElementsAre("query Witcher: g1,g2", "query none: ", "byId g1=One,missing=null"));
}

TEST_F(GamesRequestSchedulerTest, AFailedRequestIsLoggedAndThePageGetsNothing) {
  test_support::LogCapture log;
  backend_.route("GET", "/games", CannedResponse{.status = 403});
  backend_.route("GET", "/games/g1", CannedResponse{.body = gameText("g1", "One")});
  publisher_.publishSearchGameDataRequest("Forbidden");
  ASSERT_TRUE(runUntil([&] {
    return log.lines().find("There was an exception while querying for 'Forbidden' from Games DB") != std::string::npos;
  }));
  // A later request is still served.
  publisher_.publishGetGamesDataById({GameId("g1")});
  ASSERT_TRUE(runUntil([&] { return !answers_.lines.empty(); }));
  EXPECT_THAT(answers_.lines, testing::ElementsAre("byId g1=One"));
}

TEST_F(GamesRequestSchedulerTest, DestroyingTheSchedulerAbortsARunningSearch) {
  backend_.route("GET", "/games", CannedResponse{.body = R"({"items": []})", .delay = std::chrono::seconds(30)});
  publisher_.publishSearchGameDataRequest("Slow");
  ASSERT_TRUE(runUntil([&] { return !backend_.requests("/games").empty(); }));
  const auto started = std::chrono::steady_clock::now();
  scheduler_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_TRUE(answers_.lines.empty());
}

TEST_F(GamesRequestSchedulerTest, AGenericGameIsAddedAndRemovedLocallyAndAtTheLibraryService) {
  using product_management::ProductOperationResult;
  const GameReleaseKey key("generic_42");
  backend_.route("POST", "/users/7/platforms/generic/external_releases", CannedResponse{.status = 201});
  backend_.route("DELETE", "/users/7/platforms/generic/external_releases/42", CannedResponse{.status = 204});

  actions_.publishAction<AddToLibraryAction>(key);
  ASSERT_TRUE(runUntil([&] { return manualResult(key).has_value(); }));
  EXPECT_EQ(manualResult(key), ProductOperationResult::Success);
  EXPECT_EQ(traces(key), "licensed licence settings");
  EXPECT_EQ(product_management::ProductSettings::storedSettingsOrDefault(key),
            product_management::ProductSettings(key, true, true, true, false, true, {}, {}, {}));
  EXPECT_THAT(onlyRequest("/users/7/platforms/generic/external_releases").body, HasSubstr(R"("external_id":"42")"));
  EXPECT_EQ(announcedKeys(), std::set<std::string>{"generic_42"});

  seedCache(key);
  actions_.publishAction<RemoveFromLibraryAction>(key);
  ASSERT_TRUE(runUntil([&] { return !ProductOperationResultStorage::Instance().resultsForGame(key); }));
  EXPECT_EQ(onlyRequest("/users/7/platforms/generic/external_releases/42").method, "DELETE");
  // Pieces that do not come from the games database stay.
  EXPECT_EQ(traces(key), "changelog");
  EXPECT_EQ(announcedKeys(), std::set<std::string>{"generic_42"});
}

TEST_F(GamesRequestSchedulerTest, ARefusalOfTheLibraryServiceKeepsTheLocalChangesAndRecordsTheFailure) {
  using product_management::ProductOperationResult;
  const GameReleaseKey key("generic_43");
  backend_.route("POST", "/users/7/platforms/generic/external_releases", CannedResponse{.status = 400});
  backend_.route("DELETE", "/users/7/platforms/generic/external_releases/43", CannedResponse{.status = 400});
  test_support::LogCapture log;

  actions_.publishAction<AddToLibraryAction>(key);
  ASSERT_TRUE(runUntil([&] { return manualResult(key).has_value(); }));
  EXPECT_EQ(manualResult(key), ProductOperationResult::FailManualGameAdding);
  EXPECT_EQ(traces(key), "licensed licence settings");
  EXPECT_THAT(log.lines(), HasSubstr("There was an exception while adding release 'generic_43' to library, error: "));

  seedCache(key);
  actions_.publishAction<RemoveFromLibraryAction>(key);
  ASSERT_TRUE(runUntil([&] { return manualResult(key) == ProductOperationResult::FailManualGameRemoving; }));
  EXPECT_EQ(traces(key), "title images changelog webCache gameTime purchaseDate");
  EXPECT_THAT(log.lines(), HasSubstr("Failed to remove game 'generic_43' from library, error "));
  ProductOperationResultStorage::Instance().removeResultsForGame(key);
}

TEST_F(GamesRequestSchedulerTest, OtherPlatformsAndWipesWithoutAUserChangeNothing) {
  test_support::LogCapture log;
  const GameReleaseKey steam("steam_5");
  actions_.publishAction<AddToLibraryAction>(steam);
  actions_.publishAction<RemoveFromLibraryAction>(steam);
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_THAT(log.lines(), HasSubstr("Not adding steam_5 to library manually as it's not of the generic platform."));
  EXPECT_THAT(log.lines(), HasSubstr("Won't remove steam_5 from library as it's not of generic platform."));
  EXPECT_EQ(traces(steam), "");
  EXPECT_TRUE(announcedKeys().empty());

  const GameReleaseKey key("generic_44");
  seedCache(key);
  signOut();
  scheduler_->wipeLocalCacheForGame(key);
  EXPECT_THAT(log.lines(), HasSubstr("No user present, can't wipe local cache for game 'generic_44'."));
  EXPECT_EQ(traces(key), "title images changelog webCache gameTime purchaseDate");
  scheduler_->processData();
  EXPECT_EQ(backend_.requestCount(), 0u);
  EXPECT_FALSE(ProductOperationResultStorage::Instance().resultsForGame(steam));
}

TEST(GamesRequestPublisherTest, RequestsReachEveryGamesRequestMonitorAndNothingElse) {
  internals::GamesRequestPublisher publisher;
  publisher.publishSearchGameDataRequest("dropped");
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  RequestCounter first;
  RequestCounter second;
  PageAnswers unrelated;
  publisher.publishSearchGameDataRequest("");
  publisher.publishGetGamesDataById({});
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  for (const auto* monitor : {&first, &second}) {
    EXPECT_EQ(std::vector<std::string>{""}, monitor->titles);
    EXPECT_EQ(std::vector<std::vector<GameId>>{{}}, monitor->idLists);
  }
  EXPECT_TRUE(unrelated.lines.empty());
}

}  // namespace
}  // namespace tavrel::user_library
