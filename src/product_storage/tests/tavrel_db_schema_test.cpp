#include <set>
#include <string>
#include <vector>

#include <Poco/Data/SQLite/SQLiteException.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/language.h"
#include "product_storage/tavrel_db.h"
#include "product_storage/tests/schema_description.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/temporary_root.h"

namespace tavrel::product_storage::tavrel_db {
namespace {

using Poco::Data::Keywords::now;
using test_support::countRows;

// Every table of version 39 as the schema describes it: columns in order ("name TYPE", "NN" for
// NOT NULL, "PK" for the primary key, the default), unique column sets, foreign keys and the
// names of its named constraints.
struct ExpectedTable {
  const char* name;
  std::vector<std::string> columns;
  std::vector<std::string> uniques;
  std::vector<std::string> foreignKeys;
  std::vector<std::string> constraintNames;
};

const std::vector<ExpectedTable>& expectedTables() {
  static const std::vector<ExpectedTable> tables = {
      {"Languages",
       {"id INTEGER NN PK", "name TEXT NN", "code TEXT NN"},
       {"code", "name"},
       {},
       {"UK_Languages_code", "UK_Languages_name", "CK_Languages_code", "CK_Languages_name"}},
      {"Products",
       {"id INTEGER NN PK", "name TEXT", "parentId INTEGER"},
       {},
       {"parentId->Products(id) CASCADE/CASCADE"},
       {"FK_Products_parentId_Products_id", "CK_Products_id_parentId"}},
      {"ProductStates",
       {"productId INTEGER NN", "installation INTEGER NN", "operation INTEGER NN"},
       {"productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_ProductStates_productId_Products_id", "UQ_ProductStates_productId"}},
      {"ReleaseKeys", {"key TEXT NN PK"}, {}, {}, {"CK_ReleaseKeys_key"}},
      {"ProductsToReleaseKeys",
       {"externalId INTEGER", "zarnId INTEGER", "releaseKey TEXT NN"},
       {"externalId", "releaseKey", "zarnId"},
       {"externalId->InstalledExternalProducts(id) CASCADE/CASCADE", "releaseKey->ReleaseKeys(key) CASCADE/CASCADE",
        "zarnId->Products(id) CASCADE/CASCADE"},
       {"UK_ProductsToReleaseKeys_externalId", "UK_ProductsToReleaseKeys_zarnId",
        "FK_ProductsToReleaseKeys_externalId_InstalledExternalProducts_id",
        "FK_ProductsToReleaseKeys_zarnId_Products_id", "FK_ProductsToReleaseKeys_releaseKey_ReleaseKeys_key",
        "CK_ProductsToReleaseKeys_externalId_zarnId", "UK_ProductsToReleaseKeys_releaseKey",
        "CK_ProductsToReleaseKeys_releaseKey"}},
      {"ReleaseProperties",
       {"releaseKey TEXT NN", "isDlc INTEGER DEFAULT NULL", "isVisibleInLibrary INTEGER DEFAULT NULL",
        "gameId TEXT DEFAULT NULL"},
       {"releaseKey"},
       {"releaseKey->ReleaseKeys(key) CASCADE/CASCADE"},
       {"FK_ReleaseProperties_releaseKey_ReleaseKeys_key", "UK_ReleaseProperties_gameReleaseKey"}},
      {"Platforms", {"id INTEGER NN PK", "name TEXT NN"}, {"name"}, {}, {"UK_Platforms_name", "CK_Platforms_name"}},
      {"InstalledExternalProducts",
       {"id INTEGER NN PK", "platformId INTEGER NN", "productId TEXT NN"},
       {"platformId,productId"},
       {"platformId->Platforms(id) CASCADE/CASCADE"},
       {"FK_InstalledExternalProducts_platformId_Platforms_id", "UK_InstalledExternalProducts_platformId_productId"}},
      {"AvailableLanguages",
       {"id INTEGER NN PK", "productId INTEGER NN", "buildId INT64", "languageId INTEGER NN"},
       {"productId,buildId,languageId"},
       {"languageId->Languages(id) CASCADE/CASCADE", "productId->Products(id) CASCADE/CASCADE"},
       {"FK_AvailableLanguages_languageId_Languages_id", "FK_AvailableLanguages_productId_Products_id",
        "UK_AvailableLanguages_productId_buildId_languageId"}},
      {"ModificationTargets",
       {"productId INTEGER NN"},
       {"productId"},
       {"productId->Products(id) RESTRICT/CASCADE"},
       {"FK_ModificationTargets_productId_Products_id", "UQ_ModificationTargets_productId"}},
      {"BaseModificationTargets",
       {"productId INTEGER NN", "languageId INTEGER NN", "installationPath TEXT NN", "buildId INT64 NN", "branch TEXT"},
       {"productId"},
       {"productId,buildId,languageId->AvailableLanguages(productId,buildId,languageId) CASCADE/CASCADE",
        "productId->ModificationTargets(productId) CASCADE/CASCADE"},
       {"FK_BaseModificationTargets_productId_buildId_languageId_AvailableLanguages_productId_buildId_languageId",
        "FK_BaseModificationTargets_productId_ModificationTargets_productId", "UQ_BaseModificationTargets_productId",
        "CK_BaseModificationTargets_installationPath"}},
      {"InstalledProducts",
       {"productId INTEGER NN"},
       {"productId"},
       {"productId->Products(id) RESTRICT/CASCADE"},
       {"FK_InstalledProducts_productId_Products_id", "UQ_InstalledProducts_productId"}},
      {"InstalledBaseProducts",
       {"productId INTEGER NN", "generation INTEGER NN", "languageId INTEGER NN", "installationPath TEXT NN",
        "installationId INT64 NN", "buildId INT64", "branch TEXT", "installationDate TEXT"},
       {"installationId", "productId"},
       {"productId,buildId,languageId->AvailableLanguages(productId,buildId,languageId) RESTRICT/CASCADE",
        "productId->InstalledProducts(productId) CASCADE/CASCADE"},
       {"FK_InstalledBaseProducts_productId_buildId_languageId_AvailableLanguages_productId_buildId_languageId",
        "FK_InstalledBaseProducts_productId_InstalledProducts_productId", "UQ_InstalledBaseProducts_installationId",
        "UQ_InstalledBaseProducts_productId"}},
      {"ImportedLatestBuildIds",
       {"productId INTEGER NN", "buildId INT64 NN"},
       {"productId"},
       {"productId->InstalledBaseProducts(productId) CASCADE/CASCADE"},
       {"FK_ImportedProductBuilds_productId_InstalledBaseProducts_productId", "UQ_ImportedProductBuilds_productId"}},
      {"ManuallyUninstalledDlcs",
       {"baseProductId INTEGER NN", "dlcProductId INTEGER NN"},
       {"baseProductId,dlcProductId"},
       {"baseProductId->InstalledBaseProducts(productId) CASCADE/CASCADE",
        "dlcProductId->Products(id) CASCADE/CASCADE"},
       {"FK_ManuallyUninstalledDlcs_baseProductId_InstalledBaseProducts_productId",
        "FK_ManuallyUninstalledDlcs_dlcProductId_Products_id",
        "UQ_ManuallyUninstalledDlcs_baseProductId_dlcProductId"}},
      {"ProductSettings",
       {"gameReleaseKey TEXT NN PK", "selectedBuildId BIGINT", "branch TEXT", "password TEXT", "autoUpdate BOOLEAN NN",
        "cloudStorage BOOLEAN NN", "overlay BOOLEAN NN", "desktopShortcut BOOLEAN NN",
        "customLaunchParameters BOOLEAN NN", "selectedLaunchParameters INTEGER"},
       {},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE"},
       {"FK_ProductSettings_gameReleaseKey_ReleaseKeys_key"}},
      {"ProductConfiguration",
       {"productId INTEGER NN", "createdAt TEXT NN"},
       {"productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_ProductConfiguration_productId_Products_id"}},
      {"CloudSavesConfiguration",
       {"productId INTEGER NN", "enabled BOOLEAN NN"},
       {"productId"},
       {"productId->ProductConfiguration(productId) CASCADE/CASCADE"},
       {"FK_CloudSavesConfiguration_productId_ProductConfiguration_productId"}},
      {"CloudSavesLocations",
       {"productId INTEGER NN", "location TEXT NN", "name TEXT NN", "regex TEXT"},
       {"productId,location"},
       {"productId->CloudSavesConfiguration(productId) CASCADE/CASCADE"},
       {"FK_CloudSavesLocations_productId_CloudSavesConfiguration_productId",
        "UK_CloudSavesLocations_productId_location"}},
      {"OverlayConfiguration",
       {"productId INTEGER NN", "isSupported BOOLEAN NN", "injectionMethod TEXT NN"},
       {"productId"},
       {"productId->ProductConfiguration(productId) CASCADE/CASCADE"},
       {"FK_OverlayConfiguration_productId_ProductConfiguration_productId"}},
      {"OverlayConfigurationFlags",
       {"productId INTEGER NN", "flag TEXT NN"},
       {"flag,productId"},
       {"productId->OverlayConfiguration(productId) CASCADE/CASCADE"},
       {"UK_OverlayConfigurationFlag_flag_productId",
        "FK_OverlayConfigurationFlag_productId_OverlayConfiguration_productId"}},
      {"InstallationConfiguration",
       {"productId INTEGER NN", "installDlcsWithBaseGame BOOLEAN NN"},
       {"productId"},
       {"productId->ProductConfiguration(productId) CASCADE/CASCADE"},
       {"FK_InstallationConfiguration_productId_ProductConfiguration_productId"}},
      {"DlcInstallationConfiguration",
       {"baseId INTEGER NN", "dlcId INTEGER NN", "installWithBaseGame BOOLEAN"},
       {"dlcId"},
       {"baseId->InstallationConfiguration(productId) CASCADE/CASCADE", "dlcId->Products(id) CASCADE/CASCADE"},
       {"FK_DlcInstallationConfiguration_baseId_InstallationConfiguration_productId",
        "FK_DlcInstallationConfiguration_dlcId_Products_id"}},
      {"CloudSynchronisations",
       {"productId INTEGER NN", "lastSucceededOn TEXT", "lastFailedOn TEXT"},
       {"productId"},
       {"productId->InstalledBaseProducts(productId) CASCADE/CASCADE"},
       {"FK_CloudSynchronisations_productId_InstalledBaseProducts_productId", "UQ_CloudSynchronisations_productId"}},
      {"DiskSizes",
       {"gameReleaseKey TEXT NN", "diskSize INT64", "diskDrive TEXT"},
       {"gameReleaseKey"},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE"},
       {"FK_WebCacheResources_releaseKey_ReleaseKeys_key", "UK_DiskSizes"}},
      {"DelayedAutoUpdates",
       {"productId INTEGER NN", "runAfter TEXT NN"},
       {"productId"},
       {"productId->InstalledBaseProducts(productId) CASCADE/CASCADE"},
       {"FK_DelayedAutoUpdates_productId_InstalledBaseProducts_productId", "UK_DelayedAutoUpdates_productId"}},
      {"Manifests",
       {"productId INTEGER NN", "hash VARCHAR NN", "manifest TEXT NN"},
       {"productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_Manifests_productId_Products_id", "UK_Manifests_productId", "CK_Manifests_hash", "CK_Manifests_manifest"}},
      {"Builds",
       {"productId INTEGER NN", "manifest TEXT NN", "createdAt INT64 NN"},
       {"productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"UK_Builds_productId", "FK_Builds_productId_Products_id", "CK_Builds_manifest"}},
      {"Dependencies",
       {"id INTEGER NN PK", "dependencyName VARCHAR NN", "path TEXT NN", "argument VARCHAR NN", "global BOOLEAN NN"},
       {},
       {},
       {}},
      {"ProductDependencies",
       {"productId INTEGER NN", "dependencyId INTEGER NN"},
       {"productId,dependencyId"},
       {"dependencyId->Dependencies(id) CASCADE/CASCADE", "productId->Products(id) CASCADE/CASCADE"},
       {"FK_ProductDependencies_productId_Products_id", "FK_ProductDependencies_dependencyId_Dependencies_id",
        "UK_ProductDependencies_productId_dependencyId"}},
      {"GameFiles",
       {"id INTEGER NN PK", "installPath TEXT NN", "productId INTEGER NN", "hash TEXT NN", "fileAttribute TINYINT NN"},
       {"installPath,productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_GameFiles_productId_Products_id", "UK_installPath_productId"}},
      {"SupportFiles",
       {"id INTEGER NN PK", "installPath TEXT NN", "productId INTEGER NN", "hash TEXT NN", "fileAttribute TINYINT NN"},
       {"installPath,productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_SupportFiles_productId_Products_id", "UK_installPath_productId"}},
      {"ExecutableSupportFiles",
       {"id INTEGER NN PK", "installPath TEXT NN", "productId INTEGER NN", "arguments VARCHAR", "hash TEXT NN",
        "hidden BOOLEAN NN"},
       {"installPath,productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_ExecutableSupportFiles_productId_Products_id", "UK_installPath_productId"}},
      {"DependencyFiles",
       {"id INTEGER NN PK", "installPath TEXT NN", "dependencyId INTEGER NN", "hash TEXT NN",
        "fileAttribute TINYINT NN"},
       {"installPath,dependencyId"},
       {"dependencyId->Dependencies(id) CASCADE/CASCADE"},
       {"FK_DependencyFiles_dependencyId_Dependencies_id", "UK_installPath_dependencyId"}},
      {"Directories",
       {"id INTEGER NN PK", "installPath TEXT NN", "productId INTEGER NN"},
       {"installPath,productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_Directories_productId_Products_id", "UK_Directories_installPath_productId"}},
      {"SupportDirectories",
       {"id INTEGER NN PK", "installPath TEXT NN", "productId INTEGER NN"},
       {"installPath,productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_SupportDirectories_productId_Products_id", "UK_SupportDirectories_installPath_productId"}},
      {"DependencyDirectories",
       {"id INTEGER NN PK", "installPath TEXT NN", "dependencyId INTEGER NN"},
       {"installPath,dependencyId"},
       {"dependencyId->Dependencies(id) CASCADE/CASCADE"},
       {"FK_DependencyDirectories_dependencyId_Dependencies_id", "UK_installPath_dependencyId"}},
      {"SymbolicLinks",
       {"id INTEGER NN PK", "installPath TEXT NN", "targetPath TEXT NN", "productId INTEGER NN"},
       {"installPath,productId"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_SymbolicLinks_productId_Products_id", "UK_installPath_productId"}},
      {"GameFileChunkHashes",
       {"productFileId INTEGER NN", "compressedMd5 VARCHAR NN", "compressedSize BIGINT NN", "md5 VARCHAR NN",
        "size BIGINT NN", "offsetInDownloadLocation BIGINT NN", "offsetInInstallLocation BIGINT NN"},
       {"productFileId,offsetInInstallLocation"},
       {"productFileId->GameFiles(id) CASCADE/CASCADE"},
       {"FK_GameFileChunkHashes_productFileId_GameFiles_id",
        "UK_GameFileChunkHashes_productFileId_offsetInInstallLocation"}},
      {"SupportFileChunkHashes",
       {"productFileId INTEGER NN", "compressedMd5 VARCHAR NN", "compressedSize BIGINT NN", "md5 VARCHAR NN",
        "size BIGINT NN", "offsetInDownloadLocation BIGINT NN", "offsetInInstallLocation BIGINT NN"},
       {"productFileId,offsetInInstallLocation"},
       {"productFileId->SupportFiles(id) CASCADE/CASCADE"},
       {"FK_SupportFileChunkHashes_productFileId_SupportFiles_id",
        "UK_SupportFileChunkHashes_productFileId_offsetInInstallLocation"}},
      {"ExecutableSupportFileChunkHashes",
       {"productFileId INTEGER NN", "compressedMd5 VARCHAR NN", "compressedSize INTEGER NN", "md5 VARCHAR NN",
        "size BIGINT NN", "offsetInDownloadLocation BIGINT NN", "offsetInInstallLocation BIGINT NN"},
       {"productFileId,offsetInInstallLocation"},
       {"productFileId->ExecutableSupportFiles(id) CASCADE/CASCADE"},
       {"FK_ExecutableSupportFileChunkHashes_productFileId_ExecutableSupportFiles_id",
        "UK_ExecutableSupportFileChunkHashes_productFileId_offsetInInstallLocation"}},
      {"DependencyFileChunkHashes",
       {"productFileId INTEGER NN", "compressedMd5 VARCHAR NN", "compressedSize INTEGER NN", "md5 VARCHAR NN",
        "size BIGINT NN", "offsetInDownloadLocation BIGINT NN", "offsetInInstallLocation BIGINT NN"},
       {"productFileId,offsetInInstallLocation"},
       {"productFileId->DependencyFiles(id) CASCADE/CASCADE"},
       {"FK_DependencyFileChunkHashes_productFileId_DependencyFiles_id",
        "UK_DependencyFileChunkHashes_productFileId_offsetInInstallLocation"}},
      {"Users", {"id INT64 NN PK"}, {}, {}, {}},
      {"ProductPurchaseDates",
       {"gameReleaseKey TEXT NN", "userId INT64 NN", "purchaseDate TEXT", "addedDate TEXT"},
       {"gameReleaseKey,userId"},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_ProductPurchaseDates_gameReleaseKey_ReleaseKeys_key", "FK_ProductPurchaseDates_userId_Users_id",
        "UK_ProductPurchaseDates_gameReleaseKey_userId"}},
      {"Achievements",
       {"gameReleaseKey TEXT NN", "apikey TEXT NN", "backendId TEXT", "imageUnlockedUrl TEXT", "imageLockedUrl TEXT",
        "isVisible BOOLEAN NN", "rarity REAL", "raritySlug TEXT"},
       {"gameReleaseKey,apikey"},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE"},
       {"FK_Achievements_gameReleaseKey_ReleaseKeys_key", "UK_Achievements_gameReleaseKey_apikey",
        "CK_Achievements_apikey"}},
      {"LocalizedAchievements",
       {"gameReleaseKey TEXT NN", "apikey TEXT NN", "name TEXT NN", "description TEXT", "languageId INTEGER NN",
        "isLocalized BOOLEAN NN"},
       {"gameReleaseKey,apikey,languageId"},
       {"gameReleaseKey,apikey->Achievements(gameReleaseKey,apikey) CASCADE/CASCADE",
        "languageId->RecentClientLanguages(languageId) CASCADE/CASCADE"},
       {"FK_LocalizedAchievements_gameReleaseKey_apikey_Achievements_gameReleaseKey_apikey",
        "FK_LocalizedAchievements_languageId_RecentClientLanguages_languageId",
        "UK_LocalizedAchievements_gameReleaseKey_apikey_languageId"}},
      {"UserAchievements",
       {"gameReleaseKey TEXT NN", "userId INT64 NN", "apikey TEXT NN", "unlockTime TEXT", "isUnlocked BOOLEAN NN"},
       {"gameReleaseKey,userId,apikey"},
       {"gameReleaseKey,apikey->Achievements(gameReleaseKey,apikey) CASCADE/CASCADE",
        "userId->Users(id) CASCADE/CASCADE"},
       {"FK_UserAchievements_gameReleaseKey_apikey_Achievements_gameReleaseKey_apikey",
        "FK_UserAchievements_userId_Users_id", "UK_Achievements_gameReleaseKey_userId_apikey"}},
      {"PendingGameSessions",
       {"id INTEGER NN PK", "userId INT64 NN", "gameReleaseKey TEXT NN", "timeInGame INTEGER NN", "sessionEnd TEXT NN"},
       {"userId,gameReleaseKey,sessionEnd"},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_PendingGameSessions_userId_Users_id", "FK_PendingGameSessions_gameReleaseKey_ReleaseKeys_key",
        "UK_PendingGameSessions_userId_gameReleaseKey_sessionEnd"}},
      {"GameTimes",
       {"userId INT64 NN", "releaseKey TEXT NN", "minutesInGame INTEGER NN"},
       {"userId,releaseKey"},
       {"releaseKey->ReleaseKeys(key) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_GameTimes_userId_Users_id", "FK_GameTimes_gameReleaseKey_ReleaseKeys_key", "CK_GameTimes_minutesInGame",
        "UK_GameTimes_userId_gameReleaseKey"}},
      {"LastPlayedDates",
       {"userId INT64 NN", "gameReleaseKey TEXT NN", "lastPlayedDate TEXT NN"},
       {"userId,gameReleaseKey"},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_LastPlayedDates_userId_Users_id", "FK_LastPlayedDates_gameReleaseKey_ReleaseKeys_key",
        "UK_LastPlayedDates_userId_gameReleaseKey"}},
      {"FriendsRecentPlaySessions",
       {"userId INT64 NN", "content TEXT NN", "createdAt TEXT NN"},
       {"userId"},
       {"userId->Users(id) CASCADE/CASCADE"},
       {"FK_FriendsRecentPlaySessions_userId_Users_id", "UK_FriendsRecentPlaySessions_userId"}},
      {"LibraryReleases",
       {"id INTEGER NN PK", "userId INT64 NN", "releaseKey TEXT NN"},
       {"userId,releaseKey"},
       {"releaseKey->ReleaseKeys(key) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_LibraryReleases_releaseKey_ReleaseKeys_key", "FK_LibraryReleases_userId_Users_id",
        "UK_LibraryReleases_userId_key"}},
      {"LicensedReleases",
       {"libraryId INTEGER NN", "isOwned BOOLEAN NN"},
       {"libraryId"},
       {"libraryId->LibraryReleases(id) CASCADE/CASCADE"},
       {"FK_LicensedReleases_libraryId_LibraryReleases_id", "UK_LicensedReleases_libraryId"}},
      {"Subscriptions", {"id INTEGER NN PK", "name TEXT NN"}, {"name"}, {}, {"UK_Subscriptions_name"}},
      {"SubscriptionReleases",
       {"id INTEGER NN PK", "subscriptionId INTEGER NN", "licenseId INTEGER NN"},
       {"subscriptionId,licenseId"},
       {"licenseId->LicensedReleases(libraryId) CASCADE/CASCADE", "subscriptionId->Subscriptions(id) CASCADE/CASCADE"},
       {"FK_SubscriptionReleases_subscriptionId_Subscriptions_id",
        "FK_SubscriptionReleases_subscriptionId_LicensedReleases_libraryId",
        "UK_SubscriptionReleases_subscriptionId_licenseId"}},
      {"UserReleaseProperties",
       {"userId INT64 NN", "releaseKey TEXT NN", "isHidden BOOLEAN", "hasTagsFetched BOOLEAN NN DEFAULT 0"},
       {"userId,releaseKey"},
       {"releaseKey->ReleaseKeys(key) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_UserReleaseProperties_userId_Users_id", "FK_UserReleaseProperties_releaseKey_ReleaseKeys_key",
        "UK_UserReleaseProperties_userId_releaseKey"}},
      {"UserReleaseTags",
       {"userId INT64 NN", "releaseKey TEXT NN", "tag TEXT NN"},
       {"userId,releaseKey,tag"},
       {"releaseKey,userId->UserReleaseProperties(releaseKey,userId) CASCADE/CASCADE"},
       {"CK_UserReleaseTags_tag", "FK_UserReleaseTags_releaseKey_userId_UserReleaseProperties_releaseKey_userId",
        "UK_UserReleaseTags_userId_releaseKey_tag"}},
      {"GamePieceTypes",
       {"id INTEGER NN PK", "type TEXT NN"},
       {"type"},
       {},
       {"UK_GamePieceTypes_type", "CK_GamePieceTypes_type"}},
      {"GamePieces",
       {"releaseKey TEXT NN", "gamePieceTypeId INTEGER NN", "userId INT64", "value TEXT NN", "languageId INTEGER"},
       {"releaseKey,gamePieceTypeId,userId,languageId"},
       {"gamePieceTypeId->GamePieceTypes(id) CASCADE/CASCADE",
        "languageId->RecentClientLanguages(languageId) CASCADE/CASCADE", "releaseKey->ReleaseKeys(key) CASCADE/CASCADE",
        "userId->Users(id) CASCADE/CASCADE"},
       {"FK_GamePieces_releaseKey_ReleaseKeys_key", "FK_GamePieces_gamePieceTypeId_GamePieceTypes_id",
        "FK_GamePieces_userId_Users_id", "FK_GamePieces_languageId_RecentClientLanguages_languageId",
        "UK_GamePieces_releaseKey_gamePieceTypeId_userId_languageId", "CK_GamePieces_value", "CK_GamePieces_userId"}},
      {"GamePieceCacheUpdateDates",
       {"userId INT64 NN", "updateDate TEXT NN"},
       {"userId"},
       {"userId->Users(id) CASCADE/CASCADE"},
       {"FK_GamePieceCacheUpdateDates_userId_Users_id", "CK_GamePieceCacheUpdateDates_userId"}},
      {"QueryPieceTypes",
       {"id INTEGER NN PK", "type TEXT NN"},
       {"type"},
       {},
       {"UK_QueryPieceTypes_type", "CK_QueryPieceTypes_type"}},
      {"QueryPieces",
       {"id INTEGER NN PK", "queryPieceTypeId INTEGER NN", "userId INT64", "value TEXT NN", "createdAt TEXT NN"},
       {},
       {"queryPieceTypeId->QueryPieceTypes(id) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_QueryPieces_userId_Users_id", "FK_QueryPieces_queryPieceTypeId_QueryPieceTypes_id",
        "CK_QueryPieces_createdAt"}},
      {"QueryPieceParameterNames",
       {"id INTEGER NN PK", "name TEXT NN"},
       {"name"},
       {},
       {"UK_QueryPieceParameterNames_name", "CK_QueryPieceParameterNames_name"}},
      {"QueryPieceParameters",
       {"queryPieceId INTEGER NN", "parameterNameId INTEGER NN", "value TEXT NN"},
       {"queryPieceId,parameterNameId,value"},
       {"parameterNameId->QueryPieceParameterNames(id) CASCADE/CASCADE",
        "queryPieceId->QueryPieces(id) CASCADE/CASCADE"},
       {"UK_QueryPieceParameters_queryPieceId_parameterNameId_value",
        "FK_QueryPieceParameters_queryPieceId_QueryPieces_id",
        "FK_QueryPieceParameters_parameterNameId_QueryPieceParameterNames_id"}},
      {"RecentClientLanguages",
       {"languageId INTEGER NN"},
       {"languageId"},
       {"languageId->Languages(id) CASCADE/CASCADE"},
       {"FK_RecentClientLanguages_languageId_Languages_id"}},
      {"UserRecentClientLanguages",
       {"languageId INTEGER NN", "userId INT64 NN", "lastUsed TEXT NN"},
       {"languageId,userId"},
       {"languageId->RecentClientLanguages(languageId) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_UserRecentClientLanguages_languageId_RecentClientLanguages_languageId",
        "FK_UserRecentClientLanguages_userId_Users_id", "UK_UserRecentClientLanguages_languageId_userId"}},
      {"PlayTaskTypes",
       {"id INTEGER NN PK", "type TEXT NN"},
       {"type"},
       {},
       {"UK_PlayTaskTypes_type", "CK_PlayTaskTypes_type"}},
      {"PlayTasks",
       {"id INTEGER NN PK", "gameReleaseKey TEXT NN", "userId INT64", "order INTEGER NN", "typeId INTEGER NN",
        "isPrimary BOOLEAN NN"},
       {"gameReleaseKey,userId,order"},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE", "typeId->PlayTaskTypes(id) CASCADE/CASCADE",
        "userId->Users(id) CASCADE/CASCADE"},
       {"FK_PlayTasks_gameReleaseKey_ReleaseKeys_key", "FK_PlayTasks_typeId_PlayTaskTypes_id",
        "FK_PlayTasks_userId_Users_id", "UK_PlayTasks_gameReleaseKey_userId_order"}},
      {"PlayTaskLaunchParameters",
       {"playTaskId INTEGER NN", "executablePath TEXT", "commandLineArgs TEXT", "label TEXT"},
       {"playTaskId"},
       {"playTaskId->PlayTasks(id) CASCADE/CASCADE"},
       {"FK_PlayTaskLaunchParameters_playTaskId_PlayTasks_id", "UK_PlayTaskLaunchParameters_playTaskId"}},
      {"LimitedDetails",
       {"id INTEGER NN PK", "productId INTEGER NN", "languageId INTEGER NN", "is_production BOOLEAN NN",
        "stored_at INT64 NN", "title TEXT", "links TEXT", "images TEXT"},
       {"productId,languageId,is_production"},
       {"languageId->Languages(id) RESTRICT/CASCADE", "productId->Products(id) CASCADE/CASCADE"},
       {"FK_LimitedDetails_productId_Products_id", "FK_LimitedDetails_languageId_Languages_id",
        "UK_LimitedDetails_productId_languageId_isproduction"}},
      {"Details",
       {"limitedDetailsId INTEGER NN PK", "availableLanguages TEXT", "downloads TEXT", "dlcDownloads TEXT",
        "relatedProducts TEXT", "dlcs TEXT", "screenshots TEXT", "videos TEXT", "changelog TEXT", "isPreorder BOOLEAN",
        "releaseDate TEXT", "description TEXT", "slug TEXT", "contentSystemCompatibility TEXT"},
       {},
       {"limitedDetailsId->LimitedDetails(id) CASCADE/CASCADE"},
       {"FK_Details_limitedDetailsId_LimitedDetails_id"}},
      {"ProductAuthorizations",
       {"productId INTEGER NN", "isProduction BOOLEAN NN", "clientId TEXT NN", "clientSecret TEXT NN",
        "createdAt TEXT NN"},
       {"productId,isProduction"},
       {"productId->Products(id) CASCADE/CASCADE"},
       {"FK_ProductAuthorizations_productId_Products_id", "UK_ProductAuthorizations_productId_isProduction",
        "CK_ProductAuthorizations_clientId", "CK_ProductAuthorizations_clientSecret"}},
      {"WebCacheResourceTypes",
       {"id INTEGER NN PK", "type TEXT NN"},
       {"type"},
       {},
       {"UK_WebCacheResourceTypes_type", "CK_WebCacheResourceTypes_type"}},
      {"WebCache",
       {"id INTEGER NN PK", "releaseKey TEXT NN", "userId INT64 NN"},
       {"releaseKey,userId"},
       {"releaseKey->ReleaseKeys(key) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_WebCache_releaseKey_ReleaseKeys_key", "FK_WebCache_userId_Users_id", "UK_WebCache_releaseKey_userId",
        "CK_WebCacheResources_userId"}},
      {"WebCacheResources",
       {"webCacheId INTEGER NN", "webCacheResourceTypeId INTEGER NN", "filename TEXT NN"},
       {"webCacheId,webCacheResourceTypeId"},
       {"webCacheId->WebCache(id) CASCADE/CASCADE",
        "webCacheResourceTypeId->WebCacheResourceTypes(id) CASCADE/CASCADE"},
       {"FK_WebCacheResources_webCacheId_WebCache_id",
        "FK_WebCacheResources_webCacheResourceTypeId_WebCacheResourceTypes_id",
        "UK_WebCacheResources_webCacheId_webCacheResourceTypeId", "CK_WebCacheResources_value"}},
      {"Plugins",
       {"id INTEGER NN PK", "pluginPlatformId INTEGER NN", "pluginUid TEXT NN"},
       {"pluginPlatformId,pluginUid"},
       {"pluginPlatformId->Platforms(id) CASCADE/CASCADE"},
       {"FK_Plugins_pluginPlatform_Platforms_name", "UK_Plugins_userId_pluginPlatform"}},
      {"AvailablePlugins",
       {"pluginPlatform TEXT NN", "pluginId TEXT NN", "pluginSupportType TEXT NN", "name TEXT", "url TEXT",
        "updateUrl TEXT", "installed BOOLEAN NN"},
       {"pluginId"},
       {"pluginPlatform->Platforms(name) CASCADE/CASCADE"},
       {"FK_Plugins_pluginPlatform_Platforms_name", "UK_AvailablePlugins_pluginId"}},
      {"UserPlugins",
       {"userId INT64 NN", "pluginId INTEGER NN"},
       {"userId,pluginId"},
       {"pluginId->Plugins(id) RESTRICT/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_UserPlugins_userId_Users_id", "FK_UserPlugins_pluginId_Plugins_id", "UK_UserPlugins_userId_pluginId"}},
      {"PlatformConnections",
       {"userId INT64 NN", "platform TEXT NN", "connectionState TEXT NN"},
       {"userId,platform"},
       {"platform->Platforms(name) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_PlatformConnections_userId_Users_id", "FK_PlatformConnections_platform_Platforms_name",
        "UK_PlatformConnections_userId_platform"}},
      {"ExternalAccounts",
       {"userId INT64 NN", "externalPlatform TEXT NN", "externalUserId TEXT NN", "loggedInAt TEXT NN", "userName TEXT"},
       {"userId,externalPlatform"},
       {"externalPlatform->Platforms(name) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"CK_ExternalAccounts_externalUserId", "CK_ExternalAccounts_loggedInAt", "FK_ExternalAccounts_userId_Users_id",
        "FK_ExternalAccounts_externalPlatform_Platforms_name",
        "UK_ExternalAccounts_userId_externalUserId_externalPlatform"}},
      {"OsCompatibilities",
       {"id INTEGER NN PK", "compatibility TEXT NN"},
       {"compatibility"},
       {},
       {"CK_OsCompatibilities_compatibility", "UK_OsCompatibilities_compatibility"}},
      {"ExternalGameCompatibilities",
       {"pluginId INTEGER NN", "gameReleaseKey TEXT NN", "osCompatibilityId INTEGER NN"},
       {"pluginId,gameReleaseKey,osCompatibilityId"},
       {"gameReleaseKey->ReleaseKeys(key) CASCADE/CASCADE", "osCompatibilityId->OsCompatibilities(id) CASCADE/CASCADE",
        "pluginId->Plugins(id) CASCADE/CASCADE"},
       {"FK_ExternalGameCompatibilities_pluginId_Plugins_id",
        "FK_ExternalGameCompatibilities_gameReleaseKey_ReleaseKeys_key",
        "FK_ExternalGameCompatibilities_osCompatibilityId_OsCompatibilities_id",
        "UK_ExternalGameCompatibilities_pluginPlatform_pluginId_gameReleaseKey"}},
      {"Experiments", {"id TEXT NN PK", "variantCount INTEGER NN", "finalVariant INTEGER DEFAULT NULL"}, {}, {}, {}},
      {"UserExperiments",
       {"userId INT64 NN", "experimentId TEXT NN", "assignedVariant INTEGER NN"},
       {"userId,experimentId"},
       {"experimentId->Experiments(id) CASCADE/CASCADE", "userId->Users(id) CASCADE/CASCADE"},
       {"FK_UserExperiments_experimentId_Experiments_id", "FK_UserExperiments_userId_Users_id",
        "UK_UserExperiments_userId_experimentId"}},
  };
  return tables;
}

const std::map<std::string, std::string> expectedTriggerTables = {
    {"InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKey", "InstalledExternalProducts"},
    {"InstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKey", "InstalledExternalProducts"},
    {"Products_Insert_ProductsToReleaseKeys_WhenMissingKey", "Products"},
    {"Products_Insert_ProductsToReleaseKeys_WhenHasKey", "Products"},
    {"RemoveInstalledExternalProducts_on_PlatformConnectionsChange", "PlatformConnections"},
    {"PlayTasks_Insert_Abort_WhenPrimaryExists", "PlayTasks"},
    {"PlayTasks_Update_Abort_WhenPrimaryExists", "PlayTasks"},
    {"PlayTasks_Insert_Abort_WhenOrderExists", "PlayTasks"},
};

class NewTavrelDbTest : public ::testing::Test {
protected:
  NewTavrelDbTest() {
    sql_fundamentals::enableForeignKeys(session, true);
    sql::internals::create(session);
    if (session.isTransaction()) session.commit();
  }

