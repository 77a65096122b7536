#include "frontend_communication/settings_view.h"

#include <array>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <Poco/Exception.h>
#include <QLocale>

#include "communication/client_actions.h"
#include "error_handling/traced_error.h"
#include "frontend_communication/message_sender.h"
#include "frontend_communication/page_json_literal.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/language.h"
#include "fundamentals/qt_conversions.h"
#include "json/json_utilities.h"
#include "preferences/preferences.h"
#include "preferences/settings_data_keys.h"
#include "preferences/window_behaviour.h"
#include "problem_reporter/problem_reporter.h"
#include "problem_reports/problem_report_sender.h"
#include "process_launching/process_info.h"
#include "service_library/logger.h"

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;
using preferences::Preferences;
using service_library::Logger;
namespace keys = preferences::settings_data_keys;
using Location = Preferences::NotificationLocation;

namespace {

struct NotificationSetting {
  const std::string& key;
  bool (Preferences::*read)(Location) const;
  void (Preferences::*write)(Location, bool);
};

// The nine notification kinds, then the nine sounds, in the order they are looked up.
const std::array<NotificationSetting, 18>& notificationSettings() {
  static const std::array<NotificationSetting, 18> settings{{
      {keys::notifChatMessageKey, &Preferences::notifChatMessage, &Preferences::setNotifChatMessage},
      {keys::notifFriendInviteKey, &Preferences::notifFriendInvite, &Preferences::setNotifFriendInvite},
      {keys::notifGameInviteKey, &Preferences::notifGameInvite, &Preferences::setNotifGameInvite},
      {keys::notifFriendOnlineKey, &Preferences::notifFriendOnline, &Preferences::setNotifFriendOnline},
      {keys::notifFriendStartsGameKey, &Preferences::notifFriendStartsGame, &Preferences::setNotifFriendStartsGame},
      {keys::notifDownloadStatusKey, &Preferences::notifDownloadStatus, &Preferences::setNotifDownloadStatus},
      {keys::notifWishlistKey, &Preferences::notifWishlist, &Preferences::setNotifWishlist},
      {keys::notifAnnouncementKey, &Preferences::notifAnnouncement, &Preferences::setNotifAnnouncement},
      {keys::notifDreamlistKey, &Preferences::notifDreamlist, &Preferences::setNotifDreamlist},
      {keys::notifSoundChatMessageKey, &Preferences::notifSoundChatMessage, &Preferences::setNotifSoundChatMessage},
      {keys::notifSoundFriendInviteKey, &Preferences::notifSoundFriendInvite, &Preferences::setNotifSoundFriendInvite},
      {keys::notifSoundGameInviteKey, &Preferences::notifSoundGameInvite, &Preferences::setNotifSoundGameInvite},
      {keys::notifSoundFriendOnlineKey, &Preferences::notifSoundFriendOnline, &Preferences::setNotifSoundFriendOnline},
      {keys::notifSoundFriendStartsGameKey, &Preferences::notifSoundFriendStartsGame,
       &Preferences::setNotifSoundFriendStartsGame},
      {keys::notifSoundDownloadStatusKey, &Preferences::notifSoundDownloadStatus,
       &Preferences::setNotifSoundDownloadStatus},
      {keys::notifSoundWishlistKey, &Preferences::notifSoundWishlist, &Preferences::setNotifSoundWishlist},
      {keys::notifSoundAnnouncementKey, &Preferences::notifSoundAnnouncement, &Preferences::setNotifSoundAnnouncement},
      {keys::notifSoundDreamlistKey, &Preferences::notifSoundDreamlist, &Preferences::setNotifSoundDreamlist},
  }};
  return settings;
}

std::string scheduleTimeText(const QTime& time) {
  static const QLocale english(QLocale::English, QLocale::LatinScript, QLocale::UnitedStates);
  return english.toString(time, "HH:mm").toStdString();
}

std::string valueText(const PageArguments& arguments) { return arguments->get("value").convert<std::string>(); }

bool valueFlag(const PageArguments& arguments) { return arguments->get("value").convert<bool>(); }

[[noreturn]] void throwUnhandledKey(const std::string& key) { throw std::logic_error("Unhandled key: " + key); }

}  // namespace

