#include <gtest/gtest.h>

#include <json/value.h>

#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/tavrel_peer_application.h"
#include "tests/support/temporary_root.h"

namespace tavrel::peer {
namespace {

using tavrel::test_support::writeTextFile;

common_1_92_2::UserID User(const std::string& text) {
  common_1_92_2::UserID user;
  EXPECT_TRUE(common_1_92_2::UserID::Parse(text, user)) << text;
  return user;
}

// The INI form needs a logging section.
const std::string kIniLogging =
    "[DEFAULT]\nLogging.appenders = console\nLogging.Appender.console.type = stdout\n"
    "Logging.Appender.console.level = INFO\nLogging.Appender.console.colors = no\n";

zarn_1_92_2::JsonObject Document(const std::string& text) {
  zarn_1_92_2::JsonObject document;
  EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, document)) << text;
  return document;
}

class PeerConfigurationTest : public ::testing::Test {
protected:
  void Write(const std::string& name, const std::string& text) { writeTextFile(folder.path() / name, text); }
  bool Initialize() { return application.Initialize("client1", "secret1", folder.string()); }
  std::shared_ptr<const TavrelPeerConfiguration> Current() { return application.GetConfiguration(); }

  tavrel::test_support::TemporaryFolder folder;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> log = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  TavrelPeerApplication application{log};
};

TEST_F(PeerConfigurationTest, DefaultsWithoutFiles) {
  ASSERT_TRUE(Initialize());
  const auto configuration = Current();
  EXPECT_EQ(configuration->GetInternalThreadSleepTime().GetMicroseconds(), 1000u);
  EXPECT_TRUE(configuration->IsBrokerEnabled());
  EXPECT_TRUE(configuration->IsMultithreadingEnabled());
  EXPECT_FALSE(configuration->IsNetworkingDebugModeEnabled());
  EXPECT_TRUE(configuration->IsRemoteConfigurationEnabled());
  EXPECT_EQ(configuration->GetNatType(), RakNet::NAT_TYPE_UNKNOWN);
  EXPECT_EQ(configuration->GetPeerType(), common_1_92_2::PeerType::DESKTOP);
  EXPECT_EQ(configuration->GetRemoteConfigurationCache().expirationPeriod.GetMicroseconds(), 3600'000'000u);
  EXPECT_EQ(configuration->GetRemoteConfigurationCache().minimumRefreshPeriod.GetMicroseconds(), 1800'000'000u);
  EXPECT_EQ(configuration->GetRemoteConfigurationCache().filenamePrefix, "remote_config_cache");
  EXPECT_FALSE(configuration->GetFixedMultiplayerServerDataList());
  EXPECT_EQ(configuration->GetDefaultSubOperationTimeout().GetMicroseconds(), 47'500'000u);
  EXPECT_EQ(configuration->GetApplicationInfo()->GetName(), "ZARNTavrelSDK");
  EXPECT_EQ(configuration->GetApplicationInfo()->GetVersion(), "1.114.12.0");
  EXPECT_EQ(configuration->GetCommunicationServiceDescriptor().GetServiceName(), "TavrelCommunication");
  EXPECT_EQ(configuration->GetCommunicationServiceDescriptor().GetControlFilePath(),
            (test_support::temporaryRoot() / "shared" / "ZARN.com" / "Tavrel" / "TavrelCommunication.txt").string());
  EXPECT_EQ(configuration->GetRemoteConfigCacheLocation().ToString(),
            (common_1_92_2::EnvironmentPaths::GetLocalAppDataPath() / "ZARN.com" / "Tavrel" / "Applications" /
             "client1" / "RemoteConfigCache")
                .ToString());
}

