#include "communication_service/service/application.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/service/remote_configuration_manager.h"
#include "communication_service/service/stop_serving_exception.h"
#include "communication_service/service/tests/run_folder.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "service_library/application_environment.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace tavrel::communication_service {
namespace {

namespace fs = std::filesystem;
using test_support::writeTextFile;

constexpr std::uint64_t kMinute = 60ULL * 1000 * 1000;

zarn::JsonObject documentOf(const std::string& text) {
  zarn::JsonObject object;
  EXPECT_TRUE(zarn::JsonObject::Parse(text, object)) << text;
  return object;
}

class ApplicationTest : public ::testing::Test {
protected:
  void TearDown() override { Application::Clean(); }

  Application& initialized(bool expected = true) {
    Application& application = Application::GetMutableInstance();
    EXPECT_EQ(expected, application.Initialize("1234", "secret", folder.string()));
    return application;
  }

  test_support::TemporaryFolder folder;
};

TEST_F(ApplicationTest, SourcesApplyInTheirOrder) {
  writeTextFile(folder.path() / "TavrelCommunicationService_default.json",
                R"({"content": {"achievements_enabled": false, "broker_enabled": false, "synchronization_delay": "1 s",
                    "auth_request_retry_delay": "2 s"}})");
  writeTextFile(folder.path() / "TavrelCommunicationService.json",
                R"({"content": {"achievements_enabled": true, "auth_request_retry_delay": "4 s"}})");
  Application& application = initialized();
  auto configuration = application.GetConfiguration();
  EXPECT_TRUE(configuration->IsAchievementsEnabled());
  EXPECT_FALSE(configuration->IsBrokerEnabled());
  EXPECT_EQ(1000000U, configuration->GetSynchronizationDelay().GetMicroseconds());

  application.SetRemoteConfiguration(documentOf(R"({"version": "3", "content": {"synchronization_delay": "3 s",
      "auth_request_retry_delay": "5 s", "achievements_enabled": false,
      "remote_configuration_cache": {"cache_minimum_refresh_period": "10 m"}}})"));
  // Edits after the start are not read.
  writeTextFile(folder.path() / "TavrelCommunicationService.json", R"({"content": {"broker_enabled": true}})");
  ASSERT_TRUE(application.Reconfigure());
  configuration = application.GetConfiguration();
  EXPECT_EQ(3000000U, configuration->GetSynchronizationDelay().GetMicroseconds());
  EXPECT_EQ(4000000U, configuration->GetAuthRequestRetryDelay().GetMicroseconds());
  EXPECT_TRUE(configuration->IsAchievementsEnabled());
  EXPECT_FALSE(configuration->IsBrokerEnabled());
  EXPECT_EQ(10 * kMinute, configuration->GetRemoteConfigurationCache().cacheMinimumRefreshPeriod.GetMicroseconds());
}

TEST_F(ApplicationTest, OnlyTheJsonFileCountsBesideAnIniFile) {
  writeTextFile(folder.path() / "TavrelCommunicationService_default.ini",
                "[DEFAULT]\nLogging.appenders =\nbrokerEnabled = off\n");
  writeTextFile(folder.path() / "TavrelCommunicationService.json", R"({"content": {"overlay_enabled": true}})");
  auto configuration = initialized().GetConfiguration();
  EXPECT_TRUE(configuration->IsBrokerEnabled());
  EXPECT_TRUE(configuration->IsOverlayEnabled());
}

TEST_F(ApplicationTest, ABrokenFileFailsTheStartAndLaterReconfigurationsKeepTheInstalledOne) {
  writeTextFile(folder.path() / "TavrelCommunicationService.json",
                R"({"content": {"main_thread": 1, "broker_enabled": "no"}})");
  initialized(false);
  Application::Clean();

  fs::remove(folder.path() / "TavrelCommunicationService.json");
  Application& application = initialized();
  const auto installed = application.GetConfiguration();
  application.SetRemoteConfiguration(documentOf(R"({"content": {"broker_enabled": "no", "overlay_enabled": true}})"));
  ASSERT_TRUE(application.Reconfigure());
  EXPECT_NE(installed, application.GetConfiguration());
  EXPECT_TRUE(application.GetConfiguration()->IsOverlayEnabled());
  EXPECT_TRUE(application.GetConfiguration()->IsBrokerEnabled());
}

