#pragma once
// The store's web services pointed at one local HTTPS test backend, over a product database of
// the current version, with an HTTP client manager signed in as a test user. Blocking calls run
// off the main thread while its event loop turns.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "error_handling/traced_error.h"
#include "etags_caching/etags_db.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "http/authentication_tokens.h"
#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"
#include "scheduling/sleep_controller.h"
#include "tests/support/test_backend.h"
#include "website_data/tests/product_database_fixture.h"

namespace tavrel::website_data::testing_support {

inline constexpr std::uint64_t signedInUserId = 7;

class StoreServicesTest : public ProductDatabaseTest {
protected:
  void SetUp() override {
    ProductDatabaseTest::SetUp();
    etags_caching::createOrUpgradeETagsDbIfNeeded(eTagSuffix);
    manager_ = std::make_unique<http::HttpClientManager>(
        "12345678901234567", "client-secret", 0, fundamentals::nullopt, fundamentals::PauseSignal::nonPauseable_,
        scheduling::SleepController::nonSleepable_, 2, std::string(eTagSuffix), "TavrelTests/1.0",
        [](http::RequestSender&, const std::string&, std::string_view, std::string_view,
           const fundamentals::Optional<std::string>&) {
          return http::AuthenticationTokens(http::AuthenticationTokens::Status::Denied);
        });
    http::testing_support::pointServicesAt(backend_,
                                           {"reviews", "catalog", "pricing", "zarn-api", "remote-config", "www"});
    signIn();
  }

  void TearDown() override {
    manager_.reset();
    ProductDatabaseTest::TearDown();
  }

  void signIn() {
    using namespace std::chrono_literals;
    manager_->setAsAuthenticated(http::AuthenticationTokens("access", "refresh", signedInUserId, 3600s,
                                                            fundamentals::nullopt,
                                                            http::AuthenticationTokens::Status::Success));
  }

  template <typename Work>
  auto run(Work work) {
    return http::testing_support::runOffMainThread(std::move(work));
  }

  static constexpr const char* eTagSuffix = "-store-tests";

  // Through the ETag cache, as the client's own manager works.
  std::unique_ptr<http::HttpClientManager> manager_;
  fundamentals::AbortSignal abort_;
  // Destroyed first, so that an answer still held back ends before the stack goes.
  test_support::TestBackend backend_{test_support::TestBackend::Scheme::Https};
};

}  // namespace tavrel::website_data::testing_support