  // Runs `sql` and answers the database's refusal, empty when the statement was accepted.
  std::string refusalOf(const std::string& sql) {
    try {
      session << sql, now;
      return "";
    } catch (const Poco::Exception& error) {
      return error.displayText().empty() ? "refused" : error.displayText();
    }
  }

  ::tavrel::test_support::TemporaryFolder folder;
  sql_fundamentals::DatabaseSession session{"schema test", folder.string() + "/tavrel-2.0.db", tavrelDbBusyTimeout};
};

TEST_F(NewTavrelDbTest, HasExactlyTheTablesOfVersion39) {
  const auto schema = test_support::describeSchema(session);
  std::set<std::string> expectedNames;
  for (const auto& expected : expectedTables()) {
    expectedNames.insert(expected.name);
    SCOPED_TRACE(expected.name);
    ASSERT_TRUE(schema.tables.contains(expected.name));
    const auto& table = schema.tables.at(expected.name);
    EXPECT_EQ(table.columns, expected.columns);
    EXPECT_EQ(table.uniques, expected.uniques);
    EXPECT_EQ(table.foreignKeys, expected.foreignKeys);
    for (const auto& constraint : expected.constraintNames) {
      EXPECT_THAT(table.sql, ::testing::HasSubstr("CONSTRAINT " + constraint + " ")) << constraint;
    }
  }
  std::set<std::string> actualNames;
  for (const auto& [name, table] : schema.tables) actualNames.insert(name);
  EXPECT_EQ(actualNames, expectedNames);
  EXPECT_EQ(actualNames.size(), 84u);
}

TEST_F(NewTavrelDbTest, HasTheEightTriggersAndTheDetailsView) {
  const auto schema = test_support::describeSchema(session);
  ASSERT_EQ(schema.triggers.size(), expectedTriggerTables.size());
  for (const auto& [name, table] : expectedTriggerTables) {
    ASSERT_TRUE(schema.triggers.contains(name)) << name;
    EXPECT_THAT(schema.triggers.at(name), ::testing::StartsWith(table + ": ")) << name;
  }
  ASSERT_EQ(schema.views.size(), 1u);
  EXPECT_EQ(test_support::describeColumns(session, "Product Details View"),
            (std::vector<std::string>{"productId INTEGER",
                                      "stored_at INT64",
                                      "languageId INTEGER",
                                      "is_production BOOLEAN",
                                      "title TEXT",
                                      "links TEXT",
                                      "images TEXT",
                                      "availableLanguages TEXT",
                                      "downloads TEXT",
                                      "dlcDownloads TEXT",
                                      "relatedProducts TEXT",
                                      "dlcs TEXT",
                                      "screenshots TEXT",
                                      "videos TEXT",
                                      "changelog TEXT",
                                      "isPreorder BOOLEAN",
                                      "releaseDate TEXT",
                                      "description TEXT",
                                      "slug TEXT",
                                      "contentSystemCompatibility TEXT"}));
}

TEST_F(NewTavrelDbTest, HoldsOnlyTheLanguagesInTableOrderWithVersion39AndWal) {
  auto rows = test_support::queryRows(session, "SELECT id, code, name FROM Languages ORDER BY id;");
  const auto& details = fundamentals::language::allLanguageDetails();
  ASSERT_EQ(rows.rowCount(), details.size());
  for (std::size_t index = 0; index < details.size(); ++index) {
    EXPECT_EQ(rows.value("id", index).convert<std::size_t>(), index + 1);
    EXPECT_EQ(rows.value("code", index).convert<std::string>(), details[index].standardCode());
    EXPECT_EQ(rows.value("name", index).convert<std::string>(), details[index].englishName());
  }
  long long otherRows = 0;
  for (const auto& [name, table] : test_support::describeSchema(session).tables) {
    if (name != "Languages") otherRows += countRows(session, "SELECT COUNT(*) FROM [" + name + "];");
  }
  EXPECT_EQ(otherRows, 0);
  EXPECT_EQ(sql_fundamentals::fetchVersion(session), 39u);
  EXPECT_EQ(sql_fundamentals::journalMode(session), sql_fundamentals::JournalModes::Wal);
}

TEST_F(NewTavrelDbTest, ReleaseKeyTriggersMapEveryNewProduct) {
  session << "INSERT INTO Products (id) VALUES (42);", now;
  session << "INSERT INTO ReleaseKeys (key) VALUES ('zarn_43');", now;
  session << "INSERT INTO Products (id, parentId) VALUES (43, 42);", now;
  session << "INSERT INTO Platforms (name) VALUES ('steam');", now;
  session << "INSERT INTO InstalledExternalProducts (platformId, productId) VALUES (1, '123');", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM ReleaseKeys;"), 3);
  EXPECT_EQ(countRows(session,
                      "SELECT COUNT(*) FROM ProductsToReleaseKeys WHERE externalId IS NULL AND "
                      "((zarnId = 42 AND releaseKey = 'zarn_42') OR (zarnId = 43 AND releaseKey = 'zarn_43'));"),
            2);
  EXPECT_EQ(countRows(session,
                      "SELECT COUNT(*) FROM ProductsToReleaseKeys WHERE zarnId IS NULL AND externalId = 1 "
                      "AND releaseKey = 'steam_123';"),
            1);
}

TEST_F(NewTavrelDbTest, ConstraintsRefuseWhatTheSchemaForbids) {
  session << "INSERT INTO Products (id) VALUES (1);", now;
  session << "INSERT INTO Users (id) VALUES (7);", now;
  session << "INSERT INTO GamePieceTypes (type) VALUES ('title');", now;
  session << "INSERT INTO Platforms (name) VALUES ('steam');", now;
  struct Case {
    const char* sql;
    bool accepted;
  };
  const Case cases[] = {
      {"INSERT INTO Products (id, parentId) VALUES (2, 2);", false},
      {"INSERT INTO Products (id, parentId) VALUES (3, NULL);", true},
      {"INSERT INTO ReleaseKeys (key) VALUES ('steam');", false},
      {"INSERT INTO ReleaseKeys (key) VALUES ('_steam');", false},
      {"INSERT INTO ReleaseKeys (key) VALUES ('steam_');", false},
      {"INSERT INTO ReleaseKeys (key) VALUES ('a_b');", true},
      {"INSERT INTO ProductsToReleaseKeys (externalId, zarnId, releaseKey) VALUES (NULL, NULL, 'a_b');", false},
      {"INSERT INTO GameTimes (userId, releaseKey, minutesInGame) VALUES (7, 'zarn_1', -1);", false},
      {"INSERT INTO GameTimes (userId, releaseKey, minutesInGame) VALUES (7, 'zarn_1', 0);", true},
      {"INSERT INTO GamePieces (releaseKey, gamePieceTypeId, userId, value) VALUES ('zarn_1', 1, 0, 'v');", false},
      {"INSERT INTO GamePieces (releaseKey, gamePieceTypeId, userId, value) VALUES ('zarn_1', 1, NULL, '  ');", false},
      {"INSERT INTO GamePieces (releaseKey, gamePieceTypeId, userId, value) VALUES ('zarn_1', 1, NULL, 'v');", true},
      {"INSERT INTO GamePieceCacheUpdateDates (userId, updateDate) VALUES (0, '2020-01-01 00:00:00');", false},
      {"INSERT INTO WebCache (releaseKey, userId) VALUES ('zarn_1', 0);", false},
      {"INSERT INTO Manifests (productId, hash, manifest) VALUES (1, ' ', '{}');", false},
      {"INSERT INTO Builds (productId, manifest, createdAt) VALUES (1, '  ', 1);", false},
      {"INSERT INTO GameFiles (installPath, productId, hash, fileAttribute) VALUES ('a', 1, 'h', 0);", true},
      {"INSERT INTO GameFiles (installPath, productId, hash, fileAttribute) VALUES ('a', 1, 'h', 0);", false},
      {"INSERT INTO GameFiles (installPath, productId, hash, fileAttribute) VALUES ('a', 3, 'h', 0);", true},
      {"INSERT INTO ExternalAccounts (userId, externalPlatform, externalUserId, loggedInAt) "
       "VALUES (7, 'steam', '', '2020-01-01 00:00:00');",
       false},
      {"INSERT INTO ExternalAccounts (userId, externalPlatform, externalUserId, loggedInAt) "
       "VALUES (7, 'steam', 'a', '2020-01-01 00:00:00');",
       true},
      {"INSERT INTO ExternalAccounts (userId, externalPlatform, externalUserId, loggedInAt) "
       "VALUES (7, 'steam', 'b', '2020-01-01 00:00:00');",
       false},
      {"INSERT INTO InstalledProducts (productId) VALUES (1);", true},
      {"DELETE FROM Products WHERE id = 1;", false},
  };
  for (const auto& [sql, accepted] : cases) EXPECT_EQ(refusalOf(sql).empty(), accepted) << sql;
}

TEST_F(NewTavrelDbTest, DeletionsCascadeAlongTheForeignKeys) {
  session << "INSERT INTO Products (id) VALUES (1);", now;
  session << "INSERT INTO AvailableLanguages (productId, buildId, languageId) VALUES (1, 5, 1);", now;
  session << "INSERT INTO InstalledProducts (productId) VALUES (1);", now;
  session << "INSERT INTO InstalledBaseProducts (productId, generation, languageId, installationPath, installationId, "
             "buildId) VALUES (1, 2, 1, '/games/a', 9, 5);",
      now;
  session << "INSERT INTO DelayedAutoUpdates (productId, runAfter) VALUES (1, '2020-01-01 00:00:00');", now;
  session << "INSERT INTO LimitedDetails (productId, languageId, is_production, stored_at) VALUES (1, 1, 1, 1);", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM [Product Details View] WHERE title IS NULL AND slug IS NULL;"), 1);
  session << "INSERT INTO Details (limitedDetailsId, slug) VALUES (1, 'game');", now;
  session << "DELETE FROM InstalledProducts;", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM InstalledBaseProducts;"), 0);
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM DelayedAutoUpdates;"), 0);
  session << "DELETE FROM LimitedDetails;", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM Details;"), 0);

  session << "INSERT INTO Users (id) VALUES (7);", now;
  session << "INSERT INTO Experiments (id, variantCount) VALUES ('e', 2);", now;
  session << "INSERT INTO UserExperiments (userId, experimentId, assignedVariant) VALUES (7, 'e', 1);", now;
  session << "DELETE FROM Experiments;", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM UserExperiments;"), 0);

  session << "INSERT INTO Platforms (name) VALUES ('steam');", now;
  session << "INSERT INTO Plugins (pluginPlatformId, pluginUid) VALUES (1, 'p');", now;
  session << "INSERT INTO UserPlugins (userId, pluginId) VALUES (7, 1);", now;
  EXPECT_FALSE(refusalOf("DELETE FROM Plugins;").empty());
  session << "DELETE FROM Users;", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM UserPlugins;"), 0);
  EXPECT_TRUE(refusalOf("DELETE FROM Plugins;").empty());
}

// The platform's installed products go when the user's connection to it is lost.
TEST_F(NewTavrelDbTest, LostPlatformConnectionRemovesThePlatformsInstalledProducts) {
  session << "INSERT INTO Users (id) VALUES (7);", now;
  session << "INSERT INTO Platforms (name) VALUES ('steam'), ('epic');", now;
  session << "INSERT INTO InstalledExternalProducts (platformId, productId) VALUES (1, '730'), (2, 'fortnite');", now;
  session << "INSERT INTO PlatformConnections (userId, platform, connectionState) VALUES (7, 'steam', 'connected');",
      now;
  session << "UPDATE PlatformConnections SET connectionState = 'connected';", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM InstalledExternalProducts;"), 2);
  session << "UPDATE PlatformConnections SET connectionState = 'disconnected';", now;
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM InstalledExternalProducts WHERE platformId = 2;"), 1);
  EXPECT_EQ(countRows(session, "SELECT COUNT(*) FROM InstalledExternalProducts;"), 1);
}

}  // namespace
}  // namespace tavrel::product_storage::tavrel_db
