#include "frontend_communication/page_initialization.h"

#include <array>
#include <string_view>

#include "client_base/client_identity.h"
#include "cloud_storage/cloud_synchronization.h"
#include "frontend_communication/message_sender.h"
#include "frontend_communication/settings_view.h"
#include "fundamentals/constants.h"
#include "fundamentals/language.h"
#include "fundamentals/string_algorithms.h"
#include "preferences/configuration_provider.h"
#include "preferences/preferences.h"
#include "service_library/logger.h"

namespace {

constexpr std::array<std::string_view, 2> loginTypeNames{"login", "register"};

}  // namespace

std::string tavrel::fundamentals::enum_traits::EnumTraits<tavrel::frontend_communication::LoginTypes>::toValueName(
    const frontend_communication::LoginTypes& value) {
  return nameInSequence("LoginTypes", loginTypeNames, value);
}

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;

void sendFrontendInitializationData(MessageSender& sender, const preferences::Preferences& preferences,
                                    const fundamentals::ProductId& productId,
                                    const fundamentals::Optional<std::string>& startPage, std::uint64_t userId) {
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("Initialize");
  addEndpoints(arguments.addObject("Endpoints"));
  arguments.addStringProperty("ClientId", fundamentals::constants::environment::tavrelClientClientId())
      .addStringProperty("ChangelogBasePath", fundamentals::constants::tavrelChangelogBasePath());
  addClientVersions(arguments.addObject("ClientVersions"));
  std::string page;
  if (!productId.empty())
    page = fundamentals::constants::startupPageGameView;
  else
    page = startPage ? *startPage : preferences.startingPage();
  arguments.addStringProperty("StartupPage", page);
  if (!productId.empty()) {
    arguments.addStringProperty("StartupPageGameId", productId.str());
    service_library::Logger::Debug("Launcher mode: using game id {}.", productId);
  }
  addAllLanguages(arguments);
  SettingsData(preferences, userId).fillJson(arguments.addObject("SettingsData"));
  sender.publishToJs(builder.toString());
}

std::unordered_map<std::string, std::string> endpoints() {
  const auto& provider = preferences::ConfigurationProvider::instance();
  using Host = std::string (preferences::ConfigurationProvider::*)(bool) const;
  const std::pair<const char*, Host> rows[] = {
      {"Zarn", &preferences::ConfigurationProvider::embedHost},
      {"Gameplay", &preferences::ConfigurationProvider::gameplayHost},
      {"Chat", &preferences::ConfigurationProvider::chatHost},
      {"ExternalAccounts", &preferences::ConfigurationProvider::externalAccountsHost},
      {"Api", &preferences::ConfigurationProvider::zarnApiHost},
      {"Auth", &preferences::ConfigurationProvider::authHost},
      {"Notifications", &preferences::ConfigurationProvider::notificationsHost},
      {"Users", &preferences::ConfigurationProvider::usersHost},
      {"Presence", &preferences::ConfigurationProvider::presenceHost},
      {"Login", &preferences::ConfigurationProvider::loginHost},
      {"Library", &preferences::ConfigurationProvider::libraryHost},
      {"ExternalUsers", &preferences::ConfigurationProvider::externalUsersHost},
      {"Redeem", &preferences::ConfigurationProvider::redeemHost},
      {"LandingPages", &preferences::ConfigurationProvider::landingPagesHost},
      {"ZarnTavrelStoreApi", &preferences::ConfigurationProvider::zarnTavrelStoreApiHost},
      {"MarketingSections", &preferences::ConfigurationProvider::marketingSectionsHost},
      {"RemoteConfigurationHost", &preferences::ConfigurationProvider::remoteConfigHost},
      {"TavrelPromos", &preferences::ConfigurationProvider::tavrelPromosHost},
      {"Recommendations", &preferences::ConfigurationProvider::recommendationsHost},
      {"Catalog", &preferences::ConfigurationProvider::catalogHost},
  };
  std::unordered_map<std::string, std::string> table;
  for (const auto& [key, host] : rows) table.emplace(key, (provider.*host)(true));
  return table;
}