// defaults < default file < remote content < first matching user override < main file
TEST_F(PeerConfigurationTest, SourcesApplyInOrder) {
  Write("TavrelPeer_default.json", R"({"content": {"broker_enabled": false, "nat_type": "none",
      "peer_type": "uwp", "remote_configuration_cache": {"cache_filename_prefix": "a"}}})");
  Write("TavrelPeer.json", R"({"content": {"nat_type": "symmetric", "internal_thread": {"timeout": "5ms"}}})");
  ASSERT_TRUE(Initialize());
  EXPECT_FALSE(Current()->IsBrokerEnabled());
  EXPECT_EQ(Current()->GetNatType(), RakNet::NAT_TYPE_SYMMETRIC);
  EXPECT_EQ(Current()->GetInternalThreadSleepTime().GetMicroseconds(), 5000u);

  application.SetUser(User("46988784590000123"));
  application.SetRemoteConfiguration(Document(R"({"version": "7", "content": {
      "nat_type": "full_cone", "peer_type": "xbox", "multithreading_enabled": false,
      "remote_configuration_cache": {"cache_filename_prefix": "b"},
      "user_overrides": [
        {"user_ids": [46988784590000123], "content": {"peer_type": "ios"}},
        {"user_ids": ["1", "46988784590000123"], "content": {"peer_type": "ps4", "broker_enabled": true}},
        {"user_ids": ["46988784590000123"], "content": {"peer_type": "desktop"}}]}})"));
  EXPECT_FALSE(Current()->IsMultithreadingEnabled() == false) << "nothing changes before Reconfigure";
  ASSERT_TRUE(application.Reconfigure());
  const auto configuration = Current();
  EXPECT_FALSE(configuration->IsMultithreadingEnabled());
  EXPECT_EQ(configuration->GetRemoteConfigurationCache().filenamePrefix, "b");
  EXPECT_EQ(configuration->GetPeerType(), common_1_92_2::PeerType::PS4) << "the first override listing the user";
  EXPECT_TRUE(configuration->IsBrokerEnabled());
  EXPECT_EQ(configuration->GetNatType(), RakNet::NAT_TYPE_SYMMETRIC) << "the main file wins";
  EXPECT_TRUE(log->Logged("Applying remote configuration (version: 7)"));
  EXPECT_TRUE(log->Logged("Applying user content from remote configuration"));
}

TEST_F(PeerConfigurationTest, UserOverridesStopAtTheFirstMatchAndNeedAUser) {
  ASSERT_TRUE(Initialize());
  application.SetRemoteConfiguration(Document(R"({"content": {"peer_type": "xbox", "user_overrides": [
      "not an object", {"user_ids": "5"}, {"user_ids": ["x", "5"]},
      {"user_ids": ["5"], "content": {"peer_type": "ios"}}]}})"));
  ASSERT_TRUE(application.Reconfigure());
  EXPECT_EQ(Current()->GetPeerType(), common_1_92_2::PeerType::XBOX) << "no user, no override";
  EXPECT_TRUE(log->Logged("Applying remote configuration (version: not set)"));

  application.SetUser(User("5"));
  ASSERT_TRUE(application.Reconfigure());
  EXPECT_EQ(Current()->GetPeerType(), common_1_92_2::PeerType::XBOX) << "a match without content ends the search";

  log->lines.clear();
  application.SetRemoteConfiguration(Document(R"({"version": "2"})"));
  ASSERT_TRUE(application.Reconfigure());
  EXPECT_EQ(Current()->GetPeerType(), common_1_92_2::PeerType::DESKTOP);
  EXPECT_TRUE(log->Logged("Applying remote configuration (version: 2)"));
  EXPECT_FALSE(log->Logged("content from remote configuration"));
}

