#include "peer/tavrel_common/configuration_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/temporary_root.h"

namespace tavrel::common_1_92_2 {
namespace {

using tavrel::test_support::writeTextFile;

class TestConfiguration : public ConfigurationBase {
public:
  explicit TestConfiguration(std::shared_ptr<zarn_1_92_2::ILoggerRoot> root)
      : ConfigurationBase("PeerConfig", std::move(root), "TavrelPeer", "1.92.2", "client", "secret",
                          EnvironmentType::PRODUCTION, RegionType::WORLDWIDE) {}
};

class PeerConfigurationTest : public ::testing::Test {
protected:
  void SetUp() override { setenv("TAVREL_DOMAIN_TEST", "test.example", 1); }

  std::string Folder() const { return folder_.string(); }
  void Write(const std::string& name, const std::string& text) { writeTextFile(folder_.path() / name, text); }
  bool Load(ConfigurationSource& source, const std::string& baseName = "TavrelPeer") {
    return source.ReadFromFile(Folder(), baseName, logger_);
  }
  zarn_1_92_2::JsonObject Json(const std::string& text) {
    zarn_1_92_2::JsonObject object;
    EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, object)) << text;
    return object;
  }

  tavrel::test_support::TemporaryFolder folder_;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root_ = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn_1_92_2::ContextLogger logger_{"Application", root_};
};

TEST_F(PeerConfigurationTest, TheJsonFormComesBeforeTheIniForm) {
  Write("TavrelPeer.json", R"({"content": {"name": "FromJson"}})");
  Write("TavrelPeer.ini", "[DEFAULT]\nname = FromIni\n");
  ConfigurationSource source;
  ASSERT_TRUE(Load(source));
  EXPECT_EQ(source.GetDetectedConfigurationType(), ConfigurationSource::JSON);
  EXPECT_EQ(source.GetIniConfiguration(), nullptr);
  std::string name;
  EXPECT_TRUE(source.GetJsonConfiguration().Get("name", name, true));
  EXPECT_EQ(name, "FromJson");
  EXPECT_TRUE(root_->Logged("Found configuration file " + Folder() + "/TavrelPeer.json; Reading its contents"));

  Write("TavrelPeer.json", "{ broken");
  ConfigurationSource broken;
  EXPECT_FALSE(Load(broken));
  EXPECT_EQ(broken.GetDetectedConfigurationType(), ConfigurationSource::NONE);
}

TEST_F(PeerConfigurationTest, JsonFilesInheritTheirBases) {
  Write("shared.json", R"({"content": {"name": "Shared", "version": "1.0"}})");
  Write("TavrelPeer.json", R"({"bases": ["shared.json"], "content": {"name": "Own"}})");
  ConfigurationSource source;
  ASSERT_TRUE(Load(source));
  std::string name;
  std::string version;
  ASSERT_TRUE(source.GetJsonConfiguration().Get("name", name, true));
  ASSERT_TRUE(source.GetJsonConfiguration().Get("version", version, true));
  EXPECT_EQ(name, "Own");
  EXPECT_EQ(version, "1.0");

  Write("TavrelPeer.json", R"({"bases": ["missing.json"], "content": {}})");
  ConfigurationSource broken;
  EXPECT_FALSE(Load(broken));
}

TEST_F(PeerConfigurationTest, IniFilesAndMissingFiles) {
  Write("TavrelPeer_default.ini", "[DEFAULT]\nname = FromIni\n");
  ConfigurationSource source;
  ASSERT_TRUE(Load(source, "TavrelPeer_default"));
  EXPECT_EQ(source.GetDetectedConfigurationType(), ConfigurationSource::INI);
  ASSERT_NE(source.GetIniConfiguration(), nullptr);
  EXPECT_TRUE(root_->Logged("TavrelPeer_default.ini; reading its contents"));

  ASSERT_TRUE(Load(source, "Absent"));
  EXPECT_EQ(source.GetDetectedConfigurationType(), ConfigurationSource::INI);
  source.ClearDetectedConfigurationType();
  EXPECT_EQ(source.GetDetectedConfigurationType(), ConfigurationSource::NONE);
  EXPECT_NE(source.GetIniConfiguration(), nullptr);

  ConfigurationSource withSlash;
  EXPECT_TRUE(withSlash.ReadFromFile(Folder() + "/", "TavrelPeer_default", logger_));
  EXPECT_EQ(withSlash.GetDetectedConfigurationType(), ConfigurationSource::INI);
  ConfigurationSource atRoot;
  EXPECT_TRUE(atRoot.ReadFromFile("", "tavrel-no-such-configuration", logger_));
  EXPECT_EQ(atRoot.GetDetectedConfigurationType(), ConfigurationSource::NONE);
}

