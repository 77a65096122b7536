// Upgrade steps from version 1 to version 20 of the product database.

#include <Poco/Data/RecordSet.h>
#include <Poco/Exception.h>
#include <fmt/format.h>

#include "client_base/client_identity.h"
#include "fundamentals/language.h"
#include "fundamentals/string_algorithms.h"
#include "product_storage/product_authorization_secret.h"
#include "product_storage/tavrel_db_schema.h"
#include "product_storage/tavrel_db_upgrade.h"
#include "product_storage/tavrel_db_upgrade_steps.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_integrity.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::product_storage::tavrel_db::sql::internals {

using namespace Poco::Data::Keywords;
using service_library::Logger;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;

namespace {

// `Manifests` of versions 4 to 6, with its creation time.
constexpr const char* manifestsWithCreationTimeSql = R"(CREATE TABLE Manifests (
  productId INTEGER NOT NULL,
  hash VARCHAR NOT NULL,
  manifest TEXT NOT NULL,
  createdAt INT64 NOT NULL,
  CONSTRAINT FK_Manifests_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Manifests_productId UNIQUE (productId));)";

// `ProductConfiguration` of versions 9 to 31: one configuration per product and environment.
constexpr const char* productConfigurationByEnvironmentSql = R"(CREATE TABLE ProductConfiguration (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  productId INTEGER NOT NULL,
  isProduction BOOLEAN NOT NULL,
  createdAt TEXT NOT NULL,
  CONSTRAINT FK_ProductConfiguration_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ProductConfiguration_productId_isProduction UNIQUE (productId, isProduction));)";

constexpr const char* cloudSavesConfigurationWithCredentialsSql = R"(CREATE TABLE CloudSavesConfiguration (
  productConfigurationId INTEGER NOT NULL UNIQUE,
  enabled BOOLEAN NOT NULL,
  clientId TEXT NOT NULL,
  clientSecret TEXT NOT NULL,
  CONSTRAINT FK_CloudSavesConfiguration_productConfigurationId_ProductConfiguration_id FOREIGN KEY (productConfigurationId) REFERENCES ProductConfiguration (id) ON DELETE CASCADE ON UPDATE CASCADE);)";

// `CloudSavesLocations` of versions 9 to 31.
constexpr const char* cloudSavesLocationsByConfigurationSql = R"(CREATE TABLE CloudSavesLocations (
  productConfigurationId INTEGER NOT NULL,
  location TEXT NOT NULL,
  name TEXT NOT NULL,
  regex TEXT NULL,
  CONSTRAINT FK_CloudSavesLocations_productConfigurationId_CloudSavesConfiguration_productConfigurationId FOREIGN KEY (productConfigurationId) REFERENCES CloudSavesConfiguration (productConfigurationId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_CloudSavesLocations_productConfigurationId_location UNIQUE (productConfigurationId, location));)";

constexpr const char* overlayConfigurationByConfigurationSql = R"(CREATE TABLE OverlayConfiguration (
  productConfigurationId INTEGER NOT NULL UNIQUE,
  isSupported BOOLEAN NOT NULL,
  CONSTRAINT FK_OverlayConfiguration_productConfigurationId_ProductConfiguration_id FOREIGN KEY (productConfigurationId) REFERENCES ProductConfiguration (id) ON DELETE CASCADE ON UPDATE CASCADE);)";

// `LimitedDetails` of versions 11 to 32, pointing at the answer it came from.
constexpr const char* newLimitedDetailsWithResponseSql = R"(CREATE TABLE NewLimitedDetails (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  productId INTEGER NOT NULL,
  languageId INTEGER NOT NULL,
  is_production BOOLEAN NOT NULL,
  stored_at INT64 NOT NULL,
  title TEXT NULL,
  links TEXT NULL,
  images TEXT NULL,
  productDetailsResponseId INTEGER NULL,
  CONSTRAINT FK_LimitedDetails_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_LimitedDetails_languageId_Languages_id FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE RESTRICT ON UPDATE CASCADE,
  CONSTRAINT UK_LimitedDetails_productId_languageId_isproduction UNIQUE (productId, languageId, is_production),
  CONSTRAINT FK_LimitedDetails_productDetailsResponseId_ProductDetailsResponse_id FOREIGN KEY (productDetailsResponseId) REFERENCES ProductDetailsResponse (id) ON DELETE SET NULL ON UPDATE CASCADE);)";

