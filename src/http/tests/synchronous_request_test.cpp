#include <gtest/gtest.h>

#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/http_client_manager.h"
#include "http/synchronous_request.h"
#include "http/tests/http_test_support.h"

namespace tavrel::http {
namespace {

using namespace std::chrono_literals;
using synchronous_request::makeRequest;
using synchronous_request::makeRequestExpectHttpOk;
using test_support::CannedResponse;
using test_support::TestBackend;
using testing_support::requestTo;
using testing_support::runOffMainThread;

TAVREL_QT_APPLICATION_FOR_TESTS();
const auto& steadyClock = fundamentals::stdChronoClock<std::chrono::steady_clock>;

class SynchronousRequestTest : public testing::Test {
protected:
  SyncOutcome request(const std::string& path, HttpResponse& response, RetryPolicy policy, std::int64_t timeout = 10) {
    auto sent = requestTo(backend_, path);
    sent.timeout = timeout;
    return runOffMainThread([&] { return makeRequest(*manager_, sent, response, policy, abort_, steadyClock); });
  }

  QByteArray expectOk(const std::string& path, RetryPolicy policy) {
    auto sent = requestTo(backend_, path);
    return runOffMainThread([&] {
      return makeRequestExpectHttpOk(*manager_, sent, policy, abort_, fundamentals::PauseSignal::nonPauseable_,
                                     "test data");
    });
  }

  TestBackend backend_{TestBackend::Scheme::Https};
  std::unique_ptr<HttpClientManager> manager_ = testing_support::makeTestManager();
  fundamentals::AbortSignal abort_;
};

TEST_F(SynchronousRequestTest, AnyAnswerEndsTheCallAtOnceWithItsStatusAndBody) {
  backend_.route("GET", "/ok", CannedResponse{.status = 200, .body = "hello"});
  backend_.route("GET", "/broken", CannedResponse{.status = 500, .body = "oops"});
  HttpResponse ok;
  EXPECT_EQ(SyncOutcome::Responded, request("/ok", ok, RetryPolicy::FiveAttempts));
  EXPECT_EQ("hello", ok.content.toStdString());
  HttpResponse broken;
  EXPECT_EQ(SyncOutcome::Responded, request("/broken", broken, RetryPolicy::FiveAttempts));
  EXPECT_EQ(HttpStatusCode::InternalServerError, broken.statusCode);
  EXPECT_EQ(1u, backend_.requests("/broken").size());
}

TEST_F(SynchronousRequestTest, ATimedOutAttemptIsReallySentAgainAfterTheBackOff) {
  backend_.route("GET", "/slow", std::vector<CannedResponse>{{.body = "late", .delay = 2500ms}, {.body = "second"}});
  HttpResponse response;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SyncOutcome::Responded, request("/slow", response, RetryPolicy::FiveAttempts, 1));
  EXPECT_EQ("second", response.content.toStdString());
  EXPECT_EQ(2u, backend_.requests("/slow").size());
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2s);  // 1 s time-out and 1 s back-off
}

TEST_F(SynchronousRequestTest, ASingleAttemptThatTimesOutFails) {
  backend_.route("GET", "/slow", CannedResponse{.delay = 2s});
  HttpResponse response;
  EXPECT_EQ(SyncOutcome::Failed, request("/slow", response, RetryPolicy::SingleAttempt, 1));
  EXPECT_EQ(1u, backend_.requests("/slow").size());
}

TEST_F(SynchronousRequestTest, AnAbortEndsTheWaitWithoutAnotherAttempt) {
  backend_.route("GET", "/slow", CannedResponse{.delay = 2s});
  HttpResponse response;
  auto sent = requestTo(backend_, "/slow");
  const auto outcome = runOffMainThread([&] {
    std::thread aborter([&] {
      backend_.waitForRequests(1, 5s);
      abort_.signal(fundamentals::AbortReason::ClientShutdown);
    });
    const auto result = makeRequest(*manager_, sent, response, RetryPolicy::TenAttempts, abort_, steadyClock);
    aborter.join();
    return result;
  });
  EXPECT_EQ(SyncOutcome::Failed, outcome);
  EXPECT_EQ(1u, backend_.requests("/slow").size());
}

TEST_F(SynchronousRequestTest, ExpectingOkGivesTheBodyOrAnEmptyBodyForNoContent) {
  backend_.route("GET", "/ok", CannedResponse{.body = "body"});
  backend_.route("GET", "/empty", CannedResponse{.status = 204});
  EXPECT_EQ("body", expectOk("/ok", RetryPolicy::FiveAttempts).toStdString());
  EXPECT_TRUE(expectOk("/empty", RetryPolicy::FiveAttempts).isEmpty());
  EXPECT_EQ(1u, backend_.requests("/empty").size());
}

TEST_F(SynchronousRequestTest, ExpectingOkThrowsOnAnErrorStatusAndWhenAttemptsRunOut) {
  backend_.route("GET", "/broken", CannedResponse{.status = 500});
  backend_.route("GET", "/cut", CannedResponse{.body = "cut short", .failure = CannedResponse::Failure::CutOff});
  try {
    expectOk("/broken", RetryPolicy::FiveAttempts);
    FAIL() << "no error";
  } catch (const UnexpectedHttpStatus& error) {
    EXPECT_EQ(HttpStatusCode::InternalServerError, error.status);
    EXPECT_NE(std::string::npos, std::string(error.what()).find("Failed to fetch data from test data ("));
  }
  try {
    expectOk("/cut", RetryPolicy::SingleAttempt);
    FAIL() << "no error";
  } catch (const UnexpectedHttpStatus& error) {
    EXPECT_NE(std::string::npos, std::string(error.what()).find("Attempts count exceeded"));
  }
  EXPECT_EQ(1u, backend_.requests("/cut").size());
}

TEST(SynchronousRequestBackOff, GrowsFourfoldFromOneSecondUpToThirtySeconds) {
  using synchronous_request::internals::backOffDelay;
  const std::vector<std::pair<synchronous_request::internals::AttemptCounter, std::chrono::milliseconds>> cases = {
      {{5, 4}, 1000ms}, {{5, 3}, 4000ms}, {{5, 2}, 16000ms}, {{5, 1}, 30000ms}, {{10, 1}, 30000ms}, {{5, 0}, 0ms}};
  for (const auto& [counter, delay] : cases) EXPECT_EQ(delay, backOffDelay(counter)) << int(counter.remaining);
  EXPECT_EQ(1, synchronous_request::attemptsOf(static_cast<RetryPolicy>(7)));
}

}  // namespace
}  // namespace tavrel::http
