#include <atomic>
#include <cstdlib>

#include <gtest/gtest.h>
#include <QUrlQuery>

#include "authentication/authenticator.h"
#include "authentication/online_state_monitor.h"
#include "authentication/refresh_token.h"
#include "authentication/token_requests.h"
#include "communication/client_actions.h"
#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"

namespace tavrel::authentication {
namespace {

using namespace std::chrono_literals;
using http::testing_support::processEventsUntil;
using test_support::CannedResponse;
using test_support::RecordedRequest;
using test_support::TestBackend;

TAVREL_QT_APPLICATION_FOR_TESTS();

const std::string statusPath = "/desktop-tavrel-client/config.json";

class ManualClock : public fundamentals::SteadyClock {
public:
  std::chrono::steady_clock::time_point now() const override { return start_ + std::chrono::seconds(offset_.load()); }
  void advance(std::chrono::seconds by) { offset_ += by.count(); }

private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::atomic<std::int64_t> offset_{0};
};

// The token endpoint hands out numbered tokens; the users service knows user 42.
class AuthenticatorTest : public testing::Test {
protected:
  AuthenticatorTest() {
    ::setenv("TAVREL_CLIENT_ID", "12345678901234567", 1);
    ::setenv("TAVREL_CLIENT_SECRET", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", 1);
    http::testing_support::pointServicesAt(backend_, {"auth", "users", "embed", "api-status"});
    backend_.route("GET", "/token", [this](const RecordedRequest& request) {
      if (tokenStatus_ != 200) return CannedResponse{.status = tokenStatus_, .body = R"({"error":"invalid"})"};
      const auto grant = QUrlQuery(QString::fromStdString(request.query)).queryItemValue("grant_type").toStdString();
      const auto number = std::to_string(++issued_);
      return CannedResponse{.body = R"({"access_token":"access-)" + number + R"(","refresh_token":"refresh-)" + number +
                                    R"(","expires_in":3600,"user_id":42,"session_id":"s","token_type":"bearer"})"};
    });
    backend_.route("GET", "/users/42", CannedResponse{.body = R"({"username":"ann","avatar":"ann.png"})"});
    backend_.route("GET", statusPath, CannedResponse{.body = R"({"status":"online"})"});
    QObject::connect(
        &authenticator_, &Authenticator::signInFinished,
        [this](AuthenticationMethod method, const SignInResult& result) { finished_.emplace_back(method, result); });
    QObject::connect(&authenticator_, &Authenticator::accessTokenRefreshed,
                     [this](const http::AuthenticationTokens&) { ++refreshed_; });
    QObject::connect(&authenticator_, &Authenticator::signOutFinished, [this] { ++signedOut_; });
  }

  ~AuthenticatorTest() override {
    authenticator_.shutdown(true);
    ZarnRefreshToken(loginName).remove();
  }

  bool pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return processEventsUntil(
        [&] {
          authenticator_.serviceCalls();
          return done();
        },
        timeout);
  }

  static std::string loginName() { return "authenticator-test"; }

  TestBackend backend_{TestBackend::Scheme::Https};
  std::unique_ptr<http::HttpClientManager> manager_ = http::testing_support::makeTestManager(refreshAccessToken);
  ManualClock clock_;
  Authenticator authenticator_{*manager_, [] {}, std::make_unique<ZarnRefreshToken>(loginName), clock_};
  std::atomic<int> tokenStatus_{200};
  std::atomic<int> issued_{0};
  std::vector<std::pair<AuthenticationMethod, SignInResult>> finished_;
  int refreshed_ = 0;
  int signedOut_ = 0;
};

TEST_F(AuthenticatorTest, AnAuthorizationCodeSignsInAndKeepsTheRefreshToken) {
  authenticator_.signInWithAuthorizationCode("code-1");
  ASSERT_TRUE(pump([&] { return !finished_.empty(); }));
  const auto& [method, result] = finished_.front();
  EXPECT_EQ(AuthenticationMethod::AuthorizationCode, method);
  EXPECT_EQ(SignInResult::signedIn, result.status);
  EXPECT_EQ("ann", result.userName);
  EXPECT_TRUE(manager_->isSignedIn());
  EXPECT_EQ("access-1", manager_->accessToken());
  EXPECT_EQ("refresh-1", authenticator_.storedRefreshToken());
}

TEST_F(AuthenticatorTest, AnAccountThatNeverFinishedSigningUpGetsNoTokensInTheManager) {
  backend_.route("GET", "/users/42", CannedResponse{.body = R"({"username":"ann","tags":["hidden_email"]})"});
  authenticator_.signInWithAuthorizationCode("code-1");
  ASSERT_TRUE(pump([&] { return !finished_.empty(); }));
  EXPECT_EQ(SignInResult::failed, finished_.front().second.status);
  EXPECT_TRUE(finished_.front().second.hiddenEmail);
  EXPECT_FALSE(manager_->isSignedIn());
  EXPECT_FALSE(authenticator_.persistedRefreshTokenExists());
}