constexpr const char* productDetailsViewWithResponseSql = R"(CREATE VIEW [Product Details View] AS
SELECT LimitedDetails.productId, LimitedDetails.stored_at, LimitedDetails.languageId, LimitedDetails.is_production,
  LimitedDetails.title, LimitedDetails.links, LimitedDetails.images, Details.availableLanguages, Details.downloads,
  Details.dlcDownloads, Details.relatedProducts, Details.dlcs, Details.screenshots, Details.videos, Details.changelog,
  Details.isPreorder, Details.releaseDate, Details.description, Details.slug, Details.contentSystemCompatibility,
  LimitedDetails.productDetailsResponseId
FROM LimitedDetails LEFT OUTER JOIN Details ON Details.limitedDetailsId = LimitedDetails.id;)";

// `ProductSettings` of versions 13 to 26, keyed by product id, with the launch-parameter choice.
constexpr const char* newProductSettingsByProductSql = R"(CREATE TABLE NewProductSettings (
  productId INTEGER NOT NULL PRIMARY KEY,
  selectedBuildId BIGINT NULL,
  branch TEXT NULL,
  password TEXT NULL,
  autoUpdate BOOLEAN NOT NULL,
  cloudStorage BOOLEAN NOT NULL,
  overlay BOOLEAN NOT NULL,
  desktopShortcut BOOLEAN NOT NULL,
  customLaunchParameters BOOLEAN NOT NULL,
  selectedLaunchParameters INTEGER NULL,
  CONSTRAINT FK_ProductSettings_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductSettings_selectedLaunchParameters_ProductLaunchParameters_id FOREIGN KEY (selectedLaunchParameters) REFERENCES ProductLaunchParameters (id) ON DELETE SET NULL ON UPDATE CASCADE);)";

constexpr const char* gamePiecesWithoutLanguageSql = R"(CREATE TABLE GamePieces (
  releaseKey TEXT NOT NULL,
  gamePieceTypeId INTEGER NOT NULL,
  userId INT64 NULL,
  value TEXT NOT NULL,
  CONSTRAINT FK_GamePieces_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_gamePieceTypeId_GamePieceTypes_id FOREIGN KEY (gamePieceTypeId) REFERENCES GamePieceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_GamePieces_releaseKey_gamePieceTypeId_userId UNIQUE (releaseKey, gamePieceTypeId, userId),
  CONSTRAINT CK_GamePieces_value CHECK (trim(value) <> ''),
  CONSTRAINT CK_GamePieces_userId CHECK (userId > 0 OR userId IS NULL));)";

// `LocalizedAchievements` of versions 17 to 35, in any language of the languages table.
constexpr const char* localizedAchievementsByLanguageSql = R"(CREATE TABLE LocalizedAchievements (
  gameReleaseKey TEXT NOT NULL,
  apikey TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT NULL,
  language INTEGER NOT NULL,
  isLocalized BOOLEAN NOT NULL,
  CONSTRAINT FK_LocalizedAchievements_gameReleaseKey_apikey_Achievements_gameReleaseKey_apikey FOREIGN KEY (gameReleaseKey, apikey) REFERENCES Achievements (gameReleaseKey, apikey) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_Achievements_language_Languages_id FOREIGN KEY (language) REFERENCES Languages (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Achievements_gameReleaseKey_apikey_language UNIQUE (gameReleaseKey, apikey, language));)";

void manifestsRebuiltWithChecks(DatabaseSession& session) {
  executeAll(
      session,
      {R"(CREATE TABLE NewManifests (
  productId INTEGER NOT NULL,
  hash VARCHAR NOT NULL,
  manifest TEXT NOT NULL,
  createdAt INT64 NOT NULL,
  CONSTRAINT FK_Manifests_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Manifests_productId UNIQUE (productId),
  CONSTRAINT CK_Manifests_hash CHECK (trim(hash) <> ''),
  CONSTRAINT CK_Manifests_manifest CHECK (trim(manifest) <> ''));)",
       "INSERT INTO NewManifests (productId, hash, manifest, createdAt) SELECT productId, hash, manifest, createdAt "
       "FROM Manifests WHERE trim(hash) <> '' AND trim(manifest) <> '';",
       "DROP TABLE IF EXISTS Manifests;", "ALTER TABLE NewManifests RENAME TO Manifests;"});
}

