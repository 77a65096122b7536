#pragma once
// What a page needs before it can ask for anything: the "Initialize" message (service
// endpoints, the client's id and version, the start page, the languages and the settings), the
// fragments that the overlay's initialisation data reuses, and the names of the client's windows.
//
//   sendFrontendInitializationData(pageSender, preferences, launcherProduct, startPage, userId);
//   if (isGameEditWindow(name)) ...
//   toLoginTypes("register");                          // LoginTypes::Register

#include <cstdint>
#include <string>
#include <unordered_map>

#include "fundamentals/enum_traits.h"
#include "fundamentals/json_message_builder.h"
#include "fundamentals/optional.h"
#include "fundamentals/product_id.h"

namespace tavrel::preferences {
class Preferences;
}

namespace tavrel::cloud_storage {
class CloudSynchronization;
}

namespace tavrel::frontend_communication {

class MessageSender;
using JsonObject = fundamentals::JsonMessageBuilder::JsonObject;

void sendFrontendInitializationData(MessageSender& sender, const preferences::Preferences& preferences,
                                    const fundamentals::ProductId& productId,
                                    const fundamentals::Optional<std::string>& startPage, std::uint64_t userId);

// Service name to base address ("https://" and the host the current environment chooses);
// built anew on each call.
std::unordered_map<std::string, std::string> endpoints();
void addEndpoints(JsonObject& object);
void addAllLanguages(JsonObject& object);
void addClientVersions(JsonObject& object);
void addCloudSynchronization(JsonObject& object, const cloud_storage::CloudSynchronization& synchronization,
                             bool isCloudStorageSupported);
void addOverlayInfo(JsonObject& object, bool isOverlaySupported);

namespace constants {
inline const std::string mainWindowId = "mainWindow";
inline const std::string authenticationWindowId = "authenticationWindow";
inline const std::string chatWindowId = "tavrelChatWindow";
inline const std::string settingsWindowId = "tavrelSettingsWindow";
inline const std::string findFriendsWindowId = "findFriendsWindow";
inline const std::string friendsListWindowId = "friendsListWindow";
inline const std::string recentCustomizationWindowId = "recentViewCustomizationWindow";
inline const std::string whatsNewWindowId = "whatsNewWindow";
inline const std::string cloudSyncConflictWindowId = "cloudSyncConflictWindow";
inline const std::string cloudSyncQuotaExceededWindowId = "cloudSyncQuotaExceededWindow";
// Prefixes: every window whose name begins with one, in any letter case, is of that kind.
inline const std::string gameEditWindowIdPrefix = "gameEditWindow";
inline const std::string gameConfigWindowIdPrefix = "gameConfigWindow";
inline const std::string platformDisconnectPromptWindowIdPrefix = "platformDisconnectPrompt";
inline const std::string platformConflictPromptWindowIdPrefix = "platformConflictPrompt";
inline const std::string pluginFeaturePromptWindowIdPrefix = "pluginFeaturesPrompt";
}  // namespace constants

bool isMainWindow(const std::string& windowName);
bool isAuthenticationWindow(const std::string& windowName);
bool isChatWindow(const std::string& windowName);
bool isSettingsWindow(const std::string& windowName);
bool isFindFriendsWindow(const std::string& windowName);
bool isFriendsListWindow(const std::string& windowName);
bool isRecentCustomizationWindow(const std::string& windowName);
bool isWhatsNewWindow(const std::string& windowName);
bool isCloudSyncConflictWindow(const std::string& windowName);
bool isCloudSyncQuotaExceededWindow(const std::string& windowName);
bool isGameEditWindow(const std::string& windowName);
bool isGameConfigWindow(const std::string& windowName);
bool isPlatformDisconnectPromptWindow(const std::string& windowName);
bool isPlatformConflictPromptWindow(const std::string& windowName);
bool isPluginFeaturePromptWindow(const std::string& windowName);

enum class LoginTypes : std::int32_t { Login = 0, Register = 1 };

// Throws `std::logic_error` "Unrecognized LoginTypes value: " and the text for any other text.
LoginTypes toLoginTypes(const std::string& text);

}  // namespace tavrel::frontend_communication

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::frontend_communication::LoginTypes> {
  static std::string toValueName(const frontend_communication::LoginTypes& value);
};
