#pragma once
// The pages' account and social features: activity feed, recently played releases, sign-in and
// sign-out, chat, friends online, the user's presence and the remote configuration. Handlers turn
// page commands into bus actions; senders turn the answers into page messages.
//
//   AuthenticationMessageHandler signIn(pageSender);   // "LoginSuccess", "LogoutUser", ...
//   dispatcher.registerPageHandler(signIn);
//   AuthenticationMessageSender signInNews(pageSender); // "AuthenticationStateChanged"

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "frontend_communication/command_handler.h"

namespace tavrel::frontend_communication {

class ActivityMessageHandler : public CommandHandler, private communication::ActionPublisher {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void onGetActivityFeed(PageArguments arguments);
  void onFriendsRecentPlaySessions(PageArguments arguments);
  void onRecentlyPlayedReleasesChanged(PageArguments arguments);
};

class AuthenticationMessageHandler : public CommandHandler, private communication::ActionPublisher {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void onLoginPopupClosed(PageArguments arguments);
  // The authorization code is a credential: never logged.
  void onLoginSuccess(PageArguments arguments);
  void onLogoutUser(PageArguments arguments);
};

class ChatMessageHandler : public CommandHandler, private communication::ActionPublisher {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void onExternalChatMessageRequest(PageArguments arguments);
  void onMessagesChanged(PageArguments arguments);
};

class FriendsMessageHandler : public CommandHandler, private communication::ActionPublisher {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void onFriendsOnlineChanged(PageArguments arguments);
};

class PresenceMessageHandler : public CommandHandler, private communication::ActionPublisher {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override;
  void onSetPresenceStatus(PageArguments arguments);
};

class ActivityMessageSender : public communication::ActionMonitor, private communication::ActionVisitor {
public:
  explicit ActivityMessageSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

private:
  void visit(const user_library::FriendsRecentPlaySessionsRetrievedAction& action) override;
  void visit(const user_library::ActivityFeedRetrievedAction& action) override;

  MessageSender& sender_;
};

class AuthenticationMessageSender : private communication::ActionVisitor, public communication::ActionMonitor {
public:
  explicit AuthenticationMessageSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

private:
  void visit(const ui::AuthenticationStateAction& action) override;

  MessageSender& sender_;
};

class PresenceSender : public communication::ActionMonitor, private communication::ActionVisitor {
public:
  explicit PresenceSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

private:
  void visit(const presence::PresenceStatusUpdatedAction& action) override;

  MessageSender& sender_;
};

class RemoteConfigSender : public communication::ActionMonitor, private communication::ActionVisitor {
public:
  explicit RemoteConfigSender(MessageSender& sender) : sender_(sender) {}
  void handleAction(const communication::Action& action) override;

private:
  void visit(const communication::RemoteConfigRetrievedAction& action) override;

  MessageSender& sender_;
};

}  // namespace tavrel::frontend_communication