// A dependency's id in the new table: the first global one of its name, or its own row.
void moveDependency(DatabaseSession& session, const Poco::Data::Row& row) {
  auto id = sql_fundamentals::readColumn<std::uint32_t>(row, "id");
  auto productId = sql_fundamentals::readColumn<std::uint64_t>(row, "productId");
  auto name = sql_fundamentals::readColumn<std::string>(row, "dependencyName");
  auto path = sql_fundamentals::optionals::readNullableColumn<std::string>(row, "path").value_or("");
  auto argument = sql_fundamentals::optionals::readNullableColumn<std::string>(row, "argument").value_or("");
  bool global = client_base::isGlobalDependency(path);

  ReadStatement sameGlobal(session);
  sameGlobal >> "SELECT id FROM TEMPDependencies WHERE dependencyName = ? AND global = 1;", use(name), now;
  auto globals = sameGlobal.records();
  std::uint32_t dependencyId = id;
  if (global && globals.rowCount() > 0) {
    dependencyId = sql_fundamentals::readColumn<std::uint32_t>(globals.row(0), "id");
  } else {
    WriteStatement(session) << "INSERT INTO TEMPDependencies (id, dependencyName, path, argument, global) "
                               "VALUES (?, ?, ?, ?, ?);",
        use(id), use(name), use(path), use(argument), use(global), now;
  }
  WriteStatement(session) << "INSERT INTO ProductDependencies (productId, dependencyId) VALUES (?, ?);", use(productId),
      use(dependencyId), now;
}

void insertLanguageTable(DatabaseSession& session) {
  for (const auto& detail : fundamentals::language::allLanguageDetails()) {
    std::string code = detail.standardCode();
    std::string name = detail.englishName();
    WriteStatement(session) << "INSERT INTO TempNewLanguages (code, name) VALUES (?, ?);", use(code), use(name), now;
    for (const std::string_view legacyCode : detail.legacyCodes()) {
      std::string legacy(legacyCode);
      WriteStatement(session) << "INSERT INTO LegacyCodes (code, legacy) VALUES (?, ?);", use(code), use(legacy), now;
    }
  }
}

// Credentials moved out of the cloud-save configuration rest protected in their new table.
void copyProductAuthorizations(DatabaseSession& session) {
  ReadStatement credentials(session);
  credentials >>
      "SELECT ProductConfiguration.productId AS productId, ProductConfiguration.isProduction AS isProduction, "
      "CloudSavesConfiguration.clientId AS clientId, CloudSavesConfiguration.clientSecret AS clientSecret "
      "FROM CloudSavesConfiguration JOIN ProductConfiguration "
      "ON ProductConfiguration.id = CloudSavesConfiguration.productConfigurationId "
      "WHERE trim(CloudSavesConfiguration.clientId) <> '' AND trim(CloudSavesConfiguration.clientSecret) <> '';",
      now;
  for (const auto& row : credentials.records()) {
    auto productId = sql_fundamentals::readColumn<std::uint64_t>(row, "productId");
    auto isProduction = sql_fundamentals::readColumn<bool>(row, "isProduction");
    auto clientId = sql_fundamentals::readColumn<std::string>(row, "clientId");
    auto clientSecret = protectClientSecret(sql_fundamentals::readColumn<std::string>(row, "clientSecret"));
    WriteStatement(session) << "INSERT INTO ProductAuthorizations (productId, isProduction, clientId, clientSecret, "
                               "createdAt) VALUES (?, ?, ?, ?, DATETIME('now'));",
        use(productId), use(isProduction), use(clientId), use(clientSecret), now;
  }
}

}  // namespace