TEST_F(PeerConfigurationTest, FilesAreStrictAndRemoteContentIsTolerant) {
  const std::vector<std::string> badContents = {
      R"({"broker_enabled": "false"})",
      R"({"nat_type": "UNKNOWN"})",
      R"({"peer_type": "Desktop"})",
      R"({"internal_thread": {}})",
      R"({"internal_thread": {"timeout": "5"}})",
      R"({"communication_service": {}})",
      R"({"local_app_data_path": 3})",
      R"({"remote_configuration_cache": {"cache_expiration_period": "1h"}})",
      R"({"fixed_multiplayer_server_list": {}})",
  };
  for (const auto& bad : badContents) {
    Write("TavrelPeer.json", R"({"content": )" + bad + "}");
    TavrelPeerApplication strict(log);
    EXPECT_FALSE(strict.Initialize("client1", "secret1", folder.string())) << bad;
  }
  std::filesystem::remove(folder.path() / "TavrelPeer.json");

  ASSERT_TRUE(Initialize());
  for (const auto& bad : badContents) {
    application.SetRemoteConfiguration(Document(R"({"content": )" + bad + "}"));
    EXPECT_TRUE(application.Reconfigure()) << bad;
    EXPECT_EQ(Current()->GetRemoteConfigurationCache().filenamePrefix, "remote_config_cache") << bad;
    EXPECT_TRUE(Current()->IsBrokerEnabled());
  }
  application.SetRemoteConfiguration(Document(
      R"({"content": {"broker_enabled": "no", "networking_debug_mode_enabled": true,
          "remote_configuration_cache": {"cache_filename_prefix": "only"}, "fixed_multiplayer_server_list": []}})"));
  ASSERT_TRUE(application.Reconfigure());
  EXPECT_TRUE(Current()->IsNetworkingDebugModeEnabled()) << "the other values still apply";
  EXPECT_EQ(Current()->GetRemoteConfigurationCache().filenamePrefix, "only");
  EXPECT_EQ(Current()->GetRemoteConfigurationCache().expirationPeriod.GetMicroseconds(), 3600'000'000u);
  ASSERT_TRUE(Current()->GetFixedMultiplayerServerDataList());
  EXPECT_TRUE(Current()->GetFixedMultiplayerServerDataList()->empty());
}

TEST_F(PeerConfigurationTest, ARemoteReadThatStopsEarlyIsReportedAndTheBuildGoesOn) {
  Write("TavrelPeer_default.json", R"({"content": {"nat_type": "none"}})");
  ASSERT_TRUE(Initialize());
  // An endpoint table without a chat host stops the read before the peer's own settings.
  application.SetRemoteConfiguration(Document(
      R"({"content": {"chat_web_api": {"host": "", "ssl": true}, "peer_type": "ios", "broker_enabled": false}})"));
  ASSERT_TRUE(application.Reconfigure());
  EXPECT_TRUE(log->Logged("ChatWebAPI endpoint not defined"));
  EXPECT_TRUE(log->Logged("Remote configuration wasn't fully applied"));
  EXPECT_EQ(Current()->GetPeerType(), common_1_92_2::PeerType::DESKTOP);
  EXPECT_TRUE(Current()->IsBrokerEnabled());
  EXPECT_EQ(Current()->GetNatType(), RakNet::NAT_TYPE_NONE) << "the new configuration is still made current";
}

TEST_F(PeerConfigurationTest, RemoteContentCannotMoveTheServiceTheCredentialsOrTheDataFolder) {
  // The one member holds both the service's endpoint and its descriptor.
  Write("TavrelPeer.json", R"({"content": {"communication_service": {"host": "127.0.0.1", "port": 9977,
      "control_file_path": "/tmp/mine.txt"}}})");
  ASSERT_TRUE(Initialize());
  const auto before = Current();
  EXPECT_EQ(before->GetCommunicationServiceDescriptor().GetControlFilePath(), "/tmp/mine.txt") << "files may";
  EXPECT_EQ(before->GetCommunicationServiceDescriptor().GetServiceName(), "TavrelCommunication");

  const std::string user = R"("user_overrides": [{"user_ids": ["9"], "content": {
      "local_app_data_path": "/tmp/elsewhere", "auth_web_api": {"host": "evil.example", "ssl": true}}}])";
  application.SetUser(User("9"));
  application.SetRemoteConfiguration(Document(R"({"content": {"peer_type": "ios",
      "communication_service": {"service_name": "x", "plist_file_path": "/tmp/p", "control_file_path": "/etc/x"},
      "local_app_data_path": "/tmp/elsewhere", )" +
                                              user + "}}"));
  Write("TavrelPeer.json", R"({"content": {}})");
  ASSERT_TRUE(application.Reconfigure());
  const auto after = Current();
  EXPECT_EQ(after->GetPeerType(), common_1_92_2::PeerType::IOS);
  EXPECT_EQ(after->GetCommunicationServiceDescriptor().ToString(),
            before->GetCommunicationServiceDescriptor().ToString());
  EXPECT_EQ(after->GetStorageLocation().ToString(), before->GetStorageLocation().ToString());
  EXPECT_EQ(after->GetEndpointProvider()->GetAuthEndpoint().GetHost(),
            before->GetEndpointProvider()->GetAuthEndpoint().GetHost());
  for (const char* member : {"communication_service", "local_app_data_path", "auth_web_api"}) {
    EXPECT_TRUE(log->Logged(std::string("Remote configuration cannot set '") + member + "'; skipped")) << member;
  }
}

