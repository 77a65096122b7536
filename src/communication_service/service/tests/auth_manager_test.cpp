#include "communication_service/service/auth_manager.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/http_response_hints.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "platform/reachability/reachability.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::communication_service {
namespace {

using test_support::CannedResponse;
constexpr std::uint64_t kSecond = 1000 * 1000;

TEST(AuthRetryStrategyTest, DelaysDoubleUpToTheCapAndFollowTheBackendsRetryTime) {
  zarn::testing::FakeTimeProvider clock;
  AuthRetryStrategy strategy(zarn::TimeInterval(30 * kSecond), zarn::TimeInterval(960 * kSecond), clock);
  const zarn::RetryHint none(false, zarn::Time());
  std::vector<std::uint64_t> delays;
  for (int failure = 0; failure < 8; ++failure) {
    strategy.SetNextRequestRetryDelay(none);
    delays.push_back(strategy.GetNextRequestRetryDelay().GetMicroseconds() / kSecond);
  }
  EXPECT_EQ((std::vector<std::uint64_t>{30, 60, 120, 240, 480, 960, 960, 960}), delays);

  strategy.SetNextRequestRetryDelay(
      zarn::RetryHint(true, zarn::Time(clock.GetTime().GetMicroseconds() + 100 * kSecond)));
  EXPECT_EQ(100 * kSecond, strategy.GetNextRequestRetryDelay().GetMicroseconds());
  // After a retry time: the base delay twice, then doubling again.
  delays.clear();
  for (int failure = 0; failure < 3; ++failure) {
    strategy.SetNextRequestRetryDelay(none);
    delays.push_back(strategy.GetNextRequestRetryDelay().GetMicroseconds() / kSecond);
  }
  EXPECT_EQ((std::vector<std::uint64_t>{30, 30, 60}), delays);

  // A retry time in the past is ignored.
  strategy.SetNextRequestRetryDelay(zarn::RetryHint(true, zarn::Time(clock.GetTime().GetMicroseconds() - kSecond)));
  EXPECT_EQ(120 * kSecond, strategy.GetNextRequestRetryDelay().GetMicroseconds());
  strategy.ResetRequestRetryDelay();
  EXPECT_EQ(30 * kSecond, strategy.GetNextRequestRetryDelay().GetMicroseconds());
}

TEST(AuthRequestDataContextTest, EveryFieldTakesPartInEquality) {
  AuthRequestDataContext first;
  first.clientId = "1";
  first.gameProcessId = 10;
  AuthRequestDataContext second = first;
  EXPECT_EQ(first, second);
  second.gameProcessId = 11;
  EXPECT_FALSE(first == second);
}

struct Events : AuthManager::IAuthListener, AuthManager::ILogOnStateChangeListener {
  void OnAuthSuccess(bool loggedOn) override { happened.push_back(loggedOn ? "success online" : "success offline"); }
  void OnAuthFailure(zarn::FailureReason reason) override {
    happened.push_back("failure " + std::to_string(static_cast<int>(reason)));
  }
  void OnLogOnStateChange(bool loggedOn) override { happened.push_back(loggedOn ? "logged on" : "logged off"); }
  std::vector<std::string> happened;
};

std::string tokenReply() {
  return R"({"session_id":"5","access_token":"a","refresh_token":"r","expires_in":3600,"user_id":"77"})";
}

class AuthManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::writeTextFile(routes.path() / "route",
                                "Iface\tDestination\tGateway\tFlags\neth0\t00000000\t01\t0003\n");
    ::setenv(platform::reachability::routeTableVariable, (routes.path() / "route").c_str(), 1);
  }

  std::shared_ptr<AuthManager> makeManager() {
    client = common::TavrelAuthenticatedHttpClient::Create(
        root, &dataProcessors, "game", "secret", http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()),
        std::make_shared<zarn::GenericListenerRegistry>(root), &scheduler, random);
    return AuthManager::Create(root, "game", &scheduler, client, zarn::TimeInterval(50 * 1000),
                               zarn::TimeInterval(400 * 1000), zarn::TimeProvider::GetInstance());
  }

  bool pumpUntilEvents(std::size_t count) {
    return zarn::testing::PumpUntil(dataProcessors, [&] { return events->happened.size() >= count; });
  }

  test_support::TemporaryFolder routes;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::DataProcessorManager dataProcessors;
  zarn::Scheduler scheduler{&dataProcessors, &zarn::TimeProvider::GetInstance()};
  zarn::threading::DefaultThreadFactory threads;
  std::shared_ptr<zarn::Random> random = std::make_shared<zarn::Random>();
  std::shared_ptr<zarn::ThreadedHttpClient> http =
      std::make_shared<zarn::ThreadedHttpClient>(threads, root, &dataProcessors, zarn::ApplicationInfo("S", "1", {}),
                                                 zarn::HttpClientConfiguration(), random, std::nullopt);
  test_support::TestBackend backend;
  std::shared_ptr<common::TavrelAuthenticatedHttpClient> client;
  std::shared_ptr<Events> events = std::make_shared<Events>();
};