void upgradeFromVersion1(DatabaseSession& session) {
  executeAll(session, {"ALTER TABLE InstalledProducts RENAME TO InstalledBaseProducts;",
                       R"(CREATE TABLE TEMPInstalledBaseProducts (
  productId INTEGER NOT NULL,
  generation TINYINT NOT NULL,
  buildId BIGINT NOT NULL,
  languageId INTEGER NOT NULL,
  CONSTRAINT FK_InstalledBaseProducts_languageId_Languages_id FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE RESTRICT ON UPDATE CASCADE,
  CONSTRAINT FK_InstalledBaseProducts_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE);)",
                       "INSERT INTO TEMPInstalledBaseProducts (productId, generation, buildId, languageId) "
                       "SELECT productId, generation, buildId, languageId FROM InstalledBaseProducts;",
                       "DROP TABLE IF EXISTS InstalledBaseProducts;",
                       "ALTER TABLE TEMPInstalledBaseProducts RENAME TO InstalledBaseProducts;",
                       // What the later steps expect: keyed by product, without the cloud-save
                       // and overlay switches that version 8 adds.
                       R"(CREATE TABLE ProductSettings (
  productId INTEGER NOT NULL PRIMARY KEY,
  selectedBuildId BIGINT NULL,
  branch TEXT NULL,
  password TEXT NULL,
  autoUpdate BOOLEAN NOT NULL,
  desktopShortcut BOOLEAN NOT NULL,
  CONSTRAINT FK_ProductSettings_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE);)"});
}

void upgradeFromVersion2(DatabaseSession& session) {
  executeAll(session, {createTableProductDependenciesSql,
                       renamedForm(createTableDependenciesSql, {{"Dependencies", "TEMPDependencies"}})});
  ReadStatement dependencies(session);
  dependencies >> "SELECT id, productId, dependencyName, path, argument FROM Dependencies;", now;
  for (const auto& row : dependencies.records()) moveDependency(session, row);
  executeAll(session,
             {"DELETE FROM DependencyFiles WHERE dependencyId NOT IN (SELECT id FROM TEMPDependencies);",
              "DELETE FROM DependencyDirectories WHERE dependencyId NOT IN (SELECT id FROM TEMPDependencies);",
              "DELETE FROM DependencyFileChunkHashes WHERE productFileId NOT IN (SELECT id FROM DependencyFiles);",
              "DROP TABLE IF EXISTS Dependencies;", "ALTER TABLE TEMPDependencies RENAME TO Dependencies;"});
}

void upgradeFromVersion3(DatabaseSession& session) { executeAll(session, {manifestsWithCreationTimeSql}); }

void upgradeFromVersion4(DatabaseSession& session) {
  if (!sql_fundamentals::tableExists(session, "LimitedDetails")) executeAll(session, {createTableLimitedDetailsSql});
  executeAll(session, {createTableDetailsSql, createViewProductDetailsSql});
}

void upgradeFromVersion5(DatabaseSession& session) { executeAll(session, {createTableBuildsSql}); }

void upgradeFromVersion6(DatabaseSession& session) {
  if (!manifestsTableExists(session)) {
    Logger::Info("TavrelDb v3->v4 upgrade needed (since Manifests table does not exist).");
    // The nested step takes the write lock itself; a session cannot hold it twice.
    session.unlockWrite();
    {
      TavrelDbUpgrader<3> step(session);
      Logger::Info("Upgrading from version {}.", 3);
      step.pre();
      step.upgrade();
      step.post();
      Logger::Info("Upgraded to version {}.", 4);
    }
    session.lockWrite();
  }
  try {
    manifestsRebuiltWithChecks(session);
  } catch (const Poco::Exception& error) {
    throw sql_fundamentals::GeneralDatabaseError("Upgrading TavrelDB from V6 failed.", error);
  }
}

void upgradeFromVersion7(DatabaseSession& session) {
  executeAll(session, {"ALTER TABLE ProductSettings ADD COLUMN cloudStorage BOOLEAN NOT NULL DEFAULT 1;",
                       "ALTER TABLE ProductSettings ADD COLUMN overlay BOOLEAN NOT NULL DEFAULT 1;"});
  ReadStatement latinAmerican(session);
  latinAmerican >> "SELECT id FROM Languages WHERE code = 'es_mx';", now;
  if (latinAmerican.records().rowCount() == 1) {
    Logger::Debug("changing es_mx -> es_MX language code in tavrel.db");
    executeAll(session, {"UPDATE Languages SET code = 'es_MX' WHERE code = 'es_mx';"});
  }
}

