#include "product_storage/tavrel_db_schema.h"

namespace tavrel::product_storage::tavrel_db::sql::internals {

const char* const createTablePlatformsSql = R"(CREATE TABLE Platforms (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  CONSTRAINT UK_Platforms_name UNIQUE (name),
  CONSTRAINT CK_Platforms_name CHECK (trim(name) <> ''));)";

const char* const createTableInstalledExternalProductsSql = R"(CREATE TABLE InstalledExternalProducts (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  platformId INTEGER NOT NULL,
  productId TEXT NOT NULL,
  CONSTRAINT FK_InstalledExternalProducts_platformId_Platforms_id FOREIGN KEY (platformId) REFERENCES Platforms (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_InstalledExternalProducts_platformId_productId UNIQUE (platformId, productId));)";

const char* const createTableLanguagesSql = R"(CREATE TABLE Languages (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  code TEXT NOT NULL,
  CONSTRAINT UK_Languages_code UNIQUE (code),
  CONSTRAINT UK_Languages_name UNIQUE (name),
  CONSTRAINT CK_Languages_code CHECK (trim(code) <> ''),
  CONSTRAINT CK_Languages_name CHECK (trim(name) <> ''));)";

const char* const createTableProductsSql = R"(CREATE TABLE Products (
  id INTEGER NOT NULL PRIMARY KEY,
  name TEXT NULL,
  parentId INTEGER NULL,
  CONSTRAINT FK_Products_parentId_Products_id FOREIGN KEY (parentId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_Products_id_parentId CHECK (id <> parentId));)";

const char* const createTableReleaseKeysSql = R"(CREATE TABLE ReleaseKeys (
  key TEXT NOT NULL PRIMARY KEY,
  CONSTRAINT CK_ReleaseKeys_key CHECK (trim(key) <> '' AND key LIKE '_%\_%_' ESCAPE '\'));)";

const char* const createTableProductsToReleaseKeysSql = R"(CREATE TABLE ProductsToReleaseKeys (
  externalId INTEGER NULL,
  zarnId INTEGER NULL,
  releaseKey TEXT NOT NULL,
  CONSTRAINT UK_ProductsToReleaseKeys_externalId UNIQUE (externalId),
  CONSTRAINT UK_ProductsToReleaseKeys_zarnId UNIQUE (zarnId),
  CONSTRAINT FK_ProductsToReleaseKeys_externalId_InstalledExternalProducts_id FOREIGN KEY (externalId) REFERENCES InstalledExternalProducts (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductsToReleaseKeys_zarnId_Products_id FOREIGN KEY (zarnId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductsToReleaseKeys_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_ProductsToReleaseKeys_externalId_zarnId CHECK ((externalId IS NULL AND zarnId IS NOT NULL) OR (externalId IS NOT NULL AND zarnId IS NULL)),
  CONSTRAINT UK_ProductsToReleaseKeys_releaseKey UNIQUE (releaseKey),
  CONSTRAINT CK_ProductsToReleaseKeys_releaseKey CHECK (trim(releaseKey) <> ''));)";

const char* const createTableAchievementsSql = R"(CREATE TABLE Achievements (
  gameReleaseKey TEXT NOT NULL,
  apikey TEXT NOT NULL,
  backendId TEXT NULL,
  imageUnlockedUrl TEXT NULL,
  imageLockedUrl TEXT NULL,
  isVisible BOOLEAN NOT NULL,
  rarity REAL NULL,
  raritySlug TEXT NULL,
  CONSTRAINT FK_Achievements_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Achievements_gameReleaseKey_apikey UNIQUE (gameReleaseKey, apikey),
  CONSTRAINT CK_Achievements_apikey CHECK (trim(apikey) <> ''));)";

const char* const createTableLocalizedAchievementsSql = R"(CREATE TABLE LocalizedAchievements (
  gameReleaseKey TEXT NOT NULL,
  apikey TEXT NOT NULL,
  name TEXT NOT NULL,
  description TEXT NULL,
  languageId INTEGER NOT NULL,
  isLocalized BOOLEAN NOT NULL,
  CONSTRAINT FK_LocalizedAchievements_gameReleaseKey_apikey_Achievements_gameReleaseKey_apikey FOREIGN KEY (gameReleaseKey, apikey) REFERENCES Achievements (gameReleaseKey, apikey) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_LocalizedAchievements_languageId_RecentClientLanguages_languageId FOREIGN KEY (languageId) REFERENCES RecentClientLanguages (languageId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_LocalizedAchievements_gameReleaseKey_apikey_languageId UNIQUE (gameReleaseKey, apikey, languageId));)";

const char* const createTableUserAchievementsSql = R"(CREATE TABLE UserAchievements (
  gameReleaseKey TEXT NOT NULL,
  userId INT64 NOT NULL,
  apikey TEXT NOT NULL,
  unlockTime TEXT NULL,
  isUnlocked BOOLEAN NOT NULL,
  CONSTRAINT FK_UserAchievements_gameReleaseKey_apikey_Achievements_gameReleaseKey_apikey FOREIGN KEY (gameReleaseKey, apikey) REFERENCES Achievements (gameReleaseKey, apikey) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_UserAchievements_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Achievements_gameReleaseKey_userId_apikey UNIQUE (gameReleaseKey, userId, apikey));)";

const char* const createTableAvailableLanguagesSql = R"(CREATE TABLE AvailableLanguages (
  id INTEGER NOT NULL PRIMARY KEY,
  productId INTEGER NOT NULL,
  buildId INT64 NULL,
  languageId INTEGER NOT NULL,
  CONSTRAINT FK_AvailableLanguages_languageId_Languages_id FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_AvailableLanguages_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_AvailableLanguages_productId_buildId_languageId UNIQUE (productId, buildId, languageId));)";

const char* const createTableProductStatesSql = R"(CREATE TABLE ProductStates (
  productId INTEGER NOT NULL,
  installation INTEGER NOT NULL,
  operation INTEGER NOT NULL,
  CONSTRAINT FK_ProductStates_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UQ_ProductStates_productId UNIQUE (productId));)";

const char* const createTableProductPurchaseDates = R"(CREATE TABLE ProductPurchaseDates (
  gameReleaseKey TEXT NOT NULL,
  userId INT64 NOT NULL,
  purchaseDate TEXT NULL,
  addedDate TEXT NULL,
  CONSTRAINT FK_ProductPurchaseDates_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductPurchaseDates_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ProductPurchaseDates_gameReleaseKey_userId UNIQUE (gameReleaseKey, userId));)";

