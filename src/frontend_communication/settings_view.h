#pragma once
// The native side of the settings page. `SettingsData` writes the user's settings into the
// settings object that every page receives; `SettingsView` changes one setting per
// "UpdateSetting" command, asks for folder choices, tells other components through its signals
// and the bus, and sends the whole object back to the page after every change.
//
//   SettingsView view(pageSender, preferences, [&] { return session.userId(); });
//   QObject::connect(&view, &SettingsView::installationPathChanged, &downloads, &Downloads::moveLibrary);
//   dispatcher.registerPageHandler(view);

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <Poco/JSON/Object.h>
#include <QObject>
#include <QTime>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "communication/visited_action.h"
#include "frontend_communication/command_handler.h"
#include "fundamentals/json_message_builder.h"
#include "fundamentals/optional.h"
#include "fundamentals/store_type.h"
#include "http/bytes_per_second.h"
#include "preferences/platform_settings.h"

namespace tavrel::preferences {
class Preferences;
}

namespace tavrel::frontend_communication {

class SettingsData {
public:
  SettingsData(const preferences::Preferences& preferences, std::uint64_t userId)
      : preferences_(preferences), userId_(userId) {}
  void fillJson(fundamentals::JsonMessageBuilder::JsonObject& object) const;

private:
  const preferences::Preferences& preferences_;
  std::uint64_t userId_;
};

// A folder choice: whoever shows the chooser calls `callback` once, with the chosen folder.
struct BrowsePathRequest {
  std::function<void(const std::string&)> callback;
  std::int32_t kind = 1;
  std::string title;
};

// Who changed which setting to what: "key", "value" and, for two keys, "oldValue".
class SettingChangedMetricsAction final : public communication::VisitedAction<SettingChangedMetricsAction> {
public:
  explicit SettingChangedMetricsAction(Poco::SharedPtr<Poco::JSON::Object> change) : change_(std::move(change)) {}
  const Poco::SharedPtr<Poco::JSON::Object>& change() const { return change_; }

private:
  Poco::SharedPtr<Poco::JSON::Object> change_;
};

using OptionalBytesPerSecond = fundamentals::Optional<http::BytesPerSecond>;
using BrowsePathRequestPointer = std::shared_ptr<BrowsePathRequest>;

class SettingsView : public QObject,
                     public Gizmo,
                     public communication::ActionMonitor,
                     public communication::ActionPublisher,
                     public communication::ActionVisitor {
  Q_OBJECT

public:
  using UserIdProvider = std::function<std::uint64_t()>;

  SettingsView(MessageSender& sender, preferences::Preferences& preferences, UserIdProvider userId);

  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void handleAction(const communication::Action& action) override;
  void visit(const communication::SendAllSettingsAction& action) override;
  void sendAll();

  void onUpdateSetting(PageArguments arguments);
  void onBrowseDefaultInstallPathSetting(PageArguments arguments);
  void onBrowseExtrasPathSetting(PageArguments arguments);
  void onBrowseTemporaryUpdatePathSetting(PageArguments arguments);

signals:
  void installationPathChanged(const std::string& newValue);
  void pauseDownloadsWhenPlayingChanged(bool value);
  void bandwidthLimitEnabledChanged(bool value);
  void bandwidthLimitValueChanged(const tavrel::frontend_communication::OptionalBytesPerSecond& value);
  void scheduleLimitsChanged(bool value);
  void bandwidthLimitScheduleStartChanged(const QTime& value);
  void bandwidthLimitScheduleStopChanged(const QTime& value);
  void desktopNotificationsPositionChanged(const std::string& value);
  void languageCodeChanged(const std::string& value);
  void showBrowseDefaultInstallPath(const tavrel::frontend_communication::BrowsePathRequestPointer& request);
  void featureAutoUpdateGamesChanged(bool value);
  void featureCloudSavesChanged(bool value);
  void notificationsSoundVolumeChanged(unsigned int value);
  void notifDownloadStatusChanged(bool value);
  void notifSoundDownloadStatusChanged(bool value);
  void storeChanged(const tavrel::fundamentals::StoreType& value);
  void subscriptionVisibilityChanged(const tavrel::preferences::SubscriptionVisibilityChanges& changedValues);
  void failedToPersistSetting(const std::string& settingKey);

private:
  using StoreOperation = void (SettingsView::*)(const std::string& key, const PageArguments& arguments);
  using PathSetter = void (preferences::Preferences::*)(const fundamentals::Optional<std::string>& path);

  // Whether the setting was stored.
  bool readAndStore(const PageArguments& arguments);
  Poco::SharedPtr<Poco::JSON::Object> prepareSettingsChangedMetricsObject(const PageArguments& arguments) const;
  void storeStringSetting(const std::string& key, const PageArguments& arguments);
  void storeBoolSetting(const std::string& key, const PageArguments& arguments);
  void storeNotificationSetting(const std::string& key, const PageArguments& arguments);
  void storeUIntSetting(const std::string& key, const PageArguments& arguments);
  void storeNullableStringSetting(const std::string& key, const PageArguments& arguments);
  void requestFolder(std::string title, std::string key, std::string settingName,
                     std::function<void(const std::string&)> store);
  void prepareAndPublishPathSettingsChangedUpdate(const std::string& key, const std::string& path);

  preferences::Preferences& preferences_;
  UserIdProvider userId_;
  std::map<std::string, StoreOperation> storeTable_;
};

}  // namespace tavrel::frontend_communication
