#include "user_library/game_settings_controller.h"

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/game_actions.h"
#include "external_platforms/external_game_actions.h"
#include "game_tracking/launch_request.h"
#include "http/tests/http_test_support.h"
#include "product_management/dlc_selection.h"
#include "product_management/installed_products.h"
#include "product_management/product_lock.h"
#include "product_management/tests/product_database_fixture.h"
#include "product_modification/product_state.h"
#include "scheduling/job_state_monitor.h"
#include "scheduling/operation_executor.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"
#include "sql_fundamentals/user_play_tasks.h"
#include "tests/support/log_capture.h"
#include "user_library/page_game_actions.h"
#include "user_library/play_task_manager.h"

namespace tavrel::user_library {
namespace {

using namespace std::chrono_literals;
using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using fundamentals::ProductId;
using fundamentals::language::Language;
using product_management::ProductBuildIdentification;
using product_management::ProductSettings;
template <typename T>
using Optional = fundamentals::Optional<T>;
using Build = Optional<Optional<std::uint64_t>>;
using Text = Optional<Optional<std::string>>;

[[maybe_unused]] const bool settingsLogging = test_support::startTestLoggerBeforeTests({});

TAVREL_QT_APPLICATION_FOR_TESTS();

const GameReleaseKey installedKey("zarn_10");

// A partial settings request; absent fields leave the stored values.
struct Request {
  Build buildId{};
  Text branch{};
  Text password{};
  Optional<bool> overlay{};
  Optional<bool> autoUpdate{};
  Optional<Language> language{};
  Optional<std::set<ProductId>> dlcs{};
};

// Product 10 installed with DLCs 11 and 12 in English, build 100, latest imported build 200.
struct GameSettingsTestInstall {
  static void install(sql_fundamentals::DatabaseSession& session) {
    using namespace Poco::Data::Keywords;
    const ProductId productId("10");
    session << "INSERT OR IGNORE INTO Products (id) VALUES (10);", now;
    session << "INSERT INTO ProductConfiguration (productId, createdAt) VALUES (10, '2024-01-01 00:00:00');", now;
    session << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (10, 100, ?);",
        bind(sql_fundamentals::readLanguageId(session, Language("en-US"))), now;
    const auto lock = product_management::ProductLocker::Instance().lock(productId, "test installation");
    product_management::InstalledProduct installed(
        ProductBuildIdentification(productId, 100u, {ProductId("11"), ProductId("12")}, Language("en-US"), nullopt,
                                   200u),
        2, "/games/10", ProductSettings(installedKey), product_management::ProductConfiguration(productId), 0,
        std::chrono::sys_seconds(1000s));
    product_management::InstalledProducts::Instance().store(installed, lock, session);
  }
  static void uninstall() {
    const auto lock = product_management::ProductLocker::Instance().lock(ProductId("10"), "test removal");
    product_management::InstalledProducts::Instance().store(product_management::InstalledProduct(ProductId("10")),
                                                            lock);
  }
};

class GameSettingsTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  GameSettingsTest() { GameSettingsTestInstall::install(session()); }
  ~GameSettingsTest() override { GameSettingsTestInstall::uninstall(); }

  Optional<ProductBuildIdentification> apply(const GameReleaseKey& key, const Request& request,
                                             bool globalAutoUpdate = true) {
    const auto settings =
        internals::prepareGameSettings(key, request.buildId, request.branch, request.password, request.overlay, nullopt,
                                       nullopt, request.autoUpdate, session());
    return internals::applyGameSettings(key, 7, settings, request.buildId, request.branch, request.autoUpdate,
                                        request.language, request.dlcs, globalAutoUpdate, nullopt, session());
  }

  ProductSettings stored(const GameReleaseKey& key) { return ProductSettings::storedSettingsOrDefault(key, session()); }

