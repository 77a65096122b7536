#pragma once
// The client's settings object: every typed setting the client keeps about itself, grouped by
// the lock that guards it (per-user file, start at log-in, self-update file, machine-wide file,
// environment file). The rest of the client never handles keys or files; it obtains the one
// object of the process and calls its named operations.
//
//   auto& preferences = fundamentals::Singleton<Preferences, std::mutex>::Instance();
//   preferences.initialize(SkipUserSettings::No, std::nullopt);   // once, at start-up
//   if (preferences.skipCheckCanRun()) ...
//
// Construction touches no file; `initialize` creates missing settings files with the defaults
// of the installation source and repairs damaged ones. Locks are only ever nested as the
// user-settings lock with the start-up lock (taken together), or the global-settings lock
// inside the self-update or user-settings lock.

#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/singleton.h"
#include "fundamentals/store_type.h"
#include "fundamentals/supported_platform.h"
#include "http/bytes_per_second.h"
#include "preferences/installation_source.h"
#include "preferences/self_update_settings.h"
#include "preferences/setting.h"
#include "preferences/settings_data_keys.h"
#include "preferences/user_settings_helper.h"
#include "preferences/window_behaviour.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

class QLocale;
class QTime;

namespace tavrel::preferences {

template <typename T>
using UserSetting = Setting<T, AlwaysCachePolicy, LocalStoragePolicy>;
template <typename T>
using SystemSetting = Setting<T, AlwaysCachePolicy, SystemStoragePolicy>;
template <typename T>
using DevSetting = Setting<T, AlwaysCachePolicy, DevStoragePolicy>;
template <typename T>
using SelfUpdateSetting = Setting<T, NeverCachePolicy, SelfUpdateStoragePolicy>;
using StartupSetting = Setting<RunAtStartup, NeverCachePolicy, StartupStoragePolicy>;
using LegacyUserSetting = Setting<std::string, AlwaysCachePolicy, legacy::UserStoragePolicy>;

// Yes: the per-user settings file is neither created nor examined by `initialize`.
enum class SkipUserSettings : bool { No = false, Yes = true };

// The two places of a notification kind: keys "<base>_desktop" and "<base>_overlay".
struct NotificationSwitch {
  template <typename DesktopDefault, typename OverlayDefault>
  NotificationSwitch(const std::string& baseKey, DesktopDefault desktopDefault, OverlayDefault overlayDefault);

  UserSetting<bool> desktop;
  UserSetting<bool> overlay;
};

// The locale and format of the bandwidth schedule's times ("HH:mm", English, United States).
const QLocale& preferencesLocale();
inline constexpr const char* preferencesTimeFormat = "HH:mm";

class DevPreferencesInterface {
public:
  virtual ~DevPreferencesInterface();
  virtual bool enableCloudSavePushAtGameStartInSingleGameMode() const = 0;
};

// What a component needs of the settings when it takes them by reference (a test double can
// stand in).
class PreferencesInterface : public DevPreferencesInterface {
public:
  virtual std::string libraryPath() const = 0;
  virtual fundamentals::language::Language language() const = 0;
  virtual void setCampaignParamsForLogIn(const fundamentals::Optional<std::string>& value) = 0;
};

class Preferences : public PreferencesInterface, private fundamentals::Singleton<Preferences, std::mutex> {
  friend class fundamentals::Singleton<Preferences, std::mutex>;

public:
  // The switches of "environment.json"; read-only for the client, defaults by installation source.
  class DevSettings {
  public:
    DevSettings();
    void updateDefaults(const InstallationSource& source);

    DevSetting<std::vector<std::string>> overlayExecutableArguments;
    DevSetting<bool> updateDatabaseAfterUpdateFromRepository;
    DevSetting<bool> ignoreCloudSyncConflictsInSingleGameMode;
    DevSetting<bool> ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode;
    DevSetting<bool> enableCloudSavePushAtGameStartInSingleGameMode;
    DevSetting<bool> deleteStaleLockFilesAtStartup;
    DevSetting<bool> fixDirectoryPrivilegesAtStartup;
    DevSetting<bool> skipCheckCanRun;
    DevSetting<bool> createShutdownJumpList;
    DevSetting<bool> autoAcceptEulaInSingleGameMode;
    DevSetting<bool> runInstallationScriptInSingleGameMode;
    DevSetting<bool> forceCloseBrowsersOnExit;
    DevSetting<std::uint64_t> privilegedServiceSocketTimeout;
  };