void SettingsData::fillJson(JsonMessageBuilder::JsonObject& object) const {
  const auto& p = preferences_;
  using fundamentals::string_algorithms::toString;
  object.addStringProperty(keys::languageCodeKey, p.language().code())
      .addBoolProperty(keys::sendBugReportsKey, !p.problemReportsDisallowed())
      .addBoolProperty(keys::publicBetaEnabledKey, p.publicBetasEnabled())
      .addStringProperty(keys::preferredGameLanguageCodeKey, p.preferredGameLanguage().code())
      .addStringProperty(keys::defaultInstallPathKey, p.libraryPath())
      .addObjectFromLiteral(keys::closeExternalClientAfterGameIsQuitKey,
                            pageJsonLiteral(p.closeExternalClientAfterGameIsQuit(), "stored external-client setting"))
      .addStringProperty(keys::storeKey, p.store().value)
      .addStringProperty(keys::whenClosingMainWindowKey, toString(p.whenClosingMainWindow()))
      .addStringProperty(keys::whenLaunchingGameKey, toString(p.whenLaunchingGame()))
      .addStringProperty(keys::whenMinimizingMainWindowKey, toString(p.whenMinimizingMainWindow()))
      .addObjectFromLiteral(
          keys::subscriptionVisibilityKey,
          pageJsonLiteral(p.subscriptionVisibility(userId_).value_or("{}"), "stored subscription visibility"))
      .addBoolProperty(keys::keepLoggedInKey, p.keepLoggedIn())
      .addStringProperty(keys::startingPageKey, p.startingPage())
      .addBoolProperty(keys::featureAutoUpdateGamesKey, p.featureAutoUpdateGames())
      .addBoolProperty(keys::featureCloudSavesKey, p.featureCloudSaves())
      .addBoolProperty(keys::featureAchievementsKey, p.featureAchievements())
      .addBoolProperty(keys::featureGameTimeTrackingKey, p.featureGameTimeTracking())
      .addBoolProperty(keys::featureOverlayKey, p.featureOverlay())
      .addBoolProperty(keys::createShortcutOnDesktopKey, p.createShortcutOnDesktop())
      .addBoolProperty(keys::limitBandwidthKey, p.limitBandwidth())
      .addNumericUnsignedProperty(keys::bandwidthLimitValueKey,
                                  p.bandwidthLimitValue() ? p.bandwidthLimitValue()->bytesPs() : 0)
      .addStringProperty(keys::bandwidthLimitScheduleStopKey, scheduleTimeText(p.bandwidthLimitScheduleStop()))
      .addStringProperty(keys::bandwidthLimitScheduleStartKey, scheduleTimeText(p.bandwidthLimitScheduleStart()))
      .addBoolProperty(keys::pauseDownloadsWhenPlayingKey, p.pauseDownloadsWhenPlaying())
      .addBoolProperty(keys::scheduleBandwidthLimitKey, p.scheduleBandwidthLimit())
      .addNumericUnsignedProperty(keys::notifSoundVolumeKey, p.notifSoundVolume())
      .addStringProperty(keys::desktopNotificationsPositionKey, p.desktopNotificationsPosition())
      .addStringProperty(keys::overlayNotificationsPositionKey, p.overlayNotificationsPosition())
      .addStringProperty(keys::extrasDirectoryPathKey, p.extrasDirectoryPath().value_or(""))
      .addStringProperty(keys::temporaryUpdatePathKey, p.temporaryUpdatePath().value_or(""))
      .addBoolProperty(keys::runAtStartupKey, p.runAtStartup())
      .addStringProperty(keys::skinIdKey, p.skinId())
      .addBoolProperty(keys::showFriendsSidebarKey, p.showFriendsSidebar())
      .addBoolProperty(keys::gamepadsEnabledKey, p.gamepadsEnabled())
      .addBoolProperty(keys::overlaySuppressOtherGameInvitesKey, p.overlaySuppressOtherGameInvites());
  for (const auto& setting : notificationSettings()) {
    object.addObject(setting.key)
        .addBoolProperty(keys::desktopKey, (p.*setting.read)(Location::Desktop))
        .addBoolProperty(keys::overlayKey, (p.*setting.read)(Location::Overlay));
  }
}