  std::set<std::string> manuallyUninstalled() {
    std::set<std::string> dlcs;
    for (const auto& row : product_management::allManuallyUninstalledDlcsFor(session(), GameReleaseKey("zarn_10"))) {
      dlcs.insert(row.dlc().str());
    }
    return dlcs;
  }
};

TEST_F(GameSettingsTest, ABuildAndAutoUpdateNeverStayOnTogetherAfterARequestTouchingEither) {
  const GameReleaseKey key("zarn_20");
  struct Case {
    const char* name;
    Request request;
    Optional<std::uint64_t> build;
    bool autoUpdate;
  };
  const std::vector<Case> cases{
      {"select build", {.buildId = Build(123u)}, 123u, false},
      {"select build and auto-update", {.buildId = Build(123u), .autoUpdate = true}, nullopt, true},
      {"auto-update off keeps the build", {.autoUpdate = false}, nullopt, false},
      {"build while off", {.buildId = Build(5u)}, 5u, false},
      {"auto-update on drops the stored build", {.autoUpdate = true}, nullopt, true},
      {"overlay only", {.overlay = false}, nullopt, true},
      {"clear build", {.buildId = Build(Optional<std::uint64_t>())}, nullopt, true},
  };
  for (const auto& entry : cases) {
    EXPECT_FALSE(apply(key, entry.request)) << entry.name;
    const auto settings = stored(key);
    EXPECT_EQ(entry.build, settings.selectedBuildId) << entry.name;
    EXPECT_EQ(entry.autoUpdate, settings.autoUpdateEnabled) << entry.name;
  }
  EXPECT_FALSE(stored(key).overlayEnabled);
}

TEST_F(GameSettingsTest, TheBranchPasswordIsStoredProtectedAndNeverLogged) {
  const GameReleaseKey key("zarn_20");
  test_support::LogCapture log;
  apply(key, {.branch = Text(std::string("beta")), .password = Text(std::string("pa55-w0rd-xyz"))});
  EXPECT_EQ(Optional<std::string>("pa55-w0rd-xyz"), stored(key).branchPassword);
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM ProductSettings WHERE password LIKE '%pa55-w0rd-xyz%';"));
  EXPECT_THAT(log.lines(), testing::Not(testing::HasSubstr("pa55-w0rd-xyz")));
  apply(key, {.password = Text(Optional<std::string>())});
  EXPECT_EQ(nullopt, stored(key).branchPassword);
}

TEST_F(GameSettingsTest, AnInstalledGameIsUpdatedOnlyForChangesThatNeedIt) {
  struct Case {
    const char* name;
    Request request;
    bool globalAutoUpdate;
    Optional<ProductBuildIdentification> update;
  };
  const ProductId id("10");
  const std::set<ProductId> installedDlcs{ProductId("11"), ProductId("12")};
  const std::vector<Case> cases{
      {"nothing", {}, true, nullopt},
      {"clear build", {.buildId = Build(Optional<std::uint64_t>())}, true, nullopt},
      {"build",
       {.buildId = Build(123u)},
       true,
       ProductBuildIdentification(id, 123u, installedDlcs, Language("en-US"), nullopt, 200u)},
      {"auto-update on, global off", {.autoUpdate = true}, false, nullopt},
      {"auto-update on",
       {.autoUpdate = true},
       true,
       ProductBuildIdentification(id, nullopt, installedDlcs, Language("en-US"), nullopt, 200u)},
      {"empty branch",
       {.branch = Text(Optional<std::string>())},
       true,
       ProductBuildIdentification(id, nullopt, installedDlcs, Language("en-US"), nullopt, 200u)},
      {"language",
       {.language = Language("de-DE")},
       true,
       ProductBuildIdentification(id, nullopt, installedDlcs, Language("de-DE"), nullopt, 200u)},
      {"no DLCs",
       {.dlcs = std::set<ProductId>{}},
       true,
       ProductBuildIdentification(id, nullopt, {}, Language("en-US"), nullopt, 200u)},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(entry.update, apply(installedKey, entry.request, entry.globalAutoUpdate)) << entry.name;
  }
  EXPECT_EQ((std::set<std::string>{"zarn_11", "zarn_12"}), manuallyUninstalled());

  // A DLC that is not installed is only unmarked; the others not chosen stay marked.
  EXPECT_EQ(std::set<ProductId>{ProductId("11")},
            apply(installedKey, {.dlcs = std::set<ProductId>{ProductId("11")}})->dlcs);
  EXPECT_EQ((std::set<std::string>{"zarn_12"}), manuallyUninstalled());
  EXPECT_EQ(product_management::InstalledProducts::Instance().product(id).settings, stored(installedKey));
}

TEST_F(GameSettingsTest, OnlyAStoreReleaseCountsAsInstalledAndOffAutoUpdatesDropADelayedUpdate) {
  const GameReleaseKey steam("steam_10");
  EXPECT_FALSE(apply(steam, {.buildId = Build(9u), .language = Language("de-DE")}));
  EXPECT_EQ(Optional<std::uint64_t>(9u), stored(steam).selectedBuildId);
  EXPECT_EQ(nullopt, stored(installedKey).selectedBuildId);

  session() << "INSERT INTO DelayedAutoUpdates (productId, runAfter) VALUES (10, '2030-01-01 00:00:00');",
      Poco::Data::Keywords::now;
  announced();
  apply(installedKey, {.overlay = false});
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM DelayedAutoUpdates;"));
  apply(installedKey, {.autoUpdate = false});
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM DelayedAutoUpdates;"));
  const auto changes = announced();
  EXPECT_NE(std::find(changes.begin(), changes.end(),
                      std::make_pair(std::string("zarn_10"), client_base::GameDataChangedReason::UpdateDelayChanged)),
            changes.end());
}

// The controller over a real bus and executor; the database is committed between steps.
class GameSettingsControllerTest : public ::testing::Test {
protected:
  GameSettingsControllerTest() {
    // Bus monitors belong to this thread, as in the client, where it is made at start-up.
    scheduling::JobStateMonitor::Instance();
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    product_storage::tavrel_db::TavrelDb db("test");
    GameSettingsTestInstall::install(db.session());
  }
  ~GameSettingsControllerTest() override {
    executor_.shutdown();
    GameSettingsTestInstall::uninstall();
    removeDatabase();
  }

