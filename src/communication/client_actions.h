#pragma once
// Actions about the client itself: a user setting changed, a window or page is asked for, the
// steps of shutdown, self-update and metrics events, connectivity, online state, language and
// message counts, and the client's remote configuration.
//
//   publisher.publishAction<InternetConnectivityChangedAction>(false, std::chrono::milliseconds(0));
//   void visit(const BandwidthLimitValueChangedAction& action) override { apply(action.newValue()); }

#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QTime>

#include "authentication/online_state.h"
#include "client_base/focus_state.h"
#include "communication/visited_action.h"
#include "experiments/experiment.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/metrics_enums.h"
#include "fundamentals/optional.h"
#include "fundamentals/store_type.h"
#include "fundamentals/supported_platform.h"
#include "fundamentals/tray_state.h"
#include "fundamentals/version.h"
#include "http/bytes_per_second.h"

namespace tavrel::communication {

// One value carried as is; the base of the actions below that carry a single field.
template <typename Concrete, typename Value>
class SingleValueAction : public VisitedAction<Concrete> {
public:
  explicit SingleValueAction(Value value) : value_(std::move(value)) {}

protected:
  const Value& value() const { return value_; }

private:
  Value value_;
};

#define TAVREL_SETTING_ACTION(Name, Type)                   \
  class Name final : public SingleValueAction<Name, Type> { \
  public:                                                   \
    using SingleValueAction::SingleValueAction;             \
    const Type& newValue() const { return value(); }        \
  }

TAVREL_SETTING_ACTION(BandwidthLimitEnabledChangedAction, bool);
TAVREL_SETTING_ACTION(BandwidthLimitValueChangedAction, fundamentals::Optional<http::BytesPerSecond>);
TAVREL_SETTING_ACTION(BandwidthLimitScheduleStartChangedAction, QTime);
TAVREL_SETTING_ACTION(BandwidthLimitScheduleStopChangedAction, QTime);
TAVREL_SETTING_ACTION(ScheduleLimitsChangedAction, bool);
TAVREL_SETTING_ACTION(PauseDownloadsWhenPlayingChangedAction, bool);
TAVREL_SETTING_ACTION(FeatureAutoUpdateGamesChangedAction, bool);
TAVREL_SETTING_ACTION(FeatureCloudSavesChangedAction, bool);
TAVREL_SETTING_ACTION(InstallationPathChangedAction, std::string);
TAVREL_SETTING_ACTION(LanguageCodeChangedAction, std::string);
TAVREL_SETTING_ACTION(DesktopNotificationsPositionChangedAction, std::string);
TAVREL_SETTING_ACTION(NotifDownloadStatusChangedAction, bool);
TAVREL_SETTING_ACTION(NotifSoundDownloadStatusChangedChangedAction, bool);
TAVREL_SETTING_ACTION(NotificationsSoundVolumeChangedAction, unsigned int);
TAVREL_SETTING_ACTION(StoreChangedAction, fundamentals::StoreType);

#undef TAVREL_SETTING_ACTION

// Subscription name to its new visibility, per platform; only the changed subscriptions.
using SubscriptionVisibilityChanges =
    std::map<fundamentals::SupportedPlatform, std::map<std::string, fundamentals::Optional<std::string>>>;

class SubscriptionVisibilityChangedAction final
    : public SingleValueAction<SubscriptionVisibilityChangedAction, SubscriptionVisibilityChanges> {
public:
  using SingleValueAction::SingleValueAction;
  const SubscriptionVisibilityChanges& changedValues() const { return value(); }
};

TAVREL_EMPTY_ACTION(ShowMainWindowAction);
TAVREL_EMPTY_ACTION(HideMainWindowAction);
TAVREL_EMPTY_ACTION(ShowFriendsWindowAction);
TAVREL_EMPTY_ACTION(ShowMessagesWindowAction);
TAVREL_EMPTY_ACTION(ShowSettingsWindowAction);
TAVREL_EMPTY_ACTION(ShowDownloadsAction);
TAVREL_EMPTY_ACTION(ShowLibraryAction);
TAVREL_EMPTY_ACTION(ShowOfflinePageAction);
TAVREL_EMPTY_ACTION(ShowRedeemPageAction);
TAVREL_EMPTY_ACTION(ToggleSearchAction);
TAVREL_EMPTY_ACTION(FrontendInitializedAction);
TAVREL_EMPTY_ACTION(SendAllSettingsAction);
TAVREL_EMPTY_ACTION(RequestClientShutdownAction);
TAVREL_EMPTY_ACTION(MainViewShutdownCompleteAction);
TAVREL_EMPTY_ACTION(CoreShutdownCompleteAction);
TAVREL_EMPTY_ACTION(MetricsManagerShutdownAction);
TAVREL_EMPTY_ACTION(CheckForSelfUpdateAction);
TAVREL_EMPTY_ACTION(SelfUpdateNativeButtonClickedAction);

#define TAVREL_CLIENT_VALUE_ACTION(Name, Type, accessor)    \
  class Name final : public SingleValueAction<Name, Type> { \
  public:                                                   \
    using SingleValueAction::SingleValueAction;             \
    const Type& accessor() const { return value(); }        \
  }

TAVREL_CLIENT_VALUE_ACTION(ShowStoreAction, fundamentals::Optional<std::string>, url);
TAVREL_CLIENT_VALUE_ACTION(ShowLoginFormAction, fundamentals::Optional<fundamentals::GameReleaseKey>, releaseKey);
TAVREL_CLIENT_VALUE_ACTION(ShowRegisterFormAction, fundamentals::Optional<fundamentals::GameReleaseKey>, releaseKey);
TAVREL_CLIENT_VALUE_ACTION(SendCampaignPayloadUpdateAction, fundamentals::Optional<std::string>, payload);

#undef TAVREL_CLIENT_VALUE_ACTION

class TrayStateChangedAction final : public SingleValueAction<TrayStateChangedAction, fundamentals::TrayState> {
public:
  using SingleValueAction::SingleValueAction;
  fundamentals::TrayState trayState() const { return value(); }
};

class ApplicationFocusStateChangedAction final
    : public SingleValueAction<ApplicationFocusStateChangedAction, client_base::FocusState> {
public:
  using SingleValueAction::SingleValueAction;
  client_base::FocusState focusState() const { return value(); }
};

class ClientLanguageChangedAction final
    : public SingleValueAction<ClientLanguageChangedAction, fundamentals::language::Language> {
public:
  explicit ClientLanguageChangedAction(const fundamentals::language::Language& language)
      : SingleValueAction(language) {}
  const fundamentals::language::Language& language() const { return value(); }
};

class ZarnOnlineStateChangedAction final
    : public SingleValueAction<ZarnOnlineStateChangedAction, authentication::OnlineState> {
public:
  using SingleValueAction::SingleValueAction;
  authentication::OnlineState newState() const { return value(); }
};

class SelfUpdateStateChangedAction final : public VisitedAction<SelfUpdateStateChangedAction> {
public:
  enum class State : std::int32_t {
    InProgress = 0,
    FinishedUpdateAvailable = 1,
    FinishedNoUpdate = 2,
    CheckFailed = 3
  };