  ~Preferences() override;

  // Once per process, before other components read settings: applies the stored installation
  // source, creates missing files with the defaults and restores damaged ones. Throws
  // `TracedError` when a file had to be restored; a later call then normally succeeds.
  void initialize(const SkipUserSettings& skip, const fundamentals::Optional<std::string>& runAtStartupChoice);

  InstallationSource installationSource() const;

  // Makes the source's defaults current in every group; cached and stored values stay.
  void updateSettingDefaults(const InstallationSource& source);
  void updateUserSettingDefaults(const InstallationSource& source);
  void updateRegistrySettingDefaults(const InstallationSource& source);
  void updateSelfUpdateSettingDefaults(const InstallationSource& source);
  void updateSystemSettingDefaults(const InstallationSource& source);

  // Writes the current defaults of the fifty-two reset settings into the per-user file; a
  // start-at-log-in choice, when given, is applied first.
  void setupDefaultPerUserValues(const fundamentals::Optional<std::string>& runAtStartupChoice);
  // Writes the storage, library and support folders, public betas and installation source.
  void setupDefaultSystemWideValues();
  void setupDefaultValues(const fundamentals::Optional<std::string>& runAtStartupChoice);

  // Any value switches start at log-in on; an empty Optional switches it off.
  void setRunAtStartup(const fundamentals::Optional<std::string>& choice);

  // Forgets the user's id and name (here and in the legacy store) and the games-database
  // no-cache parameter. Errors are logged, never thrown.
  void removeUserCredentials();

  // Developer switches of "environment.json".
  std::vector<std::string> overlayExecutableArguments() const;
  bool updateDatabaseAfterUpdateFromRepository() const;
  bool ignoreCloudSyncConflictsInSingleGameMode() const;
  bool ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode() const;
  bool enableCloudSavePushAtGameStartInSingleGameMode() const override;
  bool deleteStaleLockFilesAtStartup() const;
  bool fixDirectoryPrivilegesAtStartup() const;
  bool skipCheckCanRun() const;
  bool createShutdownJumpList() const;
  bool autoAcceptEulaInSingleGameMode() const;
  bool runInstallationScriptInSingleGameMode() const;
  bool forceCloseBrowsersOnExit() const;
  std::uint64_t privilegedServiceSocketTimeout() const;

  // The query parameter "_nocache" of games-database requests: empty when none or empty.
  fundamentals::Optional<std::string> gamesDbNoCacheParam() const;
  // An empty Optional changes nothing; an empty text is stored as it is.
  void setGamesDbNoCacheParam(const fundamentals::Optional<std::string>& value);
  // Throws when no value is stored.
  void removeGamesDbNoCacheParam();

  // Self-update records of each component; empty values when none is recorded.
  SelfUpdateMountpointSetting updateMountpointForComponent(const std::string& component) const;
  void setUpdateMountpointForComponent(const std::string& component, const SelfUpdateMountpointSetting& value);
  UpdateFiles updateFilesForComponent(const std::string& component) const;
  void setUpdateFilesForComponent(const std::string& component, const UpdateFiles& value);
  UpdateSymlinks updateSymlinksForComponent(const std::string& component) const;
  void setUpdateSymlinksForComponent(const std::string& component, const UpdateSymlinks& value);

  // "previewBuildsEnabled" of the machine-wide file.
  bool publicBetasEnabled() const;
  void setPublicBetasEnabled(const bool& enabled);

  // Folders of the machine-wide file.
  std::string libraryPath() const override;
  void setLibraryPath(const std::string& path);
  std::string storagePath() const;
  void setStoragePath(const std::string& path);
  std::string supportPath() const;
  void setSupportPath(const std::string& path);
  // The stored folder, else "!Temp" in the per-user support folder; always holds a value.
  fundamentals::Optional<std::string> temporaryUpdatePath() const;
  // An absent or empty value removes the stored folder (nothing to do when none is stored).
  void setTemporaryUpdatePath(const fundamentals::Optional<std::string>& path);

