#pragma once
// The process messages between the browser process and the renderer of each browser.
//
// A renderer reports "documentReady" and "messageClient" (a page text for native code); the
// browser process answers with "sendToJS" (a JSON text for the page) and "injectJS" (data to
// inject into the page). Argument 0 is the browser's identifier, argument 1 repeats the name,
// arguments 2 (and 3) carry the texts. Each browser has one `TCefIPCBrowser`, whose event carries
// the messages that arrive from its renderer.
//
//   auto ipc = std::make_shared<TCefIPCBrowser>();
//   ipc->messageEvent += Poco::delegate(&bridge, &Bridge::onMessageFromRenderedReceived);
//   ipc->dispatchSendToRenderer(browser, R"({"Command":"ShowLibrary","Arguments":{}})");

#include <string>
#include <string_view>

#include <Poco/BasicEvent.h>
#include <Poco/Mutex.h>

#include "platform/cef/cef_types.h"

namespace tavrel::browser {

using platform::cef::CefBrowser;
using platform::cef::CefProcessMessage;
using platform::cef::CefRefPtr;

// The logging channel of page traffic.
inline constexpr std::string_view jsDebugChannel = "JsDebug";

struct TCefIPC {
  static const std::string DOCUMENT_READY;
  static const std::string MESSAGE_CLIENT;
  static const std::string SEND_TO_JS;
  static const std::string INJECT_JS;

  static bool SendMessageToBrowserProcess(const CefRefPtr<CefBrowser>& browser, CefRefPtr<CefProcessMessage> message);
  static bool SendMessageToRenderedProcess(const CefRefPtr<CefBrowser>& browser, CefRefPtr<CefProcessMessage> message);
};

// A process message with the layout above: the browser's identifier, the name, then the texts.
CefRefPtr<CefProcessMessage> makeProcessMessage(const CefBrowser& browser, const std::string& name,
                                                std::initializer_list<std::string> texts);

// One process message from a renderer, with the browser that sent it.
struct BrowserMessage {
  CefRefPtr<CefBrowser> browser;
  CefRefPtr<CefProcessMessage> message;
};

class TCefIPCBrowser {
public:
  // Subscribers are called synchronously, in subscription order, outside the event's lock.
  Poco::BasicEvent<BrowserMessage, Poco::FastMutex> messageEvent;

  // Both log on the "JsDebug" channel (credentials masked) and never report the engine's result.
  void dispatchSendToRenderer(const CefRefPtr<CefBrowser>& browser, const std::string& json);
  void dispatchInjectIntoRenderer(const CefRefPtr<CefBrowser>& browser, const std::string& id, const std::string& data);
};

}  // namespace tavrel::browser
