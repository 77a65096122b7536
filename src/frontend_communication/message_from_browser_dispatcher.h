#pragma once
// Parses the page texts of one page and calls every callback registered for their commands.
//
// Each top-level member other than "Arguments", "GameId" and "GameReleaseKey" is a command
// ("Command", "GameViewCommand", ...); members are dispatched in byte order of their names, each
// with the message's product id (from a store "GameReleaseKey", else "GameId"). Callbacks of
// one filter run in registration order. A text that fails (bad JSON, a bad key, a callback that
// throws) is logged and reported as a problem; it never leaves `dispatch`.
//
//   MessageFromBrowserDispatcher dispatcher;
//   dispatcher.registerPageHandler(gameHandler);
//   dispatcher.dispatch(R"({"Command":"Verify","Arguments":{"GameReleaseKey":"zarn_42"}})");
//   dispatcher.unregisterPageHandler(gameHandler);     // before the handler goes

#include <map>
#include <string>
#include <utility>

#include "frontend_communication/command_handler.h"

namespace tavrel::frontend_communication {

class MessageFromBrowserDispatcher {
public:
  void registerPageHandler(CommandHandler& handler);
  void unregisterPageHandler(const CommandHandler& handler);
  void dispatch(const std::string& pageText);
  void dispatchSingleMessage(const std::string& key, const std::string& command,
                             const fundamentals::ProductId& productId, const PageArguments& message);
  void clear();

private:
  void dispatchMembers(const std::string& pageText);

  std::multimap<BrowserMessageFilter, std::pair<PageCallback, const CommandHandler*>> table_;
};

// The page's log command: "message" at "logLevel" (DEBUG, INFO, WARNING, ERROR, FATAL).
struct LogCommandHandler {
  static void handle(PageArguments arguments);
};

}  // namespace tavrel::frontend_communication