  // Stores the source and makes its defaults current in every group.
  void setInstallationSource(const InstallationSource& source);
  // Forgets the former beta switch; nothing to do when it is not stored.
  void removeTavrel2_0BetaEnabled();
  SelfUpdateTimestamp lastUpdateCheckTimestamp() const;
  void setLastUpdateCheckTimestamp(SelfUpdateTimestamp timestamp);

  // Plain switches and texts of the per-user file.
  bool problemReportsDisallowed() const;
  void setProblemReportsDisallowed(const bool& value);
  bool featureAutoUpdateGames() const;
  void setFeatureAutoUpdateGames(const bool& value);
  bool featureCloudSaves() const;
  void setFeatureCloudSaves(const bool& value);
  bool featureAchievements() const;
  void setFeatureAchievements(const bool& value);
  bool featureGameTimeTracking() const;
  void setFeatureGameTimeTracking(const bool& value);
  bool featureOverlay() const;
  void setFeatureOverlay(const bool& value);
  bool showedTrayBubble() const;
  void setShowedTrayBubble(const bool& value);
  bool overlaySuppressOtherGameInvites() const;
  void setOverlaySuppressOtherGameInvites(const bool& value);
  bool createShortcutOnDesktop() const;
  void setCreateShortcutOnDesktop(const bool& value);
  bool keepLoggedIn() const;
  void setKeepLoggedIn(const bool& value);
  bool limitBandwidth() const;
  void setLimitBandwidth(const bool& value);
  bool pauseDownloadsWhenPlaying() const;
  void setPauseDownloadsWhenPlaying(const bool& value);
  bool scheduleBandwidthLimit() const;
  void setScheduleBandwidthLimit(const bool& value);
  std::string skinId() const;
  void setSkinId(const std::string& value);
  bool showFriendsSidebar() const;
  void setShowFriendsSidebar(const bool& value);
  bool gamepadsEnabled() const;
  void setGamepadsEnabled(const bool& value);
  std::string startingPage() const;
  void setStartingPage(const std::string& value);

  // Empty when the stored count is 0; an absent limit is stored as 0.
  fundamentals::Optional<http::BytesPerSecond> bandwidthLimitValue() const;
  void setBandwidthLimitValue(const fundamentals::Optional<http::BytesPerSecond>& limit);
  // Stored as "HH:mm"; a stored text that is no time throws `TracedError`.
  QTime bandwidthLimitScheduleStart() const;
  void setBandwidthLimitScheduleStart(const QTime& time);
  QTime bandwidthLimitScheduleStop() const;
  void setBandwidthLimitScheduleStop(const QTime& time);
  // Stores the defaults 10:00 and 19:00.
  void resetBandwidthLimitSchedule();

  // "zarnCom" (with a warning) for a stored kind that is not known.
  fundamentals::StoreType store() const;
  // Whether a store kind is stored at all.
  bool hasStore() const;
  void setStore(const fundamentals::StoreType& store);

  std::vector<std::string> launchParams() const;
  void setLaunchParams(const std::vector<std::string>& parameters);

  // Always holds a value: the stored folder, else the user's downloads folder.
  fundamentals::Optional<std::string> extrasDirectoryPath() const;
  // An absent or empty value removes the stored folder (nothing to do when none is stored).
  void setExtrasDirectoryPath(const fundamentals::Optional<std::string>& path);

  // Empty when none or an empty text is stored.
  fundamentals::Optional<std::string> campaignParamsForLogIn() const;
  // An absent or empty value removes the stored parameters (nothing to do when none are stored).
  void setCampaignParamsForLogIn(const fundamentals::Optional<std::string>& value) override;

  // The stored flag; the default (off) when the store cannot be read.
  bool runAtStartup() const;

  // Notifications: one switch per kind and place; the place selects "<base>_desktop" or
  // "<base>_overlay". A place other than these two throws `TracedError`.
  enum class NotificationLocation : int { Desktop = 0, Overlay = 1 };

