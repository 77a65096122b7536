#include "backend_apis/users_api.h"

#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/action.h"
#include "fundamentals/constants.h"

namespace tavrel::backend_apis {
namespace {

using test_support::CannedResponse;
using testing_support::BackendApiTest;
using testing_support::thrownMessage;

TAVREL_QT_APPLICATION_FOR_TESTS();

class UsersApiTest : public BackendApiTest {
protected:
  const std::string path_ =
      "/users/7/clients/" + fundamentals::constants::environment::tavrelClientClientId() + "/properties/theme";
  UsersApi api_{abort_, *manager_};
};

TEST_F(UsersApiTest, APropertyIsReadFromItsValueAndAMissingOneIsEmpty) {
  backend_.route("GET", path_, CannedResponse{.body = R"({"value":"dark"})"});
  EXPECT_EQ("dark", run([&] { return api_.property("theme"); }));
  const auto request = onlyRequest(path_);
  EXPECT_EQ("application/json", request.header("Accept").value_or(""));
  EXPECT_EQ("Bearer access", request.header("Authorization").value_or(""));
  backend_.route("GET", path_, CannedResponse{.status = 404});
  EXPECT_FALSE(run([&] { return api_.property("theme"); }));
}

TEST_F(UsersApiTest, ReadsOfOtherAnswersOrBodiesFail) {
  const struct {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {204, "", "Fetching property 'theme' for user 7 failed with code '204 - No Content': "},
      {200, "text", "Failed to deserialize user property response: 'text'."},
      {200, R"({"value":5})", R"(Failed to retrieve the value of property 'theme' for user 7: {"value":5})"},
      {200, "{}", "Failed to retrieve the value of property 'theme' for user 7: {}"},
  };
  for (const auto& test : cases) {
    backend_.route("GET", path_, CannedResponse{.status = test.status, .body = test.body});
    EXPECT_EQ(test.message, thrownMessage([&] { run([&] { return api_.property("theme"); }); }));
  }
}

TEST_F(UsersApiTest, AWriteSendsCompactJsonAndAcceptsOnly204) {
  backend_.route("POST", path_, CannedResponse{.status = 204});
  run([&] { api_.setProperty("theme", "abc"); });
  const auto request = onlyRequest(path_);
  EXPECT_EQ(R"({"value":"abc"})", request.body);
  EXPECT_EQ("application/json", request.header("Content-Type").value_or(""));
  backend_.route("POST", path_, CannedResponse{.status = 200, .body = "ok"});
  EXPECT_EQ("Storing property 'theme' value 'abc' for user 7 failed with code 200 - OK: ok",
            thrownMessage([&] { run([&] { api_.setProperty("theme", "abc"); }); }));
}

TEST(AccessTokenRefreshedAction, AClonedActionCarriesEqualTokens) {
  const http::AuthenticationTokens tokens("a", "r", 7, std::chrono::seconds(60), "s",
                                          http::AuthenticationTokens::Status::Success);
  const AccessTokenRefreshedAction action(tokens);
  const auto copy = action.clone();
  EXPECT_EQ(tokens, dynamic_cast<const AccessTokenRefreshedAction&>(*copy).result());
}

}  // namespace
}  // namespace tavrel::backend_apis