SettingsView::SettingsView(MessageSender& sender, Preferences& preferences, UserIdProvider userId)
    : Gizmo(sender), preferences_(preferences), userId_(std::move(userId)) {
  for (const auto* key : {&keys::languageCodeKey, &keys::preferredGameLanguageCodeKey, &keys::storeKey,
                          &keys::subscriptionVisibilityKey, &keys::startingPageKey, &keys::defaultInstallPathKey,
                          &keys::bandwidthLimitScheduleStartKey, &keys::bandwidthLimitScheduleStopKey,
                          &keys::desktopNotificationsPositionKey, &keys::overlayNotificationsPositionKey,
                          &keys::closeExternalClientAfterGameIsQuitKey, &keys::whenClosingMainWindowKey,
                          &keys::whenLaunchingGameKey, &keys::whenMinimizingMainWindowKey, &keys::skinIdKey})
    storeTable_[*key] = &SettingsView::storeStringSetting;
  for (const auto* key :
       {&keys::sendBugReportsKey, &keys::runAtStartupKey, &keys::publicBetaEnabledKey, &keys::keepLoggedInKey,
        &keys::featureAutoUpdateGamesKey, &keys::featureCloudSavesKey, &keys::featureAchievementsKey,
        &keys::featureGameTimeTrackingKey, &keys::featureOverlayKey, &keys::createShortcutOnDesktopKey,
        &keys::showFriendsSidebarKey, &keys::gamepadsEnabledKey, &keys::limitBandwidthKey,
        &keys::pauseDownloadsWhenPlayingKey, &keys::scheduleBandwidthLimitKey})
    storeTable_[*key] = &SettingsView::storeBoolSetting;
  for (const auto& setting : notificationSettings()) storeTable_[setting.key] = &SettingsView::storeNotificationSetting;
  storeTable_[keys::bandwidthLimitValueKey] = &SettingsView::storeUIntSetting;
  storeTable_[keys::notifSoundVolumeKey] = &SettingsView::storeUIntSetting;
  storeTable_[keys::extrasDirectoryPathKey] = &SettingsView::storeNullableStringSetting;
  storeTable_[keys::temporaryUpdatePathKey] = &SettingsView::storeNullableStringSetting;
}

void SettingsView::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  using Handler = void (SettingsView::*)(PageArguments);
  const std::pair<const char*, Handler> commands[] = {
      {"UpdateSetting", &SettingsView::onUpdateSetting},
      {"BrowseDefaultInstallPathSetting", &SettingsView::onBrowseDefaultInstallPathSetting},
      {"BrowseExtrasPathSetting", &SettingsView::onBrowseExtrasPathSetting},
      {"BrowseTemporaryUpdatePathSetting", &SettingsView::onBrowseTemporaryUpdatePathSetting},
  };
  for (const auto& [command, handler] : commands)
    callbacks[BrowserMessageFilter::ForCommand(command)] = [this, handler](PageArguments arguments) {
      (this->*handler)(std::move(arguments));
    };
}

void SettingsView::handleAction(const communication::Action& action) { action.execute(*this); }

void SettingsView::visit(const communication::SendAllSettingsAction&) { sendAll(); }

