#include "tests/support/page_stand_in.h"

namespace tavrel::test_support {

using platform::cef::CefBrowser;
using platform::cef::CefProcessMessage;
using platform::cef::CefRefPtr;

std::shared_ptr<FakeRendererIpc> FakeRendererIpc::create() {
  return std::shared_ptr<FakeRendererIpc>(new FakeRendererIpc);
}

CefRefPtr<CefBrowser> FakeRendererIpc::makeBrowser(int identifier) {
  auto browser = std::make_shared<CefBrowser>(identifier, shared_from_this());
  std::lock_guard lock(mutex_);
  browsers_[identifier] = browser;
  return browser;
}

void FakeRendererIpc::attach(const CefBrowser& browser, std::shared_ptr<browser::TCefIPCBrowser> ipc) {
  std::lock_guard lock(mutex_);
  attached_[browser.GetIdentifier()] = std::move(ipc);
}

std::vector<std::string> FakeRendererIpc::sentTexts(int browserIdentifier) const {
  std::lock_guard lock(mutex_);
  const auto found = sent_.find(browserIdentifier);
  return found == sent_.end() ? std::vector<std::string>{} : found->second;
}

std::vector<FakeRendererIpc::Injection> FakeRendererIpc::injections(int browserIdentifier) const {
  std::lock_guard lock(mutex_);
  const auto found = injected_.find(browserIdentifier);
  return found == injected_.end() ? std::vector<Injection>{} : found->second;
}

std::vector<std::string> FakeRendererIpc::malformed() const {
  std::lock_guard lock(mutex_);
  return malformed_;
}

bool FakeRendererIpc::deliver(const CefBrowser& browser, platform::cef::CefProcessId target,
                              CefRefPtr<CefProcessMessage> message) {
  if (target == platform::cef::PID_RENDERER) {
    record(browser, *message);
    return true;
  }
  std::shared_ptr<browser::TCefIPCBrowser> ipc;
  CefRefPtr<CefBrowser> sender;
  {
    std::lock_guard lock(mutex_);
    const auto attached = attached_.find(browser.GetIdentifier());
    if (attached != attached_.end()) ipc = attached->second;
    const auto known = browsers_.find(browser.GetIdentifier());
    if (known != browsers_.end()) sender = known->second.lock();
  }
  if (!ipc || !sender) return false;
  // Like the browser host, on the thread that delivers the message.
  browser::BrowserMessage received{sender, message->Copy()};
  ipc->messageEvent.notify(this, received);
  return true;
}

void FakeRendererIpc::record(const CefBrowser& browser, const CefProcessMessage& message) {
  const auto arguments = message.GetArgumentList();
  const bool addressed =
      arguments->GetInt(0) == browser.GetIdentifier() && arguments->GetString(1) == message.GetName();
  std::lock_guard lock(mutex_);
  if (addressed && message.GetName() == browser::TCefIPC::SEND_TO_JS && arguments->GetSize() == 3) {
    sent_[browser.GetIdentifier()].push_back(arguments->GetString(2));
  } else if (addressed && message.GetName() == browser::TCefIPC::INJECT_JS && arguments->GetSize() == 4) {
    injected_[browser.GetIdentifier()].emplace_back(arguments->GetString(2), arguments->GetString(3));
  } else {
    malformed_.push_back(message.GetName());
  }
}

FakeRendererThread::FakeRendererThread(CefRefPtr<CefBrowser> browser, std::vector<std::string> pageTexts,
                                       std::string url)
    : thread_([browser = std::move(browser), texts = std::move(pageTexts), url = std::move(url)] {
        browser::TCefIPC::SendMessageToBrowserProcess(
            browser, browser::makeProcessMessage(*browser, browser::TCefIPC::DOCUMENT_READY, {url}));
        for (const auto& text : texts)
          browser::TCefIPC::SendMessageToBrowserProcess(
              browser, browser::makeProcessMessage(*browser, browser::TCefIPC::MESSAGE_CLIENT, {text}));
      }) {}

FakeRendererThread::~FakeRendererThread() { join(); }

void FakeRendererThread::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tavrel::test_support
