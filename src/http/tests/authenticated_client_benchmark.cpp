// Throughput and latency of authenticated requests through the client manager against the local
// backend; run with `ctest -L bench`.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"
#include "scheduling/sleep_controller.h"

namespace tavrel::http {
namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::duration<double, std::milli>;
using test_support::CannedResponse;
using test_support::TestBackend;

TAVREL_QT_APPLICATION_FOR_TESTS();

constexpr int throughputRequests = 2000;
constexpr int latencyRequests = 300;

// Counts answers and remembers when each arrived.
class TimingListener : public ResponseListener {
public:
  void onResponse(const HttpRequest&, const HttpResponse& response) override {
    if (response.isSuccess()) ++succeeded_;
    done();
  }
  void onError(const HttpRequest&, const ErrorType&, const fundamentals::Optional<HttpResponse>&) override { done(); }

  int finished() const { return finished_.load(); }
  int succeeded() const { return succeeded_.load(); }
  std::chrono::steady_clock::time_point lastAt() const {
    std::lock_guard lock(mutex_);
    return lastAt_;
  }

private:
  void done() {
    {
      std::lock_guard lock(mutex_);
      lastAt_ = std::chrono::steady_clock::now();
    }
    ++finished_;
  }

  std::atomic<int> finished_{0};
  std::atomic<int> succeeded_{0};
  mutable std::mutex mutex_;
  std::chrono::steady_clock::time_point lastAt_;
};

class AuthenticatedClientBenchmark : public testing::TestWithParam<TestBackend::Scheme> {
protected:
  AuthenticatedClientBenchmark() {
    backend_.route("GET", "/bench",
                   CannedResponse{.headers = {{"Content-Type", "application/json"}},
                                  .body = R"({"items":[1,2,3,4,5,6,7,8,9,10],"page_token":null})"});
    manager_.setAsAuthenticated(AuthenticationTokens("access-token", "refresh-token", 42, 3600s, fundamentals::nullopt,
                                                     AuthenticationTokens::Status::Success));
  }

  void send(const std::shared_ptr<ResponseListener>& listener) {
    auto request = testing_support::requestTo(backend_, "/bench", HttpMethod::Get,
                                              HttpRequest::AuthenticationMethod::AuthorizationHeader);
    manager_.sendRequest(request, listener);
  }

  const char* schemeName() const { return GetParam() == TestBackend::Scheme::Https ? "HTTPS" : "HTTP"; }

  TestBackend backend_{GetParam()};
  HttpClientManager manager_{"12345678901234567",
                             "client-secret",
                             0,
                             fundamentals::nullopt,
                             fundamentals::PauseSignal::nonPauseable_,
                             scheduling::SleepController::nonSleepable_,
                             4,
                             fundamentals::nullopt,
                             std::string("TavrelBenchmark/1.0"),
                             [](RequestSender&, const std::string&, std::string_view, std::string_view,
                                const fundamentals::Optional<std::string>&) {
                               return AuthenticationTokens(AuthenticationTokens::Status::TimedOut);
                             }};
};

TEST_P(AuthenticatedClientBenchmark, RequestsPerSecondWithFourWorkers) {
  const auto listener = std::make_shared<TimingListener>();
  const auto start = std::chrono::steady_clock::now();
  for (int index = 0; index < throughputRequests; ++index) send(listener);
  ASSERT_TRUE(testing_support::processEventsUntil([&] { return listener->finished() == throughputRequests; }, 120s));
  const Milliseconds took = listener->lastAt() - start;
  EXPECT_EQ(throughputRequests, listener->succeeded());
  std::cout << schemeName() << " throughput: " << throughputRequests << " authenticated requests in " << took.count()
            << " ms, " << throughputRequests / (took.count() / 1000.0) << " requests/s\n";
}

TEST_P(AuthenticatedClientBenchmark, TimeFromRequestToListener) {
  std::vector<Milliseconds> times;
  for (int index = 0; index < latencyRequests; ++index) {
    const auto listener = std::make_shared<TimingListener>();
    const auto start = std::chrono::steady_clock::now();
    send(listener);
    ASSERT_TRUE(testing_support::processEventsUntil([&] { return listener->finished() == 1; }, 10s));
    times.push_back(listener->lastAt() - start);
  }
  std::sort(times.begin(), times.end());
  std::cout << schemeName() << " request to listener: median " << times[times.size() / 2].count() << " ms, 95th "
            << times[times.size() * 95 / 100].count() << " ms, best " << times.front().count() << " ms over "
            << times.size() << " sequential requests\n";
}

INSTANTIATE_TEST_SUITE_P(Schemes, AuthenticatedClientBenchmark,
                         testing::Values(TestBackend::Scheme::Http, TestBackend::Scheme::Https));

}  // namespace
}  // namespace tavrel::http