const char* const createTableModificationTargetsSql = R"(CREATE TABLE ModificationTargets (
  productId INTEGER NOT NULL,
  CONSTRAINT FK_ModificationTargets_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE RESTRICT ON UPDATE CASCADE,
  CONSTRAINT UQ_ModificationTargets_productId UNIQUE (productId));)";

const char* const createTableBaseModificationTargetsSql = R"(CREATE TABLE BaseModificationTargets (
  productId INTEGER NOT NULL,
  languageId INTEGER NOT NULL,
  installationPath TEXT NOT NULL,
  buildId INT64 NOT NULL,
  branch TEXT NULL,
  CONSTRAINT FK_BaseModificationTargets_productId_buildId_languageId_AvailableLanguages_productId_buildId_languageId FOREIGN KEY (productId, buildId, languageId) REFERENCES AvailableLanguages (productId, buildId, languageId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_BaseModificationTargets_productId_ModificationTargets_productId FOREIGN KEY (productId) REFERENCES ModificationTargets (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UQ_BaseModificationTargets_productId UNIQUE (productId),
  CONSTRAINT CK_BaseModificationTargets_installationPath CHECK (trim(installationPath) <> ''));)";

const char* const createTableLimitedDetailsSql = R"(CREATE TABLE LimitedDetails (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  productId INTEGER NOT NULL,
  languageId INTEGER NOT NULL,
  is_production BOOLEAN NOT NULL,
  stored_at INT64 NOT NULL,
  title TEXT NULL,
  links TEXT NULL,
  images TEXT NULL,
  CONSTRAINT FK_LimitedDetails_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_LimitedDetails_languageId_Languages_id FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE RESTRICT ON UPDATE CASCADE,
  CONSTRAINT UK_LimitedDetails_productId_languageId_isproduction UNIQUE (productId, languageId, is_production));)";

const char* const createTableDetailsSql = R"(CREATE TABLE Details (
  limitedDetailsId INTEGER NOT NULL PRIMARY KEY,
  availableLanguages TEXT NULL,
  downloads TEXT NULL,
  dlcDownloads TEXT NULL,
  relatedProducts TEXT NULL,
  dlcs TEXT NULL,
  screenshots TEXT NULL,
  videos TEXT NULL,
  changelog TEXT NULL,
  isPreorder BOOLEAN NULL,
  releaseDate TEXT NULL,
  description TEXT NULL,
  slug TEXT NULL,
  contentSystemCompatibility TEXT NULL,
  CONSTRAINT FK_Details_limitedDetailsId_LimitedDetails_id FOREIGN KEY (limitedDetailsId) REFERENCES LimitedDetails (id) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableProductSettingsSql = R"(CREATE TABLE ProductSettings (
  gameReleaseKey TEXT NOT NULL PRIMARY KEY,
  selectedBuildId BIGINT NULL,
  branch TEXT NULL,
  password TEXT NULL,
  autoUpdate BOOLEAN NOT NULL,
  cloudStorage BOOLEAN NOT NULL,
  overlay BOOLEAN NOT NULL,
  desktopShortcut BOOLEAN NOT NULL,
  customLaunchParameters BOOLEAN NOT NULL,
  selectedLaunchParameters INTEGER NULL,
  CONSTRAINT FK_ProductSettings_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableInstalledProductsSql = R"(CREATE TABLE InstalledProducts (
  productId INTEGER NOT NULL,
  CONSTRAINT FK_InstalledProducts_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE RESTRICT ON UPDATE CASCADE,
  CONSTRAINT UQ_InstalledProducts_productId UNIQUE (productId));)";

const char* const createTableInstalledBaseProductsSql = R"(CREATE TABLE InstalledBaseProducts (
  productId INTEGER NOT NULL,
  generation INTEGER NOT NULL,
  languageId INTEGER NOT NULL,
  installationPath TEXT NOT NULL,
  installationId INT64 NOT NULL,
  buildId INT64 NULL,
  branch TEXT NULL,
  installationDate TEXT NULL,
  CONSTRAINT FK_InstalledBaseProducts_productId_buildId_languageId_AvailableLanguages_productId_buildId_languageId FOREIGN KEY (productId, buildId, languageId) REFERENCES AvailableLanguages (productId, buildId, languageId) ON DELETE RESTRICT ON UPDATE CASCADE,
  CONSTRAINT FK_InstalledBaseProducts_productId_InstalledProducts_productId FOREIGN KEY (productId) REFERENCES InstalledProducts (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UQ_InstalledBaseProducts_installationId UNIQUE (installationId),
  CONSTRAINT UQ_InstalledBaseProducts_productId UNIQUE (productId));)";

const char* const createTableImportedLatestBuildIdsSql = R"(CREATE TABLE ImportedLatestBuildIds (
  productId INTEGER NOT NULL,
  buildId INT64 NOT NULL,
  CONSTRAINT FK_ImportedProductBuilds_productId_InstalledBaseProducts_productId FOREIGN KEY (productId) REFERENCES InstalledBaseProducts (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UQ_ImportedProductBuilds_productId UNIQUE (productId));)";

const char* const createTableCloudSynchronisationsSql = R"(CREATE TABLE CloudSynchronisations (
  productId INTEGER NOT NULL,
  lastSucceededOn TEXT NULL,
  lastFailedOn TEXT NULL,
  CONSTRAINT FK_CloudSynchronisations_productId_InstalledBaseProducts_productId FOREIGN KEY (productId) REFERENCES InstalledBaseProducts (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UQ_CloudSynchronisations_productId UNIQUE (productId));)";

const char* const createTableDependenciesSql = R"(CREATE TABLE Dependencies (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  dependencyName VARCHAR NOT NULL,
  path TEXT NOT NULL,
  argument VARCHAR NOT NULL,
  global BOOLEAN NOT NULL);)";

const char* const createTableProductDependenciesSql = R"(CREATE TABLE ProductDependencies (
  productId INTEGER NOT NULL,
  dependencyId INTEGER NOT NULL,
  CONSTRAINT FK_ProductDependencies_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ProductDependencies_dependencyId_Dependencies_id FOREIGN KEY (dependencyId) REFERENCES Dependencies (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ProductDependencies_productId_dependencyId UNIQUE (productId, dependencyId));)";

