#include "frontend_communication/message_from_browser_dispatcher.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "browser/browser_ipc.h"
#include "error_handling/traced_error.h"
#include "fundamentals/game_release_key.h"
#include "json/masking.h"
#include "preferences/environment_preferences.h"
#include "problem_reporter/problem_reporter.h"
#include "service_library/logger.h"

namespace tavrel::frontend_communication {

using service_library::Logger;

namespace {

constexpr std::uint32_t dispatcherDebugLevel = 7;
constexpr std::size_t loggedPrefixBytes = 100;

void logReceivedText(const std::string& maskedText) {
  if (preferences::environment_preferences::isLoggingChannelOnLevelEnabled(browser::jsDebugChannel,
                                                                           dispatcherDebugLevel)) {
    Logger::ChannelDebug(browser::jsDebugChannel, "Received message from JS: {}", maskedText);
  } else {
    Logger::ChannelInfo(browser::jsDebugChannel, "Received message from JS: {}...",
                        maskedText.substr(0, loggedPrefixBytes));
  }
}

fundamentals::ProductId productIdOf(const Poco::JSON::Object& root) {
  if (root.has("GameReleaseKey")) {
    const fundamentals::GameReleaseKey key(root.get("GameReleaseKey").convert<std::string>());
    if (key.platform() == fundamentals::known_platform::Zarn) return fundamentals::ProductId(key.platformProductId());
    return fundamentals::ProductId::Empty;
  }
  if (root.has("GameId")) return fundamentals::ProductId(root.get("GameId").convert<std::string>());
  return fundamentals::ProductId::Empty;
}

void reportUnparsedText(const std::string& maskedText) {
  problem_reporter::legacy::ProblemReporter::Instance().frontEndResponseParsingError(
      maskedText, "MessageFromBrowserDispatcher::dispatch");
}

}  // namespace

void MessageFromBrowserDispatcher::registerPageHandler(CommandHandler& handler) {
  CallbackMap callbacks;
  handler.registerMessageFromBrowserCallbacks(callbacks);
  for (auto& [filter, callback] : callbacks) table_.emplace(filter, std::make_pair(std::move(callback), &handler));
}

void MessageFromBrowserDispatcher::unregisterPageHandler(const CommandHandler& handler) {
  std::erase_if(table_, [&handler](const auto& entry) { return entry.second.second == &handler; });
}

void MessageFromBrowserDispatcher::clear() { table_.clear(); }

void MessageFromBrowserDispatcher::dispatch(const std::string& pageText) {
  const std::string maskedText = json::maskedJsonText(pageText);
  logReceivedText(maskedText);
  // Whatever a page sends, or a callback throws, stops here: the bus owner thread must go on.
  try {
    dispatchMembers(pageText);
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "MessageFromBrowserDispatcher failed parsing JSON from browser: {}", maskedText);
    reportUnparsedText(maskedText);
  } catch (const error_handling::TracedError& error) {
    Logger::Error("MessageFromBrowserDispatcher failed parsing JSON from browser. Error: {}", error.message());
    reportUnparsedText(maskedText);
  } catch (const std::exception& error) {
    Logger::Error("MessageFromBrowserDispatcher failed parsing JSON from browser. Error: {}",
                  error_handling::shortErrorMessage(error));
    reportUnparsedText(maskedText);
  }
}

void MessageFromBrowserDispatcher::dispatchMembers(const std::string& pageText) {
  Poco::JSON::Parser parser;
  const auto root = parser.parse(pageText).extract<Poco::JSON::Object::Ptr>();
  if (!root) throw Poco::JSON::JSONException("The page text is not a JSON object");
  const auto productId = productIdOf(*root);
  // The object keeps its members in byte order of their names.
  for (const auto& [name, value] : *root) {
    if (name == "Arguments" || name == "GameId" || name == "GameReleaseKey") continue;
    dispatchSingleMessage(name, value.convert<std::string>(), productId, root);
  }
}

void MessageFromBrowserDispatcher::dispatchSingleMessage(const std::string& key, const std::string& command,
                                                         const fundamentals::ProductId& productId,
                                                         const PageArguments& message) {
  const auto [first, last] = table_.equal_range(BrowserMessageFilter(key, command, productId));
  if (first == last) {
    Logger::Warning("No handler for frontend command {}/{}", key, command);
    return;
  }
  for (auto entry = first; entry != last; ++entry) {
    PageArguments arguments = message ? message->getObject("Arguments") : PageArguments();
    entry->second.first(arguments);
  }
}

void LogCommandHandler::handle(PageArguments arguments) {
  if (!arguments) throw Poco::NullPointerException("The page's log command has no arguments");
  if (!arguments->has("message")) {
    Logger::Error("Could not complete frontend log request: JSON did not contain property: 'message'");
    return;
  }
  const auto message = arguments->getValue<std::string>("message");
  if (!arguments->has("logLevel")) {
    Logger::Error("Could not complete frontend log request: JSON did not contain property: 'logLevel'");
    return;
  }
  const auto level = arguments->getValue<std::string>("logLevel");
  if (level == "DEBUG") {
    Logger::Debug("{} {}", "[JS]", message);
  } else if (level == "INFO") {
    Logger::Info("{} {}", "[JS]", message);
  } else if (level == "WARNING") {
    Logger::Warning("{} {}", "[JS]", message);
  } else if (level == "ERROR") {
    Logger::Error("{} {}", "[JS]", message);
  } else if (level == "FATAL") {
    Logger::Fatal("{} {}", "[JS]", message);
  } else {
    Logger::Error("Could not complete frontend log request: unrecognized log level: '{}'", level);
  }
}

}  // namespace tavrel::frontend_communication