TEST_F(PeerConfigurationTest, AJsonFileNeedsAContentObject) {
  Write("TavrelPeer.json", R"({"content": ["name"]})");
  ConfigurationSource source;
  EXPECT_FALSE(Load(source));
  EXPECT_EQ(source.GetDetectedConfigurationType(), ConfigurationSource::NONE);

  // The reader gives a file without "content" an empty one.
  Write("TavrelPeer.json", R"({"settings": {}})");
  ASSERT_TRUE(Load(source));
  EXPECT_EQ(source.GetJsonConfiguration().GetLength(), 0u);
}

TEST_F(PeerConfigurationTest, AFileThatCannotBeOpenedFailsTheLoad) {
  // Counting it as missing would silently fall back to the defaults or to the other form.
  std::filesystem::create_symlink("TavrelPeer.json", folder_.path() / "TavrelPeer.json");
  Write("TavrelPeer.ini", "[DEFAULT]\nname = FromIni\n");
  ConfigurationSource source;
  EXPECT_FALSE(Load(source));
  EXPECT_EQ(source.GetDetectedConfigurationType(), ConfigurationSource::NONE);
  EXPECT_TRUE(root_->Logged("Configuration file " + Folder() + "/TavrelPeer.json exists but cannot be opened"));
}

TEST_F(PeerConfigurationTest, JsonSettingsReachEveryPart) {
  TestConfiguration configuration(root_);
  auto content = Json(R"({"name": "Game", "version": "3.1",
                          "users_web_api": {"host": "127.0.0.1", "port": 8080},
                          "http_client": {"thread_count": 2},
                          "tavrel_rak_peer": {"connection_max_count": 70000, "timeout": "2 s"}})");
  ASSERT_TRUE(configuration.ReadFromJson(content, false));
  EXPECT_EQ(configuration.GetApplicationInfo()->GetName(), "Game");
  EXPECT_EQ(configuration.GetApplicationInfo()->GetVersion(), "3.1");
  EXPECT_EQ(configuration.GetEndpointProvider()->GetUsersWebApiEndpoint().GetPort(), 8080);
  EXPECT_EQ(configuration.GetHttpClientConfiguration().GetThreadCount(), 2u);
  EXPECT_EQ(configuration.GetTavrelConfig().GetConnectionMaxCount(), 4464);
  EXPECT_EQ(configuration.GetTavrelConfig().GetTimeout().GetMicroseconds(), 2000000u);
  EXPECT_TRUE(root_->Logged("Overriding default http client configuration with (threadCount=2"));
  EXPECT_FALSE(root_->Logged("secret"));
}

