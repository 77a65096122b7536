#include "user_library/library_backend_updates.h"

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "external_platforms/plugin_actions.h"
#include "json/object.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library::internals {
namespace {

using backend_apis::testing_support::BackendApiTest;
using backend_apis::testing_support::thrownMessage;
using fundamentals::GameReleaseKey;
using test_support::CannedResponse;

TAVREL_QT_APPLICATION_FOR_TESTS();

const std::string batchesPath = "/users/7/platforms/xboxone/external_releases";

std::vector<GameReleaseInformation> numberedInformations(std::size_t count) {
  std::vector<GameReleaseInformation> informations;
  for (std::size_t index = 0; index < count; ++index) {
    GameReleaseInformation information(GameReleaseKey("xboxone_" + std::to_string(index)));
    if (index % 2 == 0) information.owned.set(true);
    if (index == 1) information.subscriptions.set({{"pass"}});
    if (index == 3) information.subscriptions.set(std::vector<external_platforms_fundamentals::SubscriptionName>{});
    informations.push_back(std::move(information));
  }
  return informations;
}

class LibraryBackendUpdatesTest : public BackendApiTest {
protected:
  TavrelLibraryApi api_{*manager_, abort_};
};

TEST_F(LibraryBackendUpdatesTest, InformationsGoOutInBatchesOf200AndTheSentOwnershipIsListed) {
  backend_.route("POST", batchesPath, CannedResponse{.status = 201});
  const auto informations = numberedInformations(201);
  const auto sent = run([&] { return uploadOwnershipInBatches(api_, informations, nullptr); });
  ASSERT_EQ(backend_.requests().size(), 2u);
  EXPECT_EQ(json::Array<json::Object>::parse(backend_.requests()[0].body)->size(), 200u);
  EXPECT_EQ(json::Array<json::Object>::parse(backend_.requests()[1].body)->size(), 1u);
  EXPECT_EQ(sent.owned.size(), 101u);
  EXPECT_EQ(sent.subscribed, (std::vector<GameReleaseKey>{GameReleaseKey("xboxone_1")}));
}

TEST_F(LibraryBackendUpdatesTest, AFailingSecondBatchStopsTheUploadUnderAHeldLock) {
  std::atomic<int> calls{0};
  backend_.route("POST", batchesPath, [&](const test_support::RecordedRequest&) {
    return CannedResponse{.status = ++calls == 2 ? 500 : 201};
  });
  const auto informations = numberedInformations(450);
  auto hold = api_.lockForWriting();
  const auto message = thrownMessage([&] { run([&] { uploadOwnershipInBatches(api_, informations, &hold); }); });
  EXPECT_EQ(calls.load(), 2);
  EXPECT_EQ(message.rfind("Error while uploading ownership of games in batch. Batch content: 'xboxone_200', ", 0), 0u)
      << message;
  EXPECT_NE(message.find("'xboxone_399'. Error: "), std::string::npos);
  EXPECT_EQ(quotedKeyList({}), "''");
}

class FinishedImportMonitor : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const external_platforms::SubscriptionLibraryOperationsFinishedAction& action) override {
    platforms.push_back(action.platform().str());
  }
  std::vector<std::string> platforms;
};

TEST(LibraryWatcherTest, TheLastCopyAnnouncesTheFinishedImportOnce) {
  FinishedImportMonitor monitor;
  auto watcher = std::make_shared<LibraryWatcher>(fundamentals::SupportedPlatform("xboxone"));
  auto copy = watcher;
  watcher.reset();
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_TRUE(monitor.platforms.empty());
  copy.reset();
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_EQ(monitor.platforms, (std::vector<std::string>{"xboxone"}));
}

}  // namespace
}  // namespace tavrel::user_library::internals
