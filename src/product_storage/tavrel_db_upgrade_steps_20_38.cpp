// Upgrade steps from version 20 to version 39 of the product database.

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "product_storage/tavrel_db_schema.h"
#include "product_storage/tavrel_db_upgrade_steps.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/quote_identifier.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::product_storage::tavrel_db::sql::internals {

using sql_fundamentals::DatabaseSession;

namespace {

// A release key as the schema accepts it from version 25 on: a platform, "_" and an id.
constexpr const char* releaseKeyPattern = R"(trim(key) <> '' AND key LIKE '_%\_%_' ESCAPE '\')";

constexpr const char* removedTriggerName = "GamePieces_Insert_ReleaseKeys_WhenMissingKey";

// The linked executables of each owned game, numbered from 0 per game and user in the order
// they were linked; the same path linked twice (for example for both environments) counts once.
constexpr const char* rankedLinkedExecutablesSql =
    "CREATE TEMPORARY TABLE RankedLinkedExecutables AS "
    "SELECT releaseKey, userId, path, ROW_NUMBER() OVER (PARTITION BY releaseKey, userId ORDER BY firstId) - 1 AS rank "
    "FROM (SELECT OwnedGames.releaseKey AS releaseKey, OwnedGames.userId AS userId, LinkedExecutables.path AS path, "
    "MIN(LinkedExecutables.id) AS firstId FROM LinkedExecutables JOIN OwnedGames "
    "ON OwnedGames.id = LinkedExecutables.ownedGameId GROUP BY OwnedGames.releaseKey, OwnedGames.userId, "
    "LinkedExecutables.path);";

// `DiskSizes` of versions 27 and 28, which refused a row without size and drive.
constexpr const char* diskSizesWithCheckSql = R"(CREATE TABLE DiskSizes (
  gameReleaseKey TEXT NOT NULL,
  diskSize INT64 NULL,
  diskDrive TEXT NULL,
  CONSTRAINT FK_WebCacheResources_releaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_DiskSizes UNIQUE (gameReleaseKey),
  CONSTRAINT CK_DiskSizes_diskSize_diskDrive CHECK (diskSize IS NOT NULL OR diskDrive IS NOT NULL));)";

// `GamePieces` of version 35, in any language of the languages table.
constexpr const char* newGamePiecesByLanguageSql = R"(CREATE TABLE NewGamePieces (
  releaseKey TEXT NOT NULL,
  gamePieceTypeId INTEGER NOT NULL,
  userId INT64 NULL,
  value TEXT NOT NULL,
  languageId INTEGER NULL,
  CONSTRAINT FK_GamePieces_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_gamePieceTypeId_GamePieceTypes_id FOREIGN KEY (gamePieceTypeId) REFERENCES GamePieceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_languageId_Languages_id FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_GamePieces_releaseKey_gamePieceTypeId_userId_languageId UNIQUE (releaseKey, gamePieceTypeId, userId, languageId),
  CONSTRAINT CK_GamePieces_value CHECK (trim(value) <> ''),
  CONSTRAINT CK_GamePieces_userId CHECK (userId > 0 OR userId IS NULL));)";

constexpr const char* customPlayTaskTypeSql = "(SELECT id FROM PlayTaskTypes WHERE type = 'Custom')";

}  // namespace

void upgradeFromVersion20(DatabaseSession& session) {
  executeAll(session, {createTableWebCacheResourceTypesSql, R"(CREATE TABLE WebCacheResources (
  releaseKey TEXT NOT NULL,
  webCacheResourceTypeId INTEGER NOT NULL,
  userId INT64 NOT NULL,
  filename TEXT NOT NULL,
  CONSTRAINT FK_WebCacheResources_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_WebCacheResources_webCacheResourceTypeId_WebCacheResourceTypes_id FOREIGN KEY (webCacheResourceTypeId) REFERENCES WebCacheResourceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_WebCacheResources_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_WebCacheResources_releaseKey_webCacheResourceTypeId_userId UNIQUE (releaseKey, webCacheResourceTypeId, userId),
  CONSTRAINT CK_WebCacheResources_value CHECK (trim(filename) <> ''),
  CONSTRAINT CK_WebCacheResources_userId CHECK (userId > 0));)"});
}

