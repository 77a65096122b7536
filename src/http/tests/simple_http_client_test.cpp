#include "http/simple_http_client.h"

#include <gtest/gtest.h>

#include "fundamentals/pause_signal.h"
#include "http/tests/http_test_support.h"

namespace tavrel::http {
namespace {

using namespace std::chrono_literals;
using test_support::CannedResponse;
using test_support::TestBackend;
using testing_support::RecordingListener;
using testing_support::requestTo;

TAVREL_QT_APPLICATION_FOR_TESTS();

class SimpleHttpClientTest : public testing::Test {
protected:
  std::shared_ptr<RecordingListener> send(SimpleHttpClientProcessor& simple, const std::string& path) {
    auto listener = std::make_shared<RecordingListener>();
    auto request = requestTo(backend_, path);
    simple.sender().sendRequest(request, listener);
    return listener;
  }

  TestBackend backend_{TestBackend::Scheme::Https};
};

TEST_F(SimpleHttpClientTest, ARequestGoesOutAndItsListenerHearsOnceTheEventLoopRuns) {
  backend_.route("GET", "/plain", CannedResponse{.body = "hello"});
  SimpleHttpClientProcessor simple("TavrelSimple/1.0", fundamentals::PauseSignal::nonPauseable_, fundamentals::nullopt);
  const auto listener = send(simple, "/plain");
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(200, listener->status());
  EXPECT_EQ("hello", listener->outcome().response->content.toStdString());
  EXPECT_EQ("TavrelSimple/1.0", backend_.requests("/plain").at(0).header("User-Agent").value_or(""));
}

TEST_F(SimpleHttpClientTest, APausedWorkerHoldsRequestsUntilThePauseEnds) {
  backend_.route("GET", "/plain", CannedResponse{.body = "hello"});
  fundamentals::PauseSignal pause;
  pause.pause();
  SimpleHttpClientProcessor simple(fundamentals::nullopt, pause, fundamentals::nullopt);
  const auto listener = send(simple, "/plain");
  EXPECT_FALSE(listener->waitForOutcome(500ms));
  EXPECT_EQ(0u, backend_.requestCount());
  pause.unpause();
  ASSERT_TRUE(listener->waitForOutcome(15s));
  EXPECT_EQ(200, listener->status());
}

// The worker finishes the exchange it is in; the threads are gone once the object is.
TEST_F(SimpleHttpClientTest, DestroyingItWithARequestInFlightStopsItsThreads) {
  backend_.route("GET", "/slow", CannedResponse{.body = "late", .delay = 2s});
  auto simple = std::make_unique<SimpleHttpClientProcessor>(
      fundamentals::nullopt, fundamentals::PauseSignal::nonPauseable_, fundamentals::nullopt);
  const auto listener = send(*simple, "/slow");
  ASSERT_TRUE(backend_.waitForRequests(1, 10s));
  const auto start = std::chrono::steady_clock::now();
  simple.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

}  // namespace
}  // namespace tavrel::http