TEST_F(PeerConfigurationTest, EnvironmentFromJson) {
  TestConfiguration configuration(root_);
  auto regionOnly = Json(R"({"environment": {"region": "china"}})");
  ASSERT_TRUE(configuration.ReadFromJson(regionOnly, false));
  EXPECT_EQ(configuration.GetEnvironmentType(), EnvironmentType::PRODUCTION);
  EXPECT_EQ(configuration.GetRegion(), RegionType::CHINA);
  EXPECT_TRUE(root_->Logged("Overriding default environment type and region with 0 and 1 from properties"));

  auto test = Json(R"({"environment": {"type": "test"}})");
  ASSERT_TRUE(configuration.ReadEnvironmentFromJsonAndSet(test, false));
  EXPECT_EQ(configuration.GetEndpointProvider()->GetAuthEndpoint().GetHost(), "auth.test.example");

  auto empty = Json(R"({"environment": {}})");
  EXPECT_FALSE(configuration.ReadEnvironmentFromJsonAndSet(empty, false));
  EXPECT_TRUE(configuration.ReadEnvironmentFromJsonAndSet(empty, true));
  EXPECT_TRUE(root_->Logged("No configuration found in 'environment'  object"));

  auto unknown = Json(R"({"environment": {"type": "staging", "region": "worldwide"}})");
  EXPECT_FALSE(configuration.ReadEnvironmentFromJsonAndSet(unknown, false));
  EXPECT_TRUE(configuration.ReadEnvironmentFromJsonAndSet(unknown, true));
  EXPECT_EQ(configuration.GetEnvironmentType(), EnvironmentType::TEST);
  EXPECT_EQ(configuration.GetRegion(), RegionType::CHINA);

  auto notObject = Json(R"({"environment": "test"})");
  EXPECT_FALSE(configuration.ReadEnvironmentFromJsonAndSet(notObject, false));
}

TEST_F(PeerConfigurationTest, IniSettingsNeverChangeTheEnvironment) {
  Write("TavrelPeer.ini",
        "[DEFAULT]\n"
        "Logging.appenders = console\n"
        "Logging.Appender.console.type = stdout\n"
        "Logging.Appender.console.level = INFO\n"
        "Logging.Appender.console.colors = no\n"
        "name = IniGame\n"
        "version = 2.0\n"
        "environment.type = test\n"
        "HttpClient.threadCount = 3\n"
        "TavrelRakPeer.port = 7000\n"
        "TavrelRakPeer.threadPriority = High\n"
        "GameplayWebAPI.host = localhost\n");
  ConfigurationSource source;
  ASSERT_TRUE(Load(source));
  TestConfiguration configuration(root_);
  ASSERT_TRUE(configuration.ReadFromConfig(*source.GetIniConfiguration()));
  EXPECT_EQ(configuration.GetApplicationInfo()->GetName(), "IniGame");
  EXPECT_EQ(configuration.GetEnvironmentType(), EnvironmentType::PRODUCTION);
  EXPECT_EQ(configuration.GetHttpClientConfiguration().GetThreadCount(), 3u);
  EXPECT_EQ(configuration.GetTavrelConfig().GetPort(), 7000);
  EXPECT_EQ(configuration.GetTavrelConfig().GetThreadPriority(), NetworkThreadPriority::HIGH);
  EXPECT_EQ(configuration.GetEndpointProvider()->GetGameplayWebApiEndpoint().GetHost(), "localhost");
}

TEST_F(PeerConfigurationTest, OptionalSettings) {
  TestConfiguration configuration(root_);
  auto json = Json(R"({"enabled": true, "mode": "RakNet.AES256", "count": "ten", "wait": "2 s"})");
  bool enabled = false;
  ASSERT_TRUE(configuration.ReadOptional(json, enabled, "enabled", false));
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(root_->Logged("Overriding enabled with '1' from config file"));
  ConnectivityMode mode = ConnectivityMode::RAKNET_DEFAULT;
  ASSERT_TRUE(configuration.ReadOptional(json, mode, &ConnectivityModeConverter::ParseConnectivityMode, "mode", false));
  EXPECT_EQ(mode, ConnectivityMode::RAKNET_AES256);
  zarn_1_92_2::TimeInterval wait;
  ASSERT_TRUE(configuration.ReadOptional(json, wait, &zarn_1_92_2::TimeInterval::Parse, "wait", false));
  EXPECT_TRUE(root_->Logged("Effective value of wait is '2 s'"));
  std::uint32_t count = 4;
  EXPECT_FALSE(configuration.ReadOptional(json, count, "count", false));
  EXPECT_TRUE(configuration.ReadOptional(json, count, "count", true));
  EXPECT_EQ(count, 4u);
  ASSERT_TRUE(configuration.ReadOptional(json, count, "absent", false));
  EXPECT_TRUE(root_->Logged("Effective value of absent is '4'"));
  configuration.PrepareLoggerOutputs(nullptr);
  EXPECT_TRUE(configuration.GetLoggerOutputs().empty());
}

