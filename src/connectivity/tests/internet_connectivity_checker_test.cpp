#include <gtest/gtest.h>

#include "connectivity/internet_connectivity_checker.h"
#include "fundamentals/abort_signal.h"
#include "http/http_client_manager.h"
#include "http/synchronous_request.h"
#include "http/tests/http_test_support.h"

namespace tavrel::connectivity {
namespace {

using namespace std::chrono_literals;
using http::testing_support::processEventsUntil;
using http::testing_support::runOffMainThread;
using test_support::CannedResponse;
using test_support::TestBackend;

TAVREL_QT_APPLICATION_FOR_TESTS();

const std::string statusPath = "/desktop-tavrel-client/config.json";

class ConnectivityCheckerTest : public testing::Test {
protected:
  ConnectivityCheckerTest() { http::testing_support::pointServicesAt(backend_, {"api-status"}); }

  fundamentals::Optional<ApiStatus> resolve() {
    return runOffMainThread(
        [&] { return resolveHttpApiStatus(*manager_, abort_, http::RetryPolicy::SingleAttempt, 5s); });
  }

  TestBackend backend_{TestBackend::Scheme::Https};
  std::unique_ptr<http::HttpClientManager> manager_ = http::testing_support::makeTestManager();
  fundamentals::AbortSignal abort_;
};

TEST_F(ConnectivityCheckerTest, OnlyTheExactOnlineStatusCountsAsOnline) {
  const std::vector<std::pair<CannedResponse, fundamentals::Optional<ApiStatus>>> cases = {
      {{.body = R"({"status":"online"})"}, ApiStatus::Online},
      {{.body = R"({"status":"Online"})"}, ApiStatus::Offline},
      {{.body = "{}"}, ApiStatus::Offline},
      {{.body = "not json"}, fundamentals::nullopt},
  };
  for (const auto& [answer, status] : cases) {
    backend_.route("GET", statusPath, answer);
    EXPECT_EQ(status, resolve()) << answer.body;
  }
  const auto check = [&] { return runOffMainThread([&] { return checkApiStatus(abort_, *manager_, false, 5s); }); };
  EXPECT_EQ(ApiStatus::Offline, check());
  // A server error is an answer: no retry (it also throttles the endpoint, so it comes last).
  backend_.clearRequests();
  backend_.route("GET", statusPath, CannedResponse{.status = 503, .body = R"({"status":"online"})"});
  EXPECT_EQ(ApiStatus::Offline, check());
  EXPECT_EQ(1u, backend_.requestCount());
}

TEST_F(ConnectivityCheckerTest, TheStatusDocumentBecomesTheRemoteConfiguration) {
  backend_.route("GET", statusPath, CannedResponse{.body = R"({"status":"online","intervals":{"quick":2}})"});
  ASSERT_EQ(ApiStatus::Online, resolve());
  EXPECT_EQ(120'000u, preferences::intervalMilliseconds(preferences::Intervals::Quick));
  backend_.route("GET", statusPath, CannedResponse{.body = "not json"});
  EXPECT_FALSE(resolve());
  EXPECT_EQ(120'000u, preferences::intervalMilliseconds(preferences::Intervals::Quick));
}

TEST_F(ConnectivityCheckerTest, TheStatusRequestCarriesTheTokenOnlyForASignedInUser) {
  backend_.route("GET", statusPath, CannedResponse{.body = R"({"status":"online"})"});
  resolve();
  manager_->setAsAuthenticated(http::AuthenticationTokens("access", "refresh", 42, 3600s, fundamentals::nullopt,
                                                          http::AuthenticationTokens::Status::Success));
  resolve();
  const auto requests = backend_.requests(statusPath);
  ASSERT_EQ(2u, requests.size());
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_EQ("Bearer access", requests[1].header("Authorization").value_or(""));
}

TEST_F(ConnectivityCheckerTest, TheFirstCheckMakesOneShortAttemptAndEveryCheckIsReported) {
  backend_.route("GET", statusPath,
                 std::vector<CannedResponse>{{.body = R"({"status":"online"})", .delay = 2500ms},
                                             {.body = R"({"status":"online"})"}});
  InternetConnectivityChecker checker(*manager_, preferences::Intervals::Fixed, 1s);
  std::vector<ApiStatus> statuses;
  std::vector<bool> adapters;
  QObject::connect(&checker, &InternetConnectivityChecker::apiStatusChecked,
                   [&](ApiStatus status) { statuses.push_back(status); });
  QObject::connect(&checker, &InternetConnectivityChecker::networkAdapterAvailabilityChecked,
                   [&](bool available) { adapters.push_back(available); });
  checker.start();
  checker.forceApiStatusCheck();
  checker.forceNetworkAdapterCheck();
  ASSERT_TRUE(processEventsUntil(
      [&] {
        checker.processData();
        return statuses.size() == 1 && adapters.size() == 1;
      },
      10s));
  EXPECT_EQ(ApiStatus::Offline, statuses[0]);
  EXPECT_EQ(1u, backend_.requests(statusPath).size());
  checker.forceApiStatusCheck();
  ASSERT_TRUE(processEventsUntil(
      [&] {
        checker.processData();
        return statuses.size() == 2;
      },
      10s));
  EXPECT_EQ(ApiStatus::Online, statuses[1]);
  checker.shutdown();
}

}  // namespace
}  // namespace tavrel::connectivity