void SettingsView::sendAll() {
  JsonMessageBuilder builder;
  SettingsData(preferences_, userId_()).fillJson(builder.makeCommand("SetSettingsData"));
  messageSender().publishToJs(builder.toString());
}

void SettingsView::onUpdateSetting(PageArguments arguments) {
  if (!arguments) throw Poco::NullPointerException("'UpdateSetting' has no arguments");
  if (!arguments->has("key")) {
    std::ostringstream text;
    arguments->stringify(text);
    Logger::Error("Frontend's command to update settings doesn't have 'key' parameter. Arguments: {}.", text.str());
    return;
  }
  auto change = prepareSettingsChangedMetricsObject(arguments);
  // Only a stored change is reported; the page gets the stored settings back either way.
  if (readAndStore(arguments)) publishAction<SettingChangedMetricsAction>(std::move(change));
  sendAll();
}

Poco::SharedPtr<Poco::JSON::Object> SettingsView::prepareSettingsChangedMetricsObject(
    const PageArguments& arguments) const {
  Poco::SharedPtr<Poco::JSON::Object> change(new Poco::JSON::Object);
  const auto key = arguments->get("key").convert<std::string>();
  change->set("key", key);
  change->set("value", arguments->get("value"));
  if (key == keys::closeExternalClientAfterGameIsQuitKey) {
    change->set("oldValue", preferences_.closeExternalClientAfterGameIsQuit());
  } else if (key == keys::subscriptionVisibilityKey) {
    if (const auto old = preferences_.subscriptionVisibility(userId_()))
      change->set("oldValue", *old);
    else
      change->set("oldValue", Poco::Dynamic::Var());
  }
  return change;
}

bool SettingsView::readAndStore(const PageArguments& arguments) {
  const auto key = json::extractOptionalField<std::string>("UpdateSetting", *arguments, "key");
  if (!key) {
    Logger::Error("'UpdateSetting' command has no setting key.");
    return false;
  }
  const auto operation = storeTable_.find(*key);
  if (operation == storeTable_.end()) throw std::logic_error("Unknown value type. Key: " + *key);
  try {
    (this->*operation->second)(*key, arguments);
    return true;
  } catch (const error_handling::TracedError& error) {
    Logger::Error("Error while handling 'UpdateSetting' command for key '{}': {}", *key, error.message());
  } catch (const std::exception& error) {
    Logger::Error("Error while handling 'UpdateSetting' command for key '{}': {}", *key,
                  error_handling::shortErrorMessage(error));
  }
  emit failedToPersistSetting(*key);
  return false;
}

void SettingsView::storeStringSetting(const std::string& key, const PageArguments& arguments) {
  const auto value = valueText(arguments);
  auto& p = preferences_;
  if (key == keys::languageCodeKey) {
    p.setLanguage(fundamentals::language::Language(value));
    emit languageCodeChanged(value);
  } else if (key == keys::preferredGameLanguageCodeKey) {
    p.setPreferredGameLanguage(fundamentals::language::Language(value));
  } else if (key == keys::storeKey) {
    p.setStore(fundamentals::StoreType{value});
    emit storeChanged(fundamentals::StoreType{value});
  } else if (key == keys::subscriptionVisibilityKey) {
    const auto userId = userId_();
    const auto old = p.subscriptionVisibility(userId).value_or("{}");
    p.setSubscriptionVisibility(userId, value);
    emit subscriptionVisibilityChanged(preferences::subscriptionVisibilityChanges(old, value));
  } else if (key == keys::startingPageKey) {
    p.setStartingPage(value);
  } else if (key == keys::defaultInstallPathKey) {
    p.setLibraryPath(value);
    emit installationPathChanged(value);
  } else if (key == keys::bandwidthLimitScheduleStartKey) {
    const auto time = fundamentals::toQTime(value);
    p.setBandwidthLimitScheduleStart(time);
    emit bandwidthLimitScheduleStartChanged(time);
  } else if (key == keys::bandwidthLimitScheduleStopKey) {
    const auto time = fundamentals::toQTime(value);
    p.setBandwidthLimitScheduleStop(time);
    emit bandwidthLimitScheduleStopChanged(time);
  } else if (key == keys::desktopNotificationsPositionKey) {
    p.setDesktopNotificationsPosition(value);
    emit desktopNotificationsPositionChanged(value);
  } else if (key == keys::overlayNotificationsPositionKey) {
    p.setOverlayNotificationsPosition(value);
  } else if (key == keys::closeExternalClientAfterGameIsQuitKey) {
    p.setCloseExternalClientAfterGameIsQuit(value);
  } else if (key == keys::whenClosingMainWindowKey) {
    p.setWhenClosingMainWindow(preferences::toWhenClosingMainWindow(value));
  } else if (key == keys::whenLaunchingGameKey) {
    p.setWhenLaunchingGame(preferences::toWhenLaunchingGame(value));
  } else if (key == keys::whenMinimizingMainWindowKey) {
    p.setWhenMinimizingMainWindow(preferences::toWhenMinimizingMainWindow(value));
  } else if (key == keys::skinIdKey) {
    p.setSkinId(value);
  } else {
    throwUnhandledKey(key);
  }
}

