#include "user_library/game_settings_controller.h"

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "external_platforms/external_game_actions.h"
#include "frontend_communication/game_actions.h"
#include "http/tests/http_test_support.h"
#include "product_management/dlc_selection.h"
#include "product_management/installed_products.h"
#include "product_management/product_lock.h"
#include "product_management/tests/product_database_fixture.h"
#include "product_modification/product_state.h"
#include "scheduling/operation_executor.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"
#include "sql_fundamentals/user_play_tasks.h"
#include "tests/support/log_capture.h"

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
  Build buildId;
  Text branch;
  Text password;
  Optional<bool> overlay;
  Optional<bool> autoUpdate;
  Optional<Language> language;
  Optional<std::set<ProductId>> dlcs;
};

class GameSettingsTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  GameSettingsTest() {
    const ProductId productId("10");
    using namespace Poco::Data::Keywords;
    addConfigurationRow(10);
    session() << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (10, 100, ?);",
        bind(sql_fundamentals::readLanguageId(session(), Language("en-US"))), now;
    const auto lock = product_management::ProductLocker::Instance().lock(productId, "test installation");
    product_management::InstalledProduct installed(
        ProductBuildIdentification(productId, 100u, {ProductId("11"), ProductId("12")}, Language("en-US"), nullopt,
                                   200u),
        2, "/games/10", ProductSettings(installedKey), product_management::ProductConfiguration(productId), 0,
        std::chrono::sys_seconds(1000s));
    product_management::InstalledProducts::Instance().store(installed, lock, session());
  }
  ~GameSettingsTest() override {
    const auto lock = product_management::ProductLocker::Instance().lock(ProductId("10"), "test removal");
    product_management::InstalledProducts::Instance().store(product_management::InstalledProduct(ProductId("10")),
                                                            lock);
  }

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

}  // namespace
}  // namespace tavrel::user_library
