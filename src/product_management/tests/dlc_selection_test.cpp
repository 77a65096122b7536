#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_management/dlc_selection.h"
#include "product_management/installation_configuration.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/language_rows.h"
#include "tests/support/log_capture.h"

namespace tavrel::product_management {
namespace {

using namespace fundamentals::literals;
using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using fundamentals::Optional;
using fundamentals::ProductId;
using Poco::Data::Keywords::now;
using sql_fundamentals::DatabaseOperationResult;
using ::testing::HasSubstr;
using ::testing::Not;

using Keys = std::vector<GameReleaseKey>;

struct SelectionInputs {
  std::set<GameReleaseKey> owned;
  ManuallyUninstalledDlcs uninstalled;
  Optional<InstallationConfiguration> configuration;
  int uninstalledCalls = 0;
  int configurationCalls = 0;

  Keys select(const Keys& candidates) {
    return selectDlcsForAutomaticInstallation(
        "zarn_1"_grk, candidates, [this](const GameReleaseKey& dlc) { return owned.contains(dlc); },
        [this] {
          ++uninstalledCalls;
          return uninstalled;
        },
        [this] {
          ++configurationCalls;
          return configuration;
        });
  }
};

TEST(DlcSelectionTest, NoCandidatesStillAsksOnceAndLogs) {
  SelectionInputs inputs;
  test_support::LogCapture log;
  EXPECT_TRUE(inputs.select({}).empty());
  EXPECT_EQ(inputs.uninstalledCalls, 1);
  EXPECT_EQ(inputs.configurationCalls, 1);
  EXPECT_THAT(log.lines(),
              HasSubstr("Selecting DLCs of 'zarn_1' for automatic installation out of 0 available DLCs: ''."));
  EXPECT_THAT(log.lines(), HasSubstr("Selected 0 DLC(s) of 'zarn_1' for automatic installation (or update): ''."));
}

TEST(DlcSelectionTest, FiltersByOwnershipManualRemovalAndConfiguration) {
  SelectionInputs inputs;
  inputs.owned = {"zarn_2"_grk, "zarn_3"_grk, "zarn_4"_grk, "zarn_5"_grk};
  inputs.uninstalled = {ManuallyUninstalledDlc("zarn_1"_grk, "zarn_3"_grk),
                        ManuallyUninstalledDlc("zarn_1"_grk, "zarn_6"_grk),
                        ManuallyUninstalledDlc("zarn_9"_grk, "zarn_5"_grk)};
  const Keys candidates{"zarn_6"_grk, "zarn_5"_grk, "zarn_4"_grk, "zarn_3"_grk, "zarn_2"_grk, "zarn_5"_grk};

  test_support::LogCapture log;
  EXPECT_EQ(inputs.select(candidates), (Keys{"zarn_5"_grk, "zarn_4"_grk, "zarn_2"_grk, "zarn_5"_grk}));
  const auto lines = log.lines();
  EXPECT_THAT(lines, HasSubstr("out of 6 available DLCs: 'zarn_6', 'zarn_5', 'zarn_4', 'zarn_3', 'zarn_2', 'zarn_5'."));
  EXPECT_THAT(lines, HasSubstr("Will not select DLC 'zarn_6' because it is not owned."));
  EXPECT_THAT(lines, Not(HasSubstr("Will not select DLC 'zarn_6' because it has been manually uninstalled.")));
  EXPECT_THAT(lines, HasSubstr("Will not select DLC 'zarn_3' because it has been manually uninstalled."));

  // The default forbids DLCs; one DLC is allowed by its own value, one listed without a value.
  inputs.configuration =
      InstallationConfiguration(ProductId("1"), false, {{ProductId("4"), true}, {ProductId("2"), nullopt}});
  EXPECT_EQ(inputs.select(candidates), (Keys{"zarn_4"_grk}));
  EXPECT_THAT(log.lines(), HasSubstr("Will not select DLC 'zarn_5' because it's prohibited by the installation "
                                     "configuration."));
}

TEST(DlcSelectionTest, BrokenInputsReachTheCaller) {
  SelectionInputs inputs;
  EXPECT_THROW(selectDlcsForAutomaticInstallation(
                   "zarn_1"_grk, {}, std::function<bool(const GameReleaseKey&)>{},
                   [] { return ManuallyUninstalledDlcs{}; }, [] { return Optional<InstallationConfiguration>{}; }),
               error_handling::UndefinedBehaviorError);
  EXPECT_THROW(selectDlcsForAutomaticInstallation(
                   "zarn_1"_grk, {"zarn_2"_grk}, [](const GameReleaseKey&) -> bool { throw std::runtime_error("x"); },
                   [] { return ManuallyUninstalledDlcs{}; }, [] { return Optional<InstallationConfiguration>{}; }),
               std::runtime_error);
  EXPECT_THROW(ManuallyUninstalledDlc("steam_1"_grk, "zarn_2"_grk), error_handling::UndefinedBehaviorError);

  inputs.owned = {"steam_2"_grk};
  inputs.configuration = InstallationConfiguration(ProductId("1"), true, {});
  EXPECT_THROW(inputs.select({"steam_2"_grk}), error_handling::TracedError);
}

TEST(ActivationManifestsTest, InsertReadAndRemove) {
  ActivationManifests manifests;
  EXPECT_EQ(manifests["7"_prodId].productId, ProductId("7"));
  EXPECT_TRUE(manifests["7"_prodId].manifestName.empty());
  manifests.insert({ProductId("7"), "a", "b", "c", 4, "e", "f"});
  manifests.insert({ProductId("7"), "A", "B", "C", 40, "E", "F"});
  const auto entry = manifests["7"_prodId];
  EXPECT_EQ(entry.manifestName, "A");
  EXPECT_EQ(entry.manifestSize, 40u);
  EXPECT_EQ(entry.signature, "F");
  manifests.remove("7"_prodId);
  manifests.remove("8"_prodId);
  EXPECT_TRUE(manifests["7"_prodId].manifestName.empty());
}

// Base product 1 installed, with DLC 2.
class ManuallyUninstalledDlcTest : public test_fixtures::ProductDatabaseTest {
protected:
  ManuallyUninstalledDlcTest() {
    session() << "INSERT INTO Products (id, parentId) VALUES (1, NULL), (2, 1), (3, 1);", now;
    session() << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (1, 1, 1);", now;
    session() << "INSERT INTO InstalledProducts (productId) VALUES (1);", now;
    session() << "INSERT INTO InstalledBaseProducts (productId, generation, languageId, installationPath, "
                 "installationId, buildId) VALUES (1, 2, 1, '/g', 9, 1);",
        now;
  }
};

TEST_F(ManuallyUninstalledDlcTest, StoredOnceListedAndGoneWithTheBase) {
  const ManuallyUninstalledDlc record("zarn_1"_grk, "zarn_2"_grk);
  EXPECT_EQ(record.store(session()).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(record.store(session()).first, DatabaseOperationResult::AlreadyUpToDate);
  session() << ManuallyUninstalledDlc("zarn_1"_grk, "zarn_3"_grk);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ManuallyUninstalledDlcs;"), 2);
  EXPECT_EQ(allManuallyUninstalledDlcsFor(session(), "zarn_1"_grk),
            (ManuallyUninstalledDlcs{record, ManuallyUninstalledDlc("zarn_1"_grk, "zarn_3"_grk)}));
  EXPECT_TRUE(allManuallyUninstalledDlcsFor(session(), "zarn_5"_grk).empty());

  ManuallyUninstalledDlc readBack("zarn_1"_grk, "zarn_2"_grk);
  EXPECT_THROW(readBack.retrieve(session()), std::logic_error);

  sql_fundamentals::deleteEntry(session(), ManuallyUninstalledDlc("zarn_1"_grk, "zarn_4"_grk));
  sql_fundamentals::deleteEntry(session(), record);
  EXPECT_FALSE(record.exists(session()));

  session() << "DELETE FROM InstalledProducts WHERE productId = 1;", now;
  EXPECT_TRUE(allManuallyUninstalledDlcsFor(session(), "zarn_1"_grk).empty());
}

TEST_F(ManuallyUninstalledDlcTest, NeedsAnInstalledBase) {
  EXPECT_THROW(ManuallyUninstalledDlc("zarn_3"_grk, "zarn_2"_grk).store(session()), std::exception);
}

}  // namespace
}  // namespace tavrel::product_management
