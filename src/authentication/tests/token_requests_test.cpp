#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QUrlQuery>

#include "authentication/token_requests.h"
#include "fundamentals/abort_signal.h"
#include "http/http_client_manager.h"
#include "http/http_request.h"
#include "http/tests/http_test_support.h"
#include "preferences/configuration_provider.h"
#include "tests/support/log_capture.h"

namespace tavrel::authentication {
namespace {

using http::AuthenticationTokens;
using http::testing_support::runOffMainThread;
using test_support::CannedResponse;
using test_support::TestBackend;
using testing::HasSubstr;
using testing::Not;

TAVREL_QT_APPLICATION_FOR_TESTS();
[[maybe_unused]] const bool logging = test_support::startTestLoggerBeforeTests({});

constexpr const char* clientSecret = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string completeTokens =
    R"({"access_token":"access-1","refresh_token":"refresh-1","expires_in":3600,"user_id":42,"session_id":"s-1"})";

class TokenRequestsTest : public testing::Test {
protected:
  TokenRequestsTest() {
    ::setenv("TAVREL_CLIENT_ID", "12345678901234567", 1);
    ::setenv("TAVREL_CLIENT_SECRET", clientSecret, 1);
    http::testing_support::pointServicesAt(backend_, {"auth", "users", "embed"});
  }

  QUrlQuery lastQuery(const std::string& path) const {
    return QUrlQuery(QString::fromStdString(backend_.requests(path).back().query));
  }

  AuthenticationTokens refresh(const fundamentals::Optional<std::string>& sessionId = fundamentals::nullopt) {
    return runOffMainThread(
        [&] { return refreshAccessToken(*manager_, "stored-refresh", "12345678901234567", clientSecret, sessionId); });
  }

  SignInResult exchange(const fundamentals::Optional<std::string>& sessionId = fundamentals::nullopt) {
    return runOffMainThread(
        [&] { return internals::exchangeAuthorizationCode(*manager_, "the-code", sessionId, abort_); });
  }

