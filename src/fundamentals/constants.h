#pragma once
// The shared vocabulary of the client and the updater: product and bundle names, file and
// folder names, page keys, update strategies and channels, start-up pages.
//
//   const auto file = path_algorithms::appendPath(constants::rootPath(), constants::configurationFileName);
//
// Text constants are compile-time views, safe to read from any static initialiser. Folders
// are functions: they follow the application paths of the running process, which tests and
// deployments choose through the environment before the program starts.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tavrel::fundamentals {
class ProductId;
}

namespace tavrel::fundamentals::constants {

// Product, component and bundle names.
inline constexpr std::wstring_view applicationName = L"ZARN Tavrel";
inline constexpr std::string_view clientExecutable = "ZARN Tavrel";
inline constexpr std::string_view clientBundleName = "ZARN Tavrel.app";
inline constexpr std::string_view updaterExecutable = "TavrelUpdater.app";
inline constexpr std::string_view privilegedServiceExecutable = "com.zarn.tavrel.PrivilegedService";
inline constexpr std::string_view privilegedServiceName = "com.zarn.tavrel.PrivilegedService";
inline constexpr std::string_view clientIdentifier = "com.zarn.tavrel";
inline constexpr std::string_view updaterIdentifier = "com.zarn.tavrel.updater";
inline constexpr std::string_view commServiceIdentifier = "com.zarn.tavrel.commservice";
inline constexpr std::string_view autoLauncherIdentifier = "com.zarn.tavrel.autoLauncher";
inline constexpr std::string_view privilegedServiceIdentifier = "com.zarn.tavrel.PrivilegedService";
inline constexpr std::string_view applicationIdMain = "ZarnCom.TavrelClient.Main";
inline constexpr std::string_view operatingSystemType = "osx";
inline constexpr std::string_view scriptInterpreterName = "ISI";
inline constexpr unsigned defaultLogFileSize = 5;

namespace content_system {
// The newest generation of game manifests.
inline constexpr int latestFormatGeneration = 2;
}  // namespace content_system

// File and folder names.
inline constexpr std::string_view configurationFileName = "config.json";
inline constexpr std::string_view commServiceConfigFileName = "communication_config.json";
inline constexpr std::string_view downloadingFileSuffix = ".download";
inline constexpr std::string_view redistDownloadDirectory = "__redist";
inline constexpr std::string_view supportDownloadDirectory = "__support";
inline constexpr std::string_view changelogDirectoryName = "changelogs";
inline constexpr std::string_view minimanifestV1FilenamePattern = ".zarngame-*.info";
inline constexpr std::string_view minimanifestV2FilenamePattern = "zarngame-*.info";
inline constexpr std::string_view buildIdFilenamePattern = "zarngame-*.id";
// The client's and the updater's ETag caches share one file-name pattern.
inline constexpr std::string_view clientETagsDbFilenameSuffix = "";
inline constexpr std::string_view updaterETagsDbFilenameSuffix = "updater";
// Named placeholders: fmt::format(fmt::runtime(pluginLogFilenameFormat), fmt::arg("platform", ...), ...).
inline constexpr std::string_view pluginLogFilenameFormat = "plugin-{platform}-{pluginId}.log";
inline constexpr std::string_view jumpListIconExtension = "";
inline constexpr std::string_view defaultLibraryPath = "/Applications";

namespace log_file_names {
inline constexpr std::string_view clientInitializationName = "TavrelInitialization";
inline constexpr std::string_view updaterStemName = "TavrelUpdater";
inline constexpr std::string_view vs2015RedistName = "vs2015-redist-x64";
}  // namespace log_file_names

// Names of the single-instance locks of the updater, the privileged service and the
// desktop notifications.
inline constexpr std::string_view clientUpdaterSingleInstanceMutexName = "/tmp/TVRL_UPDTR";
inline constexpr std::string_view privilegedServiceSingleInstanceMutexName = "/tmp/TVRL_CLNTS";
inline constexpr std::string_view desktopNotificationsSingleInstanceMutexName = "/tmp/TVRL_NOTIF";

// Functions that renderer processes register on a page's window object, and keys of the
// start-up information handed to renderer processes and pages.
namespace renderer {
inline constexpr std::string_view registerCallbackWithNative = "registerCallbackWithNative";
inline constexpr std::string_view sendToClient = "sendToClient";
inline constexpr std::string_view tavrelLog = "tavrellog";
inline constexpr std::string_view onDomReady = "OnDomReady";
inline constexpr std::string_view initialOwnedGamesKey = "ownedGameReleaseKeys";
inline constexpr std::string_view initialSubscribedGamesKey = "subscribedGameReleaseKeys";
inline constexpr std::string_view initialInstalledGamesKey = "installedGameReleaseKeys";
inline constexpr std::string_view friendsRecentPlaySessionsKey = "friendsRecentPlaySessions";
inline constexpr std::string_view loginTypeKey = "loginType";
inline constexpr std::string_view brandedGameKey = "brandedGame";
inline constexpr std::string_view clientInstanceIdKey = "clientInstanceId";
inline constexpr std::string_view loginVisitIdKey = "visitId";
inline constexpr std::string_view connectedPlatformsKey = "connectedPlatformsKey";
}  // namespace renderer

// Window commands that pages send.
namespace ui {
inline constexpr std::string_view closeWindowCommand = "close";
inline constexpr std::string_view maximizeWindowCommand = "maximize";
inline constexpr std::string_view minimizeWindowCommand = "minimize";
inline constexpr std::string_view restoreWindowCommand = "restore";
}  // namespace ui

// Update strategies of the updater and update channels.
inline constexpr std::string_view updaterStrategyNormal = "Normal";
inline constexpr std::string_view updaterStrategyPrefetch = "Prefetch";
inline constexpr std::string_view updaterStrategyBackgroundPrefetch = "BackgroundPrefetch";
inline constexpr std::string_view updaterStrategyDisplayError = "DisplayError";
inline constexpr std::string_view updaterStrategyBackgroundNormal = "BackgroundNormal";
inline constexpr std::string_view updaterStrategyReady = "Ready";
inline constexpr std::string_view updaterStrategyRollback = "Rollback";
inline constexpr std::string_view updaterStrategyMove = "Move";
inline constexpr std::string_view updaterStrategyAbandon = "Abandon";
inline constexpr std::string_view defaultUpdateChannel = "master";
inline constexpr std::string_view previewUpdateChannel = "preview";

// Start-up pages.
inline constexpr std::string_view startupPageDiscover = "discover_view";
inline constexpr std::string_view startupPageRecent = "recent_view";
inline constexpr std::string_view startupPageStore = "store";
inline constexpr std::string_view startupPageLibrary = "library";
inline constexpr std::string_view startupPageGameView = "game_view";
inline constexpr std::string_view startupPageContinuePreviousSession = "previous_session";
inline constexpr std::string_view startupPageDownloads = "downloads";

namespace default_preferences {
inline constexpr std::string_view defaultStartingPage = "discover_view";
inline constexpr std::string_view defaultDesktopNotificationsPosition = "top_right";
}  // namespace default_preferences

inline constexpr std::chrono::system_clock::time_point defaultLastErrorAt{};

// How often the remote configuration is fetched again when neither the machine-wide file nor
// the remote document names an interval.
inline constexpr std::chrono::seconds defaultRemoteConfigSyncInterval{3600};

// Folders and files below the application paths, read from the environment on every call.
std::string rootPath();      // the shared support folder
std::string userRootPath();  // the per-user support folder
std::string pluginsUserRootPath();
std::string defaultScreenshotsPath();
std::string globalConfigurationFilePath();
std::string environmentFilePath();
std::string userConfigurationDirectoryPath();
std::string userConfigurationFilePath();
std::string defaultJumpListCacheRootDirectoryPath();
std::string defaultSupportPath();
std::string defaultStoragePath();
std::string defaultTavrelDownloadsPath();     // the user's "Downloads"
std::string defaultDependenciesSecurePath();  // the same folder as the downloads
std::string tavrelChangelogBasePath();
std::string tavrelLockFilesPath();

// Three releases of one store game for which the client may ask the store for a licence on
// the spot. The ids are settings of the deployment, read from TAVREL_KORVO_PRODUCT_ID,
// TAVREL_KORVO_PTR_PRODUCT_ID and TAVREL_KORVO_CN_PRODUCT_ID; an unset one is the empty id,
// which matches no product.
ProductId korvoId();
ProductId korvoPtrId();
ProductId korvoCnId();
// korvoId, korvoPtrId, korvoCnId, in that order.
std::vector<ProductId> instantLicenseProducts();

namespace self_update {
// The path of a component's files list relative to the self-update server's base:
// "{component}/{generation}/{channel}/files-osx.json".
std::string componentFilesFilename(std::string_view component, std::string_view channel, int generation);
}  // namespace self_update

namespace environment {
// The desktop client's OAuth credentials and the credential-store service of its refresh token:
// settings of the deployment ("TAVREL_CLIENT_ID", "TAVREL_CLIENT_SECRET",
// "TAVREL_REFRESH_TOKEN_SERVICE"), shared with the communication service and the updater. The
// secret goes to the token endpoint only, never to a log. Credentials are empty when unset; the
// service is "com.zarn.tavrel".
std::string tavrelClientClientId();
std::string tavrelClientClientSecret();
std::string refreshTokenKeychainService();
}  // namespace environment

}  // namespace tavrel::fundamentals::constants
