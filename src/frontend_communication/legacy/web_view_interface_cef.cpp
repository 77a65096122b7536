#include "frontend_communication/legacy/web_view_interface_cef.h"

namespace tavrel::frontend_communication::legacy {

void MessagesFromJSPublisher::publishMessageFromBrowser(int browserIdentifier, const std::string& pageText) {
  communication::ClientMonitorRegistry::Instance().postFromAnyThread(
      [browserIdentifier, pageText](communication::AbstractMonitor* monitor) {
        if (auto* receiver = dynamic_cast<MessagesFromJSMonitor*>(monitor))
          receiver->handleMessageFromJs(browserIdentifier, pageText);
      });
}

void MessagesFromJSPublisher::publishTopFrameLoaded(int browserIdentifier) {
  communication::ClientMonitorRegistry::Instance().postFromAnyThread(
      [browserIdentifier](communication::AbstractMonitor* monitor) {
        if (auto* receiver = dynamic_cast<MessagesFromJSMonitor*>(monitor))
          receiver->handleTopFrameLoaded(browserIdentifier);
      });
}

WebViewInterfaceCef::WebViewInterfaceCef(scoped_refptr<CefBrowser> browser,
                                         std::shared_ptr<browser::TCefIPCBrowser> ipc)
    : browser_(std::move(browser)), ipc_(std::move(ipc)) {}

WebViewInterfaceCef::~WebViewInterfaceCef() = default;

bool WebViewInterfaceCef::isOwnBrowser(const scoped_refptr<CefBrowser>& browser) const {
  return browser && browser_ && browser->GetIdentifier() == browser_->GetIdentifier();
}

void WebViewInterfaceCef::handleSendToJs(scoped_refptr<CefBrowser> browser, const std::string& json) {
  if (isOwnBrowser(browser) && ipc_) ipc_->dispatchSendToRenderer(browser_, json);
}

void WebViewInterfaceCef::handleInjectIntoJs(scoped_refptr<CefBrowser> browser, const std::string& id,
                                             const std::string& data) {
  if (isOwnBrowser(browser) && ipc_) ipc_->dispatchInjectIntoRenderer(browser_, id, data);
}

void WebViewInterfaceCef::onDocumentReady(const scoped_refptr<CefBrowser>& browser) {
  if (browser) publishTopFrameLoaded(browser->GetIdentifier());
}

void WebViewInterfaceCef::onMessageFromBrowser(const scoped_refptr<CefBrowser>& browser, const std::string& pageText) {
  if (browser) publishMessageFromBrowser(browser->GetIdentifier(), pageText);
}

void WebViewInterfaceCef::onMessageFromRenderedReceived(browser::BrowserMessage& message) {
  if (!message.message || !message.browser) return;
  const auto arguments = message.message->GetArgumentList();
  const auto kind = arguments->GetString(1);
  if (kind == browser::TCefIPC::DOCUMENT_READY) {
    onDocumentReady(message.browser);
  } else if (kind == browser::TCefIPC::MESSAGE_CLIENT) {
    onMessageFromBrowser(message.browser, arguments->GetString(2));
  }
}

}  // namespace tavrel::frontend_communication::legacy