void upgradeFromVersion21(DatabaseSession& session) {
  executeAll(session, {createTablePlatformConnectionsSql,
                       createTriggerRemoveInstalledExternalProducts_on_PlatformConnectionsChangeSql});
}

void upgradeFromVersion22(DatabaseSession& session) {
  executeAll(session,
             {R"(CREATE TABLE NewPlugins (
  userId INT64 NOT NULL,
  pluginPlatform TEXT NOT NULL,
  pluginId TEXT NOT NULL,
  CONSTRAINT FK_Plugins_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Plugins_userId_pluginPlatform UNIQUE (userId, pluginPlatform),
  CONSTRAINT FK_Plugins_pluginPlatform_Platforms_name FOREIGN KEY (pluginPlatform) REFERENCES Platforms (name) ON DELETE CASCADE ON UPDATE CASCADE);)",
              "INSERT INTO NewPlugins (userId, pluginPlatform, pluginId) "
              "SELECT userId, pluginPlatform, pluginId FROM Plugins;",
              "DROP TABLE Plugins;", "ALTER TABLE NewPlugins RENAME TO Plugins;", createTableExternalAccountsSql,
              renamedForm(createTablePendingGameSessionsSql, {{"PendingGameSessions", "NewPendingGameSessions"}}),
              "INSERT OR IGNORE INTO ReleaseKeys (key) SELECT DISTINCT 'zarn_' || productId FROM PendingGameSessions;",
              "INSERT INTO NewPendingGameSessions (id, userId, gameReleaseKey, timeInGame, sessionEnd) "
              "SELECT id, userId, 'zarn_' || productId, timeInGame, sessionEnd FROM PendingGameSessions;",
              "DROP TABLE PendingGameSessions;", "ALTER TABLE NewPendingGameSessions RENAME TO PendingGameSessions;"});
}

void upgradeFromVersion23(DatabaseSession& session) {
  executeAll(session, {"ALTER TABLE Achievements ADD COLUMN backendId TEXT NULL DEFAULT NULL;"});
}

void upgradeFromVersion24(DatabaseSession& session) {
  // With foreign keys enforced, so that the rows of a removed key go with it. Keys ending in "_"
  // lack a product id; keys without a platform and an id around an "_" would fail the new check.
  executeAll(session, {fmt::format("DELETE FROM ReleaseKeys WHERE NOT ({});", releaseKeyPattern)});
  session.commit();
  sql_fundamentals::enableForeignKeys(session, false);
  session.begin();

  // The table is rebuilt under the triggers that read it, so they go first and come back after.
  const auto triggers = sql_fundamentals::allTriggers(session);
  for (const auto& trigger : triggers) {
    executeAll(session, {"DROP TRIGGER " + sql_fundamentals::quoteIdentifier(trigger.name().str()) + ";"});
  }
  executeAll(session,
             {withName(renamedForm(createTableReleaseKeysSql, {{"ReleaseKeys", "NewReleaseKeys"}}),
                       "CK_ReleaseKeys_key", "CK_ProductsToReleaseKeys_releaseKey"),
              R"(INSERT INTO NewReleaseKeys (key) SELECT key FROM ReleaseKeys WHERE key NOT LIKE '_%\_' ESCAPE '\';)",
              "DROP TABLE ReleaseKeys;", "ALTER TABLE NewReleaseKeys RENAME TO ReleaseKeys;"});
  for (const auto& trigger : triggers) {
    if (trigger.name().str() != removedTriggerName) executeAll(session, {trigger.raw()});
  }
  session.commit();
  sql_fundamentals::enableForeignKeys(session, true);
  session.begin();

  executeAll(session,
             {createTableAvailablePluginsSql, createTableUserReleaseProperties, createTableUserReleaseTags,
              renamedForm(createTablePluginsSql, {{"Plugins", "NewPlugins"}}),
              renamedForm(createTableUserPluginsSql, {{"Plugins", "NewPlugins"}}),
              "INSERT INTO NewPlugins (pluginPlatformId, pluginUid) SELECT DISTINCT Platforms.id, Plugins.pluginId "
              "FROM Plugins JOIN Platforms ON Platforms.name = Plugins.pluginPlatform;",
              "INSERT INTO UserPlugins (userId, pluginId) SELECT Plugins.userId, NewPlugins.id FROM Plugins "
              "JOIN Platforms ON Platforms.name = Plugins.pluginPlatform JOIN NewPlugins "
              "ON NewPlugins.pluginPlatformId = Platforms.id AND NewPlugins.pluginUid = Plugins.pluginId;",
              "DROP TABLE Plugins;", "ALTER TABLE NewPlugins RENAME TO Plugins;", createTableOsCompatibilitiesSql,
              createTableExternalGameCompatibilitiesSql});
}

