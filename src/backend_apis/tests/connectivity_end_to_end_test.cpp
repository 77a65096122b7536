#include <gtest/gtest.h>

#include "authentication/online_state_monitor.h"
#include "backend_apis/internet_connectivity_monitor.h"
#include "communication/client_monitor_registry.h"
#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"

namespace tavrel::backend_apis {
namespace {

using namespace std::chrono_literals;
using authentication::OnlineState;
using test_support::CannedResponse;
using test_support::TestBackend;

TAVREL_QT_APPLICATION_FOR_TESTS();

// The checker's API answers reach the online state through the connectivity monitor and the bus.
TEST(ConnectivityEndToEnd, ASignedInUserGoesOfflineAndComesBackOnlineWithTheStoreApi) {
  TestBackend backend(TestBackend::Scheme::Https);
  http::testing_support::pointServicesAt(backend, {"api-status"});
  const std::string statusPath = "/desktop-tavrel-client/config.json";
  auto manager = http::testing_support::makeTestManager();
  auto& onlineState = authentication::OnlineStateMonitor::instance();
  onlineState.initialize(true);
  InternetConnectivityMonitor monitor(true, connectivity::ApiStatus::Unknown);
  connectivity::InternetConnectivityChecker checker(*manager, preferences::Intervals::Fixed, 5s);
  QObject::connect(&checker, &connectivity::InternetConnectivityChecker::apiStatusChecked,
                   [&](connectivity::ApiStatus status) { monitor.setApiStatus(status); });

  const auto checkUntil = [&](OnlineState expected) {
    checker.forceApiStatusCheck();
    return http::testing_support::processEventsUntil(
        [&] {
          checker.processData();
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          return onlineState.state() == expected;
        },
        10s);
  };
  backend.route("GET", statusPath, CannedResponse{.body = R"({"status":"online"})"});
  EXPECT_TRUE(checkUntil(OnlineState::Online));
  backend.route("GET", statusPath, CannedResponse{.body = R"({"status":"offline"})"});
  EXPECT_TRUE(checkUntil(OnlineState::AuthorizedOffline));
  EXPECT_FALSE(monitor.isOnline());
  backend.route("GET", statusPath, CannedResponse{.body = R"({"status":"online"})"});
  EXPECT_TRUE(checkUntil(OnlineState::Online));
  checker.shutdown();
}

}  // namespace
}  // namespace tavrel::backend_apis