void SettingsView::storeBoolSetting(const std::string& key, const PageArguments& arguments) {
  const bool value = valueFlag(arguments);
  auto& p = preferences_;
  if (key == keys::sendBugReportsKey) {
    p.setProblemReportsDisallowed(!value);
    problem_reporter::legacy::ProblemReporter::Instance().setEnabled(value);
    problem_reports::ProblemReportSender::instance().setEnabled(value);
  } else if (key == keys::runAtStartupKey) {
    p.setRunAtStartup(value ? fundamentals::Optional<std::string>(process_launching::currentProcessDirectory())
                            : fundamentals::nullopt);
  } else if (key == keys::publicBetaEnabledKey) {
    p.setPublicBetasEnabled(value);
  } else if (key == keys::keepLoggedInKey) {
    p.setKeepLoggedIn(value);
  } else if (key == keys::featureAutoUpdateGamesKey) {
    p.setFeatureAutoUpdateGames(value);
    emit featureAutoUpdateGamesChanged(value);
  } else if (key == keys::featureCloudSavesKey) {
    p.setFeatureCloudSaves(value);
    emit featureCloudSavesChanged(value);
  } else if (key == keys::featureAchievementsKey) {
    p.setFeatureAchievements(value);
  } else if (key == keys::featureGameTimeTrackingKey) {
    p.setFeatureGameTimeTracking(value);
  } else if (key == keys::featureOverlayKey) {
    p.setFeatureOverlay(value);
  } else if (key == keys::createShortcutOnDesktopKey) {
    p.setCreateShortcutOnDesktop(value);
  } else if (key == keys::showFriendsSidebarKey) {
    p.setShowFriendsSidebar(value);
  } else if (key == keys::gamepadsEnabledKey) {
    p.setGamepadsEnabled(value);
  } else if (key == keys::limitBandwidthKey) {
    p.setLimitBandwidth(value);
    emit bandwidthLimitEnabledChanged(value);
  } else if (key == keys::pauseDownloadsWhenPlayingKey) {
    p.setPauseDownloadsWhenPlaying(value);
    emit pauseDownloadsWhenPlayingChanged(value);
  } else if (key == keys::scheduleBandwidthLimitKey) {
    p.setScheduleBandwidthLimit(value);
    emit scheduleLimitsChanged(value);
  } else {
    throwUnhandledKey(key);
  }
}

