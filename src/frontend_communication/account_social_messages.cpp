#include "frontend_communication/account_social_messages.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>

#include "communication/account_actions.h"
#include "communication/client_actions.h"
#include "error_handling/traced_error.h"
#include "external_platforms/chat_actions.h"
#include "frontend_communication/message_sender.h"
#include "frontend_communication/page_json_literal.h"
#include "fundamentals/json_message_builder.h"
#include "json/json_utilities.h"
#include "presence/presence_actions.h"
#include "service_library/logger.h"
#include "ui/ui_actions.h"
#include "user_library/user_library_actions.h"

namespace tavrel::frontend_communication {

using fundamentals::JsonMessageBuilder;
using service_library::Logger;

namespace {

void requireArguments(const PageArguments& arguments, const char* command) {
  if (!arguments) throw Poco::NullPointerException(std::string("'") + command + "' has no arguments");
}

template <typename Handler>
void bindCommand(CallbackMap& callbacks, const char* command, Handler* handler,
                 void (Handler::*operation)(PageArguments)) {
  callbacks[BrowserMessageFilter::ForCommand(command)] = [handler, operation](PageArguments arguments) {
    (handler->*operation)(std::move(arguments));
  };
}

}  // namespace

void ActivityMessageHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  bindCommand(callbacks, "GetActivityFeed", this, &ActivityMessageHandler::onGetActivityFeed);
  bindCommand(callbacks, "FriendsRecentPlaySessions", this, &ActivityMessageHandler::onFriendsRecentPlaySessions);
  bindCommand(callbacks, "RecentlyPlayedReleasesChanged", this,
              &ActivityMessageHandler::onRecentlyPlayedReleasesChanged);
}

void ActivityMessageHandler::onGetActivityFeed(PageArguments arguments) {
  requireArguments(arguments, "GetActivityFeed");
  if (!arguments->has("gameReleaseKey"))
    return Logger::Error("Message 'GetActivityFeed' does not contain 'gameReleaseKey' argument!");
  fundamentals::GameReleaseKey key(json::extractField<std::string>("extracting GRK", *arguments, "gameReleaseKey"));
  auto lastPostId = json::extractOptionalField<std::string>("extracting last post ID", *arguments, "lastPostId");
  publishAction<user_library::RetrieveActivityFeedAction>(std::move(key), std::move(lastPostId));
}

void ActivityMessageHandler::onFriendsRecentPlaySessions(PageArguments) {
  publishAction<communication::RetrieveFriendsRecentPlaySessionsAction>();
}

void ActivityMessageHandler::onRecentlyPlayedReleasesChanged(PageArguments arguments) {
  requireArguments(arguments, "RecentlyPlayedReleasesChanged");
  const auto elements = arguments->getArray("releases");
  if (!elements)
    return Logger::Error("Message 'RecentlyPlayedReleasesChanged' has no '{}' field or it's not an array.", "releases");
  const std::string context = "Recently played release";
  std::vector<communication::RecentlyPlayedRelease> releases;
  for (const auto& element : *elements) {
    const auto release = json::internals::objectIn(element);
    if (!release) throw error_handling::TracedError("A recently played release is not a JSON object.");
    releases.push_back({fundamentals::GameReleaseKey(json::extractField<std::string>(context, *release, "key")),
                        json::extractField<std::string>(context, *release, "title"),
                        json::extractOptionalField<std::string>(context, *release, "iconFileUrl")});
  }
  publishAction<communication::RecentlyPlayedReleasesChangedAction>(std::move(releases));
}

void AuthenticationMessageHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  bindCommand(callbacks, "LoginPopupClosed", this, &AuthenticationMessageHandler::onLoginPopupClosed);
  bindCommand(callbacks, "LoginSuccess", this, &AuthenticationMessageHandler::onLoginSuccess);
  bindCommand(callbacks, "LogoutUser", this, &AuthenticationMessageHandler::onLogoutUser);
}

void AuthenticationMessageHandler::onLoginPopupClosed(PageArguments) {
  Logger::Debug("'LoginPopupClosed' command handling.");
  publishAction<communication::ZarnLoginPopupClosedAction>();
}

void AuthenticationMessageHandler::onLoginSuccess(PageArguments arguments) {
  requireArguments(arguments, "LoginSuccess");
  if (!arguments->has("AuthorizationCode"))
    return Logger::Error("Message 'LoginSuccess' does not contain 'AuthorizationCode' object.");
  auto code = arguments->get("AuthorizationCode").convert<std::string>();
  Logger::Debug("'LoginSuccess' command handling.");
  publishAction<communication::ZarnLoginSuccessAction>(std::move(code));
}

void AuthenticationMessageHandler::onLogoutUser(PageArguments) {
  Logger::Debug("'LogoutUser' command handling.");
  publishAction<communication::ZarnLogoutUserAction>();
}

void ChatMessageHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  bindCommand(callbacks, "ExternalChatMessageRequest", this, &ChatMessageHandler::onExternalChatMessageRequest);
  bindCommand(callbacks, "MessagesChanged", this, &ChatMessageHandler::onMessagesChanged);
}