const char* const createTableGameFilesSql = R"(CREATE TABLE GameFiles (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  productId INTEGER NOT NULL,
  hash TEXT NOT NULL,
  fileAttribute TINYINT NOT NULL,
  CONSTRAINT FK_GameFiles_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_installPath_productId UNIQUE (installPath, productId));)";

const char* const createTableSupportFilesSql = R"(CREATE TABLE SupportFiles (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  productId INTEGER NOT NULL,
  hash TEXT NOT NULL,
  fileAttribute TINYINT NOT NULL,
  CONSTRAINT FK_SupportFiles_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_installPath_productId UNIQUE (installPath, productId));)";

const char* const createTableExecutableSupportFilesSql = R"(CREATE TABLE ExecutableSupportFiles (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  productId INTEGER NOT NULL,
  arguments VARCHAR NULL,
  hash TEXT NOT NULL,
  hidden BOOLEAN NOT NULL,
  CONSTRAINT FK_ExecutableSupportFiles_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_installPath_productId UNIQUE (installPath, productId));)";

const char* const createTableFriendsRecentPlaySessionsSql = R"(CREATE TABLE FriendsRecentPlaySessions (
  userId INT64 NOT NULL,
  content TEXT NOT NULL,
  createdAt TEXT NOT NULL,
  CONSTRAINT FK_FriendsRecentPlaySessions_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_FriendsRecentPlaySessions_userId UNIQUE (userId));)";

const char* const createTableDependencyFilesSql = R"(CREATE TABLE DependencyFiles (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  dependencyId INTEGER NOT NULL,
  hash TEXT NOT NULL,
  fileAttribute TINYINT NOT NULL,
  CONSTRAINT FK_DependencyFiles_dependencyId_Dependencies_id FOREIGN KEY (dependencyId) REFERENCES Dependencies (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_installPath_dependencyId UNIQUE (installPath, dependencyId));)";

const char* const createTableDependencyDirectoriesSql = R"(CREATE TABLE DependencyDirectories (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  dependencyId INTEGER NOT NULL,
  CONSTRAINT FK_DependencyDirectories_dependencyId_Dependencies_id FOREIGN KEY (dependencyId) REFERENCES Dependencies (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_installPath_dependencyId UNIQUE (installPath, dependencyId));)";

const char* const createTableSymbolicLinksSql = R"(CREATE TABLE SymbolicLinks (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  targetPath TEXT NOT NULL,
  productId INTEGER NOT NULL,
  CONSTRAINT FK_SymbolicLinks_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_installPath_productId UNIQUE (installPath, productId));)";

const char* const createTableDirectoriesSql = R"(CREATE TABLE Directories (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  productId INTEGER NOT NULL,
  CONSTRAINT FK_Directories_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Directories_installPath_productId UNIQUE (installPath, productId));)";

const char* const createTableSupportDirectoriesSql = R"(CREATE TABLE SupportDirectories (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  installPath TEXT NOT NULL,
  productId INTEGER NOT NULL,
  CONSTRAINT FK_SupportDirectories_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_SupportDirectories_installPath_productId UNIQUE (installPath, productId));)";

const char* const createTableGameFileChunkHashesSql = R"(CREATE TABLE GameFileChunkHashes (
  productFileId INTEGER NOT NULL,
  compressedMd5 VARCHAR NOT NULL,
  compressedSize BIGINT NOT NULL,
  md5 VARCHAR NOT NULL,
  size BIGINT NOT NULL,
  offsetInDownloadLocation BIGINT NOT NULL,
  offsetInInstallLocation BIGINT NOT NULL,
  CONSTRAINT FK_GameFileChunkHashes_productFileId_GameFiles_id FOREIGN KEY (productFileId) REFERENCES GameFiles (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_GameFileChunkHashes_productFileId_offsetInInstallLocation UNIQUE (productFileId, offsetInInstallLocation));)";

const char* const createTableSupportFileChunkHashesSql = R"(CREATE TABLE SupportFileChunkHashes (
  productFileId INTEGER NOT NULL,
  compressedMd5 VARCHAR NOT NULL,
  compressedSize BIGINT NOT NULL,
  md5 VARCHAR NOT NULL,
  size BIGINT NOT NULL,
  offsetInDownloadLocation BIGINT NOT NULL,
  offsetInInstallLocation BIGINT NOT NULL,
  CONSTRAINT FK_SupportFileChunkHashes_productFileId_SupportFiles_id FOREIGN KEY (productFileId) REFERENCES SupportFiles (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_SupportFileChunkHashes_productFileId_offsetInInstallLocation UNIQUE (productFileId, offsetInInstallLocation));)";

const char* const createTableExecutableSupportFileChunkHashesSql = R"(CREATE TABLE ExecutableSupportFileChunkHashes (
  productFileId INTEGER NOT NULL,
  compressedMd5 VARCHAR NOT NULL,
  compressedSize INTEGER NOT NULL,
  md5 VARCHAR NOT NULL,
  size BIGINT NOT NULL,
  offsetInDownloadLocation BIGINT NOT NULL,
  offsetInInstallLocation BIGINT NOT NULL,
  CONSTRAINT FK_ExecutableSupportFileChunkHashes_productFileId_ExecutableSupportFiles_id FOREIGN KEY (productFileId) REFERENCES ExecutableSupportFiles (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ExecutableSupportFileChunkHashes_productFileId_offsetInInstallLocation UNIQUE (productFileId, offsetInInstallLocation));)";

const char* const createTableDependencyFileChunkHashesSql = R"(CREATE TABLE DependencyFileChunkHashes (
  productFileId INTEGER NOT NULL,
  compressedMd5 VARCHAR NOT NULL,
  compressedSize INTEGER NOT NULL,
  md5 VARCHAR NOT NULL,
  size BIGINT NOT NULL,
  offsetInDownloadLocation BIGINT NOT NULL,
  offsetInInstallLocation BIGINT NOT NULL,
  CONSTRAINT FK_DependencyFileChunkHashes_productFileId_DependencyFiles_id FOREIGN KEY (productFileId) REFERENCES DependencyFiles (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_DependencyFileChunkHashes_productFileId_offsetInInstallLocation UNIQUE (productFileId, offsetInInstallLocation));)";