TEST_F(ApplicationTest, RemoteContentIsAppliedOnceWarnedAboutOnlyOnFailureAndDumpedMasked) {
  const std::string logFile = (folder.path() / "all.log").string();
  writeTextFile(
      folder.path() / "TavrelCommunicationService_default.json",
      R"({"content": {"logging_appenders": [{"level": "trace", "type": "file", "truncate": true, "filename": ")" +
          logFile + R"("}]}})");
  Application& application = initialized();
  application.SetRemoteConfiguration(
      documentOf(R"({"content": {"authorization": {"client_secret": "very-secret-value"}, "overlay_enabled": true}})"));
  ASSERT_TRUE(application.Reconfigure());
  application.SetRemoteConfiguration(documentOf(R"({"version": "2"})"));
  ASSERT_TRUE(application.Reconfigure());
  Application::Clean();  // delivers what is queued
  const std::string logged = test_support::readTextFile(logFile);
  const auto count = [&](const std::string& text) {
    int found = 0;
    for (auto at = logged.find(text); at != std::string::npos; at = logged.find(text, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(0, count("very-secret-value"));
  EXPECT_EQ(1, count(R"("overlay_enabled":true)"));
  EXPECT_EQ(1, count("Applying generic content from remote configuration"));
  EXPECT_EQ(1, count("Remote configuration wasn't fully applied"));
}

TEST_F(ApplicationTest, CachedRemoteConfigurationIsAppliedOnlyWhileFresh) {
  Application& application = initialized();
  zarn::DataProcessorManager unused;
  auto cache = std::make_shared<common::RemoteConfigurationCacheFile>(
      application.GetLoggerRoot(), zarn::Path(folder.string()), "cache", zarn::TimeInterval(60 * kMinute),
      zarn::TimeProvider::GetInstance());
  struct NoClient : common::IRemoteConfigurationClient {
    void GetRemoteConfiguration(common::RegionType, common::EnvironmentType,
                                std::shared_ptr<common::IRemoteConfigurationGetRemoteConfigurationListener>) override {}
  };
  const auto writeCache = [&](std::int64_t minutesAgo) {
    const zarn::Time written(zarn::TimeProvider::GetInstance().GetTime().GetMicroseconds() - minutesAgo * kMinute);
    writeTextFile(cache->GetFilePath(common::EnvironmentType::PRODUCTION, common::RegionType::WORLDWIDE).ToString(),
                  R"({"metadata": {"modification_time": ")" + written.ToISO8601String() +
                      R"("}, "content": {"content": {"overlay_enabled": true}}})");
  };
  struct Case {
    std::int64_t minutesAgo;
    bool applied;
  };
  for (const Case& testCase : {Case{61, false}, Case{-5, false}, Case{59, true}}) {
    SCOPED_TRACE(testCase.minutesAgo);
    writeCache(testCase.minutesAgo);
    RemoteConfigurationManager::Create(application.GetLoggerRoot(), cache, std::make_shared<NoClient>())
        ->ReloadConfigurationFromCache();
    EXPECT_EQ(testCase.applied, application.GetConfiguration()->IsOverlayEnabled());
  }
}

TEST_F(ApplicationTest, RequestsFollowWithinFivePercentOfTheRefreshPeriodAndNeverAfterRelease) {
  zarn::Random random;
  for (int draw = 0; draw < 1000; ++draw) {
    const auto delay = RemoteConfigurationManager::NextRequestDelay(zarn::TimeInterval(30 * kMinute), random);
    ASSERT_GE(delay.GetMicroseconds(), 28 * kMinute + 30ULL * 1000 * 1000);
    ASSERT_LT(delay.GetMicroseconds(), 31 * kMinute + 30ULL * 1000 * 1000);
  }

  Application& application = initialized();
  struct Client : common::IRemoteConfigurationClient {
    void GetRemoteConfiguration(
        common::RegionType, common::EnvironmentType,
        std::shared_ptr<common::IRemoteConfigurationGetRemoteConfigurationListener> listener) override {
      listeners.push_back(listener);
    }
    std::vector<std::shared_ptr<common::IRemoteConfigurationGetRemoteConfigurationListener>> listeners;
  };
  struct Cache : common::IRemoteConfigurationCache {
    bool Update(common::EnvironmentType, common::RegionType, const zarn::JsonObject&) override {
      ++updates;
      return true;
    }
    std::optional<zarn::Time> Get(common::EnvironmentType, common::RegionType, zarn::JsonObject&) override {
      return {};
    }
    int updates = 0;
  };
  auto client = std::make_shared<Client>();
  auto cache = std::make_shared<Cache>();
  auto manager = RemoteConfigurationManager::Create(application.GetLoggerRoot(), cache, client);
  manager->SendRequest();
  ASSERT_EQ(1U, client->listeners.size());
  client->listeners[0]->OnGetRemoteConfigurationSuccess(documentOf(R"({"content": {"broker_enabled": false}})"), {});
  EXPECT_EQ(1, cache->updates);
  EXPECT_FALSE(application.GetConfiguration()->IsBrokerEnabled());

  manager->SendRequest();
  manager.reset();
  client->listeners[1]->OnGetRemoteConfigurationSuccess(documentOf(R"({"content": {"broker_enabled": true}})"), {});
  EXPECT_EQ(1, cache->updates);
  EXPECT_FALSE(application.GetConfiguration()->IsBrokerEnabled());
}

TEST_F(ApplicationTest, ServerStopsOnAStopServingExceptionWithoutALastSleep) {
  Application& application = initialized();
  common::DataProcessorServer server(application.GetDataProcessorManager().get(), 10);
  int passes = 0;
  struct Counter : zarn::SelfRegisteringDataProcessor {
    Counter(zarn::IDataProcessorManager* manager, int& passes)
        : SelfRegisteringDataProcessor(manager), passes(passes) {}
    void ProcessData() override {
      if (++passes == 3) throw common::StopServingException("enough");
    }
    int& passes;
  } counter(application.GetDataProcessorManager().get(), passes);
  const auto started = std::chrono::steady_clock::now();
  server.Serve();
  EXPECT_EQ(3, passes);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(20));
  server.Stop();
  server.Serve();
  EXPECT_EQ(3, passes);
  EXPECT_EQ("StopServingException: enough", common::StopServingException("enough").ToString(true));
}