void upgradeFromVersion8(DatabaseSession& session) {
  executeAll(session, {productConfigurationByEnvironmentSql, cloudSavesConfigurationWithCredentialsSql,
                       cloudSavesLocationsByConfigurationSql, overlayConfigurationByConfigurationSql});
}

void upgradeFromVersion9(DatabaseSession& session) {
  // Only when both codes exist: without "zh_Hans" the "cn" row is re-coded below instead.
  const char* bothChineseCodes =
      "EXISTS (SELECT 1 FROM Languages WHERE code = 'zh_Hans') AND EXISTS (SELECT 1 FROM Languages WHERE code = 'cn')";
  for (const char* table : {"InstalledBaseProducts", "LimitedDetails"}) {
    executeAll(session, {fmt::format("UPDATE {} SET languageId = (SELECT id FROM Languages WHERE code = 'zh_Hans') "
                                     "WHERE languageId = (SELECT id FROM Languages WHERE code = 'cn') AND {};",
                                     table, bothChineseCodes)});
  }
  executeAll(session, {fmt::format("DELETE FROM Languages WHERE code = 'cn' AND {};", bothChineseCodes),
                       "CREATE TEMPORARY TABLE TempNewLanguages (code TEXT NOT NULL, name TEXT NOT NULL, "
                       "CONSTRAINT UK_NewLanguages_code UNIQUE (code), CONSTRAINT UK_NewLanguages_name UNIQUE (name));",
                       "CREATE TEMPORARY TABLE LegacyCodes (code TEXT NOT NULL, legacy TEXT NOT NULL, "
                       "CONSTRAINT UK_LegacyCodes_code_legacy UNIQUE (code, legacy));",
                       renamedForm(createTableLanguagesSql, {{"Languages", "NewLanguages"}})});
  insertLanguageTable(session);
  // Codes compare without letter case, as language codes do everywhere: version 8 stored
  // "es_MX" where the table knows "es_mx".
  executeAll(session, {"INSERT INTO NewLanguages (id, name, code) "
                       "SELECT Languages.id, TempNewLanguages.name, TempNewLanguages.code "
                       "FROM Languages JOIN TempNewLanguages ON lower(Languages.code) = lower(TempNewLanguages.code) "
                       "OR EXISTS (SELECT 1 FROM LegacyCodes WHERE LegacyCodes.code = TempNewLanguages.code "
                       "AND lower(LegacyCodes.legacy) = lower(Languages.code)) "
                       "WHERE trim(Languages.code) <> '' AND trim(Languages.name) <> '';",
                       "DROP TABLE Languages;", "ALTER TABLE NewLanguages RENAME TO Languages;",
                       "DROP TABLE LegacyCodes;", "DROP TABLE TempNewLanguages;"});
}

void upgradeFromVersion10(DatabaseSession& session) {
  executeAll(session,
             {R"(CREATE TABLE ProductDetailsResponse (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  url TEXT NOT NULL UNIQUE,
  ETag TEXT NULL,
  nextId INTEGER NULL,
  CONSTRAINT FK_ProductDetailsResponse_nextId_ProductDetailsResponse_id FOREIGN KEY (nextId) REFERENCES ProductDetailsResponse (id) ON DELETE SET NULL ON UPDATE CASCADE);)",
              newLimitedDetailsWithResponseSql,
              "INSERT INTO NewLimitedDetails (id, productId, languageId, is_production, stored_at, title, links, "
              "images) SELECT id, productId, languageId, is_production, stored_at, title, links, images "
              "FROM LimitedDetails;",
              "DROP VIEW IF EXISTS [Product Details View];", "DROP TABLE LimitedDetails;",
              "ALTER TABLE NewLimitedDetails RENAME TO LimitedDetails;", productDetailsViewWithResponseSql});
}

