#pragma once
// The bridge between one browser and the action bus.
//
// Towards the bus it queues what the browser's renderer reports (a page text, a ready document)
// for the browser manager, a `MessagesFromJSMonitor`; this may happen on the thread that
// delivers the renderer's messages. From the bus it takes the requests to send a JSON text to a
// page or inject data into it; every bridge sees every request and only the one whose browser
// it names acts.
//
//   auto bridge = std::make_shared<WebViewInterfaceCef>(browser, ipc);
//   ipc->messageEvent += Poco::delegate(bridge.get(), &WebViewInterfaceCef::onMessageFromRenderedReceived);

#include <memory>
#include <string>

#include "browser/browser_ipc.h"
#include "communication/client_monitor_registry.h"

namespace tavrel::frontend_communication::legacy {

using platform::cef::CefBrowser;
using platform::cef::scoped_refptr;

class MessagesFromJSMonitor : public virtual communication::AbstractMonitor {
public:
  virtual void handleMessageFromJs(int browserIdentifier, const std::string& pageText) = 0;
  virtual void handleTopFrameLoaded(int browserIdentifier) = 0;
};

class MessagesToJSMonitor : public virtual communication::AbstractMonitor {
public:
  virtual void handleSendToJs(scoped_refptr<CefBrowser> browser, const std::string& json) = 0;
  virtual void handleInjectIntoJs(scoped_refptr<CefBrowser> browser, const std::string& id,
                                  const std::string& data) = 0;
};

// Safe on any thread: each call is only queued for the bus owner's next drain.
class MessagesFromJSPublisher {
public:
  void publishMessageFromBrowser(int browserIdentifier, const std::string& pageText);
  void publishTopFrameLoaded(int browserIdentifier);
};

class WebViewInterfaceCef : public MessagesToJSMonitor, public MessagesFromJSPublisher {
public:
  WebViewInterfaceCef(scoped_refptr<CefBrowser> browser, std::shared_ptr<browser::TCefIPCBrowser> ipc);
  ~WebViewInterfaceCef() override;

  void handleSendToJs(scoped_refptr<CefBrowser> browser, const std::string& json) override;
  void handleInjectIntoJs(scoped_refptr<CefBrowser> browser, const std::string& id, const std::string& data) override;

  void onDocumentReady(const scoped_refptr<CefBrowser>& browser);
  void onMessageFromBrowser(const scoped_refptr<CefBrowser>& browser, const std::string& pageText);
  void onMessageFromRenderedReceived(browser::BrowserMessage& message);

private:
  bool isOwnBrowser(const scoped_refptr<CefBrowser>& browser) const;

  scoped_refptr<CefBrowser> browser_;
  std::shared_ptr<browser::TCefIPCBrowser> ipc_;
};

}  // namespace tavrel::frontend_communication::legacy
