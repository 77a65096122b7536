#include "backend_apis/tests/backend_api_test_support.h"

#include "backend_apis/cached_items_providers.h"
#include "error_handling/traced_error.h"
#include "http/authentication_tokens.h"

namespace tavrel::backend_apis::testing_support {

using namespace std::chrono_literals;

std::string thrownMessage(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& error) {
    return error_handling::shortErrorMessage(error);
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

BackendApiTest::BackendApiTest() {
  http::testing_support::pointServicesAt(
      backend_, {"gameplay", "gamesdb", "users", "external-users", "external-accounts", "www", "remote-config",
                 "problem-reports", "insights-collector", "tavrel-library"});
  manager_ = http::testing_support::makeTestManager();
  signIn();
}

BackendApiTest::~BackendApiTest() { CachedItemsProviders::instance().removeAll(); }

void BackendApiTest::signIn(std::uint64_t userId) {
  manager_->setAsAuthenticated(http::AuthenticationTokens("access", "refresh", userId, 3600s, fundamentals::nullopt,
                                                          http::AuthenticationTokens::Status::Success));
}

void BackendApiTest::signOut() { manager_->signOut(); }

test_support::RecordedRequest BackendApiTest::onlyRequest(const std::string& path) const {
  const auto requests = backend_.requests(path);
  EXPECT_EQ(1u, requests.size()) << path;
  return requests.empty() ? test_support::RecordedRequest{} : requests.front();
}

}  // namespace tavrel::backend_apis::testing_support