  SelfUpdateStateChangedAction(State state, fundamentals::Optional<fundamentals::Version> version)
      : state_(state), version_(std::move(version)) {}
  State state() const { return state_; }
  const fundamentals::Optional<fundamentals::Version>& version() const { return version_; }

private:
  State state_;
  fundamentals::Optional<fundamentals::Version> version_;
};

class ClientLaunchMetricsAction final : public VisitedAction<ClientLaunchMetricsAction> {
public:
  ClientLaunchMetricsAction(fundamentals::metrics::ClientLaunchType launchType,
                            fundamentals::Optional<std::string> launchDetail)
      : launchType_(launchType), launchDetail_(std::move(launchDetail)) {}
  fundamentals::metrics::ClientLaunchType launchType() const { return launchType_; }
  const fundamentals::Optional<std::string>& launchDetail() const { return launchDetail_; }

private:
  fundamentals::metrics::ClientLaunchType launchType_;
  fundamentals::Optional<std::string> launchDetail_;
};

class InternetConnectivityChangedAction final : public VisitedAction<InternetConnectivityChangedAction> {
public:
  InternetConnectivityChangedAction(bool isConnected, std::chrono::milliseconds sinceLastOnline)
      : isConnected_(isConnected), sinceLastOnline_(sinceLastOnline) {}
  bool isConnected() const { return isConnected_; }
  // How long ago the client was last online.
  std::chrono::milliseconds sinceLastOnline() const { return sinceLastOnline_; }

private:
  bool isConnected_;
  std::chrono::milliseconds sinceLastOnline_;
};

class MessagesChangedAction final : public VisitedAction<MessagesChangedAction> {
public:
  MessagesChangedAction(bool isVisible, unsigned int count) : isVisible_(isVisible), count_(count) {}
  bool isVisible() const { return isVisible_; }
  unsigned int count() const { return count_; }

private:
  bool isVisible_;
  unsigned int count_;
};

// The client's remote configuration as fetched; readers parse `json` for settings of their own.
struct ClientRemoteConfiguration {
  std::string json;
  // Hours since the game was last played to the automatic-update delay in hours.
  std::map<std::chrono::hours, std::chrono::hours> schedulingDelays;
  std::vector<experiments::Experiment> experiments;
  std::set<std::string> disabledProtocolCommands;
};

class RemoteConfigRetrievedAction final
    : public SingleValueAction<RemoteConfigRetrievedAction, ClientRemoteConfiguration> {
public:
  using SingleValueAction::SingleValueAction;
  const ClientRemoteConfiguration& configuration() const { return value(); }
};

}  // namespace tavrel::communication

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::communication::SelfUpdateStateChangedAction::State> {
  static std::string toValueName(const communication::SelfUpdateStateChangedAction::State& value);
};