  bool notifChatMessage(NotificationLocation location) const;
  void setNotifChatMessage(NotificationLocation location, bool value);
  bool notifFriendInvite(NotificationLocation location) const;
  void setNotifFriendInvite(NotificationLocation location, bool value);
  bool notifGameInvite(NotificationLocation location) const;
  void setNotifGameInvite(NotificationLocation location, bool value);
  bool notifFriendOnline(NotificationLocation location) const;
  void setNotifFriendOnline(NotificationLocation location, bool value);
  bool notifFriendStartsGame(NotificationLocation location) const;
  void setNotifFriendStartsGame(NotificationLocation location, bool value);
  bool notifDownloadStatus(NotificationLocation location) const;
  void setNotifDownloadStatus(NotificationLocation location, bool value);
  bool notifWishlist(NotificationLocation location) const;
  void setNotifWishlist(NotificationLocation location, bool value);
  bool notifAnnouncement(NotificationLocation location) const;
  void setNotifAnnouncement(NotificationLocation location, bool value);
  bool notifDreamlist(NotificationLocation location) const;
  void setNotifDreamlist(NotificationLocation location, bool value);
  bool notifSoundChatMessage(NotificationLocation location) const;
  void setNotifSoundChatMessage(NotificationLocation location, bool value);
  bool notifSoundFriendInvite(NotificationLocation location) const;
  void setNotifSoundFriendInvite(NotificationLocation location, bool value);
  bool notifSoundGameInvite(NotificationLocation location) const;
  void setNotifSoundGameInvite(NotificationLocation location, bool value);
  bool notifSoundFriendOnline(NotificationLocation location) const;
  void setNotifSoundFriendOnline(NotificationLocation location, bool value);
  bool notifSoundFriendStartsGame(NotificationLocation location) const;
  void setNotifSoundFriendStartsGame(NotificationLocation location, bool value);
  bool notifSoundDownloadStatus(NotificationLocation location) const;
  void setNotifSoundDownloadStatus(NotificationLocation location, bool value);
  bool notifSoundWishlist(NotificationLocation location) const;
  void setNotifSoundWishlist(NotificationLocation location, bool value);
  bool notifSoundAnnouncement(NotificationLocation location) const;
  void setNotifSoundAnnouncement(NotificationLocation location, bool value);
  bool notifSoundDreamlist(NotificationLocation location) const;
  void setNotifSoundDreamlist(NotificationLocation location, bool value);

  // One of "top_right", "top_left", "bottom_right", "bottom_left"; the default (with a warning)
  // for any other stored text. Setters store the text unchecked.
  std::string desktopNotificationsPosition() const;
  void setDesktopNotificationsPosition(const std::string& position);
  std::string overlayNotificationsPosition() const;
  void setOverlayNotificationsPosition(const std::string& position);
  std::uint8_t notifSoundVolume() const;
  // Stored as at most 100.
  void setNotifSoundVolume(std::uint8_t volume);

  // Per-platform texts. The per-user texts are empty when nothing is stored for the user.
  fundamentals::Optional<std::string> subscriptionVisibility(std::uint64_t userId) const;
  // Keeps external platforms only; a text that is not a JSON object is logged and not stored.
  void setSubscriptionVisibility(std::uint64_t userId, const std::string& text);
  fundamentals::Optional<std::string> userPresence(std::uint64_t userId) const;
  void setUserPresence(std::uint64_t userId, const std::string& presence);
  std::string closeExternalClientAfterGameIsQuit() const;
  // False when nothing readable is stored for the platform.
  bool shouldCloseExternalClientAfterGameIsQuit(const fundamentals::SupportedPlatform& platform) const;
  // Keeps external platforms only; a text that is not a JSON object is logged and not stored.
  void setCloseExternalClientAfterGameIsQuit(const std::string& text);

  // Window behaviour; an unknown stored name reads as the default, with a warning.
  WhenClosingMainWindow whenClosingMainWindow() const;
  void setWhenClosingMainWindow(const WhenClosingMainWindow& choice);
  WhenLaunchingGame whenLaunchingGame() const;
  void setWhenLaunchingGame(const WhenLaunchingGame& choice);
  WhenMinimizingMainWindow whenMinimizingMainWindow() const;
  void setWhenMinimizingMainWindow(const WhenMinimizingMainWindow& choice);

  // Main window placement. A coordinate of -2147483648 means "never stored"; a stored
  // coordinate out of the signed 32-bit range is repaired to that value when read.
  void setWindowPos(const std::int32_t& x, const std::int32_t& y);
  void setWindowSize(const std::uint32_t& width, const std::uint32_t& height);
  void setWindowMaximized(bool maximized);
  void windowPlacement(std::int32_t& x, std::int32_t& y, std::uint32_t& width, std::uint32_t& height,
                       bool& maximized) const;
  bool isWindowPositionSet() const;

