#include <filesystem>
#include <map>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_storage/product_authorization_secret.h"
#include "product_storage/tavrel_db.h"
#include "product_storage/tavrel_db_upgrade.h"
#include "product_storage/tests/old_databases.h"
#include "product_storage/tests/schema_description.h"
#include "product_storage/tests/schema_history.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::product_storage::tavrel_db {
namespace {

using Poco::Data::Keywords::now;
using sql_fundamentals::DbInitializationResult;
using test_support::countRows;
using test_support::referenceDatabase;
using test_support::writeDatabaseOfVersion;
using ::testing::HasSubstr;

[[maybe_unused]] const bool upgradeTestLogging = ::tavrel::test_support::startTestLoggerBeforeTests({});

// Rows of the test's own, written as an old client would have, with foreign keys off.
void addRows(std::initializer_list<std::string> statements) {
  sql_fundamentals::DatabaseSession session("old client", tavrelDatabasePathFileName().string(), tavrelDbBusyTimeout);
  for (const auto& statement : statements) session << statement, now;
}

// Columns compare as sets: a column added by an upgrade comes last, where a new table has it
// in its place. An explicit default of NULL is no default.
std::vector<std::string> columnSet(std::vector<std::string> columns) {
  for (auto& column : columns) {
    if (column.ends_with(" DEFAULT NULL")) column.resize(column.size() - std::string(" DEFAULT NULL").size());
  }
  std::sort(columns.begin(), columns.end());
  return columns;
}

void expectSameSchema(const test_support::SchemaDescription& upgraded, const test_support::SchemaDescription& fresh) {
  std::vector<std::string> upgradedTables;
  std::vector<std::string> freshTables;
  for (const auto& [name, table] : upgraded.tables) upgradedTables.push_back(name);
  for (const auto& [name, table] : fresh.tables) freshTables.push_back(name);
  ASSERT_EQ(upgradedTables, freshTables);
  for (const auto& [name, table] : fresh.tables) {
    SCOPED_TRACE(name);
    EXPECT_EQ(columnSet(upgraded.tables.at(name).columns), columnSet(table.columns));
    EXPECT_EQ(upgraded.tables.at(name).uniques, table.uniques);
    EXPECT_EQ(upgraded.tables.at(name).foreignKeys, table.foreignKeys);
  }
  EXPECT_EQ(upgraded.triggers, fresh.triggers);
  EXPECT_EQ(upgraded.views, fresh.views);
}

class TavrelDbUpgradeTest : public ::testing::Test {
protected:
  ~TavrelDbUpgradeTest() override { std::filesystem::remove_all(sql_fundamentals::clientStoragePath()); }

  Poco::Int64 count(const std::string& sql) {
    TavrelDb db("check");
    return countRows(db.session(), sql);
  }
};

class EveryOldVersionTest : public TavrelDbUpgradeTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(EveryOldVersionTest, ReachesVersion39WithItsRowsAndTheNewSchema) {
  const unsigned version = GetParam();
  writeDatabaseOfVersion(version);
  EXPECT_TRUE(shouldAttemptTavrelDbUpgrade());
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);

  TavrelDb db("check");
  EXPECT_EQ(sql_fundamentals::fetchVersion(db.session()), 39u);
  for (const auto& check : test_support::survivorChecks()) {
    if (version < check.first || version > check.last) continue;
    EXPECT_EQ(countRows(db.session(), check.countSql), check.count) << check.countSql;
  }
  EXPECT_EQ(test_support::queryRows(db.session(), "PRAGMA foreign_key_check;").rowCount(), 0u);
  expectSameSchema(test_support::describeSchema(db.session()), test_support::describeSchema(referenceDatabase()));
}

INSTANTIATE_TEST_SUITE_P(Versions, EveryOldVersionTest, ::testing::Range(1u, 39u));

TEST_F(TavrelDbUpgradeTest, ChainRunsOnlyTheStepsAVersionNeeds) {
  writeDatabaseOfVersion(20);
  TavrelDb db("upgrade");
  EXPECT_EQ(sql::internals::upgradeTavrelDb(20, db.session()), 19u);
  EXPECT_EQ(sql_fundamentals::fetchVersion(db.session()), 39u);
  EXPECT_EQ(sql::internals::upgradeTavrelDb(39, db.session()), 0u);
}