void addEndpoints(JsonObject& object) {
  for (const auto& [key, address] : endpoints()) object.addStringProperty(key, address);
}

void addAllLanguages(JsonObject& object) {
  std::vector<std::shared_ptr<JsonMessageBuilder::JsonVar>> languages;
  for (const auto& detail : fundamentals::language::allLanguageDetails()) {
    auto entry = std::make_shared<JsonObject>();
    entry->addStringProperty("EnglishName", detail.englishName())
        .addWStringProperty("NativeName", detail.nativeName())
        .addStringProperty("Code", detail.standardCode());
    languages.push_back(std::move(entry));
  }
  object.addArrayProperty("Languages", languages);
}

void addClientVersions(JsonObject& object) {
  const auto version = client_base::tavrelVersion();
  object.addNumericUnsignedProperty("Major", version.majorNumber())
      .addNumericUnsignedProperty("Minor", version.minorNumber())
      .addNumericUnsignedProperty("Build", version.patchNumber())
      .addNumericUnsignedProperty("Compilation", version.buildNumber());
}

void addCloudSynchronization(JsonObject& object, const cloud_storage::CloudSynchronization& synchronization,
                             bool isCloudStorageSupported) {
  const auto seconds = [](const fundamentals::Optional<cloud_storage::CloudSynchronization::TimePoint>& time) {
    return time ? fundamentals::Optional<std::int64_t>(
                      std::chrono::duration_cast<std::chrono::seconds>(time->time_since_epoch()).count())
                : fundamentals::nullopt;
  };
  object.addBoolProperty("isCloudStorageSupported", isCloudStorageSupported)
      .addNullableNumericSignedProperty("lastSyncSuccess", seconds(synchronization.lastSuccess()))
      .addNullableNumericSignedProperty("lastSyncFailure", seconds(synchronization.lastFailure()));
}

void addOverlayInfo(JsonObject& object, bool isOverlaySupported) {
  object.addBoolProperty("isOverlaySupported", isOverlaySupported);
}

bool isMainWindow(const std::string& name) { return name == constants::mainWindowId; }
bool isAuthenticationWindow(const std::string& name) { return name == constants::authenticationWindowId; }
bool isChatWindow(const std::string& name) { return name == constants::chatWindowId; }
bool isSettingsWindow(const std::string& name) { return name == constants::settingsWindowId; }
bool isFindFriendsWindow(const std::string& name) { return name == constants::findFriendsWindowId; }
bool isFriendsListWindow(const std::string& name) { return name == constants::friendsListWindowId; }
bool isRecentCustomizationWindow(const std::string& name) { return name == constants::recentCustomizationWindowId; }
bool isWhatsNewWindow(const std::string& name) { return name == constants::whatsNewWindowId; }
bool isCloudSyncConflictWindow(const std::string& name) { return name == constants::cloudSyncConflictWindowId; }
bool isCloudSyncQuotaExceededWindow(const std::string& name) {
  return name == constants::cloudSyncQuotaExceededWindowId;
}

bool isGameEditWindow(const std::string& name) {
  return fundamentals::string_algorithms::startsWith(name, constants::gameEditWindowIdPrefix);
}
bool isGameConfigWindow(const std::string& name) {
  return fundamentals::string_algorithms::startsWith(name, constants::gameConfigWindowIdPrefix);
}
bool isPlatformDisconnectPromptWindow(const std::string& name) {
  return fundamentals::string_algorithms::startsWith(name, constants::platformDisconnectPromptWindowIdPrefix);
}
bool isPlatformConflictPromptWindow(const std::string& name) {
  return fundamentals::string_algorithms::startsWith(name, constants::platformConflictPromptWindowIdPrefix);
}
bool isPluginFeaturePromptWindow(const std::string& name) {
  return fundamentals::string_algorithms::startsWith(name, constants::pluginFeaturePromptWindowIdPrefix);
}

LoginTypes toLoginTypes(const std::string& text) {
  return fundamentals::enum_traits::valueInSequence<LoginTypes>("LoginTypes", loginTypeNames, text);
}

}  // namespace tavrel::frontend_communication
