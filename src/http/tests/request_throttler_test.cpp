#include "http/request_throttler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "http/exploded_url.h"
#include "tests/support/log_capture.h"

namespace tavrel::http::internals {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

template <typename Clock>
class FakeClock : public fundamentals::SimpleClock<Clock> {
public:
  typename Clock::time_point now() const override { return now_; }
  void advance(typename Clock::duration by) { now_ += by; }

private:
  typename Clock::time_point now_ = typename Clock::time_point(std::chrono::hours(24 * 365 * 50));
};

class RequestThrottlerTest : public testing::Test {
protected:
  RequestThrottlerTest() { reset(); }

  // The HTTP client's pair, in its order.
  void reset() {
    throttler_ = AggregateRequestThrottler();
    throttler_.addRequestThrottler(std::make_unique<ServiceOverloadRequestThrottler>(steady_, system_, fixedPeriod()));
    throttler_.addRequestThrottler(std::make_unique<EndpointRequestThrottler>(steady_, system_, fixedPeriod()));
  }

  static RetryAfterGenerator fixedPeriod() {
    return [] { return std::chrono::seconds(45); };
  }

  static RequestContext contextFor(const std::string& url) {
    HttpRequest request(HttpRequest::AuthenticationMethod::NoAuthentication, HttpRequest::Type::Normal,
                        HttpRequest::Priority::Medium);
    const auto exploded = explodeUrl(url);
    request.endpoint = exploded.endpoint;
    request.path = exploded.path;
    return RequestContext::create(request, nullptr);
  }

  void finish(RequestContext context, HttpStatusCode status, const std::string& retryAfter = "") {
    context.setResponseContent({}, status);
    if (!retryAfter.empty()) context.addResponseHeader("Retry-After", retryAfter);
    throttler_.onFinishedRequest(context);
  }

  void advance(std::chrono::milliseconds by) {
    steady_.advance(by);
    system_.advance(by);
  }

  std::vector<std::uint64_t> readyIds() {
    std::vector<std::uint64_t> ids;
    for (const auto& context : throttler_.throttledRequestsReadyToSend()) ids.push_back(context.request().requestId());
    return ids;
  }

  FakeClock<std::chrono::steady_clock> steady_;
  FakeClock<std::chrono::system_clock> system_;
  AggregateRequestThrottler throttler_;
};

TEST_F(RequestThrottlerTest, OverloadHoldsAHostAndRateLimitsHoldOneEndpoint) {
  const struct {
    HttpStatusCode status;
    bool sameHostOtherPath;
    bool samePath;
  } cases[] = {
      {HttpStatusCode::SiteIsOverloaded, true, true},
      {HttpStatusCode::TooManyRequests, false, true},
      {HttpStatusCode::ServiceUnavailable, false, true},
      {HttpStatusCode::NotFound, false, false},
  };
  for (const auto& [status, sameHostOtherPath, samePath] : cases) {
    reset();
    finish(contextFor("https://h/a"), status);
    EXPECT_EQ(samePath, throttler_.throttleRequest(contextFor("https://h/a"))) << static_cast<int>(status);
    EXPECT_EQ(sameHostOtherPath, throttler_.throttleRequest(contextFor("https://h/b"))) << static_cast<int>(status);
    EXPECT_FALSE(throttler_.throttleRequest(contextFor("https://other/a"))) << static_cast<int>(status);
  }
}

TEST_F(RequestThrottlerTest, RetryAfterInDeltaSecondsOrARandomPeriod) {
  finish(contextFor("https://h/a"), HttpStatusCode::TooManyRequests, "120");
  advance(119s);
  EXPECT_TRUE(throttler_.throttleRequest(contextFor("https://h/a")));
  advance(1s);
  EXPECT_EQ(1u, readyIds().size());

  for (const std::string value : {"12s", "Wed, 21 Oct 2015 07:28:00 GMT"}) {
    test_support::LogCapture log;
    finish(contextFor("https://h/" + value.substr(0, 2)), HttpStatusCode::TooManyRequests, value);
    EXPECT_THAT(log.lines(), HasSubstr("Retry-After value '" + value + "'"));
    advance(44s);
    EXPECT_TRUE(throttler_.throttleRequest(contextFor("https://h/" + value.substr(0, 2)))) << value;
    advance(1s);
    EXPECT_EQ(1u, readyIds().size()) << value;
  }
}

TEST_F(RequestThrottlerTest, OneControlRequestThenTheRestOnePer250Milliseconds) {
  finish(contextFor("https://h/a"), HttpStatusCode::TooManyRequests, "1");
  std::vector<RequestContext> held;
  for (int index = 0; index < 4; ++index) {
    held.push_back(contextFor("https://h/a"));
    EXPECT_TRUE(throttler_.throttleRequest(held.back()));
  }
  EXPECT_TRUE(readyIds().empty());
  advance(1s);
  const auto control = readyIds();
  ASSERT_EQ((std::vector{held[0].request().requestId()}), control);
  // Handed back, it passes, while later requests of the key keep waiting.
  EXPECT_FALSE(throttler_.throttleRequest(held[0]));
  advance(5s);
  EXPECT_TRUE(readyIds().empty());

  finish(held[0], HttpStatusCode::Ok);
  advance(100ms);
  EXPECT_TRUE(readyIds().empty());
  advance(150ms);
  EXPECT_EQ((std::vector{held[1].request().requestId()}), readyIds());
  advance(10ms);
  EXPECT_TRUE(readyIds().empty());
  advance(240ms);
  EXPECT_EQ((std::vector{held[2].request().requestId()}), readyIds());
  finish(held[1], HttpStatusCode::Ok);
  advance(249ms);
  EXPECT_TRUE(readyIds().empty());
  advance(1ms);
  EXPECT_EQ((std::vector{held[3].request().requestId()}), readyIds());
  EXPECT_TRUE(readyIds().empty());
  // The emptied entry is gone: a new request is not held.
  EXPECT_FALSE(throttler_.throttleRequest(contextFor("https://h/a")));
}

TEST_F(RequestThrottlerTest, AHostIsReleasedWholeByAnyAnswerButOverload) {
  finish(contextFor("https://h/a"), HttpStatusCode::SiteIsOverloaded, "1");
  const auto first = contextFor("https://h/a");
  const auto second = contextFor("https://h/b");
  EXPECT_TRUE(throttler_.throttleRequest(first));
  EXPECT_TRUE(throttler_.throttleRequest(second));
  advance(1s);
  ASSERT_EQ(1u, readyIds().size());
  finish(first, HttpStatusCode::TooManyRequests);
  EXPECT_EQ((std::vector{second.request().requestId()}), readyIds());
  // The 429 started the endpoint's own period.
  EXPECT_TRUE(throttler_.throttleRequest(contextFor("https://h/a")));
  EXPECT_EQ(1u, throttler_.takeAllThrottledRequests().size());
}

}  // namespace
}  // namespace tavrel::http::internals
