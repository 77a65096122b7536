#pragma once
// The product database as older clients left it: every table, trigger and view of versions 1 to
// 38 with the version range in which it had that form, and a few rows per form that the schema
// of its time accepts. Forms that version 39 still has are taken from a new database (checked
// against the schema on its own); the others are written out here from the upgrade steps'
// descriptions. The rows describe one user (7) with one installed game (10) and its DLC (11),
// linked accounts, pieces, play tasks and web data, so that every table has something to keep.
//
//   auto session = ...;                                      // an empty file
//   buildDatabaseOfVersion(session, 12, currentForms);       // a database as version 12 left it
//   for (const auto& check : survivorChecks) if (check.appliesFrom(12)) ...

#include <map>
#include <string>
#include <vector>

#include <Poco/Data/Session.h>

namespace tavrel::product_storage::test_support {

struct SchemaForm {
  std::string name;
  unsigned first;
  unsigned last;
  // Empty: the form of version 39, read from a new database.
  std::string sql;
  std::vector<std::string> rows;
};

// Rows that must be there after an upgrade from any version in [first, last].
struct SurvivorCheck {
  unsigned first;
  unsigned last;
  std::string countSql;
  long long count;
};

inline const char* const sometime = "'2020-01-02 03:04:05'";

inline std::string at(const std::string& sql) {
  std::string result = sql;
  for (auto position = result.find("{when}"); position != std::string::npos; position = result.find("{when}")) {
    result.replace(position, 6, sometime);
  }
  return result;
}

inline const std::vector<SchemaForm>& schemaHistory() {
  static const std::vector<SchemaForm> history = {
      // Languages: older codes until version 9 rebuilds the table from the language table.
      {"Languages",
       1,
       7,
       "",
       {"INSERT INTO Languages (id, name, code) VALUES (1, 'English', 'en'), (2, 'German', 'de'), (3, 'Chinese', "
        "'cn'), "
        "(4, 'Chinese Simplified', 'zh_Hans'), (5, 'Latin American Spanish', 'es_mx');"}},
      {"Languages",
       8,
       9,
       "",
       {"INSERT INTO Languages (id, name, code) VALUES (1, 'English', 'en'), (2, 'German', 'de'), (3, 'Chinese', "
        "'cn'), "
        "(4, 'Chinese Simplified', 'zh_Hans'), (5, 'Latin American Spanish', 'es_MX');"}},
      {"Languages",
       10,
       39,
       "",
       {"INSERT INTO Languages (id, name, code) VALUES (1, 'English', 'en-US'), (2, 'German', 'de-DE'), "
        "(4, 'Chinese (Simplified)', 'zh-Hans'), (5, 'Latin American Spanish', 'es-MX');"}},

      {"Products",
       1,
       15,
       "CREATE TABLE Products (id INTEGER NOT NULL PRIMARY KEY, name TEXT NOT NULL, parentId INTEGER NULL, "
       "CONSTRAINT FK_Products_parentId_Products_id FOREIGN KEY (parentId) REFERENCES Products (id) ON DELETE CASCADE "
       "ON UPDATE CASCADE);",
       {"INSERT INTO Products (id, name, parentId) VALUES (10, 'Game', NULL), (11, 'Expansion', 10);"}},
      {"Products",
       16,
       39,
       "",
       {"INSERT INTO Products (id, name, parentId) VALUES (10, NULL, NULL), (11, 'Expansion', 10);"}},

      {"InstalledProducts",
       1,
       1,
       "CREATE TABLE InstalledProducts (productId INTEGER NOT NULL, generation TINYINT NOT NULL, buildId BIGINT NOT "
       "NULL, "
       "languageId INTEGER NOT NULL, FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE "
       "CASCADE, FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE RESTRICT ON UPDATE CASCADE);",
       {"INSERT INTO InstalledProducts (productId, generation, buildId, languageId) VALUES (10, 2, 100, 3);"}},
      {"InstalledProducts", 16, 39, "", {"INSERT INTO InstalledProducts (productId) VALUES (10);"}},

      {"InstalledBaseProducts",
       2,
       9,
       "CREATE TABLE InstalledBaseProducts (productId INTEGER NOT NULL, generation TINYINT NOT NULL, buildId BIGINT "
       "NOT "
       "NULL, languageId INTEGER NOT NULL, CONSTRAINT FK_InstalledBaseProducts_languageId_Languages_id FOREIGN KEY "
       "(languageId) REFERENCES Languages (id) ON DELETE RESTRICT ON UPDATE CASCADE, CONSTRAINT "
       "FK_InstalledBaseProducts_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE "
       "CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO InstalledBaseProducts (productId, generation, buildId, languageId) VALUES (10, 2, 100, 3);"}},
      {"InstalledBaseProducts",
       10,
       15,
       "CREATE TABLE InstalledBaseProducts (productId INTEGER NOT NULL, generation TINYINT NOT NULL, buildId BIGINT "
       "NOT "
       "NULL, languageId INTEGER NOT NULL, CONSTRAINT FK_InstalledBaseProducts_languageId_Languages_id FOREIGN KEY "
       "(languageId) REFERENCES Languages (id) ON DELETE RESTRICT ON UPDATE CASCADE, CONSTRAINT "
       "FK_InstalledBaseProducts_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE "
       "CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO InstalledBaseProducts (productId, generation, buildId, languageId) VALUES (10, 2, 100, 4);"}},
      {"InstalledBaseProducts",
       16,
       16,
       "CREATE TABLE InstalledBaseProducts (productId INTEGER NOT NULL, generation INTEGER NOT NULL, languageId "
       "INTEGER "
       "NOT NULL, installationPath TEXT NOT NULL, installationId INT64 NOT NULL, buildId INT64 NULL, branch TEXT NULL, "
       "CONSTRAINT "
       "FK_InstalledBaseProducts_productId_buildId_languageId_AvailableLanguages_productId_buildId_languageId "
       "FOREIGN KEY (productId, buildId, languageId) REFERENCES AvailableLanguages (productId, buildId, languageId) ON "
       "DELETE RESTRICT ON UPDATE CASCADE, CONSTRAINT FK_InstalledBaseProducts_productId_InstalledProducts_productId "
       "FOREIGN KEY (productId) REFERENCES InstalledProducts (productId) ON DELETE CASCADE ON UPDATE CASCADE, "
       "CONSTRAINT UQ_InstalledBaseProducts_installationId UNIQUE (installationId), CONSTRAINT "
       "UQ_InstalledBaseProducts_productId UNIQUE (productId));",
       {"INSERT INTO InstalledBaseProducts (productId, generation, languageId, installationPath, installationId, "
        "buildId) VALUES (10, 2, 4, '/games/Game', 1000, 100);"}},
      {"InstalledBaseProducts",
       17,
       39,
       "",
       {at("INSERT INTO InstalledBaseProducts (productId, generation, languageId, installationPath, installationId, "
           "buildId, installationDate) VALUES (10, 2, 4, '/games/Game', 1000, 100, {when});")}},