void upgradeFromVersion11(DatabaseSession& session) {
  for (const char* table : {"LimitedDetails", "ProductConfiguration", "Manifests", "ProductSettings"}) {
    executeAll(
        session,
        {fmt::format("DELETE FROM {} WHERE productId NOT IN (SELECT productId FROM InstalledBaseProducts);", table)});
  }
  session.commit();
  Logger::Info("Temporarily disabling foreign keys.");
  sql_fundamentals::enableForeignKeys(session, false);
  session.begin();
  executeAll(session, {"DELETE FROM Products WHERE parentId IS NULL AND id NOT IN "
                       "(SELECT productId FROM InstalledBaseProducts);"});
  session.commit();
  sql_fundamentals::enableForeignKeys(session, true);
  session.begin();
  Logger::Info("Performing foreign key sanity check after database upgrade.");
  const auto [status, errors] = sql_fundamentals::foreignKeysIntegrityStatus(session);
  if (status != sql_fundamentals::DatabaseIntegrityStatus::Healthy) {
    throw sql_fundamentals::GeneralDatabaseError(
        fmt::format("Constraints violation during upgrade from version 11. Foreign key status {}. Errors: '{}'.",
                    status, fundamentals::string_algorithms::join(errors, "', '")));
  }
}

void upgradeFromVersion12(DatabaseSession& session) {
  executeAll(session, {R"(CREATE TABLE ProductLaunchParameters (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  productId INTEGER NOT NULL,
  ordering INTEGER NOT NULL,
  parameters TEXT NOT NULL,
  CONSTRAINT FK_ProductLaunchParameters_productId_ProductSettings_productId FOREIGN KEY (productId) REFERENCES ProductSettings (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ProductLaunchParameters_productId_ordering UNIQUE (productId, ordering),
  CONSTRAINT UK_ProductLaunchParameters_productId_parameters UNIQUE (productId, parameters));)",
                       newProductSettingsByProductSql,
                       "INSERT INTO NewProductSettings (productId, selectedBuildId, branch, password, autoUpdate, "
                       "cloudStorage, overlay, desktopShortcut, customLaunchParameters, selectedLaunchParameters) "
                       "SELECT productId, selectedBuildId, branch, password, autoUpdate, cloudStorage, overlay, "
                       "desktopShortcut, 0, NULL FROM ProductSettings;",
                       "DROP TABLE ProductSettings;", "ALTER TABLE NewProductSettings RENAME TO ProductSettings;"});
}

void upgradeFromVersion13(DatabaseSession& session) {
  executeAll(session, {createTableProductAuthorizationsSql, R"(CREATE TABLE NewCloudSavesConfiguration (
  productConfigurationId INTEGER NOT NULL UNIQUE,
  enabled BOOLEAN NOT NULL,
  CONSTRAINT FK_CloudSavesConfiguration_productConfigurationId_ProductConfiguration_id FOREIGN KEY (productConfigurationId) REFERENCES ProductConfiguration (id) ON DELETE CASCADE ON UPDATE CASCADE);)",
                       "INSERT INTO NewCloudSavesConfiguration (productConfigurationId, enabled) "
                       "SELECT productConfigurationId, enabled FROM CloudSavesConfiguration;"});
  copyProductAuthorizations(session);
  executeAll(session,
             {"DROP TABLE CloudSavesConfiguration;",
              "ALTER TABLE NewCloudSavesConfiguration RENAME TO CloudSavesConfiguration;",
              renamedForm(createTableManifestsSql, {{"Manifests", "NewManifests"}}),
              "INSERT INTO NewManifests (productId, hash, manifest) SELECT productId, hash, manifest FROM Manifests;",
              "DROP TABLE Manifests;", "ALTER TABLE NewManifests RENAME TO Manifests;", createTableUsersSql,
              R"(CREATE TABLE PendingGameSessions (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  userId INT64 NOT NULL,
  productId INTEGER NOT NULL,
  timeInGame INTEGER NOT NULL,
  CONSTRAINT FK_PendingGameSessions_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PendingGameSessions_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE);)"});
}

void upgradeFromVersion14(DatabaseSession& session) {
  executeAll(session, {"ALTER TABLE OverlayConfiguration ADD COLUMN injectionMethod TEXT NOT NULL DEFAULT 'default';"});
}

