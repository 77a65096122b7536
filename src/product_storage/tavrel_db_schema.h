#pragma once
// The statements that make the product database's schema of version 39, one per table, trigger
// and view, and the order in which `create` runs them. Upgrade steps build the tables that
// already have their version-39 form from the same texts.

#include <array>

namespace tavrel::product_storage::tavrel_db::sql::internals {

// Tables, in creation order.
extern const char* const createTablePlatformsSql;
extern const char* const createTableInstalledExternalProductsSql;
extern const char* const createTableLanguagesSql;
extern const char* const createTableProductsSql;
extern const char* const createTableReleaseKeysSql;
extern const char* const createTableProductsToReleaseKeysSql;
extern const char* const createTableAchievementsSql;
extern const char* const createTableLocalizedAchievementsSql;
extern const char* const createTableUserAchievementsSql;
extern const char* const createTableAvailableLanguagesSql;
extern const char* const createTableProductStatesSql;
extern const char* const createTableProductPurchaseDates;
extern const char* const createTableModificationTargetsSql;
extern const char* const createTableBaseModificationTargetsSql;
extern const char* const createTableLimitedDetailsSql;
extern const char* const createTableDetailsSql;
extern const char* const createTableProductSettingsSql;
extern const char* const createTableInstalledProductsSql;
extern const char* const createTableInstalledBaseProductsSql;
extern const char* const createTableImportedLatestBuildIdsSql;
extern const char* const createTableCloudSynchronisationsSql;
extern const char* const createTableDependenciesSql;
extern const char* const createTableProductDependenciesSql;
extern const char* const createTableGameFilesSql;
extern const char* const createTableSupportFilesSql;
extern const char* const createTableExecutableSupportFilesSql;
extern const char* const createTableFriendsRecentPlaySessionsSql;
extern const char* const createTableDependencyFilesSql;
extern const char* const createTableDependencyDirectoriesSql;
extern const char* const createTableSymbolicLinksSql;
extern const char* const createTableDirectoriesSql;
extern const char* const createTableSupportDirectoriesSql;
extern const char* const createTableGameFileChunkHashesSql;
extern const char* const createTableSupportFileChunkHashesSql;
extern const char* const createTableExecutableSupportFileChunkHashesSql;
extern const char* const createTableDependencyFileChunkHashesSql;
extern const char* const createTableManifestsSql;
extern const char* const createTableBuildsSql;
extern const char* const createTableProductConfigurationSql;
extern const char* const createTableCloudSavesConfigurationSql;
extern const char* const createTableCloudSavesLocationsSql;
extern const char* const createTableOverlayConfigurationSql;
extern const char* const createTableInstallationConfigurationSql;
extern const char* const createTableDlcInstallationConfigurationSql;
extern const char* const createTableProductAuthorizationsSql;
extern const char* const createTableUsersSql;
extern const char* const createTablePendingGameSessionsSql;
extern const char* const createTableGamePieceTypesSql;
extern const char* const createTableGamePiecesSql;
extern const char* const createTableGameTimesSql;
extern const char* const createTableLastPlayedDatesSql;
extern const char* const createTableLibraryReleasesSql;
extern const char* const createTableLicensedReleasesSql;
extern const char* const createTableSubscriptionsSql;
extern const char* const createTableSubscriptionReleasesSql;
extern const char* const createTableGamePieceCacheUpdateDatesSql;
extern const char* const createTablePluginsSql;
extern const char* const createTableAvailablePluginsSql;
extern const char* const createTableQueryPieceParameterNamesSql;
extern const char* const createTableQueryPieceParametersSql;
extern const char* const createTableQueryPiecesSql;
extern const char* const createTableQueryPieceTypesSql;
extern const char* const createTableReleasePropertiesSql;
extern const char* const createTableWebCacheSql;
extern const char* const createTableWebCacheResourceTypesSql;
extern const char* const createTableWebCacheResourcesSql;
extern const char* const createTablePlatformConnectionsSql;
extern const char* const createTableExternalAccountsSql;
extern const char* const createTableUserReleaseProperties;
extern const char* const createTableUserReleaseTags;
extern const char* const createTableOsCompatibilitiesSql;
extern const char* const createTableUserPluginsSql;
extern const char* const createTableExternalGameCompatibilitiesSql;
extern const char* const createTablePlayTaskTypesSql;
extern const char* const createTablePlayTasksSql;
extern const char* const createTablePlayTaskLaunchParametersSql;
extern const char* const createTableDiskSizeSql;
extern const char* const createTableManuallyUninstalledDlcsSql;
extern const char* const createTableDelayedAutoUpdatesSql;
extern const char* const createTableRecentClientLanguagesSql;
extern const char* const createTableUserRecentClientLanguagesSql;
extern const char* const createTableOverlayConfigurationFlagsSql;
extern const char* const createTableExperimentsSql;
extern const char* const createTableUserExperimentsSql;

// Triggers, created after every table they read or write.
extern const char* const createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql;
extern const char* const createTriggerInstalledExternalProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql;
extern const char* const createTriggerProducts_Insert_ProductsToReleaseKeys_WhenMissingKeySql;
extern const char* const createTriggerProducts_Insert_ProductsToReleaseKeys_WhenHasKeySql;
extern const char* const createTriggerRemoveInstalledExternalProducts_on_PlatformConnectionsChangeSql;
extern const char* const createTriggerPlayTasks_Insert_Abort_WhenPrimaryExistsSql;
extern const char* const createTriggerPlayTasks_Update_Abort_WhenPrimaryExistsSql;
extern const char* const createTriggerPlayTasks_Insert_Abort_WhenOrderExistsSql;

extern const char* const createViewProductDetailsSql;

// The 84 tables, then the 8 triggers, then the view.
extern const std::array<const char*, 93> tavrelDbSchemaStatements;

}  // namespace tavrel::product_storage::tavrel_db::sql::internals