void SettingsView::storeNotificationSetting(const std::string& key, const PageArguments& arguments) {
  const auto places = arguments->getObject("value");
  if (!places) throw error_handling::TracedError("The notification setting '" + key + "' is not a JSON object.");
  // Both places are read before anything is stored.
  const bool desktop = places->get(keys::desktopKey).convert<bool>();
  const bool overlay = places->get(keys::overlayKey).convert<bool>();
  for (const auto& setting : notificationSettings()) {
    if (setting.key != key) continue;
    (preferences_.*setting.write)(Location::Desktop, desktop);
    if (key == keys::notifDownloadStatusKey) emit notifDownloadStatusChanged(desktop);
    if (key == keys::notifSoundDownloadStatusKey) emit notifSoundDownloadStatusChanged(desktop);
    (preferences_.*setting.write)(Location::Overlay, overlay);
    return;
  }
  throwUnhandledKey(key);
}

void SettingsView::storeUIntSetting(const std::string& key, const PageArguments& arguments) {
  const auto value = arguments->get("value");
  if (key == keys::bandwidthLimitValueKey) {
    const auto bytes = value.convert<std::uint32_t>();
    const OptionalBytesPerSecond limit =
        bytes == 0 ? OptionalBytesPerSecond() : OptionalBytesPerSecond(http::BytesPerSecond(bytes));
    preferences_.setBandwidthLimitValue(limit);
    emit bandwidthLimitValueChanged(limit);
  } else if (key == keys::notifSoundVolumeKey) {
    const auto volume = value.convert<std::uint8_t>();
    preferences_.setNotifSoundVolume(volume);
    emit notificationsSoundVolumeChanged(volume);
  } else {
    throwUnhandledKey(key);
  }
}

void SettingsView::storeNullableStringSetting(const std::string& key, const PageArguments& arguments) {
  const auto path = arguments->isNull("value") ? fundamentals::Optional<std::string>() : valueText(arguments);
  if (key == keys::extrasDirectoryPathKey)
    preferences_.setExtrasDirectoryPath(path);
  else if (key == keys::temporaryUpdatePathKey)
    preferences_.setTemporaryUpdatePath(path);
  else
    throwUnhandledKey(key);
}

void SettingsView::onBrowseDefaultInstallPathSetting(PageArguments) {
  requestFolder("Select a directory for default installation path", keys::defaultInstallPathKey, "library path",
                [this](const std::string& path) {
                  preferences_.setLibraryPath(path);
                  emit installationPathChanged(path);
                });
}

void SettingsView::onBrowseExtrasPathSetting(PageArguments) {
  requestFolder("Select a directory for other downloads", keys::extrasDirectoryPathKey, "extras path",
                [this](const std::string& path) { preferences_.setExtrasDirectoryPath(path); });
}

void SettingsView::onBrowseTemporaryUpdatePathSetting(PageArguments) {
  requestFolder("Select a directory for temporary update files", keys::temporaryUpdatePathKey, "temporary update path",
                [this](const std::string& path) { preferences_.setTemporaryUpdatePath(path); });
}

void SettingsView::requestFolder(std::string title, std::string key, std::string settingName,
                                 std::function<void(const std::string&)> store) {
  auto request = std::make_shared<BrowsePathRequest>();
  request->kind = 1;
  request->title = std::move(title);
  request->callback = [this, key, settingName, store = std::move(store)](const std::string& path) {
    try {
      store(path);
    } catch (const std::exception& error) {
      Logger::Error("View failed to change the {}: {}", settingName, error_handling::shortErrorMessage(error));
      emit failedToPersistSetting(key);
      return;
    }
    prepareAndPublishPathSettingsChangedUpdate(key, path);
    sendAll();
  };
  emit showBrowseDefaultInstallPath(request);
}

void SettingsView::prepareAndPublishPathSettingsChangedUpdate(const std::string& key, const std::string& path) {
  Poco::SharedPtr<Poco::JSON::Object> change(new Poco::JSON::Object);
  change->set("key", key);
  change->set("value", path);
  publishAction<SettingChangedMetricsAction>(std::move(change));
}

}  // namespace tavrel::frontend_communication