      {"ProductSettings",
       2,
       7,
       "CREATE TABLE ProductSettings (productId INTEGER NOT NULL PRIMARY KEY, selectedBuildId BIGINT NULL, branch TEXT "
       "NULL, password TEXT NULL, autoUpdate BOOLEAN NOT NULL, desktopShortcut BOOLEAN NOT NULL, FOREIGN KEY "
       "(productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO ProductSettings (productId, branch, password, autoUpdate, desktopShortcut) "
        "VALUES (10, 'beta', 'pw', 1, 0);"}},
      {"ProductSettings",
       8,
       12,
       "CREATE TABLE ProductSettings (productId INTEGER NOT NULL PRIMARY KEY, selectedBuildId BIGINT NULL, branch TEXT "
       "NULL, password TEXT NULL, autoUpdate BOOLEAN NOT NULL, desktopShortcut BOOLEAN NOT NULL, cloudStorage BOOLEAN "
       "NOT NULL DEFAULT 1, overlay BOOLEAN NOT NULL DEFAULT 1, FOREIGN KEY (productId) REFERENCES Products (id) ON "
       "DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO ProductSettings (productId, branch, password, autoUpdate, desktopShortcut, overlay) "
        "VALUES (10, 'beta', 'pw', 1, 0, 0);"}},
      {"ProductSettings",
       13,
       26,
       "CREATE TABLE ProductSettings (productId INTEGER NOT NULL PRIMARY KEY, selectedBuildId BIGINT, branch TEXT, "
       "password TEXT, autoUpdate BOOLEAN NOT NULL, cloudStorage BOOLEAN NOT NULL, overlay BOOLEAN NOT NULL, "
       "desktopShortcut BOOLEAN NOT NULL, customLaunchParameters BOOLEAN NOT NULL, selectedLaunchParameters INTEGER, "
       "CONSTRAINT FK_ProductSettings_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE "
       "CASCADE ON UPDATE CASCADE, CONSTRAINT FK_ProductSettings_selectedLaunchParameters_ProductLaunchParameters_id "
       "FOREIGN KEY (selectedLaunchParameters) REFERENCES ProductLaunchParameters (id) ON DELETE SET NULL ON UPDATE "
       "CASCADE);",
       {"INSERT INTO ProductSettings (productId, branch, password, autoUpdate, cloudStorage, overlay, desktopShortcut, "
        "customLaunchParameters, selectedLaunchParameters) VALUES (10, 'beta', 'pw', 1, 1, 0, 0, 1, 1);"}},
      {"ProductSettings",
       27,
       33,
       "",
       {"INSERT INTO ProductSettings (gameReleaseKey, branch, password, autoUpdate, cloudStorage, overlay, "
        "desktopShortcut, customLaunchParameters) VALUES ('zarn_10', 'beta', 'pw', 1, 1, 0, 0, 1);"}},
      {"ProductSettings",
       34,
       38,
       "CREATE TABLE ProductSettings (gameReleaseKey TEXT NOT NULL PRIMARY KEY, selectedBuildId BIGINT NULL, branch "
       "TEXT NULL, password TEXT NULL, autoUpdate BOOLEAN NOT NULL, cloudStorage BOOLEAN NOT NULL, overlay BOOLEAN NOT "
       "NULL, desktopShortcut BOOLEAN NOT NULL, customLaunchParameters BOOLEAN NOT NULL, selectedLaunchParameters "
       "INTEGER NULL, areModsEnabled BOOLEAN, CONSTRAINT FK_ProductSettings_gameReleaseKey_ReleaseKeys_key FOREIGN KEY "
       "(gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO ProductSettings (gameReleaseKey, branch, password, autoUpdate, cloudStorage, overlay, "
        "desktopShortcut, customLaunchParameters, areModsEnabled) VALUES ('zarn_10', 'beta', 'pw', 1, 1, 0, 0, 1, "
        "1);"}},

      {"ProductLaunchParameters",
       13,
       26,
       "CREATE TABLE ProductLaunchParameters (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, productId INTEGER NOT "
       "NULL, "
       "ordering INTEGER NOT NULL, parameters TEXT NOT NULL, CONSTRAINT "
       "FK_ProductLaunchParameters_productId_ProductSettings_productId FOREIGN KEY (productId) REFERENCES "
       "ProductSettings (productId) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "UK_ProductLaunchParameters_productId_ordering UNIQUE (productId, ordering), CONSTRAINT "
       "UK_ProductLaunchParameters_productId_parameters UNIQUE (productId, parameters));",
       {"INSERT INTO ProductLaunchParameters (id, productId, ordering, parameters) VALUES (1, 10, 0, '-fullscreen');"}},

      {"Dependencies",
       1,
       2,
       "CREATE TABLE Dependencies (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, productId INTEGER NOT NULL, "
       "dependencyName VARCHAR NOT NULL, path TEXT NULL, argument VARCHAR NULL, FOREIGN KEY (productId) REFERENCES "
       "Products (id) ON DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO Dependencies (id, productId, dependencyName, path, argument) VALUES "
        "(1, 10, 'DirectX', '__redist/DirectX', '/silent'), (2, 10, 'Local', 'bin/local', NULL);"}},
      {"Dependencies",
       3,
       39,
       "",
       {"INSERT INTO Dependencies (id, dependencyName, path, argument, global) VALUES "
        "(1, 'DirectX', '__redist/DirectX', '/silent', 1), (2, 'Local', 'bin/local', '', 0);"}},
      {"ProductDependencies",
       3,
       39,
       "",
       {"INSERT INTO ProductDependencies (productId, dependencyId) VALUES (10, 1), (10, 2);"}},

      {"GameFiles",
       1,
       39,
       "",
       {"INSERT INTO GameFiles (id, installPath, productId, hash, fileAttribute) VALUES (1, 'game.bin', 10, 'h', 0), "
        "(2, 'dlc.bin', 11, 'h', 0);"}},
      {"SupportFiles",
       1,
       39,
       "",
       {"INSERT INTO SupportFiles (id, installPath, productId, hash, fileAttribute) VALUES (1, 'support', 10, 'h', "
        "0);"}},
      {"ExecutableSupportFiles",
       1,
       39,
       "",
       {"INSERT INTO ExecutableSupportFiles (id, installPath, productId, hash, hidden) VALUES (1, 'setup', 10, 'h', "
        "0);"}},
      {"DependencyFiles",
       1,
       39,
       "",
       {"INSERT INTO DependencyFiles (id, installPath, dependencyId, hash, fileAttribute) VALUES "
        "(1, 'dx.dll', 1, 'h', 0), (2, 'local.dll', 2, 'h', 0);"}},
      {"DependencyDirectories",
       1,
       39,
       "",
       {"INSERT INTO DependencyDirectories (id, installPath, dependencyId) VALUES (1, 'dx', 1), (2, 'local', 2);"}},
      {"SymbolicLinks",
       1,
       39,
       "",
       {"INSERT INTO SymbolicLinks (id, installPath, targetPath, productId) VALUES (1, 'link', 'game.bin', 10);"}},
      {"Directories", 1, 39, "", {"INSERT INTO Directories (id, installPath, productId) VALUES (1, 'data', 10);"}},
      {"SupportDirectories",
       1,
       39,
       "",
       {"INSERT INTO SupportDirectories (id, installPath, productId) VALUES (1, 'support', 10);"}},
      {"GameFileChunkHashes",
       1,
       39,
       "",
       {"INSERT INTO GameFileChunkHashes VALUES (1, 'c', 60, 'm', 100, 0, 0), (2, 'c', 30, 'm', 50, 0, 0);"}},
      {"SupportFileChunkHashes", 1, 39, "", {"INSERT INTO SupportFileChunkHashes VALUES (1, 'c', 6, 'm', 10, 0, 0);"}},
      {"ExecutableSupportFileChunkHashes",
       1,
       39,
       "",
       {"INSERT INTO ExecutableSupportFileChunkHashes VALUES (1, 'c', 6, 'm', 10, 0, 0);"}},
      {"DependencyFileChunkHashes",
       1,
       39,
       "",
       {"INSERT INTO DependencyFileChunkHashes VALUES (1, 'c', 6, 'm', 10, 0, 0);"}},

      {"Manifests",
       4,
       6,
       "CREATE TABLE Manifests (productId INTEGER NOT NULL, hash VARCHAR NOT NULL, manifest TEXT NOT NULL, createdAt "
       "INT64 NOT NULL, CONSTRAINT FK_Manifests_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) "
       "ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT UK_Manifests_productId UNIQUE (productId));",
       {"INSERT INTO Manifests (productId, hash, manifest, createdAt) VALUES (10, 'hash', '{}', 1);"}},
      {"Manifests",
       7,
       13,
       "CREATE TABLE Manifests (productId INTEGER NOT NULL, hash VARCHAR NOT NULL, manifest TEXT NOT NULL, createdAt "
       "INT64 NOT NULL, CONSTRAINT FK_Manifests_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) "
       "ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT UK_Manifests_productId UNIQUE (productId), CONSTRAINT "
       "CK_Manifests_hash CHECK (trim(hash) <> ''), CONSTRAINT CK_Manifests_manifest CHECK (trim(manifest) <> ''));",
       {"INSERT INTO Manifests (productId, hash, manifest, createdAt) VALUES (10, 'hash', '{}', 1);"}},
      {"Manifests", 14, 39, "", {"INSERT INTO Manifests (productId, hash, manifest) VALUES (10, 'hash', '{}');"}},

      {"LimitedDetails",
       5,
       10,
       "",
       {"INSERT INTO LimitedDetails (id, productId, languageId, is_production, stored_at, title) "
        "VALUES (1, 10, 1, 1, 100, 'Title');"}},
      {"ProductDetailsResponse",
       11,
       32,
       "CREATE TABLE ProductDetailsResponse (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, url TEXT NOT NULL UNIQUE, "
       "ETag TEXT, nextId INTEGER, CONSTRAINT FK_ProductDetailsResponse_nextId_ProductDetailsResponse_id FOREIGN KEY "
       "(nextId) REFERENCES ProductDetailsResponse (id) ON DELETE SET NULL ON UPDATE CASCADE);",
       {"INSERT INTO ProductDetailsResponse (id, url) VALUES (1, 'https://api.example/products/10');"}},
      {"LimitedDetails",
       11,
       32,
       "CREATE TABLE LimitedDetails (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, productId INTEGER NOT NULL, "
       "languageId INTEGER NOT NULL, is_production BOOLEAN NOT NULL, stored_at INT64 NOT NULL, title TEXT NULL, links "
       "TEXT NULL, images TEXT NULL, productDetailsResponseId INTEGER, CONSTRAINT "
       "FK_LimitedDetails_productId_Products_id "
       "FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_LimitedDetails_languageId_Languages_id FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE "
       "RESTRICT "
       "ON UPDATE CASCADE, CONSTRAINT UK_LimitedDetails_productId_languageId_isproduction UNIQUE (productId, "
       "languageId, "
       "is_production), CONSTRAINT FK_LimitedDetails_productDetailsResponseId_ProductDetailsResponse_id FOREIGN KEY "
       "(productDetailsResponseId) REFERENCES ProductDetailsResponse (id) ON DELETE SET NULL ON UPDATE CASCADE);",
       {"INSERT INTO LimitedDetails (id, productId, languageId, is_production, stored_at, title, "
        "productDetailsResponseId) VALUES (1, 10, 1, 1, 100, 'Title', 1);"}},
      {"LimitedDetails",
       33,
       39,
       "",
       {"INSERT INTO LimitedDetails (id, productId, languageId, is_production, stored_at, title) "
        "VALUES (1, 10, 1, 1, 100, 'Title');"}},
      {"Details", 5, 39, "", {"INSERT INTO Details (limitedDetailsId, slug) VALUES (1, 'game');"}},
      {"Product Details View", 5, 10, "", {}},
      {"Product Details View",
       11,
       32,
       "CREATE VIEW [Product Details View] AS SELECT LimitedDetails.productId, LimitedDetails.stored_at, "
       "LimitedDetails.languageId, LimitedDetails.is_production, LimitedDetails.title, LimitedDetails.links, "
       "LimitedDetails.images, Details.availableLanguages, Details.downloads, Details.dlcDownloads, "
       "Details.relatedProducts, Details.dlcs, Details.screenshots, Details.videos, Details.changelog, "
       "Details.isPreorder, Details.releaseDate, Details.description, Details.slug, "
       "Details.contentSystemCompatibility, "
       "LimitedDetails.productDetailsResponseId FROM LimitedDetails LEFT OUTER JOIN Details ON "
       "Details.limitedDetailsId = LimitedDetails.id;",
       {}},
      {"Product Details View", 33, 39, "", {}},

      {"Builds",
       6,
       39,
       "",
       {"INSERT INTO Builds (productId, manifest, createdAt) VALUES (10, '{\"items\":[]}', 27000000);"}},

      {"ProductConfiguration",
       9,
       31,
       "CREATE TABLE ProductConfiguration (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, productId INTEGER NOT NULL, "
       "isProduction BOOLEAN NOT NULL, createdAt TEXT NOT NULL, CONSTRAINT "
       "FK_ProductConfiguration_productId_Products_id "
       "FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "UK_ProductConfiguration_productId_isProduction UNIQUE (productId, isProduction));",
       {at("INSERT INTO ProductConfiguration (id, productId, isProduction, createdAt) VALUES (1, 10, 1, {when});")}},
      {"ProductConfiguration",
       32,
       39,
       "",
       {at("INSERT INTO ProductConfiguration (productId, createdAt) VALUES (10, {when});")}},
      {"CloudSavesConfiguration",
       9,
       13,
       "CREATE TABLE CloudSavesConfiguration (productConfigurationId INTEGER NOT NULL UNIQUE, enabled BOOLEAN NOT "
       "NULL, "
       "clientId TEXT NOT NULL, clientSecret TEXT NOT NULL, CONSTRAINT "
       "FK_CloudSavesConfiguration_productConfigurationId_ProductConfiguration_id FOREIGN KEY (productConfigurationId) "
       "REFERENCES ProductConfiguration (id) ON DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO CloudSavesConfiguration (productConfigurationId, enabled, clientId, clientSecret) "
        "VALUES (1, 1, 'client', 'secret');"}},
      {"CloudSavesConfiguration",
       14,
       31,
       "CREATE TABLE CloudSavesConfiguration (productConfigurationId INTEGER NOT NULL UNIQUE, enabled BOOLEAN NOT "
       "NULL, "
       "CONSTRAINT FK_CloudSavesConfiguration_productConfigurationId_ProductConfiguration_id FOREIGN KEY "
       "(productConfigurationId) REFERENCES ProductConfiguration (id) ON DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO CloudSavesConfiguration (productConfigurationId, enabled) VALUES (1, 1);"}},
      {"CloudSavesConfiguration",
       32,
       39,
       "",
       {"INSERT INTO CloudSavesConfiguration (productId, enabled) VALUES (10, 1);"}},
      {"CloudSavesLocations",
       9,
       31,
       "CREATE TABLE CloudSavesLocations (productConfigurationId INTEGER NOT NULL, location TEXT NOT NULL, name TEXT "
       "NOT "
       "NULL, regex TEXT, CONSTRAINT "
       "FK_CloudSavesLocations_productConfigurationId_CloudSavesConfiguration_productConfigurationId FOREIGN KEY "
       "(productConfigurationId) REFERENCES CloudSavesConfiguration (productConfigurationId) ON DELETE CASCADE ON "
       "UPDATE "
       "CASCADE, CONSTRAINT UK_CloudSavesLocations_productConfigurationId_location UNIQUE (productConfigurationId, "
       "location));",
       {"INSERT INTO CloudSavesLocations (productConfigurationId, location, name) VALUES (1, '<?SAVES?>', 'saves');"}},
      {"CloudSavesLocations",
       32,
       39,
       "",
       {"INSERT INTO CloudSavesLocations (productId, location, name) VALUES (10, '<?SAVES?>', 'saves');"}},
      {"OverlayConfiguration",
       9,
       14,
       "CREATE TABLE OverlayConfiguration (productConfigurationId INTEGER NOT NULL UNIQUE, isSupported BOOLEAN NOT "
       "NULL, "
       "CONSTRAINT FK_OverlayConfiguration_productConfigurationId_ProductConfiguration_id FOREIGN KEY "
       "(productConfigurationId) REFERENCES ProductConfiguration (id) ON DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO OverlayConfiguration (productConfigurationId, isSupported) VALUES (1, 1);"}},
      {"OverlayConfiguration",
       15,
       31,
       "CREATE TABLE OverlayConfiguration (productConfigurationId INTEGER NOT NULL UNIQUE, isSupported BOOLEAN NOT "
       "NULL, "
       "injectionMethod TEXT NOT NULL DEFAULT 'default', CONSTRAINT "
       "FK_OverlayConfiguration_productConfigurationId_ProductConfiguration_id FOREIGN KEY (productConfigurationId) "
       "REFERENCES ProductConfiguration (id) ON DELETE CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO OverlayConfiguration (productConfigurationId, isSupported) VALUES (1, 1);"}},
      {"OverlayConfiguration",
       32,
       39,
       "",
       {"INSERT INTO OverlayConfiguration (productId, isSupported, injectionMethod) VALUES (10, 1, 'default');"}},
      {"ProductAuthorizations",
       14,
       39,
       "",
       {at("INSERT INTO ProductAuthorizations (productId, isProduction, clientId, clientSecret, createdAt) "
           "VALUES (10, 1, 'client', 'secret', {when});")}},

      {"Users", 14, 39, "", {"INSERT INTO Users (id) VALUES (7);"}},
      {"PendingGameSessions",
       14,
       16,
       "CREATE TABLE PendingGameSessions (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, userId INT64 NOT NULL, "
       "productId INTEGER NOT NULL, timeInGame INTEGER NOT NULL, CONSTRAINT FK_PendingGameSessions_userId_Users_id "
       "FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_PendingGameSessions_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE "
       "CASCADE "
       "ON UPDATE CASCADE);",
       {"INSERT INTO PendingGameSessions (id, userId, productId, timeInGame) VALUES (1, 7, 10, 60);"}},
      {"PendingGameSessions",
       17,
       22,
       "CREATE TABLE PendingGameSessions (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, userId INT64 NOT NULL, "
       "productId INTEGER NOT NULL, timeInGame INTEGER NOT NULL, sessionEnd TEXT NOT NULL, CONSTRAINT "
       "FK_PendingGameSessions_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE "
       "CASCADE, CONSTRAINT FK_PendingGameSessions_productId_Products_id FOREIGN KEY (productId) REFERENCES Products "
       "(id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT UK_PendingGameSessions_userId_productId_sessionEnd UNIQUE "
       "(userId, productId, sessionEnd));",
       {at("INSERT INTO PendingGameSessions (id, userId, productId, timeInGame, sessionEnd) VALUES (1, 7, 10, 60, "
           "{when});")}},
      {"PendingGameSessions",
       23,
       39,
       "",
       {at("INSERT INTO PendingGameSessions (id, userId, gameReleaseKey, timeInGame, sessionEnd) "
           "VALUES (1, 7, 'zarn_10', 60, {when});")}},

      {"ProductStates",
       16,
       39,
       "",
       {"INSERT INTO ProductStates (productId, installation, operation) VALUES (10, 1, 0);"}},
      {"AvailableLanguages",
       16,
       39,
       "",
       {"INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (10, 100, 4);"}},
      {"ModificationTargets", 16, 39, "", {"INSERT INTO ModificationTargets (productId) VALUES (10);"}},
      {"BaseModificationTargets",
       16,
       39,
       "",
       {"INSERT INTO BaseModificationTargets (productId, languageId, installationPath, buildId) "
        "VALUES (10, 4, '/games/Game', 100);"}},
      {"ImportedLatestBuildIds",
       16,
       39,
       "",
       {"INSERT INTO ImportedLatestBuildIds (productId, buildId) VALUES (10, 101);"}},
      {"CloudSynchronisations", 16, 39, "", {"INSERT INTO CloudSynchronisations (productId) VALUES (10);"}},

      {"ReleaseKeys",
       17,
       24,
       "CREATE TABLE ReleaseKeys (key TEXT NOT NULL PRIMARY KEY, CONSTRAINT CK_ReleaseKeys_key CHECK (trim(key) <> "
       "''));",
       {"INSERT INTO ReleaseKeys (key) VALUES ('generic_abc');"}},
      {"ReleaseKeys", 25, 39, "", {"INSERT INTO ReleaseKeys (key) VALUES ('generic_abc');"}},
      {"Platforms", 17, 39, "", {"INSERT INTO Platforms (id, name) VALUES (1, 'steam');"}},
      {"InstalledExternalProducts",
       17,
       39,
       "",
       {"INSERT INTO InstalledExternalProducts (id, platformId, productId) VALUES (1, 1, '730');"}},
      {"ProductsToReleaseKeys", 17, 39, "", {}},
      {"InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKey", 17, 39, "", {}},
      {"InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKey", 17, 39, "", {}},
      {"Products_Insert_ProductsToReleaseKeys_WhenMissingKey", 17, 39, "", {}},
      {"Products_Insert_ProductsToReleaseKeys_WhenHasKey", 17, 39, "", {}},
      {"GameTimes",
       17,
       27,
       "CREATE TABLE GameTimes (userId INT64 NOT NULL, releaseKey TEXT NOT NULL, minutesInGame INTEGER NOT NULL, "
       "lastSessionEnd TEXT NULL, CONSTRAINT FK_GameTimes_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) "
       "ON "
       "DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT FK_GameTimes_gameReleaseKey_ReleaseKeys_key FOREIGN KEY "
       "(releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "CK_GameTimes_minutesInGame CHECK (minutesInGame >= 0));",
       {at("INSERT INTO GameTimes (userId, releaseKey, minutesInGame, lastSessionEnd) VALUES (7, 'zarn_10', 120, "
           "{when});")}},
      {"GameTimes",
       28,
       39,
       "",
       {"INSERT INTO GameTimes (userId, releaseKey, minutesInGame) VALUES (7, 'zarn_10', 120);"}},
      {"LastPlayedDates",
       28,
       39,
       "",
       {at("INSERT INTO LastPlayedDates (userId, gameReleaseKey, lastPlayedDate) VALUES (7, 'zarn_10', {when});")}},

      {"GamePieceTypes", 17, 39, "", {"INSERT INTO GamePieceTypes (id, type) VALUES (1, 'title');"}},
      {"GamePieces",
       17,
       34,
       "CREATE TABLE GamePieces (releaseKey TEXT NOT NULL, gamePieceTypeId INTEGER NOT NULL, userId INT64, value TEXT "
       "NOT "
       "NULL, CONSTRAINT FK_GamePieces_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys "
       "(key) "
       "ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT FK_GamePieces_gamePieceTypeId_GamePieceTypes_id FOREIGN KEY "
       "(gamePieceTypeId) REFERENCES GamePieceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_GamePieces_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE, "
       "CONSTRAINT UK_GamePieces_releaseKey_gamePieceTypeId_userId UNIQUE (releaseKey, gamePieceTypeId, userId), "
       "CONSTRAINT CK_GamePieces_value CHECK (trim(value) <> ''), CONSTRAINT CK_GamePieces_userId CHECK (userId > 0 OR "
       "userId IS NULL));",
       {"INSERT INTO GamePieces (releaseKey, gamePieceTypeId, userId, value) VALUES ('zarn_10', 1, 7, '\"x\"'), "
        "('zarn_10', 1, NULL, '\"y\"');"}},
      {"GamePieces",
       35,
       35,
       "CREATE TABLE GamePieces (releaseKey TEXT NOT NULL, gamePieceTypeId INTEGER NOT NULL, userId INT64 NULL, value "
       "TEXT NOT NULL, languageId INTEGER NULL, CONSTRAINT FK_GamePieces_releaseKey_ReleaseKeys_key FOREIGN KEY "
       "(releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_GamePieces_gamePieceTypeId_GamePieceTypes_id FOREIGN KEY (gamePieceTypeId) REFERENCES GamePieceTypes (id) "
       "ON "
       "DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT FK_GamePieces_userId_Users_id FOREIGN KEY (userId) REFERENCES "
       "Users (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT FK_GamePieces_languageId_Languages_id FOREIGN KEY "
       "(languageId) REFERENCES Languages (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "UK_GamePieces_releaseKey_gamePieceTypeId_userId_languageId UNIQUE (releaseKey, gamePieceTypeId, userId, "
       "languageId), CONSTRAINT CK_GamePieces_value CHECK (trim(value) <> ''), CONSTRAINT CK_GamePieces_userId CHECK "
       "(userId > 0 OR userId IS NULL));",
       {"INSERT INTO GamePieces (releaseKey, gamePieceTypeId, userId, value, languageId) VALUES "
        "('zarn_10', 1, 7, '\"x\"', 1), ('zarn_10', 1, NULL, '\"y\"', NULL);"}},
      {"GamePieces",
       36,
       39,
       "",
       {"INSERT INTO GamePieces (releaseKey, gamePieceTypeId, userId, value, languageId) VALUES "
        "('zarn_10', 1, 7, '\"x\"', 1), ('zarn_10', 1, NULL, '\"y\"', NULL);"}},
      {"GamePieces_Insert_ReleaseKeys_WhenMissingKey",
       17,
       24,
       "CREATE TRIGGER GamePieces_Insert_ReleaseKeys_WhenMissingKey BEFORE INSERT ON GamePieces FOR EACH ROW WHEN NOT "
       "EXISTS (SELECT 1 FROM ReleaseKeys WHERE key = NEW.releaseKey) BEGIN INSERT INTO ReleaseKeys (key) VALUES "
       "(NEW.releaseKey); END;",
       {}},
      {"RecentClientLanguages", 36, 39, "", {"INSERT INTO RecentClientLanguages (languageId) VALUES (1);"}},
      {"UserRecentClientLanguages",
       36,
       39,
       "",
       {at("INSERT INTO UserRecentClientLanguages (languageId, userId, lastUsed) VALUES (1, 7, {when});")}},

      {"OwnedGames",
       17,
       26,
       "CREATE TABLE OwnedGames (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, userId INT64 NOT NULL, releaseKey TEXT "
       "NOT NULL, isProduction BOOLEAN NOT NULL, CONSTRAINT FK_OwnedGames_releaseKey_ReleaseKeys_key FOREIGN KEY "
       "(releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_OwnedGames_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE, "
       "CONSTRAINT UK_OwnedGames_userId_key_isProduction UNIQUE (userId, releaseKey, isProduction));",
       {"INSERT INTO OwnedGames (id, userId, releaseKey, isProduction) VALUES (1, 7, 'zarn_10', 1), "
        "(2, 7, 'generic_abc', 1);"}},
      {"GameLinks",
       17,
       30,
       "CREATE TABLE GameLinks (releaseKey TEXT NOT NULL, userId INT64 NOT NULL, gameId TEXT NULL, CONSTRAINT "
       "FK_GameLinks_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE "
       "CASCADE "
       "ON UPDATE CASCADE, CONSTRAINT FK_GameLinks_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON "
       "DELETE "
       "CASCADE ON UPDATE CASCADE, CONSTRAINT UK_GameLinks_releaseKey_userId UNIQUE (releaseKey, userId));",
       {"INSERT INTO GameLinks (releaseKey, userId, gameId) VALUES ('zarn_10', 7, 'game-1');"}},
      {"FriendsRecentPlaySessions",
       17,
       39,
       "",
       {at("INSERT INTO FriendsRecentPlaySessions (userId, content, createdAt) VALUES (7, '[]', {when});")}},
      {"OriginalGameLinks",
       17,
       25,
       "CREATE TABLE OriginalGameLinks (releaseKey TEXT NOT NULL, gameId TEXT NULL, CONSTRAINT "
       "FK_OriginalGameLinks_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON "
       "DELETE "
       "CASCADE ON UPDATE CASCADE, CONSTRAINT UK_OriginalGameLinks_releaseKey UNIQUE (releaseKey));",
       {"INSERT INTO OriginalGameLinks (releaseKey, gameId) VALUES ('zarn_10', 'game-1');"}},

      {"Achievements",
       17,
       23,
       "CREATE TABLE Achievements (gameReleaseKey TEXT NOT NULL, apikey TEXT NOT NULL, imageUnlockedUrl TEXT NULL, "
       "imageLockedUrl TEXT NULL, isVisible BOOLEAN NOT NULL, rarity REAL NULL, raritySlug TEXT NULL, CONSTRAINT "
       "FK_Achievements_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON "
       "DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT UK_Achievements_gameReleaseKey_apikey UNIQUE (gameReleaseKey, "
       "apikey), CONSTRAINT CK_Achievements_apikey CHECK (trim(apikey) <> ''));",
       {"INSERT INTO Achievements (gameReleaseKey, apikey, isVisible) VALUES ('zarn_10', 'ach1', 1);"}},
      {"Achievements",
       24,
       39,
       "",
       {"INSERT INTO Achievements (gameReleaseKey, apikey, isVisible) VALUES ('zarn_10', 'ach1', 1);"}},
      {"LocalizedAchievements",
       17,
       35,
       "CREATE TABLE LocalizedAchievements (gameReleaseKey TEXT NOT NULL, apikey TEXT NOT NULL, name TEXT NOT NULL, "
       "description TEXT NULL, language INTEGER NOT NULL, isLocalized BOOLEAN NOT NULL, CONSTRAINT "
       "FK_LocalizedAchievements_gameReleaseKey_apikey_Achievements_gameReleaseKey_apikey FOREIGN KEY (gameReleaseKey, "
       "apikey) REFERENCES Achievements (gameReleaseKey, apikey) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_Achievements_language_Languages_id FOREIGN KEY (language) REFERENCES Languages (id) ON DELETE CASCADE ON "
       "UPDATE CASCADE, CONSTRAINT UK_Achievements_gameReleaseKey_apikey_language UNIQUE (gameReleaseKey, apikey, "
       "language));",
       {"INSERT INTO LocalizedAchievements (gameReleaseKey, apikey, name, language, isLocalized) "
        "VALUES ('zarn_10', 'ach1', 'First', 1, 1);"}},
      {"LocalizedAchievements",
       36,
       39,
       "",
       {"INSERT INTO LocalizedAchievements (gameReleaseKey, apikey, name, languageId, isLocalized) "
        "VALUES ('zarn_10', 'ach1', 'First', 1, 1);"}},
      {"UserAchievements",
       17,
       39,
       "",
       {"INSERT INTO UserAchievements (gameReleaseKey, userId, apikey, isUnlocked) VALUES ('zarn_10', 7, 'ach1', 0);"}},
      {"LinkedExecutables",
       17,
       25,
       "CREATE TABLE LinkedExecutables (userId INT64 NOT NULL, releaseKey TEXT NOT NULL, path TEXT NOT NULL, "
       "CONSTRAINT "
       "FK_LinkedExecutables_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE "
       "CASCADE, CONSTRAINT FK_LinkedExecutables_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES "
       "ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT CK_LinkedExecutables_releaseKey CHECK "
       "(releaseKey LIKE 'generic_%'), CONSTRAINT CK_LinkedExecutables_path CHECK (trim(path) <> ''));",
       {"INSERT INTO LinkedExecutables (userId, releaseKey, path) VALUES (7, 'generic_abc', '/usr/bin/game');"}},
      {"LinkedExecutables",
       26,
       26,
       "CREATE TABLE LinkedExecutables (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, ownedGameId INTEGER NOT NULL, "
       "path TEXT NOT NULL, CONSTRAINT FK_LinkedExecutables_ownedGameId_OwnedGames_id FOREIGN KEY (ownedGameId) "
       "REFERENCES OwnedGames (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT CK_LinkedExecutables_path CHECK "
       "(trim(path) <> ''), CONSTRAINT UK_LinkedExecutables_ownedGameId_path UNIQUE (ownedGameId, path));",
       {"INSERT INTO LinkedExecutables (ownedGameId, path) VALUES (2, '/usr/bin/game');"}},
      {"GamePieceCacheUpdateDates",
       17,
       39,
       "",
       {at("INSERT INTO GamePieceCacheUpdateDates (userId, updateDate) VALUES (7, {when});")}},
      {"ProductPurchaseDates",
       17,
       18,
       "CREATE TABLE ProductPurchaseDates (timestamp TEXT NOT NULL, gameReleaseKey TEXT NOT NULL, userId INT64 NOT "
       "NULL, "
       "CONSTRAINT FK_ProductPurchaseDates_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES "
       "ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT FK_ProductPurchaseDates_userId_Users_id "
       "FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "UK_ProductPurchaseDates_gameReleaseKey_userId UNIQUE (gameReleaseKey, userId));",
       {at("INSERT INTO ProductPurchaseDates (timestamp, gameReleaseKey, userId) VALUES ({when}, 'zarn_10', 7);")}},
      {"ProductPurchaseDates",
       19,
       39,
       "",
       {at("INSERT INTO ProductPurchaseDates (gameReleaseKey, userId, purchaseDate, addedDate) "
           "VALUES ('zarn_10', 7, {when}, {when});")}},
      {"Plugins",
       17,
       22,
       "CREATE TABLE Plugins (userId INT64 NOT NULL, pluginPlatform TEXT NOT NULL, pluginId TEXT NOT NULL, CONSTRAINT "
       "FK_Plugins_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE, "
       "CONSTRAINT UK_Plugins_userId_pluginPlatform UNIQUE (userId, pluginPlatform));",
       {"INSERT INTO Plugins (userId, pluginPlatform, pluginId) VALUES (7, 'steam', 'plugin-steam');"}},
      {"Plugins",
       23,
       24,
       "CREATE TABLE Plugins (userId INT64 NOT NULL, pluginPlatform TEXT NOT NULL, pluginId TEXT NOT NULL, CONSTRAINT "
       "FK_Plugins_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE, "
       "CONSTRAINT UK_Plugins_userId_pluginPlatform UNIQUE (userId, pluginPlatform), CONSTRAINT "
       "FK_Plugins_pluginPlatform_Platforms_name FOREIGN KEY (pluginPlatform) REFERENCES Platforms (name) ON DELETE "
       "CASCADE ON UPDATE CASCADE);",
       {"INSERT INTO Plugins (userId, pluginPlatform, pluginId) VALUES (7, 'steam', 'plugin-steam');"}},
      {"Plugins", 25, 39, "", {"INSERT INTO Plugins (id, pluginPlatformId, pluginUid) VALUES (1, 1, 'plugin-steam');"}},
      {"UserPlugins", 25, 39, "", {"INSERT INTO UserPlugins (userId, pluginId) VALUES (7, 1);"}},

      {"QueryPieceTypes", 18, 39, "", {"INSERT INTO QueryPieceTypes (id, type) VALUES (1, 'search');"}},
      {"QueryPieces",
       18,
       39,
       "",
       {at("INSERT INTO QueryPieces (id, queryPieceTypeId, userId, value, createdAt) VALUES (1, 1, 7, '[]', "
           "{when});")}},
      {"QueryPieceParameterNames", 18, 39, "", {"INSERT INTO QueryPieceParameterNames (id, name) VALUES (1, 'term');"}},
      {"QueryPieceParameters",
       18,
       39,
       "",
       {"INSERT INTO QueryPieceParameters (queryPieceId, parameterNameId, value) VALUES (1, 1, 'witcher');"}},
      {"ReleaseProperties",
       20,
       25,
       "CREATE TABLE ReleaseProperties (releaseKey TEXT NOT NULL, isDlc INTEGER NULL DEFAULT NULL, isVisibleInLibrary "
       "INTEGER NULL DEFAULT NULL, CONSTRAINT FK_ReleaseProperties_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) "
       "REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "UK_ReleaseProperties_gameReleaseKey UNIQUE (releaseKey));",
       {"INSERT INTO ReleaseProperties (releaseKey, isDlc, isVisibleInLibrary) VALUES ('zarn_10', 0, 1);"}},
      {"ReleaseProperties",
       26,
       39,
       "",
       {"INSERT INTO ReleaseProperties (releaseKey, isDlc, isVisibleInLibrary, gameId) "
        "VALUES ('zarn_10', 0, 1, 'game-1');"}},

      {"WebCacheResourceTypes", 21, 39, "", {"INSERT INTO WebCacheResourceTypes (id, type) VALUES (1, 'image');"}},
      {"WebCacheResources",
       21,
       26,
       "CREATE TABLE WebCacheResources (releaseKey TEXT NOT NULL, webCacheResourceTypeId INTEGER NOT NULL, userId "
       "INT64 "
       "NOT NULL, filename TEXT NOT NULL, CONSTRAINT FK_WebCacheResources_releaseKey_ReleaseKeys_key FOREIGN KEY "
       "(releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_WebCacheResources_webCacheResourceTypeId_WebCacheResourceTypes_id FOREIGN KEY (webCacheResourceTypeId) "
       "REFERENCES WebCacheResourceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT "
       "FK_WebCacheResources_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE "
       "CASCADE, CONSTRAINT UK_WebCacheResources_releaseKey_webCacheResourceTypeId_userId UNIQUE (releaseKey, "
       "webCacheResourceTypeId, userId), CONSTRAINT CK_WebCacheResources_value CHECK (trim(filename) <> ''), "
       "CONSTRAINT CK_WebCacheResources_userId CHECK (userId > 0));",
       {"INSERT INTO WebCacheResources (releaseKey, webCacheResourceTypeId, userId, filename) "
        "VALUES ('zarn_10', 1, 7, 'cover.png');"}},
      {"WebCache", 27, 39, "", {"INSERT INTO WebCache (id, releaseKey, userId) VALUES (1, 'zarn_10', 7);"}},
      {"WebCacheResources",
       27,
       39,
       "",
       {"INSERT INTO WebCacheResources (webCacheId, webCacheResourceTypeId, filename) VALUES (1, 1, 'cover.png');"}},
      {"PlatformConnections",
       22,
       39,
       "",
       {"INSERT INTO PlatformConnections (userId, platform, connectionState) VALUES (7, 'steam', 'connected');"}},
      {"RemoveInstalledExternalProducts_on_PlatformConnectionsChange", 22, 39, "", {}},
      {"ExternalAccounts",
       23,
       39,
       "",
       {at("INSERT INTO ExternalAccounts (userId, externalPlatform, externalUserId, loggedInAt, userName) "
           "VALUES (7, 'steam', '123', {when}, 'gamer');")}},
      {"AvailablePlugins",
       25,
       39,
       "",
       {"INSERT INTO AvailablePlugins (pluginPlatform, pluginId, pluginSupportType, installed) "
        "VALUES ('steam', 'plugin-steam', 'full', 1);"}},
      {"UserReleaseProperties",
       25,
       39,
       "",
       {"INSERT INTO UserReleaseProperties (userId, releaseKey, isHidden, hasTagsFetched) VALUES (7, 'zarn_10', 0, "
        "1);"}},
      {"UserReleaseTags",
       25,
       39,
       "",
       {"INSERT INTO UserReleaseTags (userId, releaseKey, tag) VALUES (7, 'zarn_10', 'favourite');"}},
      {"OsCompatibilities", 25, 39, "", {"INSERT INTO OsCompatibilities (id, compatibility) VALUES (1, 'windows');"}},
      {"ExternalGameCompatibilities",
       25,
       39,
       "",
       {"INSERT INTO ExternalGameCompatibilities (pluginId, gameReleaseKey, osCompatibilityId) "
        "VALUES (1, 'steam_730', 1);"}},

      {"PlayTaskTypes", 27, 39, "", {"INSERT INTO PlayTaskTypes (id, type) VALUES (1, 'Custom');"}},
      {"PlayTasks",
       27,
       39,
       "",
       {"INSERT INTO PlayTasks (id, gameReleaseKey, userId, \"order\", typeId, isPrimary) "
        "VALUES (1, 'zarn_10', 7, 0, 1, 1);"}},
      {"PlayTaskLaunchParameters",
       27,
       39,
       "",
       {"INSERT INTO PlayTaskLaunchParameters (playTaskId, executablePath, commandLineArgs) "
        "VALUES (1, '/games/Game', '-fullscreen');"}},
      {"PlayTasks_Insert_Abort_WhenPrimaryExists", 27, 39, "", {}},
      {"PlayTasks_Update_Abort_WhenPrimaryExists", 27, 39, "", {}},
      {"PlayTasks_Insert_Abort_WhenOrderExists", 27, 39, "", {}},
      {"LibraryReleases",
       27,
       39,
       "",
       {"INSERT INTO LibraryReleases (id, userId, releaseKey) VALUES (1, 7, 'zarn_10');"}},
      {"LicensedReleases", 27, 39, "", {"INSERT INTO LicensedReleases (libraryId, isOwned) VALUES (1, 1);"}},
      {"Subscriptions", 27, 39, "", {"INSERT INTO Subscriptions (id, name) VALUES (1, 'Plus');"}},
      {"SubscriptionReleases",
       27,
       39,
       "",
       {"INSERT INTO SubscriptionReleases (subscriptionId, licenseId) VALUES (1, 1);"}},
      {"DiskSizes",
       27,
       28,
       "CREATE TABLE DiskSizes (gameReleaseKey TEXT NOT NULL, diskSize INT64, diskDrive TEXT, CONSTRAINT "
       "FK_WebCacheResources_releaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON "
       "DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT UK_DiskSizes UNIQUE (gameReleaseKey), CONSTRAINT "
       "CK_DiskSizes_diskSize_diskDrive CHECK (diskSize IS NOT NULL OR diskDrive IS NOT NULL));",
       {"INSERT INTO DiskSizes (gameReleaseKey, diskSize) VALUES ('steam_730', 1000);"}},
      {"DiskSizes", 29, 39, "", {"INSERT INTO DiskSizes (gameReleaseKey, diskSize) VALUES ('steam_730', 1000);"}},
      {"ManuallyUninstalledDlcs",
       29,
       39,
       "",
       {"INSERT INTO ManuallyUninstalledDlcs (baseProductId, dlcProductId) VALUES (10, 11);"}},
      {"OssanLauncherReleases",
       30,
       38,
       "CREATE TABLE OssanLauncherReleases (releaseKey TEXT NOT NULL, CONSTRAINT "
       "FK_OssanLauncherReleases_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON "
       "DELETE CASCADE ON UPDATE CASCADE, CONSTRAINT UK_OssanLauncherReleases_releaseKey UNIQUE (releaseKey));",
       {"INSERT INTO OssanLauncherReleases (releaseKey) VALUES ('steam_730');"}},
      {"InstallationConfiguration",
       32,
       39,
       "",
       {"INSERT INTO InstallationConfiguration (productId, installDlcsWithBaseGame) VALUES (10, 1);"}},
      {"DlcInstallationConfiguration",
       32,
       39,
       "",
       {"INSERT INTO DlcInstallationConfiguration (baseId, dlcId, installWithBaseGame) VALUES (10, 11, 1);"}},
      {"DelayedAutoUpdates",
       33,
       39,
       "",
       {at("INSERT INTO DelayedAutoUpdates (productId, runAfter) VALUES (10, {when});")}},
      {"OverlayConfigurationFlags",
       37,
       39,
       "",
       {"INSERT INTO OverlayConfigurationFlags (productId, flag) VALUES (10, 'vr');"}},
      {"Experiments", 38, 39, "", {"INSERT INTO Experiments (id, variantCount) VALUES ('new-library', 2);"}},
      {"UserExperiments",
       38,
       39,
       "",
       {"INSERT INTO UserExperiments (userId, experimentId, assignedVariant) VALUES (7, 'new-library', 1);"}},
  };
  return history;
}