const char* const createTableManifestsSql = R"(CREATE TABLE Manifests (
  productId INTEGER NOT NULL,
  hash VARCHAR NOT NULL,
  manifest TEXT NOT NULL,
  CONSTRAINT FK_Manifests_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Manifests_productId UNIQUE (productId),
  CONSTRAINT CK_Manifests_hash CHECK (trim(hash) <> ''),
  CONSTRAINT CK_Manifests_manifest CHECK (trim(manifest) <> ''));)";

const char* const createTableBuildsSql = R"(CREATE TABLE Builds (
  productId INTEGER NOT NULL,
  manifest TEXT NOT NULL,
  createdAt INT64 NOT NULL,
  CONSTRAINT UK_Builds_productId UNIQUE (productId),
  CONSTRAINT FK_Builds_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_Builds_manifest CHECK (trim(manifest) <> ''));)";

const char* const createTableProductConfigurationSql = R"(CREATE TABLE ProductConfiguration (
  productId INTEGER NOT NULL UNIQUE,
  createdAt TEXT NOT NULL,
  CONSTRAINT FK_ProductConfiguration_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableCloudSavesConfigurationSql = R"(CREATE TABLE CloudSavesConfiguration (
  productId INTEGER NOT NULL UNIQUE,
  enabled BOOLEAN NOT NULL,
  CONSTRAINT FK_CloudSavesConfiguration_productId_ProductConfiguration_productId FOREIGN KEY (productId) REFERENCES ProductConfiguration (productId) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableCloudSavesLocationsSql = R"(CREATE TABLE CloudSavesLocations (
  productId INTEGER NOT NULL,
  location TEXT NOT NULL,
  name TEXT NOT NULL,
  regex TEXT NULL,
  CONSTRAINT FK_CloudSavesLocations_productId_CloudSavesConfiguration_productId FOREIGN KEY (productId) REFERENCES CloudSavesConfiguration (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_CloudSavesLocations_productId_location UNIQUE (productId, location));)";

const char* const createTableOverlayConfigurationSql = R"(CREATE TABLE OverlayConfiguration (
  productId INTEGER NOT NULL UNIQUE,
  isSupported BOOLEAN NOT NULL,
  injectionMethod TEXT NOT NULL,
  CONSTRAINT FK_OverlayConfiguration_productId_ProductConfiguration_productId FOREIGN KEY (productId) REFERENCES ProductConfiguration (productId) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableInstallationConfigurationSql = R"(CREATE TABLE InstallationConfiguration (
  productId INTEGER NOT NULL UNIQUE,
  installDlcsWithBaseGame BOOLEAN NOT NULL,
  CONSTRAINT FK_InstallationConfiguration_productId_ProductConfiguration_productId FOREIGN KEY (productId) REFERENCES ProductConfiguration (productId) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableDlcInstallationConfigurationSql = R"(CREATE TABLE DlcInstallationConfiguration (
  baseId INTEGER NOT NULL,
  dlcId INTEGER NOT NULL UNIQUE,
  installWithBaseGame BOOLEAN NULL,
  CONSTRAINT FK_DlcInstallationConfiguration_baseId_InstallationConfiguration_productId FOREIGN KEY (baseId) REFERENCES InstallationConfiguration (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_DlcInstallationConfiguration_dlcId_Products_id FOREIGN KEY (dlcId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableProductAuthorizationsSql = R"(CREATE TABLE ProductAuthorizations (
  productId INTEGER NOT NULL,
  isProduction BOOLEAN NOT NULL,
  clientId TEXT NOT NULL,
  clientSecret TEXT NOT NULL,
  createdAt TEXT NOT NULL,
  CONSTRAINT FK_ProductAuthorizations_productId_Products_id FOREIGN KEY (productId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ProductAuthorizations_productId_isProduction UNIQUE (productId, isProduction),
  CONSTRAINT CK_ProductAuthorizations_clientId CHECK (trim(clientId) <> ''),
  CONSTRAINT CK_ProductAuthorizations_clientSecret CHECK (trim(clientSecret) <> ''));)";

const char* const createTableUsersSql = R"(CREATE TABLE Users (
  id INT64 NOT NULL PRIMARY KEY);)";

const char* const createTablePendingGameSessionsSql = R"(CREATE TABLE PendingGameSessions (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  userId INT64 NOT NULL,
  gameReleaseKey TEXT NOT NULL,
  timeInGame INTEGER NOT NULL,
  sessionEnd TEXT NOT NULL,
  CONSTRAINT FK_PendingGameSessions_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PendingGameSessions_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_PendingGameSessions_userId_gameReleaseKey_sessionEnd UNIQUE (userId, gameReleaseKey, sessionEnd));)";

const char* const createTableGamePieceTypesSql = R"(CREATE TABLE GamePieceTypes (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL,
  CONSTRAINT UK_GamePieceTypes_type UNIQUE (type),
  CONSTRAINT CK_GamePieceTypes_type CHECK (trim(type) <> ''));)";

const char* const createTableGamePiecesSql = R"(CREATE TABLE GamePieces (
  releaseKey TEXT NOT NULL,
  gamePieceTypeId INTEGER NOT NULL,
  userId INT64 NULL,
  value TEXT NOT NULL,
  languageId INTEGER NULL,
  CONSTRAINT FK_GamePieces_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_gamePieceTypeId_GamePieceTypes_id FOREIGN KEY (gamePieceTypeId) REFERENCES GamePieceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GamePieces_languageId_RecentClientLanguages_languageId FOREIGN KEY (languageId) REFERENCES RecentClientLanguages (languageId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_GamePieces_releaseKey_gamePieceTypeId_userId_languageId UNIQUE (releaseKey, gamePieceTypeId, userId, languageId),
  CONSTRAINT CK_GamePieces_value CHECK (trim(value) <> ''),
  CONSTRAINT CK_GamePieces_userId CHECK (userId > 0 OR userId IS NULL));)";

const char* const createTableGameTimesSql = R"(CREATE TABLE GameTimes (
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  minutesInGame INTEGER NOT NULL,
  CONSTRAINT FK_GameTimes_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_GameTimes_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_GameTimes_minutesInGame CHECK (minutesInGame >= 0),
  CONSTRAINT UK_GameTimes_userId_gameReleaseKey UNIQUE (userId, releaseKey));)";