void upgradeFromVersion25(DatabaseSession& session) {
  executeAll(session,
             {"ALTER TABLE ReleaseProperties ADD COLUMN gameId TEXT NULL DEFAULT NULL;",
              "INSERT INTO ReleaseProperties (releaseKey, gameId) SELECT releaseKey, gameId FROM OriginalGameLinks "
              "WHERE releaseKey NOT IN (SELECT releaseKey FROM ReleaseProperties);",
              "UPDATE ReleaseProperties SET gameId = (SELECT gameId FROM OriginalGameLinks "
              "WHERE OriginalGameLinks.releaseKey = ReleaseProperties.releaseKey);",
              "DROP TABLE OriginalGameLinks;", R"(CREATE TABLE NewLinkedExecutables (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  ownedGameId INTEGER NOT NULL,
  path TEXT NOT NULL,
  CONSTRAINT FK_LinkedExecutables_ownedGameId_OwnedGames_id FOREIGN KEY (ownedGameId) REFERENCES OwnedGames (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_LinkedExecutables_path CHECK (trim(path) <> ''),
  CONSTRAINT UK_LinkedExecutables_ownedGameId_path UNIQUE (ownedGameId, path));)",
              "INSERT INTO NewLinkedExecutables (ownedGameId, path) SELECT OwnedGames.id, LinkedExecutables.path "
              "FROM LinkedExecutables JOIN OwnedGames ON OwnedGames.releaseKey = LinkedExecutables.releaseKey "
              "AND OwnedGames.userId = LinkedExecutables.userId;",
              "DROP TABLE LinkedExecutables;", "ALTER TABLE NewLinkedExecutables RENAME TO LinkedExecutables;"});
}