void upgradeFromVersion15(DatabaseSession& session) {
  if (sql_fundamentals::journalMode(session) != sql_fundamentals::JournalModes::Memory) {
    session.commit();
    sql_fundamentals::activateWal(session);
    session.begin();
  }
  executeAll(
      session,
      {renamedForm(createTableProductsSql, {{"Products", "ProductsNew"}}),
       "INSERT INTO ProductsNew (id, parentId) SELECT id, parentId FROM Products;", "DROP TABLE Products;",
       "ALTER TABLE ProductsNew RENAME TO Products;", createTableProductStatesSql, createTableAvailableLanguagesSql,
       createTableModificationTargetsSql, createTableBaseModificationTargetsSql, createTableInstalledProductsSql,
       createTableImportedLatestBuildIdsSql, createTableCloudSynchronisationsSql,
       renamedForm(withoutColumn(createTableInstalledBaseProductsSql, "installationDate"),
                   {{"InstalledBaseProducts", "InstalledBaseProductsNew"}}),
       "INSERT INTO AvailableLanguages (productId, buildId, languageId) "
       "SELECT productId, buildId, languageId FROM InstalledBaseProducts;",
       "INSERT INTO InstalledProducts (productId) SELECT productId FROM InstalledBaseProducts;",
       "INSERT INTO InstalledBaseProductsNew (productId, generation, languageId, installationPath, "
       "installationId, buildId, branch) SELECT InstalledBaseProducts.productId, InstalledBaseProducts.generation, "
       "AvailableLanguages.languageId, 'Will be set upon data migration.', InstalledBaseProducts.productId, "
       "InstalledBaseProducts.buildId, NULL FROM InstalledBaseProducts JOIN AvailableLanguages "
       "ON AvailableLanguages.productId = InstalledBaseProducts.productId;",
       "DROP TABLE InstalledBaseProducts;", "ALTER TABLE InstalledBaseProductsNew RENAME TO InstalledBaseProducts;"});
}

void upgradeFromVersion16(DatabaseSession& session) {
  executeAll(
      session,
      {createTablePlatformsSql, createTableInstalledExternalProductsSql, R"(CREATE TABLE ReleaseKeys (
  key TEXT NOT NULL PRIMARY KEY,
  CONSTRAINT CK_ReleaseKeys_key CHECK (trim(key) <> ''));)",
       createTableProductsToReleaseKeysSql, R"(CREATE TABLE GameTimes (
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  minutesInGame INTEGER NOT NULL,
  lastSessionEnd TEXT NULL,
  CONSTRAINT FK_GameTimes_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GameTimes_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_GameTimes_minutesInGame CHECK (minutesInGame >= 0));)",
       createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql,
       createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql,
       createTriggerProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql,
       createTriggerProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql,
       // The triggers keep the mapping of products added from now on; the
       // products already stored get theirs here.
       "INSERT OR IGNORE INTO ReleaseKeys (key) SELECT 'zarn_' || id FROM Products;",
       "INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey) "
       "SELECT NULL, id, 'zarn_' || id FROM Products;",
       createTableGamePieceTypesSql, gamePiecesWithoutLanguageSql,
       R"(CREATE TRIGGER GamePieces_Insert_ReleaseKeys_WhenMissingKey BEFORE INSERT ON GamePieces FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM ReleaseKeys WHERE key = NEW.releaseKey)
BEGIN
  INSERT INTO ReleaseKeys (key) VALUES (NEW.releaseKey);
