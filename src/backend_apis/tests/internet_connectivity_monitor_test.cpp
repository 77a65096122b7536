#include <atomic>

#include <gtest/gtest.h>

#include "backend_apis/internet_connectivity_monitor.h"
#include "communication/client_actions.h"
#include "communication/client_monitor_registry.h"

namespace tavrel::backend_apis {
namespace {

using namespace std::chrono_literals;
using communication::InternetConnectivityChangedAction;
using connectivity::ApiStatus;

class ManualClock : public fundamentals::SteadyClock {
public:
  std::chrono::steady_clock::time_point now() const override { return start_ + offset; }
  std::chrono::milliseconds offset{0};

private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ConnectivityRecorder : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const InternetConnectivityChangedAction& action) override {
    published.emplace_back(action.isConnected(), action.sinceLastOnline());
  }
  std::vector<std::pair<bool, std::chrono::milliseconds>> published;
};

class InternetConnectivityMonitorTest : public testing::Test {
protected:
  std::vector<std::pair<bool, std::chrono::milliseconds>> drain() {
    communication::ClientMonitorRegistry::Instance().serviceCalls();
    return std::exchange(recorder_.published, {});
  }

  ManualClock clock_;
  ConnectivityRecorder recorder_;
};

TEST_F(InternetConnectivityMonitorTest, GoingOfflineStartsTheCountAndComingBackReportsIt) {
  InternetConnectivityMonitor monitor(true, ApiStatus::Online, clock_);
  EXPECT_TRUE(drain().empty());
  monitor.setApiStatus(ApiStatus::Offline);
  monitor.setApiStatus(ApiStatus::Offline);
  EXPECT_EQ((std::vector<std::pair<bool, std::chrono::milliseconds>>{{false, 0ms}}), drain());
  clock_.offset += 4500ms;
  monitor.setNetworkInterfaceAvailable(false);
  monitor.setApiStatus(ApiStatus::Online);
  EXPECT_TRUE(drain().empty());
  monitor.setNetworkInterfaceAvailable(true);
  EXPECT_EQ((std::vector<std::pair<bool, std::chrono::milliseconds>>{{true, 4500ms}}), drain());
  clock_.offset += 1000ms;
  monitor.setApiStatus(ApiStatus::Unknown);
  EXPECT_EQ((std::vector<std::pair<bool, std::chrono::milliseconds>>{{false, 0ms}}), drain());
}

TEST_F(InternetConnectivityMonitorTest, AMonitorBuiltOfflineReportsZeroOnItsFirstWayOnline) {
  InternetConnectivityMonitor monitor(false, ApiStatus::Unknown, clock_);
  monitor.setApiStatus(ApiStatus::Unknown);
  EXPECT_TRUE(drain().empty());
  EXPECT_FALSE(monitor.isOnline());
  clock_.offset += 3000ms;
  monitor.setApiStatus(ApiStatus::Online);
  EXPECT_TRUE(monitor.isApiOnline());
  monitor.setNetworkInterfaceAvailable(true);
  EXPECT_EQ((std::vector<std::pair<bool, std::chrono::milliseconds>>{{true, 0ms}}), drain());
}

}  // namespace
}  // namespace tavrel::backend_apis