void upgradeFromVersion26(DatabaseSession& session) {
  const std::string customType = customPlayTaskTypeSql;
  executeAll(
      session,
      {createTablePlayTaskTypesSql, createTablePlayTasksSql, createTablePlayTaskLaunchParametersSql,
       createTriggerPlayTasks_Insert_Abort_WhenPrimaryExistsSql,
       createTriggerPlayTasks_Update_Abort_WhenPrimaryExistsSql, createTriggerPlayTasks_Insert_Abort_WhenOrderExistsSql,
       renamedForm(createTableProductSettingsSql, {{"ProductSettings", "NewProductSettings"}}),
       // Settings and play tasks are keyed by release key from now on; products stored before
       // release keys existed have none yet.
       "INSERT OR IGNORE INTO ReleaseKeys (key) SELECT 'zarn_' || productId FROM ProductSettings;",
       "INSERT INTO NewProductSettings (gameReleaseKey, selectedBuildId, branch, password, autoUpdate, cloudStorage, "
       "overlay, desktopShortcut, customLaunchParameters, selectedLaunchParameters) SELECT 'zarn_' || productId, "
       "selectedBuildId, branch, password, autoUpdate, cloudStorage, overlay, desktopShortcut, customLaunchParameters, "
       "selectedLaunchParameters FROM ProductSettings;",
       "DROP TABLE ProductSettings;", "ALTER TABLE NewProductSettings RENAME TO ProductSettings;",
       R"(CREATE TABLE NewProductLaunchParameters (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  productId INTEGER NOT NULL,
  ordering INTEGER NOT NULL,
  parameters TEXT NOT NULL,
  CONSTRAINT UK_ProductLaunchParameters_productId_ordering UNIQUE (productId, ordering),
  CONSTRAINT UK_ProductLaunchParameters_productId_parameters UNIQUE (productId, parameters));)",
       "INSERT INTO NewProductLaunchParameters (id, productId, ordering, parameters) "
       "SELECT id, productId, ordering, parameters FROM ProductLaunchParameters;",
       "DROP TABLE ProductLaunchParameters;",
       "ALTER TABLE NewProductLaunchParameters RENAME TO ProductLaunchParameters;",
       "INSERT INTO PlayTaskTypes (type) VALUES ('Custom');",
       // One task per linked executable of a game and user: the first is the primary one at
       // order 0, the others follow it, as the play-task triggers demand.
       rankedLinkedExecutablesSql,
       "INSERT INTO PlayTasks (gameReleaseKey, userId, \"order\", typeId, isPrimary) SELECT releaseKey, userId, "
       "rank, " +
           customType + ", rank = 0 FROM RankedLinkedExecutables ORDER BY releaseKey, userId, rank;",
       "INSERT INTO PlayTaskLaunchParameters (playTaskId, executablePath) SELECT PlayTasks.id, "
       "RankedLinkedExecutables.path FROM RankedLinkedExecutables JOIN PlayTasks ON PlayTasks.gameReleaseKey = "
       "RankedLinkedExecutables.releaseKey AND PlayTasks.userId = RankedLinkedExecutables.userId "
       "AND PlayTasks.\"order\" = RankedLinkedExecutables.rank;",
       "DROP TABLE RankedLinkedExecutables;", "DROP TABLE LinkedExecutables;",
       "INSERT OR IGNORE INTO ReleaseKeys (key) SELECT DISTINCT 'zarn_' || productId FROM ProductLaunchParameters;",
       // A task already holding the order for the game and user keeps it.
       "INSERT INTO PlayTasks (gameReleaseKey, userId, \"order\", typeId, isPrimary) SELECT DISTINCT 'zarn_' || "
       "ProductLaunchParameters.productId, Users.id, ProductLaunchParameters.ordering, " +
           customType +
           ", 0 FROM ProductLaunchParameters JOIN InstalledBaseProducts ON InstalledBaseProducts.productId = "
           "ProductLaunchParameters.productId CROSS JOIN Users CROSS JOIN ProductSettings WHERE NOT EXISTS (SELECT 1 "
           "FROM PlayTasks WHERE PlayTasks.gameReleaseKey = 'zarn_' || ProductLaunchParameters.productId AND "
           "PlayTasks.\"order\" = ProductLaunchParameters.ordering AND (PlayTasks.userId IS NULL OR PlayTasks.userId = "
           "Users.id));",
       "INSERT INTO PlayTaskLaunchParameters (playTaskId, executablePath, commandLineArgs) SELECT PlayTasks.id, "
       "InstalledBaseProducts.installationPath, ProductLaunchParameters.parameters FROM PlayTasks JOIN "
       "InstalledBaseProducts ON PlayTasks.gameReleaseKey = 'zarn_' || InstalledBaseProducts.productId JOIN "
       "ProductLaunchParameters ON ProductLaunchParameters.productId = InstalledBaseProducts.productId AND "
       "ProductLaunchParameters.ordering = PlayTasks.\"order\" WHERE NOT EXISTS (SELECT 1 FROM "
       "PlayTaskLaunchParameters "
       "WHERE PlayTaskLaunchParameters.playTaskId = PlayTasks.id);",
       "DROP TABLE ProductLaunchParameters;", createTableLibraryReleasesSql, createTableLicensedReleasesSql,
       createTableSubscriptionsSql, createTableSubscriptionReleasesSql,
       "INSERT OR IGNORE INTO LibraryReleases (id, userId, releaseKey) SELECT id, userId, releaseKey FROM OwnedGames;",
       "INSERT INTO LicensedReleases (libraryId, isOwned) SELECT id, 1 FROM LibraryReleases;", "DROP TABLE OwnedGames;",
       diskSizesWithCheckSql, renamedForm(createTableBuildsSql, {{"Builds", "NewBuilds"}}),
       "INSERT INTO NewBuilds (productId, manifest, createdAt) SELECT productId, manifest, createdAt FROM Builds "
       "WHERE productId IN (SELECT id FROM Products) AND trim(manifest) <> '';",
       "DROP TABLE IF EXISTS Builds;", "ALTER TABLE NewBuilds RENAME TO Builds;", "DROP TABLE IF EXISTS DBInfo;",
       createTableWebCacheSql,
       renamedForm(createTableWebCacheResourcesSql, {{"WebCacheResources", "NewWebCacheResources"}}),
       "INSERT OR IGNORE INTO WebCache (releaseKey, userId) SELECT releaseKey, userId FROM GamePieces;",
       "INSERT OR IGNORE INTO WebCache (releaseKey, userId) SELECT releaseKey, userId FROM WebCacheResources;",
       "INSERT INTO NewWebCacheResources (webCacheId, webCacheResourceTypeId, filename) SELECT WebCache.id, "
       "WebCacheResources.webCacheResourceTypeId, WebCacheResources.filename FROM WebCacheResources JOIN WebCache "
       "ON WebCache.releaseKey = WebCacheResources.releaseKey AND WebCache.userId = WebCacheResources.userId;",
       "DROP TABLE WebCacheResources;", "ALTER TABLE NewWebCacheResources RENAME TO WebCacheResources;"});
}