// What an upgrade from each version keeps (and, where a step drops or moves data by design,
// where the rows go).
inline const std::vector<SurvivorCheck>& survivorChecks() {
  static const std::vector<SurvivorCheck> checks = {
      {1, 38, "SELECT COUNT(*) FROM Languages;", 85},
      {1, 38,
       "SELECT COUNT(*) FROM Languages WHERE (id = 1 AND code = 'en-US') OR (id = 2 AND code = 'de-DE') OR "
       "(id = 4 AND code = 'zh-Hans' AND name = 'Chinese (Simplified)') OR (id = 5 AND code = 'es-MX');",
       4},
      {1, 38, "SELECT COUNT(*) FROM Products WHERE id = 10 AND parentId IS NULL;", 1},
      {1, 38, "SELECT COUNT(*) FROM Products WHERE id = 11 AND parentId = 10;", 1},
      {1, 38, "SELECT COUNT(*) FROM InstalledProducts WHERE productId = 10;", 1},
      {1, 38, "SELECT COUNT(*) FROM InstalledBaseProducts WHERE productId = 10 AND languageId = 4 AND buildId = 100;",
       1},
      {1, 38, "SELECT COUNT(*) FROM AvailableLanguages WHERE productId = 10 AND buildId = 100 AND languageId = 4;", 1},
      {1, 38, "SELECT COUNT(*) FROM ReleaseKeys WHERE key IN ('zarn_10', 'zarn_11');", 2},
      {1, 38, "SELECT COUNT(*) FROM ProductsToReleaseKeys WHERE zarnId IN (10, 11);", 2},
      {2, 38,
       "SELECT COUNT(*) FROM ProductSettings WHERE gameReleaseKey = 'zarn_10' AND branch = 'beta' AND password = 'pw';",
       1},
      {1, 38, "SELECT COUNT(*) FROM Dependencies;", 2},
      {1, 38, "SELECT COUNT(*) FROM Dependencies WHERE id = 1 AND global = 1;", 1},
      {1, 38, "SELECT COUNT(*) FROM ProductDependencies WHERE productId = 10;", 2},
      {1, 38, "SELECT COUNT(*) FROM DependencyFiles;", 2},
      {1, 38, "SELECT COUNT(*) FROM DependencyDirectories;", 2},
      {1, 38, "SELECT COUNT(*) FROM DependencyFileChunkHashes;", 1},
      {1, 38, "SELECT COUNT(*) FROM GameFiles;", 2},
      {1, 38, "SELECT COUNT(*) FROM GameFileChunkHashes;", 2},
      {1, 38, "SELECT COUNT(*) FROM SupportFiles;", 1},
      {1, 38, "SELECT COUNT(*) FROM SupportFileChunkHashes;", 1},
      {1, 38, "SELECT COUNT(*) FROM ExecutableSupportFiles;", 1},
      {1, 38, "SELECT COUNT(*) FROM ExecutableSupportFileChunkHashes;", 1},
      {1, 38, "SELECT COUNT(*) FROM SymbolicLinks;", 1},
      {1, 38, "SELECT COUNT(*) FROM Directories;", 1},
      {1, 38, "SELECT COUNT(*) FROM SupportDirectories;", 1},
      {4, 38, "SELECT COUNT(*) FROM Manifests WHERE productId = 10;", 1},
      {5, 38, "SELECT COUNT(*) FROM LimitedDetails WHERE productId = 10 AND title = 'Title';", 1},
      {5, 38, "SELECT COUNT(*) FROM [Product Details View] WHERE productId = 10 AND slug = 'game';", 1},
      {6, 38, "SELECT COUNT(*) FROM Builds WHERE productId = 10;", 1},
      {9, 38, "SELECT COUNT(*) FROM ProductConfiguration WHERE productId = 10;", 1},
      {9, 38, "SELECT COUNT(*) FROM CloudSavesConfiguration WHERE productId = 10 AND enabled = 1;", 1},
      {9, 38, "SELECT COUNT(*) FROM CloudSavesLocations WHERE productId = 10;", 1},
      {9, 38, "SELECT COUNT(*) FROM OverlayConfiguration WHERE productId = 10 AND injectionMethod = 'default';", 1},
      {9, 38, "SELECT COUNT(*) FROM ProductAuthorizations WHERE productId = 10 AND clientId = 'client';", 1},
      {14, 38, "SELECT COUNT(*) FROM Users;", 1},
      {14, 38, "SELECT COUNT(*) FROM PendingGameSessions WHERE gameReleaseKey = 'zarn_10' AND timeInGame = 60;", 1},
      {16, 38, "SELECT COUNT(*) FROM ProductStates;", 1},
      {16, 38, "SELECT COUNT(*) FROM ModificationTargets;", 1},
      {16, 38, "SELECT COUNT(*) FROM BaseModificationTargets;", 1},
      {16, 38, "SELECT COUNT(*) FROM ImportedLatestBuildIds;", 1},
      {16, 38, "SELECT COUNT(*) FROM CloudSynchronisations;", 1},
      {16, 38, "SELECT COUNT(*) FROM InstalledBaseProducts WHERE installationPath = '/games/Game';", 1},
      {1, 15,
       "SELECT COUNT(*) FROM InstalledBaseProducts WHERE installationPath = 'Will be set upon data migration.' "
       "AND installationId = 10;",
       1},
      {17, 38, "SELECT COUNT(*) FROM InstalledExternalProducts;", 1},
      {17, 38, "SELECT COUNT(*) FROM ProductsToReleaseKeys WHERE releaseKey = 'steam_730' AND externalId = 1;", 1},
      {17, 38, "SELECT COUNT(*) FROM GameTimes WHERE minutesInGame = 120;", 1},
      {17, 38, "SELECT COUNT(*) FROM LastPlayedDates WHERE gameReleaseKey = 'zarn_10';", 1},
      {17, 38, "SELECT COUNT(*) FROM GamePieces;", 2},
      {17, 26, "SELECT COUNT(*) FROM LibraryReleases;", 2},
      {17, 26, "SELECT COUNT(*) FROM LicensedReleases WHERE isOwned = 1;", 2},
      {27, 38, "SELECT COUNT(*) FROM LibraryReleases;", 1},
      {27, 38, "SELECT COUNT(*) FROM SubscriptionReleases;", 1},
      {17, 38, "SELECT COUNT(*) FROM FriendsRecentPlaySessions;", 1},
      {17, 38, "SELECT COUNT(*) FROM ReleaseProperties WHERE releaseKey = 'zarn_10' AND gameId = 'game-1';", 1},
      {17, 38, "SELECT COUNT(*) FROM Achievements;", 1},
      {17, 38, "SELECT COUNT(*) FROM LocalizedAchievements WHERE languageId = 1;", 1},
      {17, 38, "SELECT COUNT(*) FROM UserAchievements;", 1},
      {17, 38, "SELECT COUNT(*) FROM RecentClientLanguages WHERE languageId = 1;", 1},
      {17, 38, "SELECT COUNT(*) FROM UserRecentClientLanguages WHERE userId = 7 AND languageId = 1;", 1},
      {17, 38, "SELECT COUNT(*) FROM GamePieceCacheUpdateDates;", 1},
      {17, 26,
       "SELECT COUNT(*) FROM PlayTasks JOIN PlayTaskLaunchParameters ON PlayTaskLaunchParameters.playTaskId = "
       "PlayTasks.id WHERE gameReleaseKey = 'generic_abc' AND isPrimary = 1 AND executablePath = '/usr/bin/game';",
       1},
      {14, 38,
       "SELECT COUNT(*) FROM PlayTasks JOIN PlayTaskLaunchParameters ON PlayTaskLaunchParameters.playTaskId = "
       "PlayTasks.id WHERE gameReleaseKey = 'zarn_10' AND \"order\" = 0 AND commandLineArgs = '-fullscreen';",
       1},
      {17, 18, "SELECT COUNT(*) FROM ProductPurchaseDates;", 0},
      {19, 38, "SELECT COUNT(*) FROM ProductPurchaseDates;", 1},
      {17, 38, "SELECT COUNT(*) FROM Plugins WHERE pluginPlatformId = 1 AND pluginUid = 'plugin-steam';", 1},
      {17, 38, "SELECT COUNT(*) FROM UserPlugins WHERE userId = 7;", 1},
      {18, 38, "SELECT COUNT(*) FROM QueryPieceParameters;", 1},
      {17, 38, "SELECT COUNT(*) FROM WebCache WHERE releaseKey = 'zarn_10' AND userId = 7;", 1},
      {21, 38, "SELECT COUNT(*) FROM WebCacheResources WHERE filename = 'cover.png';", 1},
      {22, 38, "SELECT COUNT(*) FROM PlatformConnections;", 1},
      {23, 38, "SELECT COUNT(*) FROM ExternalAccounts;", 1},
      {25, 38, "SELECT COUNT(*) FROM UserReleaseTags;", 1},
      {25, 38, "SELECT COUNT(*) FROM ExternalGameCompatibilities;", 1},
      {25, 38, "SELECT COUNT(*) FROM AvailablePlugins;", 1},
      {27, 38, "SELECT COUNT(*) FROM DiskSizes;", 1},
      {29, 38, "SELECT COUNT(*) FROM ManuallyUninstalledDlcs;", 1},
      {32, 38, "SELECT COUNT(*) FROM DlcInstallationConfiguration;", 1},
      {33, 38, "SELECT COUNT(*) FROM DelayedAutoUpdates;", 1},
      {37, 38, "SELECT COUNT(*) FROM OverlayConfigurationFlags;", 1},
      {38, 38, "SELECT COUNT(*) FROM UserExperiments;", 1},
  };
  return checks;
}

// Creates the forms of `version` (forms of version 39 from `currentForms`, name -> statement)
// and their rows on an empty file, with foreign keys off as a writer of old rows had them.
inline void buildDatabaseOfVersion(Poco::Data::Session& session, unsigned version,
                                   const std::map<std::string, std::string>& currentForms) {
  using Poco::Data::Keywords::now;
  session << "PRAGMA foreign_keys = OFF;", now;
  for (const auto& form : schemaHistory()) {
    if (version < form.first || version > form.last) continue;
    session << (form.sql.empty() ? currentForms.at(form.name) : form.sql), now;
  }
  for (const auto& form : schemaHistory()) {
    if (version < form.first || version > form.last) continue;
    for (const auto& row : form.rows) session << row, now;
  }
  session << "PRAGMA user_version = " + std::to_string(version) + ";", now;
}

}  // namespace tavrel::product_storage::test_support
