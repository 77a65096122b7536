#pragma once
// Page command handlers and the key of the command table.
//
// A page command is a JSON object: "Command" (or "GameViewCommand") names it, "Arguments" holds
// its arguments, and "GameReleaseKey" or "GameId" bind it to one product. A handler lists the
// commands it serves, each with a callback that receives "Arguments" (a null pointer when the
// message has none).
//
//   class FocusHandler : public CommandHandler {
//     using CommandHandler::CommandHandler;
//     void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override {
//       callbacks[BrowserMessageFilter::ForCommand("GameFocused")] = [this](auto arguments) { focus(arguments); };
//     }
//   };

#include <compare>
#include <functional>
#include <map>
#include <string>

#include <Poco/SharedPtr.h>

#include "fundamentals/product_id.h"

namespace Poco::JSON {
class Object;
}

namespace tavrel::frontend_communication {

class MessageSender;

// (message member, command name, product id); ordered field by field, each as a byte string.
class BrowserMessageFilter {
public:
  BrowserMessageFilter(std::string messageMember, std::string command, fundamentals::ProductId productId);
  static BrowserMessageFilter ForCommand(const std::string& command);
  static BrowserMessageFilter ForGameViewCommand(const std::string& command, const fundamentals::ProductId& productId);

  const std::string& messageMember() const { return messageMember_; }
  const std::string& command() const { return command_; }
  const fundamentals::ProductId& productId() const { return productId_; }

  friend bool operator==(const BrowserMessageFilter& left, const BrowserMessageFilter& right);
  friend bool operator<(const BrowserMessageFilter& left, const BrowserMessageFilter& right);

private:
  std::string messageMember_;
  std::string command_;
  fundamentals::ProductId productId_;
};

using PageArguments = Poco::SharedPtr<Poco::JSON::Object>;
using PageCallback = std::function<void(PageArguments)>;
// One callback per filter; assigning a filter again keeps the last callback.
using CallbackMap = std::map<BrowserMessageFilter, PageCallback>;

class CommandHandler {
public:
  explicit CommandHandler(MessageSender& sender) : sender_(sender) {}
  CommandHandler(const CommandHandler&) = delete;
  CommandHandler& operator=(const CommandHandler&) = delete;
  virtual ~CommandHandler() = default;
  virtual void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) = 0;

protected:
  MessageSender& messageSender() const { return sender_; }

private:
  MessageSender& sender_;
};

// A handler that serves no command of its own.
class Gizmo : public CommandHandler {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap&) override {}
};

}  // namespace tavrel::frontend_communication