  TestBackend backend_{TestBackend::Scheme::Https};
  std::unique_ptr<http::HttpClientManager> manager_ = http::testing_support::makeTestManager();
  fundamentals::AbortSignal abort_;
};

TEST_F(TokenRequestsTest, TheCodeExchangeCarriesItsParametersAndTheRedirectDecodesOnce) {
  backend_.route("GET", "/token", CannedResponse{.body = completeTokens});
  exchange();
  auto query = lastQuery("/token");
  EXPECT_EQ(6, query.queryItems().size());
  EXPECT_EQ("authorization_code", query.queryItemValue("grant_type"));
  EXPECT_EQ("the-code", query.queryItemValue("code"));
  EXPECT_EQ(clientSecret, query.queryItemValue("client_secret").toStdString());
  const auto embed = preferences::ConfigurationProvider::instance().embedHost(false);
  EXPECT_EQ("https://" + embed + "/on_login_success?origin=client",
            query.queryItemValue("redirect_uri", QUrl::FullyDecoded).toStdString());
  exchange(std::string("session-9"));
  query = lastQuery("/token");
  EXPECT_EQ(7, query.queryItems().size());
  EXPECT_EQ("session-9", query.queryItemValue("session_id"));
}

TEST_F(TokenRequestsTest, AnExchangeSignsInOnlyWithACompleteAnswer) {
  struct Case {
    CannedResponse answer;
    std::int32_t status;
  };
  const std::vector<Case> cases = {
      {{.body = completeTokens + " "}, SignInResult::signedIn},
      {{.body = R"({"access_token":"a","expires_in":3600,"user_id":42})"}, SignInResult::failed},
      {{.body = "not json"}, SignInResult::failed},
      {{.status = 401, .body = R"({"error":"denied"})"}, SignInResult::failed},
  };
  for (const auto& [answer, status] : cases) {
    backend_.route("GET", "/token", answer);
    const auto result = exchange();
    EXPECT_EQ(status, result.status) << answer.body;
    if (status == SignInResult::signedIn) {
      EXPECT_EQ("access-1", result.accessToken);
      EXPECT_EQ("refresh-1", result.refreshToken);
      EXPECT_EQ(42u, result.userId);
      EXPECT_EQ(3600u, result.expiresIn);
      EXPECT_EQ("s-1", result.sessionId);
    }
  }
}

TEST_F(TokenRequestsTest, RefreshAnswersMapToTokenStatuses) {
  using Status = AuthenticationTokens::Status;
  const std::vector<std::pair<CannedResponse, Status>> cases = {
      {{.body = completeTokens}, Status::Success},
      {{.body = R"({"access_token":"a","refresh_token":"r","expires_in":1,"user_id":4})"}, Status::Error},
      {{.status = 403, .body = R"({"error":"no"})"}, Status::Denied},
      {{.status = 401, .body = R"({"error":"no"})"}, Status::Error},
      {{.status = 400, .body = completeTokens}, Status::InvalidRequest},
      {{.body = "<html>"}, Status::Error},
      {{.body = completeTokens, .failure = CannedResponse::Failure::CutOff}, Status::TimedOut},
  };
  for (const auto& [answer, status] : cases) {
    backend_.clearRequests();
    backend_.route("GET", "/token", answer);
    const auto tokens = refresh();
    EXPECT_EQ(status, tokens.status()) << answer.body;
    EXPECT_EQ(1u, backend_.requestCount()) << answer.body;
  }
  backend_.route("GET", "/token", CannedResponse{.body = completeTokens});
  const auto tokens = refresh(std::string("s-1"));
  EXPECT_EQ("refresh-1", tokens.refreshToken());
  EXPECT_EQ(42u, tokens.userId());
  EXPECT_EQ(std::chrono::seconds(3600), tokens.expiresIn());
  EXPECT_EQ(5, lastQuery("/token").queryItems().size());
  EXPECT_EQ("application/json", backend_.requests("/token").back().header("Accept").value_or(""));
}

TEST_F(TokenRequestsTest, TokensAndTheClientSecretNeverReachTheLog) {
  test_support::LogCapture log;
  backend_.route("GET", "/token", CannedResponse{.status = 400, .body = completeTokens});
  refresh();
  backend_.route("GET", "/token", CannedResponse{.status = 500, .body = completeTokens});
  exchange();
  EXPECT_THAT(log.lines(), Not(HasSubstr(clientSecret)));
  EXPECT_THAT(log.lines(), Not(HasSubstr("refresh-1")));
  EXPECT_THAT(log.lines(), Not(HasSubstr("access-1")));
}

TEST_F(TokenRequestsTest, UserDetailsAreReadUnlessTheAccountIsNotEnabled) {
  struct Case {
    std::string body;
    bool resolved;
    bool hiddenEmail;
    std::string userName;
    std::string avatar;
  };
  const std::vector<Case> cases = {
      {R"({"username":"ann","avatar":"a.png","tags":["beta"]})", true, false, "ann", "a.png"},
      {R"({"username":"ann","tags":"hidden_email"})", true, false, "ann", ""},
      {R"({"username":"ann","tags":["hidden_email"]})", false, true, "", ""},
      {R"({"id":42})", false, false, "", ""},
      {"not json", false, false, "", ""},
  };
  for (const auto& test : cases) {
    backend_.route("GET", "/users/42", CannedResponse{.body = test.body});
    SignInResult result;
    result.userId = 42;
    result.accessToken = "own-token";
    const bool resolved =
        runOffMainThread([&] { return internals::resolveUserDataWithOwnToken(*manager_, result, abort_); });
    EXPECT_EQ(test.resolved, resolved) << test.body;
    EXPECT_EQ(test.resolved ? SignInResult::signedIn : SignInResult::failed, result.status) << test.body;
    EXPECT_EQ(test.hiddenEmail, result.hiddenEmail) << test.body;
    EXPECT_EQ(test.userName, result.userName) << test.body;
    EXPECT_EQ(test.avatar, result.avatar) << test.body;
  }
  EXPECT_EQ("Bearer own-token", backend_.requests("/users/42").back().header("Authorization").value_or(""));
}

}  // namespace
}  // namespace tavrel::authentication