  // The client's language: English when none, an unsupported one or no language code is
  // stored. An unsupported language is stored as the default, with a warning.
  fundamentals::language::Language language() const override;
  // False only when an empty text is stored.
  bool isLanguageSet() const;
  void setLanguage(const fundamentals::language::Language& language);
  fundamentals::language::Language preferredGameLanguage() const;
  void setPreferredGameLanguage(const fundamentals::language::Language& language);

  // The signed-in user, also mirrored in the legacy per-user store that other programs read.
  std::string username() const;
  void setUsername(const std::string& name);
  std::string userId() const;
  void setUserId(const std::string& id);

private:
  friend struct PreferencesInspector;

  Preferences();

  template <typename T>
  T devRead(const DevSetting<T> DevSettings::*member) const;
  template <typename T>
  T userRead(const UserSetting<T>& setting) const;
  template <typename T>
  void userWrite(UserSetting<T>& setting, const T& value);
  template <typename T>
  T globalRead(const SystemSetting<T>& setting) const;
  template <typename T>
  void globalWrite(SystemSetting<T>& setting, const T& value);
  bool readNotification(const NotificationSwitch& notification, NotificationLocation location) const;
  void writeNotification(NotificationSwitch& notification, NotificationLocation location, bool value);
  UserSetting<std::string>& perUserSetting(std::map<std::uint64_t, UserSetting<std::string>>& settings,
                                           const std::string& baseKey, std::uint64_t userId) const;
  void writeSignedInUser(UserSetting<std::string>& setting, const std::string& value);
  // x and y; the caller holds the user-settings lock, under which a damaged position is repaired.
  std::pair<std::int32_t, std::int32_t> windowPosition() const;
  template <typename T>
  SelfUpdateSetting<T>& mappedSetting(std::map<std::string, SelfUpdateSetting<T>>& map, const std::string& mapKey,
                                      const std::string& settingKey, const T& defaultValue,
                                      const InstallationSource& source) const;
  template <typename T>
  T readSelfUpdate(std::map<std::string, SelfUpdateSetting<T>>& map, const std::string& component) const;
  template <typename T>
  void writeSelfUpdate(std::map<std::string, SelfUpdateSetting<T>>& map, const std::string& component, const T& value);

  // Per-user "config.json".
  mutable std::mutex userSettingsMutex_;
  UserSetting<bool> problemReportsDisallowed_;
  UserSetting<bool> createShortcutOnDesktop_;
  UserSetting<std::string> extrasDirectoryPath_;
  UserSetting<bool> featureAchievements_;
  UserSetting<bool> featureAutoUpdateGames_;
  UserSetting<bool> featureCloudSaves_;
  UserSetting<bool> featureGameTimeTracking_;
  UserSetting<bool> featureOverlay_;
  UserSetting<bool> keepLoggedIn_;
  UserSetting<bool> limitBandwidth_;
  NotificationSwitch notifChatMessage_;
  NotificationSwitch notifDownloadStatus_;
  NotificationSwitch notifFriendInvite_;
  NotificationSwitch notifFriendOnline_;
  NotificationSwitch notifFriendStartsGame_;
  NotificationSwitch notifGameInvite_;
  NotificationSwitch notifWishlist_;
  NotificationSwitch notifAnnouncement_;
  NotificationSwitch notifDreamlist_;
  NotificationSwitch notifSoundChatMessage_;
  NotificationSwitch notifSoundDownloadStatus_;
  NotificationSwitch notifSoundFriendInvite_;
  NotificationSwitch notifSoundFriendOnline_;
  NotificationSwitch notifSoundFriendStartsGame_;
  NotificationSwitch notifSoundGameInvite_;
  NotificationSwitch notifSoundWishlist_;
  NotificationSwitch notifSoundAnnouncement_;
  NotificationSwitch notifSoundDreamlist_;
  UserSetting<bool> pauseDownloadsWhenPlaying_;
  UserSetting<bool> scheduleBandwidthLimit_;
  UserSetting<bool> showedTrayBubble_;
  UserSetting<bool> overlaySuppressOtherGameInvites_;
  UserSetting<bool> windowMaximized_;
  UserSetting<std::string> bandwidthLimitScheduleStart_;
  UserSetting<std::string> bandwidthLimitScheduleStop_;
  UserSetting<std::string> desktopNotificationsPosition_;
  UserSetting<std::string> launchParams_;
  UserSetting<std::string> overlayNotificationsPosition_;
  UserSetting<std::string> preferredGameLanguage_;
  UserSetting<std::string> startingPage_;
  UserSetting<std::string> language_;
  UserSetting<std::string> userId_;
  UserSetting<std::string> username_;
  UserSetting<std::string> skinId_;
  UserSetting<std::uint32_t> bandwidthLimitValue_;
  UserSetting<std::uint8_t> notifSoundVolume_;
  UserSetting<std::uint32_t> windowHeight_;
  UserSetting<std::uint32_t> windowWidth_;
  UserSetting<std::int32_t> windowX_;
  UserSetting<std::int32_t> windowY_;
  UserSetting<std::string> campaignParamsForLogIn_;
  UserSetting<std::string> gamesDbNoCacheParam_;
  UserSetting<std::string> closeExternalClientAfterGameIsQuit_;
  UserSetting<bool> showFriendsSidebar_;
  UserSetting<bool> gamepadsEnabled_;
  UserSetting<std::string> store_;
  // One setting per user id, created on first use.
  mutable std::map<std::uint64_t, UserSetting<std::string>> subscriptionVisibility_;
  mutable std::map<std::uint64_t, UserSetting<std::string>> userPresence_;
  // Value names of the window behaviour choices.
  UserSetting<std::string> whenClosingMainWindow_;
  UserSetting<std::string> whenLaunchingGame_;
  UserSetting<std::string> whenMinimizingMainWindow_;

