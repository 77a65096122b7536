#pragma once
// The page side of the embedded browser, for tests of the native side: a renderer for each
// browser that records every text the browser process sends or injects, and a renderer thread
// that reports a ready document and page texts as a real renderer does.
//
//   auto renderers = FakeRendererIpc::create();
//   auto browser = renderers->makeBrowser(1);
//   auto ipc = std::make_shared<browser::TCefIPCBrowser>();
//   renderers->attach(*browser, ipc);                  // renderer messages arrive on ipc's event
//   FakeRendererThread page(browser, {R"({"Command":"ShowLibrary"})"});
//   page.join();
//   ...
//   renderers->sentTexts(1);                           // every "sendToJS" text for browser 1

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "browser/browser_ipc.h"
#include "platform/cef/cef_types.h"

namespace tavrel::test_support {

class FakeRendererIpc : public platform::cef::CefProcessMessageSink,
                        public std::enable_shared_from_this<FakeRendererIpc> {
public:
  using Injection = std::pair<std::string, std::string>;

  static std::shared_ptr<FakeRendererIpc> create();

  // A browser whose renderer is this object.
  platform::cef::CefRefPtr<platform::cef::CefBrowser> makeBrowser(int identifier);
  // Messages that the browser's renderer sends reach the browser process on this object's event.
  void attach(const platform::cef::CefBrowser& browser, std::shared_ptr<browser::TCefIPCBrowser> ipc);

  // What reached each browser's renderer, in order; safe from any thread.
  std::vector<std::string> sentTexts(int browserIdentifier) const;
  std::vector<Injection> injections(int browserIdentifier) const;
  // Renderer-bound messages of another name, or with a layout that does not match their name.
  std::vector<std::string> malformed() const;

  bool deliver(const platform::cef::CefBrowser& browser, platform::cef::CefProcessId target,
               platform::cef::CefRefPtr<platform::cef::CefProcessMessage> message) override;

private:
  FakeRendererIpc() = default;

  void record(const platform::cef::CefBrowser& browser, const platform::cef::CefProcessMessage& message);

  mutable std::mutex mutex_;
  std::map<int, std::weak_ptr<platform::cef::CefBrowser>> browsers_;
  std::map<int, std::shared_ptr<browser::TCefIPCBrowser>> attached_;
  std::map<int, std::vector<std::string>> sent_;
  std::map<int, std::vector<Injection>> injected_;
  std::vector<std::string> malformed_;
};

// A real thread that sends "documentReady" for the page's address and then one "messageClient"
// per text, in order, through the browser to the browser process.
class FakeRendererThread {
public:
  FakeRendererThread(platform::cef::CefRefPtr<platform::cef::CefBrowser> browser, std::vector<std::string> pageTexts,
                     std::string url = "file:///main.html");
  FakeRendererThread(const FakeRendererThread&) = delete;
  FakeRendererThread& operator=(const FakeRendererThread&) = delete;
  ~FakeRendererThread();
  void join();

private:
  std::thread thread_;
};

}  // namespace tavrel::test_support