void ChatMessageHandler::onExternalChatMessageRequest(PageArguments arguments) {
  requireArguments(arguments, "ExternalChatMessageRequest");
  const std::string context = "Pusher chat message data";
  try {
    fundamentals::SupportedPlatform platform(json::extractField<std::string>(context, *arguments, "platform"));
    auto recipient = json::extractField<std::string>(context, *arguments, "recipient_user_id");
    auto content = json::extractField<std::string>(context, *arguments, "content");
    publishAction<external_platforms_fundamentals::ExternalChatMessageRequestAction>(
        external_platforms_fundamentals::RoomId(std::move(platform), std::move(recipient)), std::move(content));
  } catch (const error_handling::TracedError& error) {
    Logger::Error("Failed extracting 'ExternalChatMessageRequest' message with error '{}'.",
                  error_handling::shortErrorMessage(error));
  }
}

void ChatMessageHandler::onMessagesChanged(PageArguments arguments) {
  requireArguments(arguments, "MessagesChanged");
  const auto visible = json::extractField<bool>("MessagesChanged", *arguments, "isVisible");
  const auto count = json::extractField<std::uint32_t>("MessagesChanged", *arguments, "messagesCount");
  publishAction<communication::MessagesChangedAction>(visible, count);
}

void FriendsMessageHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  bindCommand(callbacks, "FriendsOnlineChanged", this, &FriendsMessageHandler::onFriendsOnlineChanged);
}

void FriendsMessageHandler::onFriendsOnlineChanged(PageArguments arguments) {
  requireArguments(arguments, "FriendsOnlineChanged");
  const auto count = json::extractField<std::uint32_t>("FriendsOnlineChanged", *arguments, "count");
  publishAction<ui::FriendsOnlineCountChangedAction>(count);
}

void PresenceMessageHandler::registerMessageFromBrowserCallbacks(CallbackMap& callbacks) {
  bindCommand(callbacks, "SetPresenceStatus", this, &PresenceMessageHandler::onSetPresenceStatus);
}

void PresenceMessageHandler::onSetPresenceStatus(PageArguments arguments) {
  if (!arguments) return Logger::Error("Arguments object for command 'SetPresenceStatus' is null.");
  try {
    const auto name = json::extractField<std::string>("SetPresenceStatus", *arguments, "presence");
    Logger::Info("Frontend requesting presence change to '{}'.", name);
    const auto presence = fundamentals::enum_traits::EnumTraits<presence::Presence>::tryFromValueName(name);
    if (!presence) throw error_handling::TracedError("Unrecognized enum type '" + name + "' for Presence.");
    publishAction<presence::PresenceChangeRequestedAction>(*presence);
  } catch (const std::exception& error) {
    Logger::Error("Failed to parse arguments of 'SetPresenceStatus' command: {}",
                  error_handling::shortErrorMessage(error));
  }
}

void ActivityMessageSender::handleAction(const communication::Action& action) { action.execute(*this); }

void ActivityMessageSender::visit(const user_library::FriendsRecentPlaySessionsRetrievedAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("FriendsRecentPlaySessionsData")
      .addObjectFromLiteral("content", pageJsonLiteral(action.friendsRecentPlaySessions(), "friends' play sessions"));
  sender_.publishToJs(builder.toString());
}

void ActivityMessageSender::visit(const user_library::ActivityFeedRetrievedAction& action) {
  const auto& response = action.response();
  JsonMessageBuilder builder;
  auto& arguments = builder.makeCommand("ActivityFeed");
  if (response.responseCode)
    arguments.addNumericSignedProperty("responseCode", *response.responseCode);
  else
    arguments.addNull("responseCode");
  arguments.addStringProperty("reason", fundamentals::string_algorithms::toString(response.reason))
      .addStringProperty("gameReleaseKey", response.key.str())
      .addNullableStringProperty("content", response.content);
  sender_.publishToJs(builder.toString());
}

void AuthenticationMessageSender::handleAction(const communication::Action& action) { action.execute(*this); }

void AuthenticationMessageSender::visit(const ui::AuthenticationStateAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("AuthenticationStateChanged")
      .addStringProperty("authenticationState", fundamentals::string_algorithms::toString(action.state()));
  sender_.publishToJs(builder.toString());
}

void PresenceSender::handleAction(const communication::Action& action) { action.execute(*this); }

void PresenceSender::visit(const presence::PresenceStatusUpdatedAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("UpdatedPresenceStatus")
      .addStringProperty("presence", fundamentals::string_algorithms::toString(action.presence()));
  sender_.publishToJs(builder.toString());
}

void RemoteConfigSender::handleAction(const communication::Action& action) { action.execute(*this); }

void RemoteConfigSender::visit(const communication::RemoteConfigRetrievedAction& action) {
  JsonMessageBuilder builder;
  builder.makeCommand("RemoteConfigChanged")
      .addObjectFromLiteral("content", pageJsonLiteral(action.configuration().json, "remote configuration"));
  sender_.publishToJs(builder.toString());
}

}  // namespace tavrel::frontend_communication