  // Start at log-in.
  mutable std::mutex startupMutex_;
  StartupSetting runAtStartup_;

  // "selfupdate.json", one setting per component, created on first use.
  mutable std::mutex selfUpdateMutex_;
  mutable std::map<std::string, SelfUpdateSetting<SelfUpdateMountpointSetting>> updateMountpoints_;
  mutable std::map<std::string, SelfUpdateSetting<UpdateFiles>> updateFiles_;
  mutable std::map<std::string, SelfUpdateSetting<UpdateSymlinks>> updateSymlinks_;

  // Machine-wide "config.json". Always the innermost lock.
  mutable std::mutex globalSettingsMutex_;
  SystemSetting<bool> publicBetasEnabled_;
  SystemSetting<bool> tavrel2_0BetaEnabled_;
  SystemSetting<std::string> libraryPath_;
  SystemSetting<std::string> storagePath_;
  SystemSetting<std::string> supportPath_;
  SystemSetting<std::string> temporaryUpdatePath_;
  SystemSetting<std::uint64_t> lastUpdateCheckTimestamp_;
  SystemSetting<std::string> installationSource_;

  // "environment.json". Every user takes it exclusively.
  mutable std::shared_mutex devSettingsMutex_;
  std::unique_ptr<DevSettings> devSettings_;
};

template <typename DesktopDefault, typename OverlayDefault>
NotificationSwitch::NotificationSwitch(const std::string& baseKey, DesktopDefault desktopDefault,
                                       OverlayDefault overlayDefault)
    : desktop(baseKey + "_" + settings_data_keys::desktopKey, std::move(desktopDefault)),
      overlay(baseKey + "_" + settings_data_keys::overlayKey, std::move(overlayDefault)) {}

namespace internals {

// Whether `initialize` has succeeded in this process.
bool isInitialised();

// One setting of the catalogue seen through texts, under its group's lock: lets checks walk
// every setting alike.
struct CatalogueEntry {
  std::string key;
  std::string storage;
  std::function<std::string()> defaultText;
  std::function<std::string()> readText;
  // Stores a value different from the default (a flipped switch, the number plus one, the
  // text with "x" appended, the list with one more element).
  std::function<void()> writeOtherValue;
  std::function<bool()> has;
  std::function<void()> remove;
};
std::vector<CatalogueEntry> catalogueEntries(Preferences& preferences);

// A separate object with fresh caches and the initialisation flag cleared (tests only).
std::unique_ptr<Preferences> makeFreshPreferences();

}  // namespace internals

namespace provider {

// The client language setting of the process-wide settings object (made on first use), read anew
// at each call.
fundamentals::language::Language clientLanguage();

}  // namespace provider

}  // namespace tavrel::preferences
