#include "communication_service/service/configuration.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "service_library/application_environment.h"
#include "tests/support/temporary_root.h"

namespace tavrel::communication_service {
namespace {

using common::BackendService;
using common::EnvironmentType;
using common::RegionType;
using test_support::writeTextFile;

zarn::JsonObject contentOf(const std::string& text) {
  zarn::JsonObject object;
  EXPECT_TRUE(zarn::JsonObject::Parse(text, object)) << text;
  return object;
}

class ServiceConfigurationTest : public ::testing::Test {
protected:
  std::unique_ptr<Configuration> make() {
    return std::make_unique<Configuration>(root, "2.0.16.137", "1234", "secret", EnvironmentType::PRODUCTION,
                                           RegionType::WORLDWIDE, threads);
  }

  std::unique_ptr<zarn::ConfigReader> iniReader(const std::string& text) {
    writeTextFile(folder.path() / "service.ini", "[DEFAULT]\n" + text);
    auto parser =
        zarn::ConfigParser::Create(root, (folder.path() / "service.ini").string(), zarn::ConfigParser::DEFAULT_SECTION);
    return std::make_unique<zarn::ConfigReader>(root, parser, zarn::ConfigParser::DEFAULT_SECTION, "", '.');
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::threading::DefaultThreadFactory threads;
  test_support::TemporaryFolder folder;
};

TEST_F(ServiceConfigurationTest, DefaultsWithoutAnySource) {
  auto configuration = make();
  EXPECT_TRUE(configuration->RunAsDesktopService());
  EXPECT_TRUE(configuration->UseClientAuthorization());
  EXPECT_FALSE(configuration->AllowMultipleInstances());
  EXPECT_EQ(100000U, configuration->GetMainThreadSleepTime().GetMicroseconds());
  EXPECT_EQ(30000000U, configuration->GetAuthRequestRetryDelay().GetMicroseconds());
  EXPECT_EQ(960000000U, configuration->GetMaxAuthRequestRetryDelay().GetMicroseconds());
  EXPECT_EQ(15000000U, configuration->GetSynchronizationDelay().GetMicroseconds());
  EXPECT_EQ(10000U, configuration->GetCloudSavesGetFilesPageLimit());
  EXPECT_EQ(11U, configuration->GetCloudSavesExtensionBlacklist().size());
  EXPECT_FALSE(configuration->IsOverlayEnabled());
  EXPECT_TRUE(configuration->IsAchievementsEnabled());
  EXPECT_TRUE(configuration->IsBrokerEnabled());
  EXPECT_EQ("zarn", configuration->GetInstallationSource());
  EXPECT_EQ(ApplicationEnvironment::GetCrashDumpPath(), configuration->GetCrashDumpPath());
  EXPECT_EQ(ApplicationEnvironment::GetApplicationSupportRootPath() + "/redists/overlay/TavrelOverlay",
            configuration->GetOverlayExecutable());
  EXPECT_EQ("gameplay.db", configuration->GetGamplayDatabaseName());
  EXPECT_EQ(9977, configuration->GetEndpointProvider()->GetCommunicationServiceEndpoint().GetPort());
}

TEST_F(ServiceConfigurationTest, JsonFileValuesAndTheirKinds) {
  auto configuration = make();
  auto content = contentOf(R"({"run_as_desktop_service": false, "allow_multiple_instances": true,
      "synchronization_delay": "3 s", "main_thread": {"timeout": "500 us"}, "overlay_enabled": true,
      "achievements_enabled": false, "cloudsaves_extension_blacklist": [".exe", 5],
      "database": {"gameplay_database_name": "g.db"}, "crash_reporter_test_kill_itself": true})");
  ASSERT_TRUE(configuration->ReadFromJson(content, false));
  EXPECT_FALSE(configuration->RunAsDesktopService());
  EXPECT_TRUE(configuration->AllowMultipleInstances());
  EXPECT_EQ(3000000U, configuration->GetSynchronizationDelay().GetMicroseconds());
  EXPECT_EQ(500U, configuration->GetMainThreadSleepTime().GetMicroseconds());
  EXPECT_TRUE(configuration->IsOverlayEnabled());
  EXPECT_FALSE(configuration->IsAchievementsEnabled());
  EXPECT_EQ((std::unordered_set<std::string>{".exe", ""}), configuration->GetCloudSavesExtensionBlacklist());
  EXPECT_EQ("g.db", configuration->GetGamplayDatabaseName());
  EXPECT_TRUE(configuration->IsCrashReporterTestKillItselfEnabled());

