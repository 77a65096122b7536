#pragma once
// Values of the machine-wide "config.json" that override built-in behaviour of the client and
// the updater: installation folders the user picked, switches of the embedded browsers, extra
// request headers, the overlay's command line, local product-configuration overrides, the
// client instance id, and plain switches, delays and limits.
//
//   if (config_preferences::cefDebug()) ...
//   const auto delay = config_preferences::selfUpdateCheckDelay();       // 300 unless configured
//   if (auto timeout = config_preferences::downloadReceiveTimeout()) ...  // empty unless configured
//
// The file and each member are optional: a missing value gives the default silently, a
// damaged file or a value of the wrong type logs a warning and gives the default. Nothing is
// cached (an edit applies at the next call) except the extra request headers, read once per
// process. No reader throws.

#include "fundamentals/optional.h"
#include "json/object.h"

#include <Poco/JSON/Object.h>

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel::fundamentals {
class ProductId;
}

namespace tavrel::preferences {

namespace config_preferences {

// Switch name (without leading dashes) to value; an empty value is a switch without one.
using SwitchList = std::map<std::string, std::string>;

// The local override of one product's configuration; present when `platformConfiguration`
// is not empty.
struct ProductConfigurationOverride {
  Poco::JSON::Object::Ptr platformConfiguration;
  fundamentals::Optional<json::Object> installation;
};

// Installation folders other than the library folder, oldest first (at most two).
std::vector<std::string> GetLastInstallationPaths();
// Index into `GetLastInstallationPaths` of the folder used last; -1 is the library folder.
int GetLastUsedInstallationPathIndex();
void SetLastUsedInstallationPath(int index);
// Records a folder the user installed into: the library folder sets the index to -1, a
// known folder selects it, a new one is appended (keeping the two newest).
void SetLastInstallationPath(const std::string& path);

SwitchList cefClientAppArguments();
SwitchList cefNotificationAppArguments();
// Read on the first call; the same map serves the whole process.
const std::unordered_map<std::string, std::string>& extraRequestHeaders();
std::vector<std::string> overlayExecutableArguments(const std::string& startupUrl);
ProductConfigurationOverride overrideProductConfiguration(const fundamentals::ProductId& productId);

fundamentals::Optional<std::string> clientInstanceId();
void setClientInstanceId(const std::string& id);

// Throws `TracedError` when the member cannot be removed.
void ClearLastAllProductDetailsUpdateTimeStamp();
// Removes "lastErrorTimestamp" and "overlayExecutableArguments"; failures are logged.
void removeDeprecatedConfigs();

// Switches.
bool cefDebug();
bool downloadLastNotPublishedDependencies();
bool keepCommServiceAlive();
bool mainWindowFrameless();
bool forceEnableOverlay();
bool disableDiffPatchingDuringUpdate();
bool disableGpuRendering();
bool enableDesktopNotificationsSeparateProcess();
bool allowSystemImpersonation();
bool shouldRemoveCompatibilityFlags();
bool useReadAllWhenUnlimited();
bool insertOrUpdateUserExperimentsOnSignIn();

// Signed numbers; the delays and intervals of self-update, synchronisation and pruning.
int selfUpdateCheckDelay();
int selfUpdateCheckInterval();
int selfUpdateRunInterval();
int externalPlatformSyncDelay();
int periodicCloudSyncDelay();
int periodicCloudSyncInterval();
int eTagsDbPruningDelay();
int eTagsDbPruningInterval();
int eTagsDbPruningAge();
int privilegedServiceTimeout();
int remoteConfigSyncDelay();

// Texts.
std::string overlayExecutableFilePathName();
// Empty unless configured.
std::string pathToScriptInterpreter();
// The regular expression (ECMAScript) of links to the store's support site, which game info
// files may list as play tasks; by default any link holding "zarn.com" and, after it, "support".
std::string supportSitePattern();

// Optional values in seconds unless said otherwise; empty when not configured.
fundamentals::Optional<unsigned int> downloadReceiveTimeout();
fundamentals::Optional<unsigned int> updateGamePiecesCacheDelay();
fundamentals::Optional<unsigned int> updateGamePiecesCacheInterval();
fundamentals::Optional<unsigned int> updateGameTimesSyncDelay();
fundamentals::Optional<unsigned int> updateGameTimesSyncInterval();
fundamentals::Optional<unsigned int> externalPlatformSyncInterval();
fundamentals::Optional<unsigned int> friendsRecentPlaySessionsCacheMaxAge();
fundamentals::Optional<unsigned int> checkPluginUpdateDelay();
fundamentals::Optional<unsigned int> checkPluginUpdateInterval();
fundamentals::Optional<unsigned int> remoteConfigSyncInterval();
fundamentals::Optional<unsigned int> recentClientLanguagesPruningDelay();
fundamentals::Optional<unsigned int> recentClientLanguagesLatestMaxAge();
fundamentals::Optional<unsigned int> recentClientLanguagesOtherMaxAge();
fundamentals::Optional<unsigned int> advancedAccessCacheTtl();
fundamentals::Optional<unsigned int> gamePiecesSinkLastAddTimeoutHigh();
fundamentals::Optional<unsigned int> gamePiecesSinkTotalWaitTimeoutHigh();
fundamentals::Optional<unsigned int> gamePiecesSinkLastAddTimeoutNormal();
fundamentals::Optional<unsigned int> gamePiecesSinkTotalWaitTimeoutNormal();
fundamentals::Optional<unsigned int> gamePiecesSinkLastAddTimeoutLow();
fundamentals::Optional<unsigned int> gamePiecesSinkTotalWaitTimeoutLow();

// Unsigned values with defaults of their own.
unsigned int updateGamePiecesCacheAfterReconnectThreshold();
// Parallelisation factor of downloads; empty unless configured.
fundamentals::Optional<std::uint16_t> httpManagerParallelizationFactorDownloadPriority();
std::uint16_t httpManagerParallelizationFactorRegularPriority();
std::uint64_t updateGameFromRepositoryFilesPerTask();

}  // namespace config_preferences

// The stored client instance id, or a new UUID that is stored first.
std::string initializeClientInstanceId();

}  // namespace tavrel::preferences
