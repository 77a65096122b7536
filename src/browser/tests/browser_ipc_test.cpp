#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "browser/browser_ipc.h"
#include "tests/support/log_capture.h"
#include "tests/support/page_stand_in.h"

namespace tavrel::browser {
namespace {

using testing::HasSubstr;
using testing::Not;

[[maybe_unused]] const bool browserIpcLogging = test_support::startTestLoggerBeforeTests({"JsDebug"});

TEST(BrowserIpc, SendsAndInjectsOnlyToTheNamedBrowsersRenderer) {
  auto renderers = test_support::FakeRendererIpc::create();
  auto first = renderers->makeBrowser(1);
  auto second = renderers->makeBrowser(2);
  TCefIPCBrowser ipc;
  ipc.dispatchSendToRenderer(second, R"({"Command":"ShowLibrary","Arguments":{}})");
  ipc.dispatchSendToRenderer(second, "");
  ipc.dispatchInjectIntoRenderer(first, "settings", R"({"token":"abcdefghijklmnop"})");
  ipc.dispatchSendToRenderer(nullptr, "lost");

  EXPECT_TRUE(renderers->sentTexts(1).empty());
  EXPECT_EQ(renderers->sentTexts(2), (std::vector<std::string>{R"({"Command":"ShowLibrary","Arguments":{}})", ""}));
  EXPECT_EQ(renderers->injections(1),
            (std::vector<test_support::FakeRendererIpc::Injection>{{"settings", R"({"token":"abcdefghijklmnop"})"}}));
  EXPECT_TRUE(renderers->malformed().empty());
}

TEST(BrowserIpc, InjectionsAreLoggedWithCredentialsMasked) {
  auto renderers = test_support::FakeRendererIpc::create();
  auto browser = renderers->makeBrowser(3);
  TCefIPCBrowser ipc;
  test_support::LogCapture log;
  ipc.dispatchInjectIntoRenderer(browser, "user", R"({"refresh_token":"abcdefghijklmnop","name":"Ann"})");
  EXPECT_THAT(log.lines(), HasSubstr("Injecting data into JS. Id 'user': "));
  EXPECT_THAT(log.lines(), HasSubstr("Ann"));
  EXPECT_THAT(log.lines(), Not(HasSubstr("abcdefghijklmnop")));
}

}  // namespace
}  // namespace tavrel::browser