void upgradeFromVersion27(DatabaseSession& session) {
  // Rows repeated under one user and release (the old table had no unique key) become one.
  executeAll(session,
             {createTableLastPlayedDatesSql,
              "INSERT INTO LastPlayedDates (userId, gameReleaseKey, lastPlayedDate) SELECT userId, releaseKey, "
              "MAX(lastSessionEnd) FROM GameTimes WHERE lastSessionEnd IS NOT NULL GROUP BY userId, releaseKey;",
              renamedForm(createTableGameTimesSql, {{"GameTimes", "NewGameTimes"}}),
              "INSERT INTO NewGameTimes (userId, releaseKey, minutesInGame) SELECT userId, releaseKey, "
              "MAX(minutesInGame) FROM GameTimes GROUP BY userId, releaseKey;",
              "DROP TABLE GameTimes;", "ALTER TABLE NewGameTimes RENAME TO GameTimes;"});
}

void upgradeFromVersion28(DatabaseSession& session) {
  executeAll(session, {renamedForm(createTableDiskSizeSql, {{"DiskSizes", "NewDiskSizes"}}),
                       "INSERT INTO NewDiskSizes (gameReleaseKey, diskSize, diskDrive) "
                       "SELECT gameReleaseKey, diskSize, diskDrive FROM DiskSizes;",
                       "DROP TABLE DiskSizes;", "ALTER TABLE NewDiskSizes RENAME TO DiskSizes;",
                       createTableManuallyUninstalledDlcsSql});
}

