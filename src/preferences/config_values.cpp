// The plain values of the machine-wide "config.json", each one member with its default.
#include "preferences/config_preferences.h"

#include "preferences/config_file_readers.h"
#include "system_environment/system_environment.h"

namespace tavrel::preferences::config_preferences {

using fundamentals::Optional;
using internals::getOptionalSetting;
using internals::getSetting;

bool cefDebug() { return getSetting("cefDebug", false); }
bool downloadLastNotPublishedDependencies() { return getSetting("downloadLastNotPublishedDependencies", false); }
bool keepCommServiceAlive() { return getSetting("keepCommServiceAlive", true); }
bool mainWindowFrameless() { return getSetting("mainWindowFrameless", true); }
bool forceEnableOverlay() { return getSetting("forceEnableOverlay", false); }
bool disableDiffPatchingDuringUpdate() { return getSetting("disableDiffPatchingDuringUpdate", false); }
bool disableGpuRendering() { return getSetting("disableGpuRendering", false); }
bool enableDesktopNotificationsSeparateProcess() {
  return getSetting("enableDesktopNotificationsSeparateProcess", true);
}
bool allowSystemImpersonation() { return getSetting("allowSystemImpersonation", false); }
bool shouldRemoveCompatibilityFlags() { return getSetting("removeCompatibilityFlags", true); }
bool useReadAllWhenUnlimited() { return getSetting("useReadAllWhenUnlimited", false); }
bool insertOrUpdateUserExperimentsOnSignIn() { return getSetting("insertOrUpdateUserExperimentsOnSignIn", true); }

int selfUpdateCheckDelay() { return getSetting("selfUpdateCheckDelaySeconds", 300); }
int selfUpdateCheckInterval() { return getSetting("selfUpdateCheckIntervalSeconds", 3600); }
int selfUpdateRunInterval() { return getSetting("selfUpdateRunIntervalSeconds", 21600); }
int externalPlatformSyncDelay() { return getSetting("externalPlatformSyncDelay", 3600); }
int periodicCloudSyncDelay() { return getSetting("periodicCloudSyncDelaySeconds", 60); }
int periodicCloudSyncInterval() { return getSetting("periodicCloudSyncIntervalSeconds", 3600); }
int eTagsDbPruningDelay() { return getSetting("eTagsDbPruningDelay", 900); }
int eTagsDbPruningInterval() { return getSetting("eTagsDbPruningInterval", 86400); }
int eTagsDbPruningAge() { return getSetting("eTagsDbPruningAge", 604800); }
int privilegedServiceTimeout() { return getSetting("privilegedServiceTimeout", 30); }
int remoteConfigSyncDelay() { return getSetting("remoteConfigSyncDelay", 10); }

std::string overlayExecutableFilePathName() {
  return getSetting("overlayExecutableFilePathName", system_environment::tavrelOverlayExePath().string());
}
std::string pathToScriptInterpreter() { return getSetting("scriptInterpreterLocation", std::string()); }
std::string supportSitePattern() { return getSetting("supportSitePattern", std::string(R"(.*zarn\.com.*support.*)")); }

Optional<unsigned int> downloadReceiveTimeout() { return getOptionalSetting<unsigned int>("downloadRecieveTimeout"); }
Optional<unsigned int> updateGamePiecesCacheDelay() {
  return getOptionalSetting<unsigned int>("updateGamePiecesCacheDelay");
}
Optional<unsigned int> updateGamePiecesCacheInterval() {
  return getOptionalSetting<unsigned int>("updateGamePiecesCacheInterval");
}
Optional<unsigned int> updateGameTimesSyncDelay() {
  return getOptionalSetting<unsigned int>("periodicGameTimesSyncDelay");
}
Optional<unsigned int> updateGameTimesSyncInterval() {
  return getOptionalSetting<unsigned int>("periodicGameTimesSyncInterval");
}
Optional<unsigned int> externalPlatformSyncInterval() {
  return getOptionalSetting<unsigned int>("externalPlatformSyncInterval");
}
Optional<unsigned int> friendsRecentPlaySessionsCacheMaxAge() {
  return getOptionalSetting<unsigned int>("friendsRecentPlaySessionsCacheMaxAge");
}
Optional<unsigned int> checkPluginUpdateDelay() { return getOptionalSetting<unsigned int>("checkPluginUpdateDelay"); }
Optional<unsigned int> checkPluginUpdateInterval() {
  return getOptionalSetting<unsigned int>("checkPluginUpdateInterval");
}
Optional<unsigned int> remoteConfigSyncInterval() {
  return getOptionalSetting<unsigned int>("remoteConfigSyncInterval");
}
Optional<unsigned int> recentClientLanguagesPruningDelay() {
  return getOptionalSetting<unsigned int>("recentClientLanguagesPruningDelay");
}
Optional<unsigned int> recentClientLanguagesLatestMaxAge() {
  return getOptionalSetting<unsigned int>("recentClientLanguagesLatestMaxAge");
}
Optional<unsigned int> recentClientLanguagesOtherMaxAge() {
  return getOptionalSetting<unsigned int>("recentClientLanguagesOtherMaxAge");
}
Optional<unsigned int> advancedAccessCacheTtl() {
  return getOptionalSetting<unsigned int>("advancedAccessCacheTtlSeconds");
}
Optional<unsigned int> gamePiecesSinkLastAddTimeoutHigh() {
  return getOptionalSetting<unsigned int>("gamePiecesSinkLastAddTimeoutHigh");
}
Optional<unsigned int> gamePiecesSinkTotalWaitTimeoutHigh() {
  return getOptionalSetting<unsigned int>("gamePiecesSinkTotalWaitTimeoutHigh");
}
Optional<unsigned int> gamePiecesSinkLastAddTimeoutNormal() {
  return getOptionalSetting<unsigned int>("gamePiecesSinkLastAddTimeoutNormal");
}
Optional<unsigned int> gamePiecesSinkTotalWaitTimeoutNormal() {
  return getOptionalSetting<unsigned int>("gamePiecesSinkTotalWaitTimeoutNormal");
}
Optional<unsigned int> gamePiecesSinkLastAddTimeoutLow() {
  return getOptionalSetting<unsigned int>("gamePiecesSinkLastAddTimeoutLow");
}
Optional<unsigned int> gamePiecesSinkTotalWaitTimeoutLow() {
  return getOptionalSetting<unsigned int>("gamePiecesSinkTotalWaitTimeoutLow");
}

unsigned int updateGamePiecesCacheAfterReconnectThreshold() {
  return getSetting("updateGamePiecesCacheAfterReconnectThreshold", 1800u);
}
Optional<std::uint16_t> httpManagerParallelizationFactorDownloadPriority() {
  return getOptionalSetting<std::uint16_t>("httpManagerParallelizationFactorDownloadPriority");
}
std::uint16_t httpManagerParallelizationFactorRegularPriority() {
  return getSetting<std::uint16_t>("httpManagerParallelizationFactorRegularPriority", 10);
}
std::uint64_t updateGameFromRepositoryFilesPerTask() {
  return getSetting<std::uint64_t>("updateGameFromRepositoryFilesPerTask", 250);
}

}  // namespace tavrel::preferences::config_preferences