TEST_F(ApplicationTest, WithoutTheDesktopClientsAuthorisationTheConfiguredLoginSignsIn) {
  test_support::TestBackend backend;
  backend.route(
      "*", "/token",
      test_support::CannedResponse{
          .body = R"({"session_id":"5","access_token":"a","refresh_token":"r1","expires_in":3600,"user_id":"77"})"});
  writeTextFile(folder.path() / "TavrelCommunicationService.json",
                R"({"content": {"client_authorization": false, "auth_web_api": {"host": "127.0.0.1", "ssl": false,
                    "port": )" +
                    std::to_string(backend.port()) +
                    R"(}, "authorization": {"client_id": "9", "client_secret": "s", "login": "player",
                    "password": "pw"}}})");
  Application& application = initialized();
  ASSERT_TRUE(application.CreateClientContext());
  const auto& context = application.GetClientContext();
  EXPECT_EQ("9", context->GetClientID());
  std::string token;
  std::uint64_t userId = 0;
  std::string userName;
  ASSERT_TRUE(context->GetCommunicationServiceImpl()->getUserData(token, userId, userName));
  EXPECT_EQ("r1", token);
  EXPECT_EQ(77U, userId);
  EXPECT_EQ("player", userName);
  EXPECT_EQ("77", context->GetUserIdentityProvider()->GetUserIdentity().ToString());
  const auto request = backend.requests().at(0);
  EXPECT_NE(std::string::npos, (request.query + request.body).find("grant_type=password")) << request.uri;
}

class UserDataTest : public ::testing::Test {
protected:
  void SetUp() override {
    const char* old = std::getenv("TAVREL_LOGIND_SESSIONS_DIR");
    savedSessions_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TAVREL_LOGIND_SESSIONS_DIR", sessions.string().c_str(), 1);
  }
  void TearDown() override {
    if (savedSessions_) {
      ::setenv("TAVREL_LOGIND_SESSIONS_DIR", savedSessions_->c_str(), 1);
    } else {
      ::unsetenv("TAVREL_LOGIND_SESSIONS_DIR");
    }
  }

  bool read(std::string& token, std::uint64_t& userId, std::string& userName) {
    return CommunicationServiceImpl(root).getUserData(token, userId, userName);
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  test_support::TemporaryFolder sessions;
  std::optional<std::string> savedSessions_;
};

TEST_F(UserDataTest, TheDesktopUsersIdNameAndToken) {
  struct Case {
    const char* userId;
    bool read;
    std::uint64_t id;
  };
  for (const Case& testCase :
       {Case{"12345", true, 12345}, Case{"42abc", true, 42}, Case{"abc", false, 0}, Case{"0", false, 0}}) {
    SCOPED_TRACE(testCase.userId);
    ASSERT_TRUE(testing::PrepareDesktopUser(testCase.userId, "player", "tokenvalue"));
    std::string token;
    std::uint64_t userId = 0;
    std::string userName;
    EXPECT_EQ(testCase.read, read(token, userId, userName));
    EXPECT_EQ(testCase.id, userId);
    if (testCase.read) {
      EXPECT_EQ("tokenvalue", token);
      EXPECT_EQ("player", userName);
    }
  }
  EXPECT_TRUE(root->Logged("Found refresh token token."));
  for (const auto& line : root->lines) EXPECT_EQ(std::string::npos, line.message.find("tokenvalue"));
}

TEST_F(UserDataTest, MissingPartsGiveNoUserData) {
  std::string token;
  std::uint64_t userId = 0;
  std::string userName;
  fs::remove(fs::path(ApplicationEnvironment::GetApplicationSupportRootPath()) / "config.json");
  EXPECT_FALSE(read(token, userId, userName));
  EXPECT_TRUE(root->Logged("No config.json file found"));

  writeTextFile(fs::path(ApplicationEnvironment::GetApplicationSupportRootPath()) / "config.json",
                R"({"userId": "77"})");
  EXPECT_FALSE(read(token, userId, userName));
  EXPECT_EQ(77U, userId);

  // The console belongs to someone else: that user's token is not this service's to use.
  ASSERT_TRUE(testing::PrepareDesktopUser("77", "player", "tokenvalue"));
  writeTextFile(sessions.path() / "1",
                std::string("UID=") + (::geteuid() == 65534 ? "0" : "65534") + "\nTYPE=x11\nACTIVE=1\n");
  EXPECT_FALSE(read(token, userId, userName));
  EXPECT_TRUE(token.empty());
}

TEST_F(UserDataTest, TheCredentialStoreAccountIsTheLowerHexMd5OfTheLoginName) {
  EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", CommunicationServiceImpl::RefreshTokenAccount("abc"));
}

}  // namespace
}  // namespace tavrel::communication_service