const char* const createTableLastPlayedDatesSql = R"(CREATE TABLE LastPlayedDates (
  userId INT64 NOT NULL,
  gameReleaseKey TEXT NOT NULL,
  lastPlayedDate TEXT NOT NULL,
  CONSTRAINT FK_LastPlayedDates_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_LastPlayedDates_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_LastPlayedDates_userId_gameReleaseKey UNIQUE (userId, gameReleaseKey));)";

const char* const createTableLibraryReleasesSql = R"(CREATE TABLE LibraryReleases (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  CONSTRAINT FK_LibraryReleases_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_LibraryReleases_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_LibraryReleases_userId_key UNIQUE (userId, releaseKey));)";

const char* const createTableLicensedReleasesSql = R"(CREATE TABLE LicensedReleases (
  libraryId INTEGER NOT NULL,
  isOwned BOOLEAN NOT NULL,
  CONSTRAINT FK_LicensedReleases_libraryId_LibraryReleases_id FOREIGN KEY (libraryId) REFERENCES LibraryReleases (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_LicensedReleases_libraryId UNIQUE (libraryId));)";

const char* const createTableSubscriptionsSql = R"(CREATE TABLE Subscriptions (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  CONSTRAINT UK_Subscriptions_name UNIQUE (name));)";

const char* const createTableSubscriptionReleasesSql = R"(CREATE TABLE SubscriptionReleases (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  subscriptionId INTEGER NOT NULL,
  licenseId INTEGER NOT NULL,
  CONSTRAINT FK_SubscriptionReleases_subscriptionId_Subscriptions_id FOREIGN KEY (subscriptionId) REFERENCES Subscriptions (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_SubscriptionReleases_subscriptionId_LicensedReleases_libraryId FOREIGN KEY (licenseId) REFERENCES LicensedReleases (libraryId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_SubscriptionReleases_subscriptionId_licenseId UNIQUE (subscriptionId, licenseId));)";

const char* const createTableGamePieceCacheUpdateDatesSql = R"(CREATE TABLE GamePieceCacheUpdateDates (
  userId INT64 NOT NULL UNIQUE,
  updateDate TEXT NOT NULL,
  CONSTRAINT FK_GamePieceCacheUpdateDates_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_GamePieceCacheUpdateDates_userId CHECK (userId > 0));)";

const char* const createTablePluginsSql = R"(CREATE TABLE Plugins (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  pluginPlatformId INTEGER NOT NULL,
  pluginUid TEXT NOT NULL,
  CONSTRAINT FK_Plugins_pluginPlatform_Platforms_name FOREIGN KEY (pluginPlatformId) REFERENCES Platforms (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_Plugins_userId_pluginPlatform UNIQUE (pluginPlatformId, pluginUid));)";

const char* const createTableAvailablePluginsSql = R"(CREATE TABLE AvailablePlugins (
  pluginPlatform TEXT NOT NULL,
  pluginId TEXT NOT NULL,
  pluginSupportType TEXT NOT NULL,
  name TEXT NULL,
  url TEXT NULL,
  updateUrl TEXT NULL,
  installed BOOLEAN NOT NULL,
  CONSTRAINT FK_Plugins_pluginPlatform_Platforms_name FOREIGN KEY (pluginPlatform) REFERENCES Platforms (name) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_AvailablePlugins_pluginId UNIQUE (pluginId));)";

const char* const createTableQueryPieceParameterNamesSql = R"(CREATE TABLE QueryPieceParameterNames (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  CONSTRAINT UK_QueryPieceParameterNames_name UNIQUE (name),
  CONSTRAINT CK_QueryPieceParameterNames_name CHECK (trim(name) <> ''));)";

const char* const createTableQueryPieceParametersSql = R"(CREATE TABLE QueryPieceParameters (
  queryPieceId INTEGER NOT NULL,
  parameterNameId INTEGER NOT NULL,
  value TEXT NOT NULL,
  CONSTRAINT UK_QueryPieceParameters_queryPieceId_parameterNameId_value UNIQUE (queryPieceId, parameterNameId, value),
  CONSTRAINT FK_QueryPieceParameters_queryPieceId_QueryPieces_id FOREIGN KEY (queryPieceId) REFERENCES QueryPieces (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_QueryPieceParameters_parameterNameId_QueryPieceParameterNames_id FOREIGN KEY (parameterNameId) REFERENCES QueryPieceParameterNames (id) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableQueryPiecesSql = R"(CREATE TABLE QueryPieces (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  queryPieceTypeId INTEGER NOT NULL,
  userId INT64 NULL,
  value TEXT NOT NULL,
  createdAt TEXT NOT NULL,
  CONSTRAINT FK_QueryPieces_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_QueryPieces_queryPieceTypeId_QueryPieceTypes_id FOREIGN KEY (queryPieceTypeId) REFERENCES QueryPieceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT CK_QueryPieces_createdAt CHECK (trim(createdAt) <> ''));)";

const char* const createTableQueryPieceTypesSql = R"(CREATE TABLE QueryPieceTypes (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL,
  CONSTRAINT UK_QueryPieceTypes_type UNIQUE (type),
  CONSTRAINT CK_QueryPieceTypes_type CHECK (trim(type) <> ''));)";

const char* const createTableReleasePropertiesSql = R"(CREATE TABLE ReleaseProperties (
  releaseKey TEXT NOT NULL,
  isDlc INTEGER NULL DEFAULT NULL,
  isVisibleInLibrary INTEGER NULL DEFAULT NULL,
  gameId TEXT NULL DEFAULT NULL,
  CONSTRAINT FK_ReleaseProperties_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ReleaseProperties_gameReleaseKey UNIQUE (releaseKey));)";

const char* const createTableWebCacheSql = R"(CREATE TABLE WebCache (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  releaseKey TEXT NOT NULL,
  userId INT64 NOT NULL,
  CONSTRAINT FK_WebCache_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_WebCache_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_WebCache_releaseKey_userId UNIQUE (releaseKey, userId),
  CONSTRAINT CK_WebCacheResources_userId CHECK (userId > 0));)";

const char* const createTableWebCacheResourceTypesSql = R"(CREATE TABLE WebCacheResourceTypes (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL,
  CONSTRAINT UK_WebCacheResourceTypes_type UNIQUE (type),
  CONSTRAINT CK_WebCacheResourceTypes_type CHECK (trim(type) <> ''));)";