TEST_F(AuthenticatorTest, TheStoredRefreshTokenSignsInWhenTheApiIsOnline) {
  EXPECT_THROW(authenticator_.signInWithPersistedRefreshToken(), error_handling::TracedError);
  authenticator_.signInWithExternalRefreshToken("refresh-0");
  ASSERT_TRUE(pump([&] { return !finished_.empty(); }));
  EXPECT_EQ(AuthenticationMethod::PersistedRefreshToken, finished_.front().first);
  EXPECT_EQ(SignInResult::signedIn, finished_.front().second.status);
  EXPECT_TRUE(manager_->isSignedIn());
  EXPECT_EQ("refresh-1", authenticator_.storedRefreshToken());
  EXPECT_EQ("refresh-0",
            QUrlQuery(QString::fromStdString(backend_.requests("/token").at(0).query)).queryItemValue("refresh_token"));

  backend_.route("GET", statusPath, CannedResponse{.body = R"({"status":"maintenance"})"});
  authenticator_.signInWithPersistedRefreshToken();
  ASSERT_TRUE(pump([&] { return finished_.size() == 2; }));
  EXPECT_EQ(SignInResult::failed, finished_.back().second.status);
  EXPECT_EQ(1u, backend_.requests("/token").size());
}

TEST_F(AuthenticatorTest, TheAccessTokenIsRefreshedAtThreeQuartersOfItsLifetime) {
  authenticator_.signInWithAuthorizationCode("code-1");
  ASSERT_TRUE(pump([&] { return !finished_.empty(); }));
  clock_.advance(2699s);
  authenticator_.serviceCalls();
  EXPECT_FALSE(pump([&] { return refreshed_ > 0; }, 300ms));
  clock_.advance(1s);
  ASSERT_TRUE(pump([&] { return refreshed_ == 1; }));
  EXPECT_EQ("access-2", manager_->accessToken());
  EXPECT_EQ("refresh-2", authenticator_.storedRefreshToken());
}

TEST_F(AuthenticatorTest, AFailedRefreshIsRetriedAfterADoublingPause) {
  authenticator_.signInWithAuthorizationCode("code-1");
  ASSERT_TRUE(pump([&] { return !finished_.empty(); }));
  tokenStatus_ = 400;
  clock_.advance(2700s);
  ASSERT_TRUE(pump([&] { return backend_.requests("/token").size() == 2; }));
  EXPECT_FALSE(pump([&] { return backend_.requests("/token").size() > 2; }, 500ms));
  clock_.advance(Authenticator::firstRefreshBackOff);
  ASSERT_TRUE(pump([&] { return backend_.requests("/token").size() == 3; }));
  // The second failure doubles the pause: nothing for 30 s.
  EXPECT_FALSE(pump([&] { return backend_.requests("/token").size() > 3; }, 500ms));
  clock_.advance(Authenticator::firstRefreshBackOff);
  EXPECT_FALSE(pump([&] { return backend_.requests("/token").size() > 3; }, 300ms));
  tokenStatus_ = 200;
  clock_.advance(Authenticator::firstRefreshBackOff);
  ASSERT_TRUE(pump([&] { return refreshed_ == 1; }));
}

TEST_F(AuthenticatorTest, LosingTheSignInReachesTheOnlineStateAndTheStoredTokenStays) {
  auto& onlineState = OnlineStateMonitor::instance();
  onlineState.initialize(false);
  QObject::connect(&authenticator_, &Authenticator::signInFinished,
                   [&](AuthenticationMethod, const SignInResult& result) {
                     if (result.status == SignInResult::signedIn) onlineState.handleSignInSuccess();
                   });
  QObject::connect(&authenticator_, &Authenticator::signOutFinished, [&] { onlineState.handleAuthLost(); });
  authenticator_.signInWithAuthorizationCode("code-1");
  ASSERT_TRUE(pump([&] { return !finished_.empty(); }));
  EXPECT_EQ(OnlineState::Online, onlineState.state());

  communication::ActionPublisher().publishAction<communication::InternetConnectivityChangedAction>(false, 0ms);
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_EQ(OnlineState::AuthorizedOffline, onlineState.state());
  communication::ActionPublisher().publishAction<communication::InternetConnectivityChangedAction>(true, 1000ms);
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_EQ(OnlineState::Online, onlineState.state());

  authenticator_.signOut();
  ASSERT_TRUE(pump([&] { return signedOut_ > 0; }));
  EXPECT_EQ(OnlineState::Anonymous, onlineState.state());
  EXPECT_TRUE(authenticator_.persistedRefreshTokenExists());
  authenticator_.clearPersistedCredentials();
  EXPECT_FALSE(authenticator_.persistedRefreshTokenExists());
}

TEST_F(AuthenticatorTest, TheCurrentUserIsReauthenticatedOnlyWhenItsTokenRanOut) {
  EXPECT_FALSE(authenticator_.authenticateCurrentUser());
  authenticator_.signInWithAuthorizationCode("code-1");
  ASSERT_TRUE(pump([&] { return !finished_.empty(); }));
  EXPECT_FALSE(authenticator_.authenticateCurrentUser());
  EXPECT_EQ(1u, backend_.requests("/token").size());
  manager_->clearAuthentication();
  std::vector<connectivity::ApiStatus> statuses;
  QObject::connect(&authenticator_, &Authenticator::apiStatusChecked,
                   [&](connectivity::ApiStatus status) { statuses.push_back(status); });
  backend_.route("GET", statusPath, CannedResponse{.body = R"({"status":"offline"})"});
  EXPECT_TRUE(authenticator_.authenticateCurrentUser());
  ASSERT_TRUE(pump([&] { return !statuses.empty(); }));
  EXPECT_EQ(connectivity::ApiStatus::Offline, statuses.front());
  EXPECT_EQ(1u, finished_.size());
}

}  // namespace
}  // namespace tavrel::authentication
