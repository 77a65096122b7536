#pragma once
// What the backend wrappers' tests share: the store's services pointed at one local HTTPS test
// backend, an HTTP client manager signed in as a test user, and blocking calls run off the main
// thread while its event loop turns.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "fundamentals/abort_signal.h"
#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"
#include "tests/support/test_backend.h"

namespace tavrel::backend_apis::testing_support {

inline constexpr std::uint64_t testUserId = 7;

// The short message of whatever `call` throws (a `TracedError`'s message, any other `what()`);
// a test failure when it throws nothing.
std::string thrownMessage(const std::function<void()>& call);

class BackendApiTest : public ::testing::Test {
protected:
  BackendApiTest();
  ~BackendApiTest() override;

  void signIn(std::uint64_t userId = testUserId);
  void signOut();

  template <typename Work>
  auto run(Work work) {
    return http::testing_support::runOffMainThread(std::move(work));
  }

  // The one request received for the path; fails the test when there is not exactly one.
  test_support::RecordedRequest onlyRequest(const std::string& path) const;

  test_support::TestBackend backend_{test_support::TestBackend::Scheme::Https};
  std::unique_ptr<http::HttpClientManager> manager_;
  fundamentals::AbortSignal abort_;
};

}  // namespace tavrel::backend_apis::testing_support
