#pragma once
// Integrations of other platforms as the pages see them: starting and stopping plug-ins, signing
// in step by step, imports, disconnecting, and what the integration subsystem reports back (the
// plug-ins' details, the linked accounts, a sign-in that collides with a linked account).
//
//   publisher.publishAction<StartPluginAction>(PluginId{"steam"_platform, "steam_plugin"});

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "communication/game_actions.h"
#include "communication/visited_action.h"
#include "external_platforms/user_info.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"
#include "fundamentals/supported_platform.h"
#include "fundamentals/version.h"
#include "http/cookie.h"

namespace tavrel::external_platforms_fundamentals {

struct PluginId {
  fundamentals::SupportedPlatform platform;
  std::string id;

  friend bool operator==(const PluginId&, const PluginId&) = default;
};

// The features an integration supports, one bit each.
enum class Feature : std::uint32_t {};

// The names of the bits present, in bit order, joined by "|" (bit 0x10 has no name).
std::string featureNames(Feature features);

struct Subscription {
  std::string name;
  fundamentals::Optional<bool> isOwned;
  // The first flag: discovered automatically; the second: enabled by the user.
  std::pair<bool, bool> discovery{false, false};
};

// "u/", the platform code, "_" and the id.
inline std::string textForm(const ExternalUserId& userId) { return "u/" + userId.platform.str() + "_" + userId.id; }
// "pluginID/", the platform code, "_" and the plug-in's uid.
inline std::string textForm(const PluginId& pluginId) {
  return "pluginID/" + pluginId.platform.str() + "_" + pluginId.id;
}

}  // namespace tavrel::external_platforms_fundamentals