  static void removeDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }

  template <typename Action>
  void send(Action action) {
    publisher_.publishAction(std::make_unique<Action>(std::move(action)));
    ASSERT_TRUE(http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          executor_.runConsumers();
          return executor_.empty();
        },
        60s));
  }

  static bool overlayOf(const GameReleaseKey& key) {
    product_storage::tavrel_db::TavrelDb db("test");
    return ProductSettings::storedSettingsOrDefault(key, db.session()).overlayEnabled;
  }

  scheduling::OperationExecutor executor_{"Game settings", 1};
  std::vector<ProductBuildIdentification> updates_;
  GameSettingsController controller_{executor_,
                                     [this](ProductBuildIdentification& build) { updates_.push_back(build); }};
  communication::ActionPublisher publisher_;
};

TEST_F(GameSettingsControllerTest, StoreGamesAreLeftAloneWhileModifiedAndOtherwiseUpdatedThroughTheCallback) {
  {
    product_storage::tavrel_db::TavrelDb db("test");
    db.session() << product_modification::ProductState(ProductId("10"),
                                                       product_modification::ProductInstallationState::installed,
                                                       product_modification::ProductOperationState::updating);
  }
  test_support::LogCapture log;
  send(frontend_communication::ApplyGameSettingsAction::newBuilder(installedKey)
           .setUserId(7)
           .setOverlayEnabled(false)
           .build());
  EXPECT_THAT(log.lines(),
              testing::HasSubstr("Game settings for 'zarn_10' cannot be applied while the game is being modified."));
  EXPECT_TRUE(overlayOf(installedKey));
  EXPECT_TRUE(updates_.empty());

  {
    product_storage::tavrel_db::TavrelDb db("test");
    db.session() << product_modification::ProductState(ProductId("10"),
                                                       product_modification::ProductInstallationState::installed,
                                                       product_modification::ProductOperationState::nothing);
  }
  send(frontend_communication::ApplyGameSettingsAction::newBuilder(installedKey)
           .setUserId(7)
           .setOverlayEnabled(false)
           .setDlcs(std::vector<GameReleaseKey>{GameReleaseKey("steam_11")})
           .build());
  EXPECT_THAT(log.lines(), testing::HasSubstr("Error during the application of game settings for 'zarn_10'. Trying "
                                              "to convert non-ZARN GRK 'steam_11' to product ID"));
  EXPECT_TRUE(overlayOf(installedKey));

  send(frontend_communication::ApplyGameSettingsAction::newBuilder(installedKey)
           .setUserId(7)
           .setLanguage(Language("de-DE"))
           .build());
  ASSERT_EQ(1u, updates_.size()) << log.lines();
  EXPECT_EQ(ProductBuildIdentification(ProductId("10"), nullopt, {ProductId("11"), ProductId("12")}, Language("de-DE"),
                                       nullopt, 200u),
            updates_.front());
}