void upgradeFromVersion29(DatabaseSession& session) {
  executeAll(session, {R"(CREATE TABLE OssanLauncherReleases (
  releaseKey TEXT NOT NULL,
  CONSTRAINT FK_OssanLauncherReleases_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_OssanLauncherReleases_releaseKey UNIQUE (releaseKey),
  CONSTRAINT CK_OssanLauncherReleases_releaseKey_zarn CHECK (releaseKey NOT LIKE 'zarn\_' ESCAPE '\'),
  CONSTRAINT CK_OssanLauncherReleases_releaseKey_generic CHECK (releaseKey NOT LIKE 'generic\_' ESCAPE '\'));)"});
}

void upgradeFromVersion30(DatabaseSession& session) { executeAll(session, {"DROP TABLE GameLinks;"}); }

void upgradeFromVersion31(DatabaseSession& session) {
  const TableRenames renames = {{"ProductConfiguration", "NewProductConfiguration"},
                                {"CloudSavesConfiguration", "NewCloudSavesConfiguration"},
                                {"CloudSavesLocations", "NewCloudSavesLocations"},
                                {"OverlayConfiguration", "NewOverlayConfiguration"}};
  // Only rows that reach a production configuration are carried over: the rows of the other
  // configurations and rows whose configuration is gone have no product to be keyed by.
  executeAll(
      session,
      {"DELETE FROM OverlayConfiguration WHERE productConfigurationId NOT IN "
       "(SELECT id FROM ProductConfiguration WHERE isProduction <> 0);",
       "DELETE FROM CloudSavesLocations WHERE productConfigurationId NOT IN "
       "(SELECT id FROM ProductConfiguration WHERE isProduction <> 0);",
       "DELETE FROM CloudSavesConfiguration WHERE productConfigurationId NOT IN "
       "(SELECT id FROM ProductConfiguration WHERE isProduction <> 0);",
       "DELETE FROM ProductConfiguration WHERE isProduction = 0;",
       renamedForm(createTableProductConfigurationSql, renames),
       renamedForm(createTableCloudSavesConfigurationSql, renames),
       renamedForm(createTableCloudSavesLocationsSql, renames),
       renamedForm(createTableOverlayConfigurationSql, renames),
       "INSERT INTO NewProductConfiguration (productId, createdAt) SELECT productId, createdAt FROM "
       "ProductConfiguration;",
       "INSERT INTO NewCloudSavesConfiguration (productId, enabled) SELECT ProductConfiguration.productId, "
       "CloudSavesConfiguration.enabled FROM CloudSavesConfiguration JOIN ProductConfiguration "
       "ON ProductConfiguration.id = CloudSavesConfiguration.productConfigurationId;",
       "INSERT INTO NewCloudSavesLocations (productId, location, name, regex) SELECT ProductConfiguration.productId, "
       "CloudSavesLocations.location, CloudSavesLocations.name, CloudSavesLocations.regex FROM CloudSavesLocations "
       "JOIN CloudSavesConfiguration ON CloudSavesConfiguration.productConfigurationId = "
       "CloudSavesLocations.productConfigurationId JOIN ProductConfiguration "
       "ON ProductConfiguration.id = CloudSavesLocations.productConfigurationId;",
       "INSERT INTO NewOverlayConfiguration (productId, isSupported, injectionMethod) SELECT "
       "ProductConfiguration.productId, OverlayConfiguration.isSupported, OverlayConfiguration.injectionMethod "
       "FROM OverlayConfiguration JOIN ProductConfiguration "
       "ON ProductConfiguration.id = OverlayConfiguration.productConfigurationId;",
       "DROP TABLE OverlayConfiguration;",
       "DROP TABLE CloudSavesLocations;",
       "DROP TABLE CloudSavesConfiguration;",
       "DROP TABLE ProductConfiguration;",
       "ALTER TABLE NewOverlayConfiguration RENAME TO OverlayConfiguration;",
       "ALTER TABLE NewCloudSavesLocations RENAME TO CloudSavesLocations;",
       "ALTER TABLE NewCloudSavesConfiguration RENAME TO CloudSavesConfiguration;",
       "ALTER TABLE NewProductConfiguration RENAME TO ProductConfiguration;",
       createTableInstallationConfigurationSql,
       createTableDlcInstallationConfigurationSql});
}

void upgradeFromVersion32(DatabaseSession& session) {
  // The details keep their ids, and with them the rest of their details, which would otherwise
  // go with the old table.
  executeAll(session,
             {renamedForm(createTableLimitedDetailsSql, {{"LimitedDetails", "LimitedDetailsWithoutResponse"}}),
              "INSERT INTO LimitedDetailsWithoutResponse (id, productId, languageId, is_production, stored_at, title, "
              "links, images) SELECT id, productId, languageId, is_production, stored_at, title, links, images "
              "FROM LimitedDetails;",
              renamedForm(createTableDetailsSql, {{"Details", "DetailsOfLimitedDetails"},
                                                  {"LimitedDetails", "LimitedDetailsWithoutResponse"}}),
              "INSERT INTO DetailsOfLimitedDetails SELECT * FROM Details "
              "WHERE limitedDetailsId IN (SELECT id FROM LimitedDetailsWithoutResponse);",
              "DROP VIEW IF EXISTS [Product Details View];", "DROP TABLE Details;", "DROP TABLE LimitedDetails;",
              "ALTER TABLE LimitedDetailsWithoutResponse RENAME TO LimitedDetails;",
              "ALTER TABLE DetailsOfLimitedDetails RENAME TO Details;", createViewProductDetailsSql,
              "DROP TABLE ProductDetailsResponse;", createTableDelayedAutoUpdatesSql});
}

void upgradeFromVersion33(DatabaseSession& session) {
  executeAll(session, {"ALTER TABLE ProductSettings ADD COLUMN areModsEnabled BOOLEAN;"});
}

void upgradeFromVersion34(DatabaseSession& session) {
  executeAll(session, {newGamePiecesByLanguageSql,
                       "INSERT INTO NewGamePieces (releaseKey, gamePieceTypeId, userId, value, languageId) "
                       "SELECT releaseKey, gamePieceTypeId, userId, value, NULL FROM GamePieces;",
                       "DROP TABLE GamePieces;", "ALTER TABLE NewGamePieces RENAME TO GamePieces;"});
}

void upgradeFromVersion35(DatabaseSession& session) {
  executeAll(
      session,
      {createTableRecentClientLanguagesSql,
       "INSERT INTO RecentClientLanguages (languageId) SELECT DISTINCT languageId FROM GamePieces "
       "WHERE languageId IS NOT NULL;",
       "INSERT OR IGNORE INTO RecentClientLanguages (languageId) SELECT DISTINCT language FROM LocalizedAchievements;",
       createTableUserRecentClientLanguagesSql,
       "INSERT INTO UserRecentClientLanguages (userId, languageId, lastUsed) SELECT Users.userId, "
       "RecentClientLanguages.languageId, DATETIME('now') FROM (SELECT DISTINCT userId FROM GamePieces "
       "WHERE userId IS NOT NULL) AS Users CROSS JOIN RecentClientLanguages;",
       renamedForm(createTableLocalizedAchievementsSql, {{"LocalizedAchievements", "NewLocalizedAchievements"}}),
       "INSERT INTO NewLocalizedAchievements (gameReleaseKey, apikey, name, description, languageId, isLocalized) "
       "SELECT gameReleaseKey, apikey, name, description, language, isLocalized FROM LocalizedAchievements;",
       "DROP TABLE LocalizedAchievements;", "ALTER TABLE NewLocalizedAchievements RENAME TO LocalizedAchievements;",
       renamedForm(createTableGamePiecesSql, {{"GamePieces", "NewGamePieces"}}),
       "INSERT INTO NewGamePieces (releaseKey, gamePieceTypeId, userId, value, languageId) "
       "SELECT releaseKey, gamePieceTypeId, userId, value, languageId FROM GamePieces;",
       "DROP TABLE GamePieces;", "ALTER TABLE NewGamePieces RENAME TO GamePieces;"});
}

void upgradeFromVersion36(DatabaseSession& session) { executeAll(session, {createTableOverlayConfigurationFlagsSql}); }

void upgradeFromVersion37(DatabaseSession& session) {
  executeAll(session, {createTableExperimentsSql, createTableUserExperimentsSql});
}

void upgradeFromVersion38(DatabaseSession& session) {
  executeAll(session, {"DROP TABLE OssanLauncherReleases;",
                       renamedForm(createTableProductSettingsSql, {{"ProductSettings", "NewProductSettings"}}),
                       "INSERT INTO NewProductSettings (gameReleaseKey, selectedBuildId, branch, password, autoUpdate, "
                       "cloudStorage, overlay, desktopShortcut, customLaunchParameters, selectedLaunchParameters) "
                       "SELECT gameReleaseKey, selectedBuildId, branch, password, autoUpdate, cloudStorage, overlay, "
                       "desktopShortcut, customLaunchParameters, selectedLaunchParameters FROM ProductSettings;",
                       "DROP TABLE ProductSettings;", "ALTER TABLE NewProductSettings RENAME TO ProductSettings;"});
}

}  // namespace tavrel::product_storage::tavrel_db::sql::internals