namespace tavrel::external_platforms {

using external_platforms_fundamentals::PluginId;

enum class PluginState : std::int32_t {
  connected = 0,
  connecting = 1,
  connectionLost = 2,
  crashed = 3,
  disconnecting = 4,
  downloading = 5,
  failedToStart = 6,
  loggedOnAnotherMachine = 7,
  neverLogged = 8,
  notResponding = 9,
  offline = 10,
  starting = 11,
  startingSilently = 12,
  stopped = 13,
  synchronizing = 14,
};

enum class PluginSupportType : std::int32_t {
  communityManuallyAdded = 0,
  communityRecommended = 1,
  communitySearchable = 2,
  official = 3,
};

struct PluginDetails {
  std::string pluginId;
  fundamentals::SupportedPlatform platform;
  PluginState state = PluginState::stopped;
  PluginSupportType supportType = PluginSupportType::official;
  fundamentals::Optional<fundamentals::Version> installedVersion;
  fundamentals::Optional<std::string> pluginName;
  fundamentals::Optional<std::string> userName;
  fundamentals::Optional<std::string> userId;
  fundamentals::Optional<external_platforms_fundamentals::Feature> features;
  std::vector<external_platforms_fundamentals::Subscription> subscriptions;
};

class StartPluginAction final : public communication::VisitedAction<StartPluginAction> {
public:
  explicit StartPluginAction(PluginId pluginId) : pluginId_(std::move(pluginId)) {}
  const PluginId& pluginId() const { return pluginId_; }

private:
  PluginId pluginId_;
};

class StopPluginAction final : public communication::VisitedAction<StopPluginAction> {
public:
  // With `removeWhenStopped` the plug-in is removed once it has stopped.
  StopPluginAction(PluginId pluginId, bool removeWhenStopped)
      : pluginId_(std::move(pluginId)), removeWhenStopped_(removeWhenStopped) {}
  const PluginId& pluginId() const { return pluginId_; }
  bool removeWhenStopped() const { return removeWhenStopped_; }

private:
  PluginId pluginId_;
  bool removeWhenStopped_;
};

class StartPlatformImportAction final
    : public communication::VisitedAction<StartPlatformImportAction, communication::PlatformAction> {
public:
  // The flag goes on to the sign-in that an import starts for a platform not yet signed in.
  StartPlatformImportAction(fundamentals::SupportedPlatform platform, bool flag)
      : VisitedAction(std::move(platform)), flag_(flag) {}
  bool flag() const { return flag_; }

private:
  bool flag_;
};

#define TAVREL_PLATFORM_ONLY_ACTION(Name)                                                       \
  class Name final : public communication::VisitedAction<Name, communication::PlatformAction> { \
  public:                                                                                       \
    using VisitedAction::VisitedAction;                                                         \
  }

TAVREL_PLATFORM_ONLY_ACTION(PlatformLoginAbortAction);
TAVREL_PLATFORM_ONLY_ACTION(DisconnectPlatformAction);
TAVREL_PLATFORM_ONLY_ACTION(PlatformImportLibrarySettingsAction);
// All library work of a finished subscriptions import of the platform has ended.
TAVREL_PLATFORM_ONLY_ACTION(SubscriptionLibraryOperationsFinishedAction);
// Phases of one subscriptions import of the platform.
TAVREL_PLATFORM_ONLY_ACTION(ImportingSubscriptionsStartedAction);
TAVREL_PLATFORM_ONLY_ACTION(ImportingSubscriptionsFinishedAction);
TAVREL_PLATFORM_ONLY_ACTION(ImportingSubscriptionsNotStartedAction);
TAVREL_PLATFORM_ONLY_ACTION(ImportingSubscriptionsNotSupportedAction);

#undef TAVREL_PLATFORM_ONLY_ACTION

class PlatformLoginCredentialsAction final
    : public communication::VisitedAction<PlatformLoginCredentialsAction, communication::PlatformAction> {
public:
  // The parameters are what the user entered: never logged.
  PlatformLoginCredentialsAction(fundamentals::SupportedPlatform platform, std::string step,
                                 std::map<std::string, std::string> parameters, std::vector<http::Cookie> cookies)
      : VisitedAction(std::move(platform)),
        step_(std::move(step)),
        parameters_(std::move(parameters)),
        cookies_(std::move(cookies)) {}
  const std::string& step() const { return step_; }
  const std::map<std::string, std::string>& parameters() const { return parameters_; }
  const std::vector<http::Cookie>& cookies() const { return cookies_; }

private:
  std::string step_;
  std::map<std::string, std::string> parameters_;
  std::vector<http::Cookie> cookies_;
};

class ExternalAccountConflictAction final
    : public communication::VisitedAction<ExternalAccountConflictAction, communication::PlatformAction> {
public:
  ExternalAccountConflictAction(fundamentals::SupportedPlatform platform,
                                fundamentals::Optional<std::string> attemptedUserName,
                                fundamentals::Optional<std::string> linkedUserName)
      : VisitedAction(std::move(platform)),
        attemptedUserName_(std::move(attemptedUserName)),
        linkedUserName_(std::move(linkedUserName)) {}
  const fundamentals::Optional<std::string>& attemptedExternalUserName() const { return attemptedUserName_; }
  const fundamentals::Optional<std::string>& linkedExternalUserName() const { return linkedUserName_; }

private:
  fundamentals::Optional<std::string> attemptedUserName_;
  fundamentals::Optional<std::string> linkedUserName_;
};

class ExternalAccount {
public:
  ExternalAccount(external_platforms_fundamentals::ExternalUserId userId, std::chrono::seconds loginDate,
                  fundamentals::Optional<std::string> userName)
      : userId_(std::move(userId)), loginDate_(loginDate), userName_(std::move(userName)) {}
  const external_platforms_fundamentals::ExternalUserId& externalUserId() const { return userId_; }
  // Whole seconds since the Unix epoch.
  std::chrono::seconds loginDate() const { return loginDate_; }
  const fundamentals::Optional<std::string>& userName() const { return userName_; }

private:
  external_platforms_fundamentals::ExternalUserId userId_;
  std::chrono::seconds loginDate_;
  fundamentals::Optional<std::string> userName_;
};

class ExternalAccountsUpdatedAction final : public communication::VisitedAction<ExternalAccountsUpdatedAction> {
public:
  explicit ExternalAccountsUpdatedAction(std::vector<ExternalAccount> accounts) : accounts_(std::move(accounts)) {}
  const std::vector<ExternalAccount>& accounts() const { return accounts_; }

private:
  std::vector<ExternalAccount> accounts_;
};

class SendPluginsDetailsAction final : public communication::VisitedAction<SendPluginsDetailsAction> {
public:
  explicit SendPluginsDetailsAction(std::vector<PluginDetails> plugins) : plugins_(std::move(plugins)) {}
  const std::vector<PluginDetails>& plugins() const { return plugins_; }

private:
  std::vector<PluginDetails> plugins_;
};

namespace internals {
inline constexpr std::array<std::string_view, 15> pluginStateNames{
    "connected",   "connecting",    "connectionLost",         "crashed",     "disconnecting",
    "downloading", "failedToStart", "loggedOnAnotherMachine", "neverLogged", "notResponding",
    "offline",     "starting",      "startingSilently",       "stopped",     "synchronizing"};
inline constexpr std::array<std::string_view, 4> pluginSupportTypeNames{
    "communityManuallyAdded", "communityRecommended", "communitySearchable", "official"};
}  // namespace internals

}  // namespace tavrel::external_platforms

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::external_platforms::PluginState> {
  static std::string toValueName(const external_platforms::PluginState& value) {
    return nameInSequence("PluginState", external_platforms::internals::pluginStateNames, value);
  }
};

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::external_platforms::PluginSupportType> {
  static std::string toValueName(const external_platforms::PluginSupportType& value) {
    return nameInSequence("PluginSupportType", external_platforms::internals::pluginSupportTypeNames, value);
  }
};