TEST_F(GameSettingsControllerTest, AGameOfAnotherPlatformKeepsOnlyItsOverlayAndPlayTasks) {
  const GameReleaseKey key("steam_5");
  sql_fundamentals::PlayTask task(key, 7u, 1, std::string("/games/run.sh"), nullopt, std::string("Run"),
                                  sql_fundamentals::PlayTaskType::Custom, true);
  send(external_platforms::ExternalApplyGameSettingsAction(key, 7, true, std::unordered_set{task}));
  product_storage::tavrel_db::TavrelDb db("test");
  const auto settings = ProductSettings::storedSettingsOrDefault(key, db.session());
  EXPECT_TRUE(settings.overlayEnabled);
  EXPECT_FALSE(settings.cloudStorageEnabled);
  EXPECT_FALSE(settings.autoUpdateEnabled);
  EXPECT_TRUE(settings.customLaunchParameters);
  sql_fundamentals::UserPlayTasks tasks(key, 7);
  db.session() >> tasks;
  EXPECT_EQ(1u, tasks.playTasks().size());
  EXPECT_TRUE(updates_.empty());
}

TEST_F(GameSettingsControllerTest, APlayTaskFromThePageStartsOnlyWhenItsFileCanBeRun) {
  const GameReleaseKey key("generic_3");
  const auto folder = std::filesystem::temp_directory_path() / ("settings-tasks-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto script = (folder / "run.sh").string();
  std::ofstream(script) << "#!/bin/sh\n";
  PlayTaskManager manager([] { return std::uint64_t{7}; });
  std::vector<std::string> launched;
  QObject::connect(&manager, &PlayTaskManager::launchCustomPlayTaskExecutable,
                   [&](const game_tracking::LaunchRequest& request) { launched.push_back(request.action().path); });
  send(external_platforms::ExternalApplyGameSettingsAction(
      key, 7, true,
      std::unordered_set{sql_fundamentals::PlayTask(key, 7u, 1, script, nullopt, std::string("Run"),
                                                    sql_fundamentals::PlayTaskType::Custom, true)}));
  for (const mode_t mode : {0644, 0700}) {
    ::chmod(script.c_str(), mode);
    manager.handleAction(communication::LaunchPlayTaskAction(key, std::nullopt, std::nullopt));
  }
  std::filesystem::remove_all(folder);
  EXPECT_EQ(std::vector<std::string>{script}, launched);
}

}  // namespace
}  // namespace tavrel::user_library
