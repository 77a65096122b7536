#include "preferences/preferences.h"

#include "error_handling/traced_error.h"
#include "file_system/file_contents.h"
#include "file_system/path.h"
#include "fundamentals/constants.h"
#include "fundamentals/default_client_language.h"
#include "http/bytes_per_second.h"
#include "json/json_error.h"
#include "json/json_utilities.h"
#include "preferences/client_settings_rules.h"
#include "preferences/platform_settings.h"
#include "preferences/settings_data_keys.h"
#include "service_library/logger.h"

#include <Poco/Exception.h>

#include <QLocale>
#include <QTime>

#include <atomic>
#include <limits>
#include <tuple>

namespace tavrel::preferences {

namespace constants = fundamentals::constants;
namespace keys = settings_data_keys;
using fundamentals::Optional;
using service_library::Logger;

namespace {

// Keys private to this file.
const std::string problemReportsDisallowedKey = "disallowProblemReports";
const std::string lastUpdateCheckTimestampKey = "lastUpdateCheckTimestamp";
const std::string launchParamsKey = "launchParams";
const std::string libraryPathKey = "libraryPath";
const std::string publicBetasEnabledKey = "previewBuildsEnabled";
const std::string showedTrayBubbleKey = "showedTrayBubble";
const std::string storagePathKey = "storagePath";
const std::string supportPathKey = "supportPath";
const std::string userIdKey = "userId";
const std::string usernameKey = "username";
const std::string windowHeightKey = "window.height";
const std::string windowMaximizedKey = "window.maximized";
const std::string windowWidthKey = "window.width";
const std::string windowXKey = "window.x";
const std::string windowYKey = "window.y";
const std::string campaignParamsForLogInKey = "campaignParamsForLogIn";
const std::string gamesDbNoCacheParamKey = "gamesDbNoCacheParam";
const std::string installationSourceKey = "installationSource";
const std::string uiLanguageKey = "language";
const std::string runAtStartupSettingKey = "ZarnTavrel";

const std::string overlayExecutableArgumentsKey = "overlayExecutableArguments";
const std::string updateDatabaseAfterUpdateFromRepositoryKey = "updateDatabaseAfterUpdateFromRepository";
const std::string ignoreCloudSyncConflictsInSingleGameModeKey = "ignoreCloudSyncConflictsInSingleGameMode";
const std::string ignoreCloudSyncQuotaExceededAfterGameInSingleGameModeKey =
    "ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode";
const std::string enableCloudSavePushAtGameStartInSingleGameModeKey = "enableCloudSavePushAtGameStartInSingleGameMode";
const std::string deleteStaleLockFilesAtStartupKey = "deleteStaleLockFilesAtStartup";
const std::string fixDirectoryPrivilegesAtStartupKey = "fixDirectoryPrivilegesAtStartup";
const std::string skipCheckCanRunKey = "skipCheckCanRun";
const std::string createShutdownJumpListKey = "createShutdownJumpList";
const std::string autoAcceptEulaInSingleGameModeKey = "autoAcceptEulaInSingleGameMode";
const std::string runInstallationScriptInSingleGameModeKey = "runInstallationScriptInSingleGameMode";
const std::string forceCloseBrowsersOnExitKey = "forceCloseBrowsersOnExit";
const std::string privilegedServiceSocketTimeoutKey = "privilegedServiceSocketTimeout";

std::atomic<bool> initialised{false};

constexpr std::int32_t windowPositionNotSet = std::numeric_limits<std::int32_t>::min();
constexpr http::BytesPerSecond defaultBandwidthLimit{10485760};

// On for the store's own installer, off for a partner that shows its own notifications.
DefaultsBySource<bool> notificationBySource() { return {{zarnSource, true}, {amazonLunaSource, false}}; }

DefaultsBySource<bool> bySource(bool zarn, bool amazonLuna, bool nvidiaGeForceNow) {
  return {{zarnSource, zarn}, {amazonLunaSource, amazonLuna}, {nvidiaGeForceNowSource, nvidiaGeForceNow}};
}

const std::string& userDownloadsPath() {
  static const std::string path = file_system::expandPath("$HOME/Downloads/");
  return path;
}

std::string osSpecificDefaultExtrasDirectoryPath() { return userDownloadsPath(); }

std::string scheduleTime(int hour) { return internals::scheduleTimeText(QTime(hour, 0)); }

// A window behaviour choice's default: the stored name of its value 0.
template <typename Choice>
std::string defaultChoiceName() {
  return fundamentals::enum_traits::EnumTraits<Choice>::toValueName(Choice{});
}

// An empty stored text reads as no value.
Optional<std::string> unlessEmpty(std::string value) {
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace

const QLocale& preferencesLocale() {
  static const QLocale locale(QLocale::English, QLocale::LatinScript, QLocale::UnitedStates);
  return locale;
}

DevPreferencesInterface::~DevPreferencesInterface() = default;

Preferences::DevSettings::DevSettings()
    : overlayExecutableArguments(
          overlayExecutableArgumentsKey,
          DefaultsBySource<std::vector<std::string>>{
              {zarnSource, {}}, {amazonLunaSource, {"--disable-external-browser"}}, {nvidiaGeForceNowSource, {}}}),
      updateDatabaseAfterUpdateFromRepository(updateDatabaseAfterUpdateFromRepositoryKey, bySource(true, false, false)),
      ignoreCloudSyncConflictsInSingleGameMode(ignoreCloudSyncConflictsInSingleGameModeKey,
                                               bySource(false, true, false)),
      ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode(ignoreCloudSyncQuotaExceededAfterGameInSingleGameModeKey,
                                                            bySource(false, true, false)),
      enableCloudSavePushAtGameStartInSingleGameMode(enableCloudSavePushAtGameStartInSingleGameModeKey,
                                                     bySource(false, true, false)),
      deleteStaleLockFilesAtStartup(deleteStaleLockFilesAtStartupKey, bySource(true, false, false)),
      fixDirectoryPrivilegesAtStartup(fixDirectoryPrivilegesAtStartupKey, bySource(true, false, false)),
      skipCheckCanRun(skipCheckCanRunKey, bySource(false, true, true)),
      createShutdownJumpList(createShutdownJumpListKey, bySource(true, false, false)),
      autoAcceptEulaInSingleGameMode(autoAcceptEulaInSingleGameModeKey, bySource(false, true, false)),
      runInstallationScriptInSingleGameMode(runInstallationScriptInSingleGameModeKey, bySource(false, true, true)),
      forceCloseBrowsersOnExit(forceCloseBrowsersOnExitKey, bySource(true, false, true)),
      privilegedServiceSocketTimeout(privilegedServiceSocketTimeoutKey,
                                     DefaultsBySource<std::uint64_t>{{zarnSource, 1500}, {amazonLunaSource, 10000}}) {}

void Preferences::DevSettings::updateDefaults(const InstallationSource& source) {
  overlayExecutableArguments.updateDefault(source);
  updateDatabaseAfterUpdateFromRepository.updateDefault(source);
  ignoreCloudSyncConflictsInSingleGameMode.updateDefault(source);
  ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode.updateDefault(source);
  enableCloudSavePushAtGameStartInSingleGameMode.updateDefault(source);
  deleteStaleLockFilesAtStartup.updateDefault(source);
  fixDirectoryPrivilegesAtStartup.updateDefault(source);
  skipCheckCanRun.updateDefault(source);
  createShutdownJumpList.updateDefault(source);
  autoAcceptEulaInSingleGameMode.updateDefault(source);
  runInstallationScriptInSingleGameMode.updateDefault(source);
  forceCloseBrowsersOnExit.updateDefault(source);
  privilegedServiceSocketTimeout.updateDefault(source);
}

Preferences::Preferences()
    : problemReportsDisallowed_(problemReportsDisallowedKey, false),
      createShortcutOnDesktop_(keys::createShortcutOnDesktopKey, false),
      extrasDirectoryPath_(keys::extrasDirectoryPathKey, osSpecificDefaultExtrasDirectoryPath()),
      featureAchievements_(keys::featureAchievementsKey, true),
      featureAutoUpdateGames_(keys::featureAutoUpdateGamesKey, true),
      featureCloudSaves_(keys::featureCloudSavesKey, true),
      featureGameTimeTracking_(keys::featureGameTimeTrackingKey, true),
      featureOverlay_(keys::featureOverlayKey, true),
      keepLoggedIn_(keys::keepLoggedInKey, true),
      limitBandwidth_(keys::limitBandwidthKey, false),
      notifChatMessage_(keys::notifChatMessageKey, notificationBySource(), true),
      notifDownloadStatus_(keys::notifDownloadStatusKey, notificationBySource(), notificationBySource()),
      notifFriendInvite_(keys::notifFriendInviteKey, notificationBySource(), true),
      notifFriendOnline_(keys::notifFriendOnlineKey, notificationBySource(), false),
      notifFriendStartsGame_(keys::notifFriendStartsGameKey, notificationBySource(), false),
      notifGameInvite_(keys::notifGameInviteKey, notificationBySource(), true),
      notifWishlist_(keys::notifWishlistKey, notificationBySource(), notificationBySource()),
      notifAnnouncement_(keys::notifAnnouncementKey, notificationBySource(), notificationBySource()),
      notifDreamlist_(keys::notifDreamlistKey, notificationBySource(), notificationBySource()),
      notifSoundChatMessage_(keys::notifSoundChatMessageKey, notificationBySource(), notificationBySource()),
      notifSoundDownloadStatus_(keys::notifSoundDownloadStatusKey, false, false),
      notifSoundFriendInvite_(keys::notifSoundFriendInviteKey, notificationBySource(), notificationBySource()),
      notifSoundFriendOnline_(keys::notifSoundFriendOnlineKey, false, false),
      notifSoundFriendStartsGame_(keys::notifSoundFriendStartsGameKey, false, false),
      notifSoundGameInvite_(keys::notifSoundGameInviteKey, notificationBySource(), notificationBySource()),
      notifSoundWishlist_(keys::notifSoundWishlistKey, false, false),
      notifSoundAnnouncement_(keys::notifSoundAnnouncementKey, false, false),
      notifSoundDreamlist_(keys::notifSoundDreamlistKey, false, false),
      pauseDownloadsWhenPlaying_(keys::pauseDownloadsWhenPlayingKey, true),
      scheduleBandwidthLimit_(keys::scheduleBandwidthLimitKey, false),
      showedTrayBubble_(showedTrayBubbleKey, false),
      overlaySuppressOtherGameInvites_(keys::overlaySuppressOtherGameInvitesKey, bySource(false, true, true)),
      windowMaximized_(windowMaximizedKey, false),
      bandwidthLimitScheduleStart_(keys::bandwidthLimitScheduleStartKey, scheduleTime(10)),
      bandwidthLimitScheduleStop_(keys::bandwidthLimitScheduleStopKey, scheduleTime(19)),
      desktopNotificationsPosition_(keys::desktopNotificationsPositionKey,
                                    std::string(constants::default_preferences::defaultDesktopNotificationsPosition)),
      launchParams_(launchParamsKey, std::string()),
      overlayNotificationsPosition_(keys::overlayNotificationsPositionKey, std::string("bottom_right")),
      preferredGameLanguage_(keys::preferredGameLanguageCodeKey, fundamentals::language::defaultClientLanguage.code()),
      startingPage_(keys::startingPageKey, std::string(constants::default_preferences::defaultStartingPage)),
      language_(uiLanguageKey, fundamentals::language::defaultClientLanguage.code()),
      userId_(userIdKey, std::string()),
      username_(usernameKey, std::string()),
      skinId_(keys::skinIdKey, std::string("TavrelDark")),
      bandwidthLimitValue_(keys::bandwidthLimitValueKey, static_cast<std::uint32_t>(defaultBandwidthLimit.bytesPs())),
      notifSoundVolume_(keys::notifSoundVolumeKey, std::uint8_t{50}),
      windowHeight_(windowHeightKey, std::uint32_t{1740}),
      windowWidth_(windowWidthKey, std::uint32_t{800}),
      windowX_(windowXKey, windowPositionNotSet),
      windowY_(windowYKey, windowPositionNotSet),
      campaignParamsForLogIn_(campaignParamsForLogInKey, std::string()),
      gamesDbNoCacheParam_(gamesDbNoCacheParamKey, std::string()),
      closeExternalClientAfterGameIsQuit_(keys::closeExternalClientAfterGameIsQuitKey, std::string("{}")),
      showFriendsSidebar_(keys::showFriendsSidebarKey, true),
      gamepadsEnabled_(keys::gamepadsEnabledKey, true),
      store_(keys::storeKey, std::string("zarnCom")),
      whenClosingMainWindow_(keys::whenClosingMainWindowKey, defaultChoiceName<WhenClosingMainWindow>()),
      whenLaunchingGame_(keys::whenLaunchingGameKey, defaultChoiceName<WhenLaunchingGame>()),
      whenMinimizingMainWindow_(keys::whenMinimizingMainWindowKey, defaultChoiceName<WhenMinimizingMainWindow>()),
      runAtStartup_(runAtStartupSettingKey, RunAtStartup{}),
      publicBetasEnabled_(publicBetasEnabledKey, false),
      tavrel2_0BetaEnabled_(keys::tavrel2_0BetaEnabledKey, false),
      libraryPath_(libraryPathKey, std::string(constants::defaultLibraryPath)),
      storagePath_(storagePathKey, constants::defaultStoragePath()),
      supportPath_(supportPathKey, constants::defaultSupportPath()),
      temporaryUpdatePath_(keys::temporaryUpdatePathKey, std::string()),
      lastUpdateCheckTimestamp_(lastUpdateCheckTimestampKey, std::uint64_t{0}),
      installationSource_(installationSourceKey,
                          DefaultProvider<std::string>([](const InstallationSource& source) { return source.str(); })),
      devSettings_(std::make_unique<DevSettings>()) {}

Preferences::~Preferences() { devSettings_.reset(); }

InstallationSource Preferences::installationSource() const {
  std::lock_guard lock(globalSettingsMutex_);
  return InstallationSource(installationSource_.read());
}

void Preferences::initialize(const SkipUserSettings& skip, const Optional<std::string>& runAtStartupChoice) {
  if (initialised) return;
  updateSettingDefaults(installationSource());

  const bool skipUser = skip == SkipUserSettings::Yes;
  const std::string userFile = constants::userConfigurationFilePath();
  const std::string globalFile = constants::globalConfigurationFilePath();
  if (skipUser) {
    Logger::Debug("Skipping the initialization of user settings.");
  } else if (!file_system::fileExists(userFile)) {
    setupDefaultPerUserValues(runAtStartupChoice);
  }
  if (!file_system::fileExists(globalFile)) setupDefaultSystemWideValues();

  const auto restore = [](const std::string& path, const std::function<void()>& reset) {
    reset();
    Logger::Error("There was a problem while reading from '{}' during initialization, defaults were restored.", path);
  };
  if (skipUser || json::isValidJsonFile(userFile)) {
    if (json::isValidJsonFile(globalFile)) {
      initialised = true;
      return;
    }
    restore(globalFile, [this] { setupDefaultSystemWideValues(); });
  } else {
    restore(userFile, [&] { setupDefaultPerUserValues(runAtStartupChoice); });
    if (!json::isValidJsonFile(globalFile)) restore(globalFile, [this] { setupDefaultSystemWideValues(); });
  }
  throw error_handling::TracedError(
      "There was a problem while reading the configuration stored on disk. The default configuration was restored.");
}

void Preferences::updateSettingDefaults(const InstallationSource& source) {
  updateUserSettingDefaults(source);
  updateRegistrySettingDefaults(source);
  updateSelfUpdateSettingDefaults(source);
  updateSystemSettingDefaults(source);
  std::unique_lock lock(devSettingsMutex_);
  devSettings_->updateDefaults(source);
}

void Preferences::updateUserSettingDefaults(const InstallationSource& source) {
  std::lock_guard lock(userSettingsMutex_);
  for (auto* setting :
       {&problemReportsDisallowed_, &createShortcutOnDesktop_, &featureAchievements_, &featureAutoUpdateGames_,
        &featureCloudSaves_, &featureGameTimeTracking_, &featureOverlay_, &keepLoggedIn_, &limitBandwidth_}) {
    setting->updateDefault(source);
  }
  extrasDirectoryPath_.updateDefault(source);
  for (auto* notification :
       {&notifChatMessage_, &notifDownloadStatus_, &notifFriendInvite_, &notifFriendOnline_, &notifFriendStartsGame_,
        &notifGameInvite_, &notifWishlist_, &notifAnnouncement_, &notifDreamlist_, &notifSoundChatMessage_,
        &notifSoundDownloadStatus_, &notifSoundFriendInvite_, &notifSoundFriendOnline_, &notifSoundFriendStartsGame_,
        &notifSoundGameInvite_, &notifSoundWishlist_, &notifSoundAnnouncement_, &notifSoundDreamlist_}) {
    notification->desktop.updateDefault(source);
    notification->overlay.updateDefault(source);
  }
  for (auto* setting : {&pauseDownloadsWhenPlaying_, &scheduleBandwidthLimit_, &showedTrayBubble_,
                        &overlaySuppressOtherGameInvites_, &windowMaximized_}) {
    setting->updateDefault(source);
  }
  for (auto* setting : {&bandwidthLimitScheduleStart_, &bandwidthLimitScheduleStop_, &desktopNotificationsPosition_,
                        &launchParams_, &overlayNotificationsPosition_, &preferredGameLanguage_, &startingPage_,
                        &language_, &userId_, &username_, &skinId_}) {
    setting->updateDefault(source);
  }
  bandwidthLimitValue_.updateDefault(source);
  notifSoundVolume_.updateDefault(source);
  windowHeight_.updateDefault(source);
  windowWidth_.updateDefault(source);
  windowX_.updateDefault(source);
  windowY_.updateDefault(source);
  for (auto* setting : {&campaignParamsForLogIn_, &gamesDbNoCacheParam_, &closeExternalClientAfterGameIsQuit_}) {
    setting->updateDefault(source);
  }
  showFriendsSidebar_.updateDefault(source);
  gamepadsEnabled_.updateDefault(source);
  store_.updateDefault(source);
  for (auto& [userId, setting] : subscriptionVisibility_) setting.updateDefault(source);
  for (auto& [userId, setting] : userPresence_) setting.updateDefault(source);
  for (auto* setting : {&whenClosingMainWindow_, &whenLaunchingGame_, &whenMinimizingMainWindow_}) {
    setting->updateDefault(source);
  }
}

void Preferences::updateRegistrySettingDefaults(const InstallationSource& source) {
  std::lock_guard lock(startupMutex_);
  runAtStartup_.updateDefault(source);
}

void Preferences::updateSelfUpdateSettingDefaults(const InstallationSource& source) {
  std::lock_guard lock(selfUpdateMutex_);
  for (auto& [component, setting] : updateMountpoints_) setting.updateDefault(source);
  for (auto& [component, setting] : updateFiles_) setting.updateDefault(source);
  for (auto& [component, setting] : updateSymlinks_) setting.updateDefault(source);
}

void Preferences::updateSystemSettingDefaults(const InstallationSource& source) {
  std::lock_guard lock(globalSettingsMutex_);
  publicBetasEnabled_.updateDefault(source);
  tavrel2_0BetaEnabled_.updateDefault(source);
  libraryPath_.updateDefault(source);
  storagePath_.updateDefault(source);
  supportPath_.updateDefault(source);
  temporaryUpdatePath_.updateDefault(source);
  lastUpdateCheckTimestamp_.updateDefault(source);
  installationSource_.updateDefault(source);
}

void Preferences::setupDefaultPerUserValues(const Optional<std::string>& runAtStartupChoice) {
  Logger::Info("Resetting per-user preferences to default values.");
  if (runAtStartupChoice) setRunAtStartup(runAtStartupChoice);

  std::lock_guard lock(userSettingsMutex_);
  const auto reset = [](auto& setting) { setting.write(setting.defaultValue()); };
  reset(startingPage_);
  reset(language_);
  reset(preferredGameLanguage_);
  reset(problemReportsDisallowed_);
  reset(featureAchievements_);
  reset(featureAutoUpdateGames_);
  reset(featureCloudSaves_);
  reset(featureGameTimeTracking_);
  reset(featureOverlay_);
  reset(keepLoggedIn_);
  reset(createShortcutOnDesktop_);
  reset(skinId_);
  reset(showFriendsSidebar_);
  reset(gamepadsEnabled_);
  reset(whenClosingMainWindow_);
  reset(whenLaunchingGame_);
  reset(whenMinimizingMainWindow_);
  reset(extrasDirectoryPath_);
  reset(limitBandwidth_);
  reset(bandwidthLimitValue_);
  reset(pauseDownloadsWhenPlaying_);
  reset(scheduleBandwidthLimit_);
  reset(bandwidthLimitScheduleStart_);
  reset(bandwidthLimitScheduleStop_);
  reset(desktopNotificationsPosition_);
  reset(overlayNotificationsPosition_);
  reset(notifSoundVolume_);
  for (auto* notification :
       {&notifChatMessage_, &notifFriendInvite_, &notifFriendOnline_, &notifFriendStartsGame_, &notifGameInvite_,
        &notifDownloadStatus_, &notifSoundChatMessage_, &notifSoundFriendInvite_, &notifSoundFriendOnline_,
        &notifSoundFriendStartsGame_, &notifSoundGameInvite_, &notifSoundDownloadStatus_}) {
    reset(notification->desktop);
    reset(notification->overlay);
  }
  reset(overlaySuppressOtherGameInvites_);
}

void Preferences::setupDefaultSystemWideValues() {
  Logger::Info("Resetting system-wide preferences to default values.");
  std::lock_guard lock(globalSettingsMutex_);
  const auto reset = [](auto& setting) { setting.write(setting.defaultValue()); };
  reset(storagePath_);
  reset(libraryPath_);
  reset(supportPath_);
  reset(publicBetasEnabled_);
  reset(installationSource_);
}

void Preferences::setupDefaultValues(const Optional<std::string>& runAtStartupChoice) {
  setupDefaultSystemWideValues();
  setupDefaultPerUserValues(runAtStartupChoice);
}

void Preferences::setRunAtStartup(const Optional<std::string>& choice) {
  std::lock_guard lock(startupMutex_);
  runAtStartup_.write(RunAtStartup{choice.has_value(), {}});
}

void Preferences::removeUserCredentials() {
  std::scoped_lock lock(userSettingsMutex_, startupMutex_);
  try {
    for (auto* setting : {&userId_, &username_}) {
      if (setting->has()) setting->remove();
      LegacyUserSetting legacy(setting->key(), std::string());
      if (legacy.has()) legacy.remove();
    }
    if (gamesDbNoCacheParam_.has()) gamesDbNoCacheParam_.remove();
  } catch (const std::exception& error) {
    Logger::Error("Failed to remove user credentials. {}", error_handling::shortErrorMessage(error));
  }
}

template <typename T>
T Preferences::devRead(const DevSetting<T> DevSettings::*member) const {
  std::unique_lock lock(devSettingsMutex_);
  return ((*devSettings_).*member).read();
}

std::vector<std::string> Preferences::overlayExecutableArguments() const {
  return devRead(&DevSettings::overlayExecutableArguments);
}
bool Preferences::updateDatabaseAfterUpdateFromRepository() const {
  return devRead(&DevSettings::updateDatabaseAfterUpdateFromRepository);
}
bool Preferences::ignoreCloudSyncConflictsInSingleGameMode() const {
  return devRead(&DevSettings::ignoreCloudSyncConflictsInSingleGameMode);
}
bool Preferences::ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode() const {
  return devRead(&DevSettings::ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode);
}
bool Preferences::enableCloudSavePushAtGameStartInSingleGameMode() const {
  return devRead(&DevSettings::enableCloudSavePushAtGameStartInSingleGameMode);
}
bool Preferences::deleteStaleLockFilesAtStartup() const { return devRead(&DevSettings::deleteStaleLockFilesAtStartup); }
bool Preferences::fixDirectoryPrivilegesAtStartup() const {
  return devRead(&DevSettings::fixDirectoryPrivilegesAtStartup);
}
bool Preferences::skipCheckCanRun() const { return devRead(&DevSettings::skipCheckCanRun); }
bool Preferences::createShutdownJumpList() const { return devRead(&DevSettings::createShutdownJumpList); }
bool Preferences::autoAcceptEulaInSingleGameMode() const {
  return devRead(&DevSettings::autoAcceptEulaInSingleGameMode);
}
bool Preferences::runInstallationScriptInSingleGameMode() const {
  return devRead(&DevSettings::runInstallationScriptInSingleGameMode);
}
bool Preferences::forceCloseBrowsersOnExit() const { return devRead(&DevSettings::forceCloseBrowsersOnExit); }
std::uint64_t Preferences::privilegedServiceSocketTimeout() const {
  return devRead(&DevSettings::privilegedServiceSocketTimeout);
}

Optional<std::string> Preferences::gamesDbNoCacheParam() const { return unlessEmpty(userRead(gamesDbNoCacheParam_)); }

void Preferences::setGamesDbNoCacheParam(const Optional<std::string>& value) {
  if (!value) return;
  std::lock_guard lock(userSettingsMutex_);
  gamesDbNoCacheParam_.write(*value);
}

void Preferences::removeGamesDbNoCacheParam() {
  std::lock_guard lock(userSettingsMutex_);
  gamesDbNoCacheParam_.remove();
}

template <typename T>
SelfUpdateSetting<T>& Preferences::mappedSetting(std::map<std::string, SelfUpdateSetting<T>>& map,
                                                 const std::string& mapKey, const std::string& settingKey,
                                                 const T& defaultValue, const InstallationSource& source) const {
  auto [entry, inserted] = map.try_emplace(mapKey, settingKey, defaultValue);
  if (inserted) entry->second.updateDefault(source);
  return entry->second;
}

template <typename T>
T Preferences::readSelfUpdate(std::map<std::string, SelfUpdateSetting<T>>& map, const std::string& component) const {
  std::lock_guard lock(selfUpdateMutex_);
  return mappedSetting(map, component, component, T{}, installationSource()).read();
}

template <typename T>
void Preferences::writeSelfUpdate(std::map<std::string, SelfUpdateSetting<T>>& map, const std::string& component,
                                  const T& value) {
  std::lock_guard lock(selfUpdateMutex_);
  mappedSetting(map, component, component, T{}, installationSource()).write(value);
}

SelfUpdateMountpointSetting Preferences::updateMountpointForComponent(const std::string& component) const {
  return readSelfUpdate(updateMountpoints_, component);
}
void Preferences::setUpdateMountpointForComponent(const std::string& component,
                                                  const SelfUpdateMountpointSetting& value) {
  writeSelfUpdate(updateMountpoints_, component, value);
}
UpdateFiles Preferences::updateFilesForComponent(const std::string& component) const {
  return readSelfUpdate(updateFiles_, component);
}
void Preferences::setUpdateFilesForComponent(const std::string& component, const UpdateFiles& value) {
  writeSelfUpdate(updateFiles_, component, value);
}
UpdateSymlinks Preferences::updateSymlinksForComponent(const std::string& component) const {
  return readSelfUpdate(updateSymlinks_, component);
}
void Preferences::setUpdateSymlinksForComponent(const std::string& component, const UpdateSymlinks& value) {
  writeSelfUpdate(updateSymlinks_, component, value);
}

bool Preferences::publicBetasEnabled() const {
  std::lock_guard lock(globalSettingsMutex_);
  return publicBetasEnabled_.read();
}

void Preferences::setPublicBetasEnabled(const bool& enabled) { globalWrite(publicBetasEnabled_, enabled); }

template <typename T>
T Preferences::userRead(const UserSetting<T>& setting) const {
  std::lock_guard lock(userSettingsMutex_);
  return setting.read();
}

template <typename T>
void Preferences::userWrite(UserSetting<T>& setting, const T& value) {
  std::lock_guard lock(userSettingsMutex_);
  setting.write(value);
}

template <typename T>
T Preferences::globalRead(const SystemSetting<T>& setting) const {
  std::lock_guard lock(globalSettingsMutex_);
  return setting.read();
}

template <typename T>
void Preferences::globalWrite(SystemSetting<T>& setting, const T& value) {
  std::lock_guard lock(globalSettingsMutex_);
  setting.write(value);
}

std::string Preferences::libraryPath() const { return globalRead(libraryPath_); }
void Preferences::setLibraryPath(const std::string& path) { globalWrite(libraryPath_, path); }
std::string Preferences::storagePath() const { return globalRead(storagePath_); }
void Preferences::setStoragePath(const std::string& path) { globalWrite(storagePath_, path); }
std::string Preferences::supportPath() const { return globalRead(supportPath_); }
void Preferences::setSupportPath(const std::string& path) { globalWrite(supportPath_, path); }

Optional<std::string> Preferences::temporaryUpdatePath() const {
  return internals::temporaryUpdatePathFrom(globalRead(temporaryUpdatePath_));
}

void Preferences::setTemporaryUpdatePath(const Optional<std::string>& path) {
  std::lock_guard lock(globalSettingsMutex_);
  internals::clearOrWrite(temporaryUpdatePath_, path);
}

void Preferences::setInstallationSource(const InstallationSource& source) {
  {
    std::lock_guard lock(globalSettingsMutex_);
    installationSource_.updateDefault(source);
    installationSource_.write(installationSource_.defaultValue());
  }
  updateSettingDefaults(source);
}

void Preferences::removeTavrel2_0BetaEnabled() {
  std::lock_guard lock(globalSettingsMutex_);
  if (tavrel2_0BetaEnabled_.has()) tavrel2_0BetaEnabled_.remove();
}

SelfUpdateTimestamp Preferences::lastUpdateCheckTimestamp() const {
  return SelfUpdateTimestamp{globalRead(lastUpdateCheckTimestamp_)};
}

void Preferences::setLastUpdateCheckTimestamp(SelfUpdateTimestamp timestamp) {
  globalWrite(lastUpdateCheckTimestamp_, timestamp.seconds);
}

// A reader and a setter that only read and write one per-user setting.
#define TAVREL_USER_ACCESSORS(Type, reader, setter)                \
  Type Preferences::reader() const { return userRead(reader##_); } \
  void Preferences::setter(const Type& value) { userWrite(reader##_, value); }

TAVREL_USER_ACCESSORS(bool, problemReportsDisallowed, setProblemReportsDisallowed)
TAVREL_USER_ACCESSORS(bool, featureAutoUpdateGames, setFeatureAutoUpdateGames)
TAVREL_USER_ACCESSORS(bool, featureCloudSaves, setFeatureCloudSaves)
TAVREL_USER_ACCESSORS(bool, featureAchievements, setFeatureAchievements)
TAVREL_USER_ACCESSORS(bool, featureGameTimeTracking, setFeatureGameTimeTracking)
TAVREL_USER_ACCESSORS(bool, featureOverlay, setFeatureOverlay)
TAVREL_USER_ACCESSORS(bool, showedTrayBubble, setShowedTrayBubble)
TAVREL_USER_ACCESSORS(bool, overlaySuppressOtherGameInvites, setOverlaySuppressOtherGameInvites)
TAVREL_USER_ACCESSORS(bool, createShortcutOnDesktop, setCreateShortcutOnDesktop)
TAVREL_USER_ACCESSORS(bool, keepLoggedIn, setKeepLoggedIn)
TAVREL_USER_ACCESSORS(bool, limitBandwidth, setLimitBandwidth)
TAVREL_USER_ACCESSORS(bool, pauseDownloadsWhenPlaying, setPauseDownloadsWhenPlaying)
TAVREL_USER_ACCESSORS(bool, scheduleBandwidthLimit, setScheduleBandwidthLimit)
TAVREL_USER_ACCESSORS(std::string, skinId, setSkinId)
TAVREL_USER_ACCESSORS(bool, showFriendsSidebar, setShowFriendsSidebar)
TAVREL_USER_ACCESSORS(bool, gamepadsEnabled, setGamepadsEnabled)
TAVREL_USER_ACCESSORS(std::string, startingPage, setStartingPage)

#undef TAVREL_USER_ACCESSORS

Optional<http::BytesPerSecond> Preferences::bandwidthLimitValue() const {
  return internals::bandwidthLimitFrom(userRead(bandwidthLimitValue_));
}

void Preferences::setBandwidthLimitValue(const Optional<http::BytesPerSecond>& limit) {
  userWrite(bandwidthLimitValue_, internals::bandwidthLimitToStore(limit));
}

QTime Preferences::bandwidthLimitScheduleStart() const {
  return internals::scheduleTimeFrom(userRead(bandwidthLimitScheduleStart_));
}

void Preferences::setBandwidthLimitScheduleStart(const QTime& time) {
  userWrite(bandwidthLimitScheduleStart_, internals::scheduleTimeText(time));
}

QTime Preferences::bandwidthLimitScheduleStop() const {
  return internals::scheduleTimeFrom(userRead(bandwidthLimitScheduleStop_));
}

void Preferences::setBandwidthLimitScheduleStop(const QTime& time) {
  userWrite(bandwidthLimitScheduleStop_, internals::scheduleTimeText(time));
}

void Preferences::resetBandwidthLimitSchedule() {
  std::lock_guard lock(userSettingsMutex_);
  bandwidthLimitScheduleStart_.write(bandwidthLimitScheduleStart_.defaultValue());
  bandwidthLimitScheduleStop_.write(bandwidthLimitScheduleStop_.defaultValue());
}

fundamentals::StoreType Preferences::store() const { return internals::storeFrom(userRead(store_)); }

bool Preferences::hasStore() const {
  std::lock_guard lock(userSettingsMutex_);
  return store_.has();
}

void Preferences::setStore(const fundamentals::StoreType& store) { userWrite(store_, store.value); }

std::vector<std::string> Preferences::launchParams() const {
  return internals::launchParamsFrom(userRead(launchParams_));
}

void Preferences::setLaunchParams(const std::vector<std::string>& parameters) {
  userWrite(launchParams_, internals::launchParamsText(parameters));
}

Optional<std::string> Preferences::extrasDirectoryPath() const { return userRead(extrasDirectoryPath_); }

void Preferences::setExtrasDirectoryPath(const Optional<std::string>& path) {
  std::lock_guard lock(userSettingsMutex_);
  internals::clearOrWrite(extrasDirectoryPath_, path);
}

Optional<std::string> Preferences::campaignParamsForLogIn() const {
  return unlessEmpty(userRead(campaignParamsForLogIn_));
}

void Preferences::setCampaignParamsForLogIn(const Optional<std::string>& value) {
  std::lock_guard lock(userSettingsMutex_);
  internals::clearOrWrite(campaignParamsForLogIn_, value);
}

bool Preferences::runAtStartup() const {
  std::lock_guard lock(startupMutex_);
  try {
    return runAtStartup_.read().flag;
  } catch (const std::exception& error) {
    Logger::Warning("Could not read whether the client starts at log-in. {}", error_handling::shortErrorMessage(error));
    return runAtStartup_.defaultValue().flag;
  }
}

bool Preferences::readNotification(const NotificationSwitch& notification, NotificationLocation location) const {
  std::lock_guard lock(userSettingsMutex_);
  internals::verifyNotificationLocation(static_cast<int>(location));
  return location == NotificationLocation::Overlay ? notification.overlay.read() : notification.desktop.read();
}

void Preferences::writeNotification(NotificationSwitch& notification, NotificationLocation location, bool value) {
  std::lock_guard lock(userSettingsMutex_);
  internals::verifyNotificationLocation(static_cast<int>(location));
  (location == NotificationLocation::Overlay ? notification.overlay : notification.desktop).write(value);
}

// The reader and setter of one notification kind.
#define TAVREL_NOTIFICATION_ACCESSORS(reader, setter)                                                             \
  bool Preferences::reader(NotificationLocation location) const { return readNotification(reader##_, location); } \
  void Preferences::setter(NotificationLocation location, bool value) { writeNotification(reader##_, location, value); }

TAVREL_NOTIFICATION_ACCESSORS(notifChatMessage, setNotifChatMessage)
TAVREL_NOTIFICATION_ACCESSORS(notifFriendInvite, setNotifFriendInvite)
TAVREL_NOTIFICATION_ACCESSORS(notifGameInvite, setNotifGameInvite)
TAVREL_NOTIFICATION_ACCESSORS(notifFriendOnline, setNotifFriendOnline)
TAVREL_NOTIFICATION_ACCESSORS(notifFriendStartsGame, setNotifFriendStartsGame)
TAVREL_NOTIFICATION_ACCESSORS(notifDownloadStatus, setNotifDownloadStatus)
TAVREL_NOTIFICATION_ACCESSORS(notifWishlist, setNotifWishlist)
TAVREL_NOTIFICATION_ACCESSORS(notifAnnouncement, setNotifAnnouncement)
TAVREL_NOTIFICATION_ACCESSORS(notifDreamlist, setNotifDreamlist)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundChatMessage, setNotifSoundChatMessage)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundFriendInvite, setNotifSoundFriendInvite)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundGameInvite, setNotifSoundGameInvite)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundFriendOnline, setNotifSoundFriendOnline)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundFriendStartsGame, setNotifSoundFriendStartsGame)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundDownloadStatus, setNotifSoundDownloadStatus)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundWishlist, setNotifSoundWishlist)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundAnnouncement, setNotifSoundAnnouncement)
TAVREL_NOTIFICATION_ACCESSORS(notifSoundDreamlist, setNotifSoundDreamlist)

#undef TAVREL_NOTIFICATION_ACCESSORS

std::string Preferences::desktopNotificationsPosition() const {
  std::lock_guard lock(userSettingsMutex_);
  return internals::notificationCornerFrom(desktopNotificationsPosition_.read(),
                                           desktopNotificationsPosition_.defaultValue(),
                                           internals::NotificationCorner::Desktop);
}

void Preferences::setDesktopNotificationsPosition(const std::string& position) {
  userWrite(desktopNotificationsPosition_, position);
}

std::string Preferences::overlayNotificationsPosition() const {
  std::lock_guard lock(userSettingsMutex_);
  return internals::notificationCornerFrom(overlayNotificationsPosition_.read(),
                                           overlayNotificationsPosition_.defaultValue(),
                                           internals::NotificationCorner::Overlay);
}

void Preferences::setOverlayNotificationsPosition(const std::string& position) {
  userWrite(overlayNotificationsPosition_, position);
}

std::uint8_t Preferences::notifSoundVolume() const { return userRead(notifSoundVolume_); }

void Preferences::setNotifSoundVolume(std::uint8_t volume) {
  userWrite(notifSoundVolume_, internals::notificationVolumeToStore(volume));
}

UserSetting<std::string>& Preferences::perUserSetting(std::map<std::uint64_t, UserSetting<std::string>>& settings,
                                                      const std::string& baseKey, std::uint64_t userId) const {
  return settings.try_emplace(userId, internals::perUserKey(baseKey, userId), std::string()).first->second;
}

Optional<std::string> Preferences::subscriptionVisibility(std::uint64_t userId) const {
  std::lock_guard lock(userSettingsMutex_);
  return unlessEmpty(perUserSetting(subscriptionVisibility_, keys::subscriptionVisibilityKey, userId).read());
}

void Preferences::setSubscriptionVisibility(std::uint64_t userId, const std::string& text) {
  std::lock_guard lock(userSettingsMutex_);
  const auto stored = internals::subscriptionVisibilityToStore(text, userId);
  if (stored) perUserSetting(subscriptionVisibility_, keys::subscriptionVisibilityKey, userId).write(*stored);
}

Optional<std::string> Preferences::userPresence(std::uint64_t userId) const {
  std::lock_guard lock(userSettingsMutex_);
  return unlessEmpty(perUserSetting(userPresence_, keys::userPresenceKey, userId).read());
}

void Preferences::setUserPresence(std::uint64_t userId, const std::string& presence) {
  std::lock_guard lock(userSettingsMutex_);
  perUserSetting(userPresence_, keys::userPresenceKey, userId).write(presence);
}

std::string Preferences::closeExternalClientAfterGameIsQuit() const {
  return userRead(closeExternalClientAfterGameIsQuit_);
}

bool Preferences::shouldCloseExternalClientAfterGameIsQuit(const fundamentals::SupportedPlatform& platform) const {
  return internals::shouldCloseExternalClient(closeExternalClientAfterGameIsQuit(), platform);
}

void Preferences::setCloseExternalClientAfterGameIsQuit(const std::string& text) {
  std::lock_guard lock(userSettingsMutex_);
  const auto stored = internals::closeExternalClientToStore(text);
  if (stored) closeExternalClientAfterGameIsQuit_.write(*stored);
}

WhenClosingMainWindow Preferences::whenClosingMainWindow() const {
  std::lock_guard lock(userSettingsMutex_);
  return internals::readWhenClosingMainWindow(whenClosingMainWindow_);
}

void Preferences::setWhenClosingMainWindow(const WhenClosingMainWindow& choice) {
  std::lock_guard lock(userSettingsMutex_);
  whenClosingMainWindow_.write(fundamentals::enum_traits::EnumTraits<WhenClosingMainWindow>::toValueName(choice));
}

WhenLaunchingGame Preferences::whenLaunchingGame() const {
  std::lock_guard lock(userSettingsMutex_);
  return internals::readWhenLaunchingGame(whenLaunchingGame_);
}

void Preferences::setWhenLaunchingGame(const WhenLaunchingGame& choice) {
  std::lock_guard lock(userSettingsMutex_);
  whenLaunchingGame_.write(fundamentals::enum_traits::EnumTraits<WhenLaunchingGame>::toValueName(choice));
}

WhenMinimizingMainWindow Preferences::whenMinimizingMainWindow() const {
  std::lock_guard lock(userSettingsMutex_);
  return internals::readWhenMinimizingMainWindow(whenMinimizingMainWindow_);
}

void Preferences::setWhenMinimizingMainWindow(const WhenMinimizingMainWindow& choice) {
  std::lock_guard lock(userSettingsMutex_);
  whenMinimizingMainWindow_.write(fundamentals::enum_traits::EnumTraits<WhenMinimizingMainWindow>::toValueName(choice));
}

void Preferences::setWindowPos(const std::int32_t& x, const std::int32_t& y) {
  std::lock_guard lock(userSettingsMutex_);
  windowX_.write(x);
  windowY_.write(y);
}

void Preferences::setWindowSize(const std::uint32_t& width, const std::uint32_t& height) {
  std::lock_guard lock(userSettingsMutex_);
  windowWidth_.write(width);
  windowHeight_.write(height);
}

void Preferences::setWindowMaximized(bool maximized) { userWrite(windowMaximized_, maximized); }

std::pair<std::int32_t, std::int32_t> Preferences::windowPosition() const {
  const auto read = [this] { return std::pair{windowX_.read(), windowY_.read()}; };
  try {
    return read();
  } catch (const json::JsonError&) {
  } catch (const Poco::Exception&) {}
  Logger::Info(
      "There was a problem while reading position of window from user config that wasn't fixed by migration "
      "procedure. It was restored to signed integer value.");
  makeMainWindowPositionSignedInt();
  return read();
}

void Preferences::windowPlacement(std::int32_t& x, std::int32_t& y, std::uint32_t& width, std::uint32_t& height,
                                  bool& maximized) const {
  std::lock_guard lock(userSettingsMutex_);
  std::tie(x, y) = windowPosition();
  width = windowWidth_.read();
  height = windowHeight_.read();
  maximized = windowMaximized_.read();
}

bool Preferences::isWindowPositionSet() const {
  std::lock_guard lock(userSettingsMutex_);
  const auto [x, y] = windowPosition();
  return x != windowPositionNotSet && y != windowPositionNotSet;
}

fundamentals::language::Language Preferences::language() const {
  return internals::clientLanguageFrom(userRead(language_));
}

bool Preferences::isLanguageSet() const { return !userRead(language_).empty(); }

void Preferences::setLanguage(const fundamentals::language::Language& language) {
  std::lock_guard lock(userSettingsMutex_);
  language_.write(internals::clientLanguageToStore(language, language_.defaultValue()));
}

fundamentals::language::Language Preferences::preferredGameLanguage() const {
  std::lock_guard lock(userSettingsMutex_);
  return internals::preferredGameLanguageFrom(preferredGameLanguage_.read(), preferredGameLanguage_.defaultValue());
}

void Preferences::setPreferredGameLanguage(const fundamentals::language::Language& language) {
  std::lock_guard lock(userSettingsMutex_);
  preferredGameLanguage_.write(
      internals::preferredGameLanguageToStore(language, preferredGameLanguage_.defaultValue()));
}

std::string Preferences::username() const { return userRead(username_); }
std::string Preferences::userId() const { return userRead(userId_); }

void Preferences::writeSignedInUser(UserSetting<std::string>& setting, const std::string& value) {
  std::scoped_lock lock(userSettingsMutex_, startupMutex_);
  setting.write(value);
  internals::writeLegacyUserValue(setting.key(), value);
}

void Preferences::setUsername(const std::string& name) { writeSignedInUser(username_, name); }
void Preferences::setUserId(const std::string& id) { writeSignedInUser(userId_, id); }

// Reaches the members for the catalogue walk and for fresh objects in tests.
struct PreferencesInspector {
  template <typename T, typename Storage, typename Mutex>
  static internals::CatalogueEntry entry(Setting<T, AlwaysCachePolicy, Storage>& setting, Mutex& mutex) {
    using internals::valueText;
    const auto locked = [&mutex](auto work) {
      std::unique_lock lock(mutex);
      return work();
    };
    return {setting.key(),
            Storage().storage(),
            [&, locked] { return locked([&] { return valueText(setting.defaultValue()); }); },
            [&, locked] { return locked([&] { return valueText(setting.read()); }); },
            [&, locked] {
              locked([&] {
                setting.write(otherValue(setting.defaultValue()));
                return 0;
              });
            },
            [&, locked] { return locked([&] { return setting.has(); }); },
            [&, locked] {
              locked([&] {
                setting.remove();
                return 0;
              });
            }};
  }

  static bool otherValue(bool value) { return !value; }
  static std::string otherValue(const std::string& value) { return value + "x"; }
  static std::vector<std::string> otherValue(std::vector<std::string> value) {
    value.push_back("x");
    return value;
  }
  template <typename T>
  static T otherValue(T value) {
    return static_cast<T>(value + 1);
  }

  static std::vector<internals::CatalogueEntry> entries(Preferences& p) {
    std::vector<internals::CatalogueEntry> all;
    const auto user = [&](auto& setting) { all.push_back(entry(setting, p.userSettingsMutex_)); };
    user(p.problemReportsDisallowed_);
    user(p.createShortcutOnDesktop_);
    user(p.extrasDirectoryPath_);
    user(p.featureAchievements_);
    user(p.featureAutoUpdateGames_);
    user(p.featureCloudSaves_);
    user(p.featureGameTimeTracking_);
    user(p.featureOverlay_);
    user(p.keepLoggedIn_);
    user(p.limitBandwidth_);
    for (auto* notification :
         {&p.notifChatMessage_, &p.notifDownloadStatus_, &p.notifFriendInvite_, &p.notifFriendOnline_,
          &p.notifFriendStartsGame_, &p.notifGameInvite_, &p.notifWishlist_, &p.notifAnnouncement_, &p.notifDreamlist_,
          &p.notifSoundChatMessage_, &p.notifSoundDownloadStatus_, &p.notifSoundFriendInvite_,
          &p.notifSoundFriendOnline_, &p.notifSoundFriendStartsGame_, &p.notifSoundGameInvite_, &p.notifSoundWishlist_,
          &p.notifSoundAnnouncement_, &p.notifSoundDreamlist_}) {
      user(notification->desktop);
      user(notification->overlay);
    }
    user(p.pauseDownloadsWhenPlaying_);
    user(p.scheduleBandwidthLimit_);
    user(p.showedTrayBubble_);
    user(p.overlaySuppressOtherGameInvites_);
    user(p.windowMaximized_);
    user(p.bandwidthLimitScheduleStart_);
    user(p.bandwidthLimitScheduleStop_);
    user(p.desktopNotificationsPosition_);
    user(p.launchParams_);
    user(p.overlayNotificationsPosition_);
    user(p.preferredGameLanguage_);
    user(p.startingPage_);
    user(p.language_);
    user(p.userId_);
    user(p.username_);
    user(p.skinId_);
    user(p.bandwidthLimitValue_);
    user(p.notifSoundVolume_);
    user(p.windowHeight_);
    user(p.windowWidth_);
    user(p.windowX_);
    user(p.windowY_);
    user(p.campaignParamsForLogIn_);
    user(p.gamesDbNoCacheParam_);
    user(p.closeExternalClientAfterGameIsQuit_);
    user(p.showFriendsSidebar_);
    user(p.gamepadsEnabled_);
    user(p.store_);
    user(p.whenClosingMainWindow_);
    user(p.whenLaunchingGame_);
    user(p.whenMinimizingMainWindow_);

    const auto global = [&](auto& setting) { all.push_back(entry(setting, p.globalSettingsMutex_)); };
    global(p.publicBetasEnabled_);
    global(p.tavrel2_0BetaEnabled_);
    global(p.libraryPath_);
    global(p.storagePath_);
    global(p.supportPath_);
    global(p.temporaryUpdatePath_);
    global(p.lastUpdateCheckTimestamp_);
    global(p.installationSource_);

    auto& dev = *p.devSettings_;
    const auto developer = [&](auto& setting) { all.push_back(entry(setting, p.devSettingsMutex_)); };
    developer(dev.overlayExecutableArguments);
    developer(dev.updateDatabaseAfterUpdateFromRepository);
    developer(dev.ignoreCloudSyncConflictsInSingleGameMode);
    developer(dev.ignoreCloudSyncQuotaExceededAfterGameInSingleGameMode);
    developer(dev.enableCloudSavePushAtGameStartInSingleGameMode);
    developer(dev.deleteStaleLockFilesAtStartup);
    developer(dev.fixDirectoryPrivilegesAtStartup);
    developer(dev.skipCheckCanRun);
    developer(dev.createShutdownJumpList);
    developer(dev.autoAcceptEulaInSingleGameMode);
    developer(dev.runInstallationScriptInSingleGameMode);
    developer(dev.forceCloseBrowsersOnExit);
    developer(dev.privilegedServiceSocketTimeout);
    return all;
  }

  static std::unique_ptr<Preferences> fresh() { return std::unique_ptr<Preferences>(new Preferences()); }
};

namespace internals {

bool isInitialised() { return initialised; }

std::vector<CatalogueEntry> catalogueEntries(Preferences& preferences) {
  return PreferencesInspector::entries(preferences);
}

std::unique_ptr<Preferences> makeFreshPreferences() {
  initialised = false;
  return PreferencesInspector::fresh();
}

}  // namespace internals

fundamentals::language::Language provider::clientLanguage() {
  return fundamentals::Singleton<Preferences, std::mutex>::Instance().language();
}

}  // namespace tavrel::preferences
