#include "browser/browser_ipc.h"

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "json/masking.h"
#include "preferences/environment_preferences.h"
#include "service_library/logger.h"

namespace tavrel::browser {

using service_library::Logger;

const std::string TCefIPC::DOCUMENT_READY = "documentReady";
const std::string TCefIPC::MESSAGE_CLIENT = "messageClient";
const std::string TCefIPC::SEND_TO_JS = "sendToJS";
const std::string TCefIPC::INJECT_JS = "injectJS";

namespace {

constexpr std::uint32_t ipcInfoLevel = 6;

// Only the log line is masked; the page gets the text unchanged.
std::string loggableOutgoingText(const std::string& json) {
  try {
    Poco::JSON::Parser parser;
    const auto parsed = parser.parse(json);
    if (parsed.type() != typeid(Poco::JSON::Object::Ptr)) return json::internals::maskedFreeText(json);
    return json::maskedJsonText(*parsed.extract<Poco::JSON::Object::Ptr>());
  } catch (const std::exception&) {
    Logger::Error("Failed parsing JSON message being published to browser.");
    return json::internals::maskedFreeText(json);
  }
}

}  // namespace

bool TCefIPC::SendMessageToBrowserProcess(const CefRefPtr<CefBrowser>& browser, CefRefPtr<CefProcessMessage> message) {
  return browser && browser->SendProcessMessage(platform::cef::PID_BROWSER, std::move(message));
}

bool TCefIPC::SendMessageToRenderedProcess(const CefRefPtr<CefBrowser>& browser, CefRefPtr<CefProcessMessage> message) {
  return browser && browser->SendProcessMessage(platform::cef::PID_RENDERER, std::move(message));
}

CefRefPtr<CefProcessMessage> makeProcessMessage(const CefBrowser& browser, const std::string& name,
                                                std::initializer_list<std::string> texts) {
  auto message = CefProcessMessage::Create(name);
  auto arguments = message->GetArgumentList();
  arguments->SetInt(0, browser.GetIdentifier());
  arguments->SetString(1, name);
  std::size_t index = 2;
  for (const auto& text : texts) arguments->SetString(index++, text);
  return message;
}

void TCefIPCBrowser::dispatchSendToRenderer(const CefRefPtr<CefBrowser>& browser, const std::string& json) {
  if (!browser) return;
  if (preferences::environment_preferences::isLoggingChannelOnLevelEnabled(jsDebugChannel, ipcInfoLevel))
    Logger::ChannelInfo(jsDebugChannel, "Sending message to JS: {}", loggableOutgoingText(json));
  TCefIPC::SendMessageToRenderedProcess(browser, makeProcessMessage(*browser, TCefIPC::SEND_TO_JS, {json}));
}

void TCefIPCBrowser::dispatchInjectIntoRenderer(const CefRefPtr<CefBrowser>& browser, const std::string& id,
                                                const std::string& data) {
  if (!browser) return;
  Logger::ChannelInfo(jsDebugChannel, "Injecting data into JS. Id '{}': {}", id, json::maskedJsonText(data));
  TCefIPC::SendMessageToRenderedProcess(browser, makeProcessMessage(*browser, TCefIPC::INJECT_JS, {id, data}));
}

}  // namespace tavrel::browser