  // Skipped without failing: the timeout as a number, a flag as text.
  auto skipped = make();
  auto odd = contentOf(R"({"main_thread": {"timeout": 100}, "overlay_enabled": "yes"})");
  ASSERT_TRUE(skipped->ReadFromJson(odd, false));
  EXPECT_EQ(100000U, skipped->GetMainThreadSleepTime().GetMicroseconds());
  EXPECT_FALSE(skipped->IsOverlayEnabled());
}

TEST_F(ServiceConfigurationTest, AValueWithoutUnitFailsAFileButNotRemoteContent) {
  auto strict = make();
  auto content = contentOf(R"({"synchronization_delay": "100", "broker_enabled": false})");
  EXPECT_FALSE(strict->ReadFromJson(content, false));

  auto tolerant = make();
  EXPECT_TRUE(tolerant->ReadFromJson(content, true));
  EXPECT_EQ(15000000U, tolerant->GetSynchronizationDelay().GetMicroseconds());
  EXPECT_FALSE(tolerant->IsBrokerEnabled());
}

TEST_F(ServiceConfigurationTest, RemoteContentCannotMoveTheAuthOrLocalEndpointNorArmTheSelfTest) {
  auto configuration = make();
  const auto auth = configuration->GetEndpointProvider()->GetAuthEndpoint();
  auto content = contentOf(R"({"auth_web_api": {"host": "elsewhere.example", "ssl": true},
      "communication_service": {"host": "0.0.0.0", "port": 9977}, "environment": {"type": "test"},
      "crash_reporter_enabled": true, "crash_reporter_test_kill_itself": true,
      "gameplay_web_api": {"host": "127.0.0.1", "ssl": false, "port": 8080}})");
  ::setenv("TAVREL_ALLOW_REMOTE_ENDPOINT_OVERRIDES", "1", 1);
  ASSERT_TRUE(configuration->ReadFromJson(content, true));
  ::unsetenv("TAVREL_ALLOW_REMOTE_ENDPOINT_OVERRIDES");
  EXPECT_EQ(auth, configuration->GetEndpointProvider()->GetAuthEndpoint());
  EXPECT_EQ("127.0.0.1", configuration->GetEndpointProvider()->GetCommunicationServiceEndpoint().GetHost());
  EXPECT_EQ(8080, configuration->GetEndpointProvider()->GetGameplayWebApiEndpoint().GetPort());
  EXPECT_TRUE(configuration->IsCrashReporterEnabled());
  EXPECT_FALSE(configuration->IsCrashReporterTestKillItselfEnabled());
}

TEST_F(ServiceConfigurationTest, ClientAuthorizationGroupNeedsAllFourMembers) {
  auto missing = make();
  auto partial = contentOf(R"({"client_authorization": false, "authorization": {"client_id": "9", "login": "a"}})");
  ASSERT_TRUE(missing->ReadFromJson(partial, false));
  EXPECT_EQ("1234", missing->GetClientID());
  EXPECT_TRUE(missing->GetLogin().empty());
  EXPECT_TRUE(root->Logged("The clientAuthoriozation flag has been disabled but \"client_secret\" was not set"));

  auto complete = make();
  auto full = contentOf(R"({"client_authorization": false, "authorization": {"client_id": "9",
      "client_secret": "s", "login": "player", "password": "pw"}})");
  ASSERT_TRUE(complete->ReadFromJson(full, false));
  EXPECT_EQ("9", complete->GetClientID());
  EXPECT_EQ("player", complete->GetLogin());
  EXPECT_EQ("pw", complete->GetPassword());
  for (const auto& line : root->lines) EXPECT_EQ(std::string::npos, line.message.find("pw'")) << line.message;
}

TEST_F(ServiceConfigurationTest, IniKeysInAnyLetterCase) {
  auto configuration = make();
  auto reader = iniReader(
      "Logging.appenders =\ncrashdumppath = /tmp/dumps\noverlayEnabled = yes\nMainThread.timeout = 1500 "
      "us\nrunAsDesktopService = off\n"
      "synchronizationDelay = 7\n");
  ASSERT_TRUE(configuration->ReadFromConfig(*reader));
  EXPECT_EQ("/tmp/dumps", configuration->GetCrashDumpPath());
  EXPECT_TRUE(configuration->IsOverlayEnabled());
  EXPECT_EQ(1500U, configuration->GetMainThreadSleepTime().GetMicroseconds());
  EXPECT_FALSE(configuration->RunAsDesktopService());
  EXPECT_EQ(15000000U, configuration->GetSynchronizationDelay().GetMicroseconds());
}

TEST_F(ServiceConfigurationTest, FeatureFlagsFollowTheDesktopClientsFileUnderTheLocalDataFolder) {
  auto configuration = make();
  auto content = contentOf(R"({"local_app_data_path": ")" + folder.string() + R"("})");
  ASSERT_TRUE(configuration->ReadFromJson(content, false));
  EXPECT_TRUE(configuration->IsCloudSavesEnabled());
  writeTextFile(folder.path() / "ZARN.com/Tavrel/Configuration/config.json",
                R"({"featureCloudSaves": false, "featureAchievements": "false"})");
  EXPECT_FALSE(configuration->IsCloudSavesEnabled());
  EXPECT_TRUE(configuration->IsAchievementsEnabled());
}

}  // namespace
}  // namespace tavrel::communication_service