END;)",
       R"(CREATE TABLE OwnedGames (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  isProduction BOOLEAN NOT NULL,
  CONSTRAINT FK_OwnedGames_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_OwnedGames_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_OwnedGames_userId_key_isProduction UNIQUE (userId, releaseKey, isProduction));)",
       R"(CREATE TABLE GameLinks (
  releaseKey TEXT NOT NULL,
  userId INT64 NOT NULL,
  gameId TEXT NULL,
  CONSTRAINT FK_GameLinks_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GameLinks_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_GameLinks_releaseKey_userId UNIQUE (releaseKey, userId));)",
       createTableFriendsRecentPlaySessionsSql, R"(CREATE TABLE NewPendingGameSessions (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  userId INT64 NOT NULL,
  productId INTEGER NOT NULL,
  timeInGame INTEGER NOT NULL,
  sessionEnd TEXT NOT NULL,
  CONSTRAINT FK_PendingGameSessions_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PendingGameSessions_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_PendingGameSessions_userId_productId_sessionEnd UNIQUE (userId, productId, sessionEnd));)",
       // The end of a session was not recorded before. Every session ends at the time of
       // the upgrade, earlier sessions of the same user and product one second apart,
       // so that they stay distinct under the new unique key.
       "INSERT INTO NewPendingGameSessions (id, userId, productId, timeInGame, sessionEnd) "
       "SELECT id, userId, productId, timeInGame, DATETIME('now', printf('-%d seconds', "
       "(SELECT COUNT(*) FROM PendingGameSessions AS later WHERE later.userId = PendingGameSessions.userId "
       "AND later.productId = PendingGameSessions.productId AND later.id > PendingGameSessions.id))) "
       "FROM PendingGameSessions;",
       "DROP TABLE PendingGameSessions;", "ALTER TABLE NewPendingGameSessions RENAME TO PendingGameSessions;",
       renamedForm(createTableInstalledBaseProductsSql, {{"InstalledBaseProducts", "NewInstalledBaseProducts"}}),
       "INSERT INTO NewInstalledBaseProducts (productId, generation, languageId, installationPath, "
       "installationId, buildId, branch, installationDate) SELECT productId, generation, languageId, "
       "installationPath, installationId, buildId, branch, NULL FROM InstalledBaseProducts;",
       "DROP TABLE InstalledBaseProducts;", "ALTER TABLE NewInstalledBaseProducts RENAME TO InstalledBaseProducts;",
       R"(CREATE TABLE OriginalGameLinks (
  releaseKey TEXT NOT NULL,
  gameId TEXT NULL,
  CONSTRAINT FK_OriginalGameLinks_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_OriginalGameLinks_releaseKey UNIQUE (releaseKey));)",
       withoutColumn(createTableAchievementsSql, "backendId"), localizedAchievementsByLanguageSql,
       createTableUserAchievementsSql, R"(CREATE TABLE LinkedExecutables (
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  path TEXT NOT NULL,
  CONSTRAINT FK_LinkedExecutables_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_LinkedExecutables_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_LinkedExecutables_releaseKey CHECK (releaseKey LIKE 'generic_%'),
  CONSTRAINT CK_LinkedExecutables_path CHECK (trim(path) <> ''));)",
       createTableGamePieceCacheUpdateDatesSql, R"(CREATE TABLE ProductPurchaseDates (
  timestamp TEXT NOT NULL,
  gameReleaseKey TEXT NOT NULL,
  userId INT64 NOT NULL,
  CONSTRAINT FK_ProductPurchaseDates_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductPurchaseDates_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ProductPurchaseDates_gameReleaseKey_userId UNIQUE (gameReleaseKey, userId));)",
       R"(CREATE TABLE Plugins (
  userId INT64 NOT NULL,
  pluginPlatform TEXT NOT NULL,
  pluginId TEXT NOT NULL,
  CONSTRAINT FK_Plugins_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Plugins_userId_pluginPlatform UNIQUE (userId, pluginPlatform));)"});
}

void upgradeFromVersion17(DatabaseSession& session) {
  executeAll(session, {createTableQueryPieceTypesSql,
                       withName(createTableQueryPiecesSql, "CK_QueryPieces_createdAt", "CK_QueryPieces_createdAtreq"),
                       createTableQueryPieceParameterNamesSql, createTableQueryPieceParametersSql});
}

void upgradeFromVersion18(DatabaseSession& session) {
  executeAll(session,
             {renamedForm(createTableProductPurchaseDates, {{"ProductPurchaseDates", "NewProductPurchaseDates"}}),
              "DROP TABLE IF EXISTS ProductPurchaseDates;",
              "ALTER TABLE NewProductPurchaseDates RENAME TO ProductPurchaseDates;"});
}

void upgradeFromVersion19(DatabaseSession& session) {
  executeAll(session, {withoutColumn(createTableReleasePropertiesSql, "gameId")});
}

}  // namespace tavrel::product_storage::tavrel_db::sql::internals