const char* const createTableWebCacheResourcesSql = R"(CREATE TABLE WebCacheResources (
  webCacheId INTEGER NOT NULL,
  webCacheResourceTypeId INTEGER NOT NULL,
  filename TEXT NOT NULL,
  CONSTRAINT FK_WebCacheResources_webCacheId_WebCache_id FOREIGN KEY (webCacheId) REFERENCES WebCache (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_WebCacheResources_webCacheResourceTypeId_WebCacheResourceTypes_id FOREIGN KEY (webCacheResourceTypeId) REFERENCES WebCacheResourceTypes (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_WebCacheResources_webCacheId_webCacheResourceTypeId UNIQUE (webCacheId, webCacheResourceTypeId),
  CONSTRAINT CK_WebCacheResources_value CHECK (trim(filename) <> ''));)";

const char* const createTablePlatformConnectionsSql = R"(CREATE TABLE PlatformConnections (
  userId INT64 NOT NULL,
  platform TEXT NOT NULL,
  connectionState TEXT NOT NULL,
  CONSTRAINT FK_PlatformConnections_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PlatformConnections_platform_Platforms_name FOREIGN KEY (platform) REFERENCES Platforms (name) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_PlatformConnections_userId_platform UNIQUE (userId, platform));)";

const char* const createTableExternalAccountsSql = R"(CREATE TABLE ExternalAccounts (
  userId INT64 NOT NULL,
  externalPlatform TEXT NOT NULL,
  externalUserId TEXT NOT NULL,
  loggedInAt TEXT NOT NULL,
  userName TEXT NULL,
  CONSTRAINT CK_ExternalAccounts_externalUserId CHECK (trim(externalUserId) <> ''),
  CONSTRAINT CK_ExternalAccounts_loggedInAt CHECK (trim(loggedInAt) <> ''),
  CONSTRAINT FK_ExternalAccounts_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ExternalAccounts_externalPlatform_Platforms_name FOREIGN KEY (externalPlatform) REFERENCES Platforms (name) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ExternalAccounts_userId_externalUserId_externalPlatform UNIQUE (userId, externalPlatform));)";

const char* const createTableUserReleaseProperties = R"(CREATE TABLE UserReleaseProperties (
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  isHidden BOOLEAN NULL,
  hasTagsFetched BOOLEAN NOT NULL DEFAULT 0,
  CONSTRAINT FK_UserReleaseProperties_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_UserReleaseProperties_releaseKey_ReleaseKeys_key FOREIGN KEY (releaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_UserReleaseProperties_userId_releaseKey UNIQUE (userId, releaseKey));)";

const char* const createTableUserReleaseTags = R"(CREATE TABLE UserReleaseTags (
  userId INT64 NOT NULL,
  releaseKey TEXT NOT NULL,
  tag TEXT NOT NULL,
  CONSTRAINT CK_UserReleaseTags_tag CHECK (trim(tag) <> ''),
  CONSTRAINT FK_UserReleaseTags_releaseKey_userId_UserReleaseProperties_releaseKey_userId FOREIGN KEY (releaseKey, userId) REFERENCES UserReleaseProperties (releaseKey, userId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_UserReleaseTags_userId_releaseKey_tag UNIQUE (userId, releaseKey, tag));)";

const char* const createTableOsCompatibilitiesSql = R"(CREATE TABLE OsCompatibilities (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  compatibility TEXT NOT NULL,
  CONSTRAINT CK_OsCompatibilities_compatibility CHECK (trim(compatibility) <> ''),
  CONSTRAINT UK_OsCompatibilities_compatibility UNIQUE (compatibility));)";

const char* const createTableUserPluginsSql = R"(CREATE TABLE UserPlugins (
  userId INT64 NOT NULL,
  pluginId INTEGER NOT NULL,
  CONSTRAINT FK_UserPlugins_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_UserPlugins_pluginId_Plugins_id FOREIGN KEY (pluginId) REFERENCES Plugins (id) ON DELETE RESTRICT ON UPDATE CASCADE,
  CONSTRAINT UK_UserPlugins_userId_pluginId UNIQUE (userId, pluginId));)";

const char* const createTableExternalGameCompatibilitiesSql = R"(CREATE TABLE ExternalGameCompatibilities (
  pluginId INTEGER NOT NULL,
  gameReleaseKey TEXT NOT NULL,
  osCompatibilityId INTEGER NOT NULL,
  CONSTRAINT FK_ExternalGameCompatibilities_pluginId_Plugins_id FOREIGN KEY (pluginId) REFERENCES Plugins (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ExternalGameCompatibilities_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ExternalGameCompatibilities_osCompatibilityId_OsCompatibilities_id FOREIGN KEY (osCompatibilityId) REFERENCES OsCompatibilities (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_ExternalGameCompatibilities_pluginPlatform_pluginId_gameReleaseKey UNIQUE (pluginId, gameReleaseKey, osCompatibilityId));)";

const char* const createTablePlayTaskTypesSql = R"(CREATE TABLE PlayTaskTypes (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  type TEXT NOT NULL,
  CONSTRAINT UK_PlayTaskTypes_type UNIQUE (type),
  CONSTRAINT CK_PlayTaskTypes_type CHECK (trim(type) <> ''));)";

const char* const createTablePlayTasksSql = R"(CREATE TABLE PlayTasks (
  id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT,
  gameReleaseKey TEXT NOT NULL,
  userId INT64 NULL,
  "order" INTEGER NOT NULL,
  typeId INTEGER NOT NULL,
  isPrimary BOOLEAN NOT NULL,
  CONSTRAINT FK_PlayTasks_gameReleaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PlayTasks_typeId_PlayTaskTypes_id FOREIGN KEY (typeId) REFERENCES PlayTaskTypes (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_PlayTasks_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_PlayTasks_gameReleaseKey_userId_order UNIQUE (gameReleaseKey, userId, "order"));)";

const char* const createTablePlayTaskLaunchParametersSql = R"(CREATE TABLE PlayTaskLaunchParameters (
  playTaskId INTEGER NOT NULL,
  executablePath TEXT NULL,
  commandLineArgs TEXT NULL,
  label TEXT NULL,
  CONSTRAINT FK_PlayTaskLaunchParameters_playTaskId_PlayTasks_id FOREIGN KEY (playTaskId) REFERENCES PlayTasks (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_PlayTaskLaunchParameters_playTaskId UNIQUE (playTaskId));)";

