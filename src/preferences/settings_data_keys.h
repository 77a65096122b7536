#pragma once
// The keys that the client's settings share with the settings page of the user interface,
// and the names that only the page uses. A key is the member name in its settings file,
// used verbatim ("window.height" is one member, not a nested one).
//
//   json.set(settings_data_keys::skinIdKey, preferences.skinId());
//   const auto desktopKey = settings_data_keys::notifChatMessageKey + "_" + settings_data_keys::desktopKey;

#include <string>

namespace tavrel::preferences::settings_data_keys {

// Names of the settings page for settings stored under other keys.
inline const std::string languageCodeKey = "languageCode";
inline const std::string sendBugReportsKey = "sendBugReports";
inline const std::string publicBetaEnabledKey = "publicBetaEnabled";
inline const std::string runAtStartupKey = "launchOnStartup";
inline const std::string defaultInstallPathKey = "defaultInstallPath";

inline const std::string keepLoggedInKey = "keepLoggedIn";
inline const std::string startingPageKey = "startingPage";
inline const std::string featureAutoUpdateGamesKey = "featureAutoUpdateGames";
inline const std::string featureCloudSavesKey = "featureCloudSaves";
inline const std::string featureAchievementsKey = "featureAchievements";
inline const std::string featureGameTimeTrackingKey = "featureGameTimeTracking";
inline const std::string featureOverlayKey = "featureOverlay";
inline const std::string preferredGameLanguageCodeKey = "preferredGameLanguageCode";
inline const std::string createShortcutOnDesktopKey = "createShortcutOnDesktop";
inline const std::string limitBandwidthKey = "limitBandwidth";
inline const std::string bandwidthLimitValueKey = "bandwidthLimitValue";
inline const std::string bandwidthLimitScheduleStopKey = "bandwidthLimitScheduleStop";
inline const std::string bandwidthLimitScheduleStartKey = "bandwidthLimitScheduleStart";
inline const std::string pauseDownloadsWhenPlayingKey = "pauseDownloadsWhenPlaying";
inline const std::string scheduleBandwidthLimitKey = "scheduleBandwidthLimit";

// Base keys of the notification switches; the stored key adds "_" and `desktopKey` or `overlayKey`.
inline const std::string notifChatMessageKey = "notifChatMessage";
inline const std::string notifDownloadStatusKey = "notifDownloadStatus";
inline const std::string notifFriendInviteKey = "notifFriendInvite";
inline const std::string notifFriendOnlineKey = "notifFriendOnline";
inline const std::string notifFriendStartsGameKey = "notifFriendStartsGame";
inline const std::string notifGameInviteKey = "notifGameInvite";
inline const std::string notifWishlistKey = "notifWishlist";
inline const std::string notifAnnouncementKey = "notifAnnouncement";
inline const std::string notifDreamlistKey = "notifDreamlist";
inline const std::string notifSoundChatMessageKey = "notifSoundChatMessage";
inline const std::string notifSoundDownloadStatusKey = "notifSoundDownloadStatus";
inline const std::string notifSoundFriendInviteKey = "notifSoundFriendInvite";
inline const std::string notifSoundFriendOnlineKey = "notifSoundFriendOnline";
inline const std::string notifSoundFriendStartsGameKey = "notifSoundFriendStartsGame";
inline const std::string notifSoundGameInviteKey = "notifSoundGameInvite";
inline const std::string notifSoundWishlistKey = "notifSoundWishlist";
inline const std::string notifSoundAnnouncementKey = "notifSoundAnnouncement";
inline const std::string notifSoundDreamlistKey = "notifSoundDreamlist";
inline const std::string notifSoundVolumeKey = "notifSoundVolume";

inline const std::string overlaySuppressOtherGameInvitesKey = "overlaySuppressOtherGameInvites";
inline const std::string desktopNotificationsPositionKey = "desktopNotificationsPosition";
inline const std::string overlayNotificationsPositionKey = "overlayNotificationsPosition";
inline const std::string desktopKey = "desktop";
inline const std::string overlayKey = "overlay";
inline const std::string extrasDirectoryPathKey = "extrasPath";
inline const std::string skinIdKey = "skinId";
inline const std::string closeExternalClientAfterGameIsQuitKey = "closeExternalClientAfterGameIsQuit";
inline const std::string showFriendsSidebarKey = "showFriendsSidebar";
inline const std::string gamepadsEnabledKey = "gamepadsEnabled";
inline const std::string storeKey = "store";
// Followed by "_" and the user id in decimal: one setting per user.
inline const std::string subscriptionVisibilityKey = "subscriptionVisibility";
inline const std::string userPresenceKey = "userPresence";
inline const std::string temporaryUpdatePathKey = "temporaryUpdatePath";
inline const std::string whenClosingMainWindowKey = "whenClosingMainWindow";
inline const std::string whenLaunchingGameKey = "whenLaunchingGame";
inline const std::string whenMinimizingMainWindowKey = "whenMinimizingMainWindow";
inline const std::string tavrel2_0BetaEnabledKey = "2.0BetaEnabled";

}  // namespace tavrel::preferences::settings_data_keys
