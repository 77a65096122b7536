#pragma once
// What the HTTP stack's tests share: a Qt application for the test process (the stack's clocks tick
// in the main thread's event loop), trust in the test backend's certificate authority only, a
// listener that records what it heard, and requests aimed at the test backend.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/authenticated_http_client.h"
#include "http/http_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "tests/support/test_backend.h"

namespace tavrel::http {
class HttpClientManager;
}  // namespace tavrel::http

namespace tavrel::http::testing_support {

// Created once, before the first test, on the main thread; later calls change nothing. A test file
// asks for it with TAVREL_QT_APPLICATION_FOR_TESTS() at namespace scope.
bool startQtApplicationBeforeTests();

#define TAVREL_QT_APPLICATION_CONCAT_INNER(a, b) a##b
#define TAVREL_QT_APPLICATION_CONCAT(a, b) TAVREL_QT_APPLICATION_CONCAT_INNER(a, b)
#define TAVREL_QT_APPLICATION_FOR_TESTS()                                                                     \
  [[maybe_unused]] static const bool TAVREL_QT_APPLICATION_CONCAT(tavrelQtApplicationForTests, __COUNTER__) = \
      ::tavrel::http::testing_support::startQtApplicationBeforeTests()

// Runs the main thread's event loop until `done` holds or the time is up; returns `done()`.
bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// A client manager with two normal workers and no download processor, as the client's blocking
// callers use it. Without a refresh function every refresh is denied.
std::unique_ptr<HttpClientManager> makeTestManager(internals::AuthenticatedHttpClient::RefreshFunction refresh = {});

// Runs blocking work on its own thread while the main thread's event loop runs, as the client's
// worker threads do; returns the work's result or rethrows its exception.
template <typename Work>
auto runOffMainThread(Work work) {
  auto result = std::async(std::launch::async, std::move(work));
  processEventsUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                     std::chrono::minutes(2));
  return result.get();
}

// Points the named services ("auth", "users", "api-status", ...) of the "test" environment at
// the backend through the endpoint overrides of "environment.json", as a deployment would.
void pointServicesAt(const test_support::TestBackend& backend, const std::vector<std::string>& services);

HttpRequest requestTo(
    const test_support::TestBackend& backend, const std::string& pathAndQuery, HttpMethod method = HttpMethod::Get,
    HttpRequest::AuthenticationMethod authentication = HttpRequest::AuthenticationMethod::NoAuthentication,
    HttpRequest::Type type = HttpRequest::Type::Normal);

class RecordingListener : public ResponseListener {
public:
  struct Outcome {
    HttpRequest request;
    fundamentals::Optional<HttpResponse> response;
    fundamentals::Optional<ErrorType> error;
    std::chrono::steady_clock::time_point at;
  };

  void onStarted(const HttpRequest& request) override;
  void onResponse(const HttpRequest& request, const HttpResponse& response) override;
  void onError(const HttpRequest& request, const ErrorType& error,
               const fundamentals::Optional<HttpResponse>& response) override;

  // Waits for the outcome, running the main thread's event loop meanwhile.
  bool waitForOutcome(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  bool hasOutcome() const;
  Outcome outcome() const;
  int startedCount() const;
  // The status of the response, or -1.
  int status() const;

private:
  mutable std::mutex mutex_;
  std::vector<Outcome> outcomes_;
  int started_ = 0;
};

}  // namespace tavrel::http::testing_support