TEST_F(PeerConfigurationTest, IniFilesMatchKeysInAnyCaseAndSkipBadValues) {
  Write("TavrelPeer.ini", kIniLogging +
                              "communicationservice.servicename = OtherService\n"
                              "internalthread.timeout = 5\n"
                              "BROKERENABLED = no\n"
                              "RemoteConfigurationCache.cacheMinimumRefreshPeriod = 2m\n"
                              "localAppDataPath = /tmp/data\n");
  ASSERT_TRUE(Initialize());
  const auto configuration = Current();
  EXPECT_EQ(configuration->GetCommunicationServiceDescriptor().ToString(), "OtherService::");
  EXPECT_EQ(configuration->GetInternalThreadSleepTime().GetMicroseconds(), 1000u);
  EXPECT_TRUE(log->Logged("Failed to parse value: 5"));
  EXPECT_FALSE(configuration->IsBrokerEnabled());
  EXPECT_EQ(configuration->GetRemoteConfigurationCache().minimumRefreshPeriod.GetMicroseconds(), 120'000'000u);
  EXPECT_EQ(configuration->GetStorageLocation().ToString(),
            "/tmp/data/ZARN.com/Tavrel/Applications/client1/Storage/Shared/Files");

  Write("TavrelPeer.ini", kIniLogging + "InternalThread.timeout = 3ms\n");
  TavrelPeerApplication other(log);
  ASSERT_TRUE(other.Initialize("client1", "secret1", folder.string()));
  EXPECT_EQ(other.GetConfiguration()->GetInternalThreadSleepTime().GetMicroseconds(), 3000u);
  EXPECT_EQ(other.GetConfiguration()->GetRemoteConfigurationCache().expirationPeriod.GetMicroseconds(), 3600'000'000u);
}

TEST_F(PeerConfigurationTest, JsonWinsWhenTheTwoFilesMixForms) {
  Write("TavrelPeer_default.json", R"({"content": {"peer_type": "xbox"}})");
  Write("TavrelPeer.ini", kIniLogging + "brokerEnabled = false\n");
  ASSERT_TRUE(Initialize());
  EXPECT_EQ(Current()->GetPeerType(), common_1_92_2::PeerType::XBOX);
  EXPECT_TRUE(Current()->IsBrokerEnabled()) << "the INI main file is left out";

  TavrelPeerApplication other(log);
  Write("TavrelPeer.json", R"({"content": {"nat_type": "none"}})");
  std::filesystem::remove(folder.path() / "TavrelPeer_default.json");
  Write("TavrelPeer_default.ini", kIniLogging + "brokerEnabled = false\n");
  ASSERT_TRUE(other.Initialize("client1", "secret1", folder.string()));
  EXPECT_TRUE(other.GetConfiguration()->IsBrokerEnabled()) << "the INI default file is left out";
  EXPECT_EQ(other.GetConfiguration()->GetNatType(), RakNet::NAT_TYPE_NONE);
}

}  // namespace
}  // namespace tavrel::peer