TEST_F(PeerConfigurationTest, RakPeerSettings) {
  TavrelRakPeerConfiguration settings;
  EXPECT_EQ(settings.GetHost(), "0.0.0.0");
  EXPECT_EQ(settings.GetConnectionMaxCount(), 255);
  EXPECT_EQ(settings.GetTimeout().GetMicroseconds(), 5000000u);
  EXPECT_EQ(settings.GetGuid(), RakNet::UNASSIGNED_RAKNET_GUID);

  auto partial = Json(R"({"tavrel_rak_peer": {"host": "10.0.0.1", "port": 7000, "connection_max_count": 12}})");
  EXPECT_FALSE(settings.ReadFromJson(partial, logger_, false));
  EXPECT_TRUE(root_->Logged("'tavrel_rak_peer' address was not fully specified"));
  EXPECT_TRUE(settings.ReadFromJson(partial, logger_, true));
  EXPECT_EQ(settings.GetHost(), "0.0.0.0");
  EXPECT_EQ(settings.GetConnectionMaxCount(), 12);

  auto full = Json(R"({"tavrel_rak_peer": {"host": "10.0.0.1", "port": 7000, "connectivity_mode": "RakNet.AES256",
                                           "thread_priority": "normal"}})");
  ASSERT_TRUE(settings.ReadFromJson(full, logger_, false));
  EXPECT_EQ(settings.GetHost(), "10.0.0.1");
  EXPECT_EQ(settings.GetPort(), 7000);
  EXPECT_EQ(settings.GetConnectivityMode(), ConnectivityMode::RAKNET_AES256);
  EXPECT_EQ(settings.GetThreadPriority(), NetworkThreadPriority::NORMAL);

  auto empty = Json(R"({"tavrel_rak_peer": {}})");
  EXPECT_FALSE(settings.ReadFromJson(empty, logger_, false));
  EXPECT_TRUE(root_->Logged("'tavrel_rak_peer' object was provided, yet it's empty"));

  Write("Rak.ini", "[DEFAULT]\nTavrelRakPeer.timeout = 250\nTavrelRakPeer.connectivityMode = RakNet.default\n");
  auto parser = zarn_1_92_2::ConfigParser::Create(root_, (folder_.path() / "Rak.ini").string(),
                                                  zarn_1_92_2::ConfigParser::DEFAULT_SECTION);
  ASSERT_TRUE(parser);
  const zarn_1_92_2::ConfigReader top(root_, parser, zarn_1_92_2::ConfigParser::DEFAULT_SECTION, "", '.');
  ASSERT_TRUE(settings.ReadFromConfig(zarn_1_92_2::ConfigReader(top, "TavrelRakPeer"), false));
  EXPECT_EQ(settings.GetTimeout().GetMicroseconds(), 250000u);
  EXPECT_EQ(settings.GetConnectivityMode(), ConnectivityMode::RAKNET_DEFAULT);
  EXPECT_EQ(settings.GetThreadPriority(), NetworkThreadPriority::NORMAL);
  EXPECT_FALSE(settings.ReadFromConfig(zarn_1_92_2::ConfigReader(top, "TavrelRakPeer"), true));
}

TEST_F(PeerConfigurationTest, EnvironmentPathsFollowTheApplicationPaths) {
  EXPECT_EQ(EnvironmentPaths::GetCommonAppDataPath().ToString(), std::getenv("TAVREL_SHARED_DIR"));
  EXPECT_EQ(EnvironmentPaths::GetLocalAppDataPath().ToString(), std::getenv("XDG_DATA_HOME"));
}

}  // namespace
}  // namespace tavrel::common_1_92_2
