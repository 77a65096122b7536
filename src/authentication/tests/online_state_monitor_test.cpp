#include <gtest/gtest.h>

#include "authentication/online_state_monitor.h"
#include "communication/client_actions.h"

namespace tavrel::authentication {
namespace {

using communication::ClientMonitorRegistry;
using communication::InternetConnectivityChangedAction;

class StateRecorder : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const communication::ZarnOnlineStateChangedAction& action) override {
    published.push_back(action.newState());
  }
  std::vector<OnlineState> published;
};

class OnlineStateMonitorTest : public testing::Test {
protected:
  OnlineStateMonitorTest() { ClientMonitorRegistry::Instance().serviceCalls(); }

  std::vector<OnlineState> drain() {
    ClientMonitorRegistry::Instance().serviceCalls();
    return std::exchange(recorder_.published, {});
  }

  void connectivity(bool connected) {
    communication::ActionPublisher().publishAction<InternetConnectivityChangedAction>(connected,
                                                                                      std::chrono::milliseconds(0));
  }

  OnlineStateMonitor& monitor_ = OnlineStateMonitor::instance();
  StateRecorder recorder_;
};

TEST_F(OnlineStateMonitorTest, ConnectivityMovesOnlyASignedInUserBetweenOnlineAndAuthorizedOffline) {
  monitor_.initialize(false);
  connectivity(true);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(OnlineState::Offline, monitor_.state());

  monitor_.initialize(true);
  EXPECT_TRUE(monitor_.isUserLoggedIn());
  EXPECT_TRUE(monitor_.isOffline());
  connectivity(true);
  EXPECT_EQ(std::vector<OnlineState>{OnlineState::Online}, drain());
  EXPECT_TRUE(monitor_.isUserLoggedInAndOnline());
  connectivity(false);
  connectivity(false);
  EXPECT_EQ(std::vector<OnlineState>{OnlineState::AuthorizedOffline}, drain());
}

TEST_F(OnlineStateMonitorTest, SignInResultsAndLossOfTheSignIn) {
  monitor_.initialize(false);
  monitor_.handleAuthLost();
  monitor_.handleSignInSuccess();
  monitor_.handleSignInSuccess();
  EXPECT_EQ(std::vector<OnlineState>{OnlineState::Online}, drain());

  monitor_.handleSignInFailure();
  EXPECT_TRUE(monitor_.hasSignInFailed());
  EXPECT_TRUE(drain().empty());
  monitor_.handleAuthLost();
  EXPECT_EQ(std::vector<OnlineState>{OnlineState::Anonymous}, drain());
  EXPECT_FALSE(monitor_.hasSignInFailed());
  EXPECT_FALSE(monitor_.isUserLoggedIn());
  EXPECT_FALSE(monitor_.isOffline());

  monitor_.handleAuthLost();
  connectivity(true);
  EXPECT_TRUE(drain().empty());
  EXPECT_EQ(OnlineState::Anonymous, monitor_.state());
}

TEST(OnlineStateNames, NameEveryStateAndRefuseOtherNumbers) {
  EXPECT_EQ("AuthorizedOffline", fmt::format("{}", OnlineState::AuthorizedOffline));
  EXPECT_EQ("Undefined", fmt::format("{}", OnlineState::Undefined));
  EXPECT_THROW(fmt::format("{}", static_cast<OnlineState>(826)), std::logic_error);
  EXPECT_FALSE(isLoggedIn(OnlineState::Anonymous));
}

}  // namespace
}  // namespace tavrel::authentication