TEST_F(TavrelDbUpgradeTest, MissingManifestsTableIsCreatedOnTheWay) {
  writeDatabaseOfVersion(6);
  addRows({"DROP TABLE Manifests;"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Manifests;"), 0);
}

TEST_F(TavrelDbUpgradeTest, GlobalDependenciesOfOneNameBecomeOneRow) {
  writeDatabaseOfVersion(2);
  addRows({"INSERT INTO Products (id, name) VALUES (20, 'Other');",
           "INSERT INTO Dependencies (id, productId, dependencyName, path, argument) VALUES "
           "(3, 20, 'DirectX', '__redist/DirectX/other', NULL), (4, 20, 'Local', 'bin/local', NULL);",
           "INSERT INTO DependencyFiles (id, installPath, dependencyId, hash, fileAttribute) VALUES (3, 'dx2.dll', 3, "
           "'h', 0);",
           "INSERT INTO InstalledBaseProducts (productId, generation, buildId, languageId) VALUES (20, 2, 1, 1);"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Dependencies WHERE dependencyName = 'DirectX';"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Dependencies WHERE dependencyName = 'Local';"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductDependencies WHERE dependencyId = 1;"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM DependencyFiles WHERE dependencyId = 3;"), 0);
}

TEST_F(TavrelDbUpgradeTest, ForeignKeyViolationAfterVersion11StopsTheUpgrade) {
  writeDatabaseOfVersion(11);
  addRows({"INSERT INTO Directories (installPath, productId) VALUES ('gone', 99);"});
  ::tavrel::test_support::LogCapture log;
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Recreated);
  EXPECT_THAT(log.lines(), HasSubstr("Constraints violation during upgrade from version 11. Foreign key status "
                                     "ForeignKeyConstraintError. Errors: 'Table: Directories"));
}

// The upgrade used to give every pending session the same end under a key that includes it.
TEST_F(TavrelDbUpgradeTest, PendingSessionsOfOneGameAndUserAllSurvive) {
  writeDatabaseOfVersion(16);
  addRows(
      {"INSERT INTO PendingGameSessions (id, userId, productId, timeInGame) VALUES (2, 7, 10, 30), (3, 7, 10, 5);"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  EXPECT_EQ(count("SELECT COUNT(DISTINCT sessionEnd) FROM PendingGameSessions WHERE gameReleaseKey = 'zarn_10';"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM PendingGameSessions AS earlier JOIN PendingGameSessions AS later "
                  "ON later.id = earlier.id + 1 WHERE earlier.sessionEnd < later.sessionEnd;"),
            2);
}

// The play-task triggers refuse a second primary task or a second task of one order per game.
TEST_F(TavrelDbUpgradeTest, SeveralLinkedExecutablesOfAGameBecomeOrderedPlayTasks) {
  writeDatabaseOfVersion(26);
  addRows({"INSERT INTO LinkedExecutables (ownedGameId, path) VALUES (2, '/usr/bin/editor');",
           "INSERT INTO OwnedGames (id, userId, releaseKey, isProduction) VALUES (3, 7, 'generic_abc', 0);",
           "INSERT INTO LinkedExecutables (ownedGameId, path) VALUES (3, '/usr/bin/game');"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  TavrelDb db("check");
  auto tasks = test_support::queryRows(
      db.session(),
      "SELECT PlayTasks.\"order\" AS position, isPrimary, executablePath FROM PlayTasks JOIN PlayTaskLaunchParameters "
      "ON PlayTaskLaunchParameters.playTaskId = PlayTasks.id WHERE gameReleaseKey = 'generic_abc' ORDER BY position;");
  ASSERT_EQ(tasks.rowCount(), 2u);
  EXPECT_EQ(test_support::text(tasks, 0, "executablePath"), "/usr/bin/game");
  EXPECT_EQ(test_support::text(tasks, 0, "isPrimary"), "true");
  EXPECT_EQ(test_support::text(tasks, 1, "executablePath"), "/usr/bin/editor");
  EXPECT_EQ(test_support::text(tasks, 1, "position"), "1");
  EXPECT_EQ(test_support::text(tasks, 1, "isPrimary"), "false");
  EXPECT_EQ(countRows(db.session(), "SELECT COUNT(*) FROM LibraryReleases WHERE releaseKey = 'generic_abc';"), 1);
}

// Rows of configurations that are not kept have no product to be keyed by.
TEST_F(TavrelDbUpgradeTest, ConfigurationsOtherThanProductionAndOrphanRowsAreLeftBehind) {
  writeDatabaseOfVersion(31);
  addRows(
      {"INSERT INTO ProductConfiguration (id, productId, isProduction, createdAt) VALUES (2, 10, 0, "
       "'2020-01-01 00:00:00');",
       "INSERT INTO CloudSavesConfiguration (productConfigurationId, enabled) VALUES (2, 0), (99, 1);",
       "INSERT INTO CloudSavesLocations (productConfigurationId, location, name) VALUES (2, '<?DOCS?>', 'docs'), "
       "(99, '<?DOCS?>', 'docs');",
       "INSERT INTO OverlayConfiguration (productConfigurationId, isSupported) VALUES (2, 0), (99, 0);"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductConfiguration;"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CloudSavesConfiguration WHERE productId = 10 AND enabled = 1;"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CloudSavesLocations WHERE location = '<?SAVES?>';"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM CloudSavesLocations;"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM OverlayConfiguration WHERE isSupported = 1;"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM OverlayConfiguration;"), 1);
}

// Client secrets must never rest in the clear, also when an upgrade moves them.
TEST_F(TavrelDbUpgradeTest, CloudSaveCredentialsMoveProtected) {
  writeDatabaseOfVersion(13);
  addRows({"INSERT INTO Products (id, name) VALUES (12, 'Other');",
           "INSERT INTO InstalledBaseProducts (productId, generation, buildId, languageId) VALUES (12, 2, 1, 1);",
           "INSERT INTO ProductConfiguration (id, productId, isProduction, createdAt) VALUES (2, 12, 1, "
           "'2020-01-01 00:00:00');",
           "INSERT INTO CloudSavesConfiguration (productConfigurationId, enabled, clientId, clientSecret) "
           "VALUES (2, 1, 'other', '  ');"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  TavrelDb db("check");
  auto rows =
      test_support::queryRows(db.session(), "SELECT productId, clientId, clientSecret FROM ProductAuthorizations;");
  ASSERT_EQ(rows.rowCount(), 1u);
  EXPECT_EQ(test_support::text(rows, 0, "clientId"), "client");
  const std::string stored = test_support::text(rows, 0, "clientSecret");
  EXPECT_THAT(stored, ::testing::Not(HasSubstr("secret")));
  EXPECT_EQ(readClientSecret(stored), "secret");
}

TEST_F(TavrelDbUpgradeTest, RepeatedPlayTimesOfOneGameAndUserBecomeOne) {
  writeDatabaseOfVersion(27);
  addRows(
      {"INSERT INTO GameTimes (userId, releaseKey, minutesInGame, lastSessionEnd) VALUES "
       "(7, 'zarn_10', 150, '2021-01-01 00:00:00');"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  EXPECT_EQ(count("SELECT COUNT(*) FROM GameTimes WHERE minutesInGame = 150;"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LastPlayedDates WHERE lastPlayedDate = '2021-01-01 00:00:00';"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM GameTimes;"), 1);
}

TEST_F(TavrelDbUpgradeTest, ReleaseKeysWithoutPlatformAndIdGoWithTheirRows) {
  writeDatabaseOfVersion(24);
  addRows({"INSERT INTO ReleaseKeys (key) VALUES ('steam_'), ('nounderscore');",
           "INSERT INTO GamePieces (releaseKey, gamePieceTypeId, userId, value) VALUES ('steam_', 1, 7, 'v'), "
           "('nounderscore', 1, 7, 'v');"});
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ReleaseKeys WHERE key IN ('steam_', 'nounderscore');"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM GamePieces;"), 2);
  TavrelDb db("check");
  EXPECT_FALSE(sql_fundamentals::triggerExists(db.session(), "GamePieces_Insert_ReleaseKeys_WhenMissingKey"));
}

}  // namespace
}  // namespace tavrel::product_storage::tavrel_db
