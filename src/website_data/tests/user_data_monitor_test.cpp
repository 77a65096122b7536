#include "website_data/user_data_monitor.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <Poco/Delegate.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "authentication/sign_in_result.h"
#include "backend_apis/users_api.h"
#include "http/authentication_tokens.h"
#include "preferences/preferences.h"
#include "service_library/application_environment.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "website_data/tests/product_database_fixture.h"
#include "website_data/web_cache_records.h"

namespace tavrel::website_data {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

[[maybe_unused]] const bool userDataLogging = test_support::startTestLoggerBeforeTests({});

preferences::Preferences& settings() {
  return fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance();
}

// A monitor of its own per test: the process-wide one reads the settings only once.
class FreshUserDataMonitor : public UserDataMonitor {
public:
  FreshUserDataMonitor() = default;
};

class EventRecorder {
public:
  void onUserData(const void*, UserData& data) { received.push_back(data); }
  std::vector<UserData> received;
};

authentication::SignInResult signIn(std::uint64_t userId, const std::string& name, const std::string& avatar) {
  authentication::SignInResult result;
  result.status = authentication::SignInResult::signedIn;
  result.userId = userId;
  result.userName = name;
  result.avatar = avatar;
  return result;
}

class UserDataMonitorTest : public testing_support::ProductDatabaseTest {
protected:
  void TearDown() override {
    settings().removeUserCredentials();
    std::filesystem::remove_all(service_library::ApplicationEnvironment::GetWebcachePath());
    ProductDatabaseTest::TearDown();
  }

  static std::string writeAvatarManifest(std::uint64_t userId) {
    const auto folder = webCachePathForUserData(service_library::ApplicationEnvironment::GetWebcachePath(), userId);
    std::filesystem::create_directories(folder);
    test_support::writeTextFile(folder + "/resources.json", R"({"avatar/menu_big_2": "big.png"})");
    return "file://" + folder + "/big.png";
  }

  void subscribe(UserDataMonitor& monitor) {
    monitor.userDataUpdated += Poco::delegate(&events_, &EventRecorder::onUserData);
  }
  void unsubscribe(UserDataMonitor& monitor) {
    monitor.userDataUpdated -= Poco::delegate(&events_, &EventRecorder::onUserData);
  }

  EventRecorder events_;
};

TEST_F(UserDataMonitorTest, StartsFromTheStoredUser) {
  auto& preferences = settings();
  const auto avatar = writeAvatarManifest(1234);
  preferences.setUserId("1234");
  preferences.setUsername("Ann");
  {
    FreshUserDataMonitor monitor;
    EXPECT_EQ(monitor.userId(), 1234u);
    EXPECT_EQ(monitor.username(), "Ann");
    EXPECT_EQ(monitor.userData().avatar, "");
    EXPECT_EQ(monitor.avatarPath(), avatar);
  }
  preferences.setUserId("12ab");
  test_support::LogCapture log;
  {
    FreshUserDataMonitor monitor;
    EXPECT_EQ(monitor.userId(), 0u);
    EXPECT_EQ(monitor.avatarPath(), "");
  }
  EXPECT_THAT(log.lines(), HasSubstr("Failed to parse user ID: 12ab"));
  preferences.removeUserCredentials();
  test_support::LogCapture quiet;
  FreshUserDataMonitor monitor;
  EXPECT_EQ(monitor.userId(), 0u);
  EXPECT_THAT(quiet.lines(), ::testing::Not(HasSubstr("Failed to parse user ID")));
}

TEST_F(UserDataMonitorTest, SignInsRaiseTheEventOnlyForNewData) {
  const auto avatar = writeAvatarManifest(55);
  FreshUserDataMonitor monitor;
  subscribe(monitor);
  test_support::LogCapture log;
  monitor.handleSignIn(signIn(55, "Bob", R"({"menu_big_2": "https://img/big.png"})"));
  monitor.handleSignIn(signIn(55, "Bob", R"({"menu_big_2": "https://img/big.png"})"));
  ASSERT_EQ(events_.received.size(), 1u);
  EXPECT_EQ(events_.received[0], (UserData{55, "Bob", R"({"menu_big_2": "https://img/big.png"})"}));
  EXPECT_EQ(monitor.avatarPath(), avatar);
  EXPECT_EQ(settings().userId(), "55");
  EXPECT_EQ(settings().username(), "Bob");
  const auto lines = log.lines();
  EXPECT_EQ(lines.find("Authenticated user ID: 55."), lines.rfind("Authenticated user ID: 55."));

  monitor.handleSignIn(signIn(55, "Bob", R"({"menu_big_2": "https://img/other.png"})"));
  EXPECT_EQ(events_.received.size(), 2u);
  auto failed = signIn(56, "Eve", "");
  failed.status = authentication::SignInResult::failed;
  monitor.handleSignIn(failed);
  monitor.handleSignInFailed();
  EXPECT_EQ(events_.received.size(), 2u);
  EXPECT_EQ(monitor.userId(), 55u);
  unsubscribe(monitor);
}

TEST_F(UserDataMonitorTest, TokenRefreshRestatesTheUserAndAuthLossForgetsIt) {
  writeAvatarManifest(55);
  FreshUserDataMonitor monitor;
  monitor.handleSignIn(signIn(55, "Bob", "{}"));
  subscribe(monitor);
  settings().setUsername("changed elsewhere");
  monitor.handleAction(backend_apis::AccessTokenRefreshedAction(http::AuthenticationTokens(
      "a", "r", 55, 3600s, fundamentals::nullopt, http::AuthenticationTokens::Status::Success)));
  ASSERT_EQ(events_.received.size(), 1u);
  EXPECT_EQ(events_.received[0].username, "Bob");
  EXPECT_EQ(settings().username(), "Bob");
  monitor.handleAction(
      backend_apis::AccessTokenRefreshedAction(http::AuthenticationTokens(http::AuthenticationTokens::Status::Denied)));
  EXPECT_EQ(events_.received.size(), 1u);

  monitor.handleAuthLost();
  EXPECT_EQ(monitor.userId(), 0u);
  EXPECT_EQ(monitor.username(), "");
  EXPECT_EQ(monitor.avatarPath(), "");
  EXPECT_EQ(settings().userId(), "");
  EXPECT_EQ(events_.received.size(), 1u);
  unsubscribe(monitor);
}

}  // namespace
}  // namespace tavrel::website_data