const char* const createTableDiskSizeSql = R"(CREATE TABLE DiskSizes (
  gameReleaseKey TEXT NOT NULL,
  diskSize INT64 NULL,
  diskDrive TEXT NULL,
  CONSTRAINT FK_WebCacheResources_releaseKey_ReleaseKeys_key FOREIGN KEY (gameReleaseKey) REFERENCES ReleaseKeys (key) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_DiskSizes UNIQUE (gameReleaseKey));)";

const char* const createTableManuallyUninstalledDlcsSql = R"(CREATE TABLE ManuallyUninstalledDlcs (
  baseProductId INTEGER NOT NULL,
  dlcProductId INTEGER NOT NULL,
  CONSTRAINT FK_ManuallyUninstalledDlcs_baseProductId_InstalledBaseProducts_productId FOREIGN KEY (baseProductId) REFERENCES InstalledBaseProducts (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_ManuallyUninstalledDlcs_dlcProductId_Products_id FOREIGN KEY (dlcProductId) REFERENCES Products (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UQ_ManuallyUninstalledDlcs_baseProductId_dlcProductId UNIQUE (baseProductId, dlcProductId));)";

const char* const createTableDelayedAutoUpdatesSql = R"(CREATE TABLE DelayedAutoUpdates (
  productId INTEGER NOT NULL,
  runAfter TEXT NOT NULL,
  CONSTRAINT FK_DelayedAutoUpdates_productId_InstalledBaseProducts_productId FOREIGN KEY (productId) REFERENCES InstalledBaseProducts (productId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_DelayedAutoUpdates_productId UNIQUE (productId));)";

const char* const createTableRecentClientLanguagesSql = R"(CREATE TABLE RecentClientLanguages (
  languageId INTEGER NOT NULL UNIQUE,
  CONSTRAINT FK_RecentClientLanguages_languageId_Languages_id FOREIGN KEY (languageId) REFERENCES Languages (id) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableUserRecentClientLanguagesSql = R"(CREATE TABLE UserRecentClientLanguages (
  languageId INTEGER NOT NULL,
  userId INT64 NOT NULL,
  lastUsed TEXT NOT NULL,
  CONSTRAINT FK_UserRecentClientLanguages_languageId_RecentClientLanguages_languageId FOREIGN KEY (languageId) REFERENCES RecentClientLanguages (languageId) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_UserRecentClientLanguages_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_UserRecentClientLanguages_languageId_userId UNIQUE (languageId, userId));)";

const char* const createTableOverlayConfigurationFlagsSql = R"(CREATE TABLE OverlayConfigurationFlags (
  productId INTEGER NOT NULL,
  flag TEXT NOT NULL,
  CONSTRAINT UK_OverlayConfigurationFlag_flag_productId UNIQUE (flag, productId),
  CONSTRAINT FK_OverlayConfigurationFlag_productId_OverlayConfiguration_productId FOREIGN KEY (productId) REFERENCES OverlayConfiguration (productId) ON DELETE CASCADE ON UPDATE CASCADE);)";

const char* const createTableExperimentsSql = R"(CREATE TABLE Experiments (
  id TEXT NOT NULL PRIMARY KEY,
  variantCount INTEGER NOT NULL,
  finalVariant INTEGER NULL DEFAULT NULL);)";

const char* const createTableUserExperimentsSql = R"(CREATE TABLE UserExperiments (
  userId INT64 NOT NULL,
  experimentId TEXT NOT NULL,
  assignedVariant INTEGER NOT NULL,
  CONSTRAINT FK_UserExperiments_experimentId_Experiments_id FOREIGN KEY (experimentId) REFERENCES Experiments (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT FK_UserExperiments_userId_Users_id FOREIGN KEY (userId) REFERENCES Users (id) ON DELETE CASCADE ON UPDATE CASCADE,
  CONSTRAINT UK_UserExperiments_userId_experimentId UNIQUE (userId, experimentId));)";

const char* const createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql =
    R"(CREATE TRIGGER InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKey
AFTER INSERT ON InstalledExternalProducts FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM ReleaseKeys
  WHERE key = (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId)
BEGIN
  INSERT INTO ReleaseKeys (key) VALUES ((SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId);
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey)
    VALUES (NEW.id, NULL, (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId);
END;)";

const char* const createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql =
    R"(CREATE TRIGGER InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKey
AFTER INSERT ON InstalledExternalProducts FOR EACH ROW
WHEN EXISTS (SELECT 1 FROM ReleaseKeys
  WHERE key = (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId)
BEGIN
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey)
    VALUES (NEW.id, NULL, (SELECT name FROM Platforms WHERE id = NEW.platformId) || '_' || NEW.productId);
END;)";

const char* const createTriggerProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql =
    R"(CREATE TRIGGER Products_Insert_ProductsToReleaseKeys_WhenMissingKey AFTER INSERT ON Products FOR EACH ROW
WHEN NOT EXISTS (SELECT 1 FROM ReleaseKeys WHERE key = 'zarn_' || NEW.id)
BEGIN
  INSERT INTO ReleaseKeys (key) VALUES ('zarn_' || NEW.id);
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey) VALUES (NULL, NEW.id, 'zarn_' || NEW.id);
END;)";

const char* const createTriggerProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql =
    R"(CREATE TRIGGER Products_Insert_ProductsToReleaseKeys_WhenHasKey AFTER INSERT ON Products FOR EACH ROW
WHEN EXISTS (SELECT 1 FROM ReleaseKeys WHERE key = 'zarn_' || NEW.id)
BEGIN
  INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey) VALUES (NULL, NEW.id, 'zarn_' || NEW.id);
END;)";

const char* const createTriggerRemoveInstalledExternalProducts_on_PlatformConnectionsChangeSql =
    R"(CREATE TRIGGER RemoveInstalledExternalProducts_on_PlatformConnectionsChange
AFTER UPDATE ON PlatformConnections FOR EACH ROW
WHEN NEW.connectionState IN ('disconnected', 'unknown')
BEGIN
  DELETE FROM InstalledExternalProducts WHERE platformId = (SELECT id FROM Platforms WHERE name = NEW.platform);
END;)";

const char* const createTriggerPlayTasks_Insert_Abort_WhenPrimaryExistsSql =
    R"(CREATE TRIGGER PlayTasks_Insert_Abort_WhenPrimaryExists BEFORE INSERT ON PlayTasks FOR EACH ROW
