#include "user_library/game_library_settings_synchronizer.h"

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "external_platforms/import_actions.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "user_library/my_is_hidden.h"
#include "user_library/my_tags.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::testUserId;
using external_platforms::ImportedGameLibrarySettingsAction;
using external_platforms_fundamentals::GameLibrarySettings;
using fundamentals::GameReleaseKey;
using product_storage::tavrel_db::TavrelDb;
using test_support::CannedResponse;
using testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();

class GameLibrarySettingsSynchronizerTest : public backend_apis::testing_support::BackendApiTest {
protected:
  GameLibrarySettingsSynchronizerTest() {
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
  }
  ~GameLibrarySettingsSynchronizerTest() override {
    executor_.shutdown();
    removeDatabase();
  }
  static void removeDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }

  static void storeSettings(const std::string& key, fundamentals::Optional<std::set<std::string>> tags,
                            fundamentals::Optional<bool> hidden) {
    TavrelDb db("stored settings");
    if (tags) db.session() << internals::MyTags(GameReleaseKey(key), testUserId, *tags);
    if (hidden) db.session() << MyIsHidden(GameReleaseKey(key), testUserId, *hidden);
  }

  // Publishes the reports and runs their operations to the end.
  void synchronize(const std::vector<std::pair<std::string, GameLibrarySettings>>& reports) {
    for (const auto& [key, settings] : reports) {
      publisher_.publishAction<ImportedGameLibrarySettingsAction>(GameReleaseKey(key), settings);
    }
    communication::ClientMonitorRegistry::Instance().serviceCalls();
    ASSERT_TRUE(http::testing_support::processEventsUntil(
        [&] {
          executor_.runConsumers();
          return executor_.empty();
        },
        std::chrono::seconds(60)));
  }

  // The one update body of the release, or "none".
  std::string uploaded(const std::string& id) const {
    const auto requests = backend_.requests("/users/7/platforms/steam/external_releases/" + id);
    return requests.empty() ? "none" : requests.front().body;
  }

  scheduling::OperationExecutor executor_{"library settings test", 2};
  GameLibrarySettingsSynchronizer synchronizer_{*manager_, executor_};
  communication::ActionPublisher publisher_;
};

TEST_F(GameLibrarySettingsSynchronizerTest, OnlyWhatDiffersFromTheStoredSettingsIsUploaded) {
  backend_.route("PUT", "/users/7/platforms/steam/external_releases/*", CannedResponse{.status = 204});
  storeSettings("steam_1", std::set<std::string>{"a", "b"}, false);
  storeSettings("steam_3", std::set<std::string>{"a"}, fundamentals::nullopt);
  storeSettings("steam_5", std::set<std::string>{"a"}, true);
  test_support::LogCapture log;
  synchronize({{"steam_1", {{"a", "b"}, false}},
               {"steam_2", {{}, false}},
               {"steam_3", {{}, false}},
               {"steam_4", {{}, true}},
               {"steam_5", {{"a", "b"}, true}}});
  EXPECT_EQ(uploaded("1"), "none");
  EXPECT_EQ(uploaded("2"), "none");
  EXPECT_EQ(uploaded("3"), R"({"tags":null})");
  EXPECT_EQ(uploaded("4"), R"({"hidden":true})");
  EXPECT_EQ(uploaded("5"), R"({"tags":[{"name":"a"},{"name":"b"}]})");
  EXPECT_THAT(log.lines(), HasSubstr("Skipping upload of game library settings to backend for game 'steam_1'."));
  EXPECT_THAT(log.lines(), HasSubstr("Will delete tags on backend for 'steam_3'."));
  EXPECT_THAT(log.lines(), HasSubstr("Will set tags for game 'steam_5' to ['a', 'b']."));
  EXPECT_THAT(log.lines(), HasSubstr("Successfully synchronized game library settings for game 'steam_1'"));
  // Nothing stored changes.
  TavrelDb db("check");
  internals::MyTags tags(GameReleaseKey("steam_5"), testUserId);
  db.session() >> tags;
  EXPECT_EQ(tags.tags(), std::set<std::string>{"a"});
}

TEST_F(GameLibrarySettingsSynchronizerTest, AFailedUploadIsLoggedAndTheNextReportIsHandled) {
  backend_.route("PUT", "/users/7/platforms/steam/external_releases/1", CannedResponse{.status = 400});
  backend_.route("PUT", "/users/7/platforms/steam/external_releases/2", CannedResponse{.status = 204});
  test_support::LogCapture log;
  synchronize({{"steam_1", {{}, true}}, {"steam_2", {{}, true}}});
  EXPECT_THAT(log.lines(), HasSubstr("Failed to synchronize game library settings for game 'steam_1', error: "));
  EXPECT_THAT(log.lines(), HasSubstr("Successfully synchronized game library settings for game 'steam_2'"));
}

}  // namespace
}  // namespace tavrel::user_library