TEST_F(AuthManagerTest, ATemporaryFailureWorksOfflineAndRetriesUntilLoggedOn) {
  backend.route("*", "/token",
                std::vector<CannedResponse>{{.status = 503}, {.status = 503}, {.status = 200, .body = tokenReply()}});
  auto manager = makeManager();
  manager->Authenticate("refresh", {}, events, events);
  EXPECT_TRUE(manager->IsAuthenticationInProgress());
  ASSERT_TRUE(pumpUntilEvents(1));
  EXPECT_EQ("success offline", events->happened.at(0));
  EXPECT_TRUE(manager->IsAuthenticated());
  EXPECT_FALSE(manager->IsLoggedOn());
  ASSERT_TRUE(pumpUntilEvents(2));
  EXPECT_EQ((std::vector<std::string>{"success offline", "logged on"}), events->happened);
  EXPECT_TRUE(manager->IsLoggedOn());
  EXPECT_FALSE(manager->IsAuthenticationInProgress());
  for (const auto& line : root->lines) EXPECT_EQ(std::string::npos, line.message.find("secret")) << line.message;
}

TEST_F(AuthManagerTest, RefusedCredentialsAreReportedOnceAndNotRetried) {
  backend.route("*", "/token", CannedResponse{.status = 400, .body = R"({"error":"invalid_grant"})"});
  auto manager = makeManager();
  manager->Authenticate("refresh", {}, events, events);
  ASSERT_TRUE(pumpUntilEvents(1));
  EXPECT_EQ("failure 1", events->happened.at(0));
  EXPECT_FALSE(manager->IsLoggedOn());
  zarn::testing::PumpUntil(
      dataProcessors, [] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(1U, backend.requests().size());
  EXPECT_EQ(1U, events->happened.size());
}

TEST_F(AuthManagerTest, ASecondAuthenticateIsRefusedFromTheNextPass) {
  backend.route("*", "/token",
                CannedResponse{.status = 200, .body = tokenReply(), .delay = std::chrono::milliseconds(200)});
  auto manager = makeManager();
  manager->Authenticate("refresh", {}, events, events);
  auto second = std::make_shared<Events>();
  manager->Authenticate("refresh", {}, second, second);
  EXPECT_TRUE(second->happened.empty());
  ASSERT_TRUE(zarn::testing::PumpUntil(dataProcessors, [&] { return !second->happened.empty(); }));
  EXPECT_EQ("failure 5", second->happened.at(0));
  ASSERT_TRUE(pumpUntilEvents(1));
  EXPECT_EQ("success online", events->happened.at(0));
}

TEST_F(AuthManagerTest, ALostSignInIsReportedAndSignedInAgainAtOnce) {
  backend.route("*", "/token", CannedResponse{.status = 200, .body = tokenReply()});
  auto manager = makeManager();
  manager->Authenticate("refresh", {}, events, events);
  ASSERT_TRUE(pumpUntilEvents(1));
  client->SignOut();
  ASSERT_TRUE(pumpUntilEvents(3)) << events->happened.size();
  EXPECT_EQ((std::vector<std::string>{"success online", "logged off", "logged on"}), events->happened);
}

}  // namespace
}  // namespace tavrel::communication_service