WHEN NEW.isPrimary AND (SELECT COUNT(*) FROM PlayTasks
  WHERE gameReleaseKey = NEW.gameReleaseKey AND userId = NEW.userId AND isPrimary) = 1
BEGIN
  SELECT RAISE(ABORT, 'Cannot insert a play task when another is already the primary.');
END;)";

const char* const createTriggerPlayTasks_Update_Abort_WhenPrimaryExistsSql =
    R"(CREATE TRIGGER PlayTasks_Update_Abort_WhenPrimaryExists BEFORE UPDATE ON PlayTasks FOR EACH ROW
WHEN NEW.isPrimary AND (SELECT COUNT(*) FROM PlayTasks
  WHERE gameReleaseKey = NEW.gameReleaseKey AND userId = NEW.userId AND isPrimary AND "order" <> NEW."order") = 1
BEGIN
  SELECT RAISE(ABORT, 'Cannot update a play task when another is already the primary.');
END;)";

const char* const createTriggerPlayTasks_Insert_Abort_WhenOrderExistsSql =
    R"(CREATE TRIGGER PlayTasks_Insert_Abort_WhenOrderExists BEFORE INSERT ON PlayTasks FOR EACH ROW
WHEN (SELECT COUNT(*) FROM PlayTasks
  WHERE gameReleaseKey = NEW.gameReleaseKey AND "order" = NEW."order"
    AND (userId IS NULL OR NEW.userId IS NULL OR userId = NEW.userId)) = 1
BEGIN
  SELECT RAISE(ABORT, 'Cannot insert a play task when another has that order for the game and user.');
END;)";

const char* const createViewProductDetailsSql = R"(CREATE VIEW [Product Details View] AS
SELECT LimitedDetails.productId, LimitedDetails.stored_at, LimitedDetails.languageId, LimitedDetails.is_production,
  LimitedDetails.title, LimitedDetails.links, LimitedDetails.images, Details.availableLanguages, Details.downloads,
  Details.dlcDownloads, Details.relatedProducts, Details.dlcs, Details.screenshots, Details.videos, Details.changelog,
  Details.isPreorder, Details.releaseDate, Details.description, Details.slug, Details.contentSystemCompatibility
FROM LimitedDetails LEFT OUTER JOIN Details ON Details.limitedDetailsId = LimitedDetails.id;)";

const std::array<const char*, 93> tavrelDbSchemaStatements = {
    createTablePlatformsSql,
    createTableInstalledExternalProductsSql,
    createTableLanguagesSql,
    createTableProductsSql,
    createTableReleaseKeysSql,
    createTableProductsToReleaseKeysSql,
    createTableAchievementsSql,
    createTableLocalizedAchievementsSql,
    createTableUserAchievementsSql,
    createTableAvailableLanguagesSql,
    createTableProductStatesSql,
    createTableProductPurchaseDates,
    createTableModificationTargetsSql,
    createTableBaseModificationTargetsSql,
    createTableLimitedDetailsSql,
    createTableDetailsSql,
    createTableProductSettingsSql,
    createTableInstalledProductsSql,
    createTableInstalledBaseProductsSql,
    createTableImportedLatestBuildIdsSql,
    createTableCloudSynchronisationsSql,
    createTableDependenciesSql,
    createTableProductDependenciesSql,
    createTableGameFilesSql,
    createTableSupportFilesSql,
    createTableExecutableSupportFilesSql,
    createTableFriendsRecentPlaySessionsSql,
    createTableDependencyFilesSql,
    createTableDependencyDirectoriesSql,
    createTableSymbolicLinksSql,
    createTableDirectoriesSql,
    createTableSupportDirectoriesSql,
    createTableGameFileChunkHashesSql,
    createTableSupportFileChunkHashesSql,
    createTableExecutableSupportFileChunkHashesSql,
    createTableDependencyFileChunkHashesSql,
    createTableManifestsSql,
    createTableBuildsSql,
    createTableProductConfigurationSql,
    createTableCloudSavesConfigurationSql,
    createTableCloudSavesLocationsSql,
    createTableOverlayConfigurationSql,
    createTableInstallationConfigurationSql,
    createTableDlcInstallationConfigurationSql,
    createTableProductAuthorizationsSql,
    createTableUsersSql,
    createTablePendingGameSessionsSql,
    createTableGamePieceTypesSql,
    createTableGamePiecesSql,
    createTableGameTimesSql,
    createTableLastPlayedDatesSql,
    createTableLibraryReleasesSql,
    createTableLicensedReleasesSql,
    createTableSubscriptionsSql,
    createTableSubscriptionReleasesSql,
    createTableGamePieceCacheUpdateDatesSql,
    createTablePluginsSql,
    createTableAvailablePluginsSql,
    createTableQueryPieceParameterNamesSql,
    createTableQueryPieceParametersSql,
    createTableQueryPiecesSql,
    createTableQueryPieceTypesSql,
    createTableReleasePropertiesSql,
    createTableWebCacheSql,
    createTableWebCacheResourceTypesSql,
    createTableWebCacheResourcesSql,
    createTablePlatformConnectionsSql,
    createTableExternalAccountsSql,
    createTableUserReleaseProperties,
    createTableUserReleaseTags,
    createTableOsCompatibilitiesSql,
    createTableUserPluginsSql,
    createTableExternalGameCompatibilitiesSql,
    createTablePlayTaskTypesSql,
    createTablePlayTasksSql,
    createTablePlayTaskLaunchParametersSql,
    createTableDiskSizeSql,
    createTableManuallyUninstalledDlcsSql,
    createTableDelayedAutoUpdatesSql,
    createTableRecentClientLanguagesSql,
    createTableUserRecentClientLanguagesSql,
    createTableOverlayConfigurationFlagsSql,
    createTableExperimentsSql,
    createTableUserExperimentsSql,
    createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql,
    createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql,
    createTriggerProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql,
    createTriggerProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql,
    createTriggerRemoveInstalledExternalProducts_on_PlatformConnectionsChangeSql,
    createTriggerPlayTasks_Insert_Abort_WhenPrimaryExistsSql,
    createTriggerPlayTasks_Update_Abort_WhenPrimaryExistsSql,
    createTriggerPlayTasks_Insert_Abort_WhenOrderExistsSql,
    createViewProductDetailsSql,
};

}  // namespace tavrel::product_storage::tavrel_db::sql::internals
