#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <Poco/Delegate.h>
#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include "communication/client_monitor_registry.h"
#include "frontend_communication/command_handler.h"
#include "frontend_communication/legacy/web_view_interface_cef.h"
#include "frontend_communication/message_from_browser_dispatcher.h"
#include "frontend_communication/message_sender.h"
#include "tests/support/page_stand_in.h"

namespace tavrel::frontend_communication::legacy {
namespace {

using communication::ClientMonitorRegistry;
using Calls = std::vector<std::pair<int, std::string>>;

// The browser manager's part: what reaches the bus from the renderers.
class BrowserManagerStandIn : public MessagesFromJSMonitor {
public:
  void handleMessageFromJs(int browserIdentifier, const std::string& pageText) override {
    calls.emplace_back(browserIdentifier, pageText);
    if (onText) onText(browserIdentifier, pageText);
  }
  void handleTopFrameLoaded(int browserIdentifier) override { calls.emplace_back(browserIdentifier, "<loaded>"); }
  Calls calls;
  std::function<void(int, const std::string&)> onText;
};

// How a page controller's sender reaches the bridges: a request on the bus for its browser.
class PageOfBrowser : public MessageSender {
public:
  explicit PageOfBrowser(scoped_refptr<CefBrowser> browser) : browser_(std::move(browser)) {}
  void publishToJs(const std::string& json) override {
    ClientMonitorRegistry::Instance().push([browser = browser_, json](communication::AbstractMonitor* monitor) {
      if (auto* bridge = dynamic_cast<MessagesToJSMonitor*>(monitor)) bridge->handleSendToJs(browser, json);
    });
  }

private:
  scoped_refptr<CefBrowser> browser_;
};

class EchoHandler : public CommandHandler {
public:
  using CommandHandler::CommandHandler;
  void registerMessageFromBrowserCallbacks(CallbackMap& callbacks) override {
    callbacks[BrowserMessageFilter::ForCommand("Echo")] = [this](PageArguments arguments) {
      messageSender().publishToJs(R"({"Arguments":{"said":")" + arguments->getValue<std::string>("text") +
                                  R"("},"Command":"Echoed"})");
    };
  }
};

struct Browser {
  Browser(test_support::FakeRendererIpc& renderers, int identifier)
      : cef(renderers.makeBrowser(identifier)),
        ipc(std::make_shared<browser::TCefIPCBrowser>()),
        bridge(std::make_unique<WebViewInterfaceCef>(cef, ipc)) {
    renderers.attach(*cef, ipc);
    ipc->messageEvent += Poco::delegate(bridge.get(), &WebViewInterfaceCef::onMessageFromRenderedReceived);
  }
  ~Browser() { ipc->messageEvent -= Poco::delegate(bridge.get(), &WebViewInterfaceCef::onMessageFromRenderedReceived); }
  scoped_refptr<CefBrowser> cef;
  std::shared_ptr<browser::TCefIPCBrowser> ipc;
  std::unique_ptr<WebViewInterfaceCef> bridge;
};

// Services the bus on this (the owner) thread until the condition holds, at most a few seconds.
template <typename Condition>
bool serviceUntil(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (true) {
    ClientMonitorRegistry::Instance().serviceCalls();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class PageBridge : public testing::Test {
protected:
  void SetUp() override { ClientMonitorRegistry::Instance().serviceCalls(); }
  std::shared_ptr<test_support::FakeRendererIpc> renderers_ = test_support::FakeRendererIpc::create();
};

TEST_F(PageBridge, TextsPassBothWaysBetweenTwoBrowsers) {
  Browser first(*renderers_, 1);
  Browser second(*renderers_, 2);
  BrowserManagerStandIn manager;
  std::map<int, std::unique_ptr<PageOfBrowser>> pages;
  std::map<int, std::unique_ptr<EchoHandler>> handlers;
  std::map<int, MessageFromBrowserDispatcher> dispatchers;
  for (auto* browser : {&first, &second}) {
    const int id = browser->cef->GetIdentifier();
    pages[id] = std::make_unique<PageOfBrowser>(browser->cef);
    handlers[id] = std::make_unique<EchoHandler>(*pages[id]);
    dispatchers[id].registerPageHandler(*handlers[id]);
  }
  manager.onText = [&](int id, const std::string& text) { dispatchers.at(id).dispatch(text); };

  test_support::FakeRendererThread firstPage(first.cef, {R"({"Command":"Echo","Arguments":{"text":"one"}})"});
  test_support::FakeRendererThread secondPage(second.cef, {R"({"Command":"Echo","Arguments":{"text":"two"}})",
                                                           R"({"Command":"Echo","Arguments":{"text":"three"}})"});
  firstPage.join();
  secondPage.join();
  ASSERT_TRUE(
      serviceUntil([&] { return renderers_->sentTexts(2).size() == 2 && renderers_->sentTexts(1).size() == 1; }));

  EXPECT_EQ(renderers_->sentTexts(1), (std::vector<std::string>{R"({"Arguments":{"said":"one"},"Command":"Echoed"})"}));
  EXPECT_EQ(renderers_->sentTexts(2),
            (std::vector<std::string>{R"({"Arguments":{"said":"two"},"Command":"Echoed"})",
                                      R"({"Arguments":{"said":"three"},"Command":"Echoed"})"}));
  Calls fromSecond;
  for (const auto& call : manager.calls)
    if (call.first == 2) fromSecond.push_back(call);
  EXPECT_EQ(fromSecond, (Calls{{2, "<loaded>"},
                               {2, R"({"Command":"Echo","Arguments":{"text":"two"}})"},
                               {2, R"({"Command":"Echo","Arguments":{"text":"three"}})"}}));
}

TEST_F(PageBridge, RendererTextsWaitForTheOwnerThreadAndOtherKindsAreIgnored) {
  Browser page(*renderers_, 5);
  BrowserManagerStandIn manager;
  browser::BrowserMessage unknown{page.cef, browser::makeProcessMessage(*page.cef, "somethingElse", {"x"})};
  page.ipc->messageEvent.notify(this, unknown);
  test_support::FakeRendererThread renderer(page.cef, {"first", "second"}, "file:///login.html");
  renderer.join();
  EXPECT_TRUE(manager.calls.empty());
  ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_EQ(manager.calls, (Calls{{5, "<loaded>"}, {5, "first"}, {5, "second"}}));
}

TEST_F(PageBridge, OnlyTheNamedBrowsersBridgeSendsOrInjects) {
  Browser first(*renderers_, 1);
  Browser second(*renderers_, 2);
  auto stranger = renderers_->makeBrowser(9);
  first.bridge->handleSendToJs(second.cef, "not mine");
  first.bridge->handleSendToJs(nullptr, "nobody");
  second.bridge->handleSendToJs(stranger, "nobody either");
  second.bridge->handleSendToJs(second.cef, "mine");
  second.bridge->handleInjectIntoJs(first.cef, "id", "not mine");
  first.bridge->handleInjectIntoJs(first.cef, "id", "data");
  EXPECT_TRUE(renderers_->sentTexts(1).empty());
  EXPECT_EQ(renderers_->sentTexts(2), (std::vector<std::string>{"mine"}));
  EXPECT_TRUE(renderers_->sentTexts(9).empty());
  EXPECT_EQ(renderers_->injections(1), (std::vector<test_support::FakeRendererIpc::Injection>{{"id", "data"}}));
  EXPECT_TRUE(renderers_->injections(2).empty());
}

}  // namespace
}  // namespace tavrel::frontend_communication::legacy
