#include "peer/tavrel_common/endpoint_provider.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/configuration/config_reader.h"
#include "peer/zarn_utils/json/json_object.h"
#include "tests/support/temporary_root.h"

namespace tavrel::common_1_92_2 {
namespace {

using zarn_1_92_2::ServiceEndpoint;

class EndpointProviderTest : public ::testing::Test {
protected:
  void SetUp() override {
    setenv("TAVREL_DOMAIN_PRODUCTION", "prod.example", 1);
    setenv("TAVREL_DOMAIN_TEST", "test.example", 1);
    setenv("TAVREL_DOMAIN_PREPRODUCTION", "preprod.example", 1);
    setenv("TAVREL_DOMAIN_CHINA", "cn.example", 1);
    setenv("TAVREL_DOMAIN_CHINA_PREPRODUCTION", "preprod.cn.example", 1);
  }

  zarn_1_92_2::JsonObject Json(const std::string& text) {
    zarn_1_92_2::JsonObject object;
    EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, object)) << text;
    return object;
  }

  std::unique_ptr<zarn_1_92_2::ConfigReader> Ini(const std::string& text) {
    tavrel::test_support::writeTextFile(folder_.path() / "TavrelPeer.ini", "[DEFAULT]\n" + text);
    parser_ = zarn_1_92_2::ConfigParser::Create(root_, (folder_.path() / "TavrelPeer.ini").string(),
                                                zarn_1_92_2::ConfigParser::DEFAULT_SECTION);
    EXPECT_TRUE(parser_);
    return std::make_unique<zarn_1_92_2::ConfigReader>(root_, parser_, zarn_1_92_2::ConfigParser::DEFAULT_SECTION, "",
                                                       '.');
  }

  ConfigEndpointProvider Provider() {
    return ConfigEndpointProvider(root_, EnvironmentType::PRODUCTION, RegionType::WORLDWIDE);
  }

  tavrel::test_support::TemporaryFolder folder_;
  std::shared_ptr<zarn_1_92_2::ConfigParser> parser_;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root_ = std::make_shared<zarn::testing::RecordingLoggerRoot>();
};

TEST_F(EndpointProviderTest, TablesByEnvironmentAndRegion) {
  struct Case {
    EnvironmentType environment;
    RegionType region;
    const char* auth;
    const char* multiplayer;
    const char* remoteConfiguration;
    const char* fileStorage;
  };
  const Case cases[] = {
      {EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, "auth.prod.example", "multiplayer.prod.example",
       "remote-config.prod.example", "cloudstorage.prod.example"},
      {EnvironmentType::TEST, RegionType::WORLDWIDE, "auth.test.example", "multiplayer.test.example",
       "remote-config.test.example", "cloudstorage.test.example"},
      {EnvironmentType::TEST, RegionType::CHINA, "auth.test.example", "multiplayer.test.example",
       "remote-config.test.example", "cloudstorage.test.example"},
      {EnvironmentType::PREPROD, RegionType::WORLDWIDE, "auth.prod.example", "multiplayer.preprod.example",
       "remote-config.preprod.example", "cloudstorage.prod.example"},
      {EnvironmentType::PRODUCTION, RegionType::CHINA, "auth.cn.example", "multiplayer.cn.example",
       "remote-config.cn.example", "cloudstorage.prod.example"},
      {EnvironmentType::PREPROD, RegionType::CHINA, "auth.preprod.cn.example", "multiplayer.preprod.cn.example",
       "remote-config.preprod.example", "cloudstorage.prod.example"},
  };
  for (const Case& c : cases) {
    const auto provider = EndpointProvider::CreateFor(c.environment, c.region);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetAuthEndpoint(), ServiceEndpoint(true, c.auth, 443));
    EXPECT_EQ(provider->GetMuliplayerWebApiEndpoint().GetHost(), c.multiplayer);
    EXPECT_EQ(provider->GetRemoteConfigurationEndpoint().GetHost(), c.remoteConfiguration);
    EXPECT_EQ(provider->GetFileStorageEndpoint().GetHost(), c.fileStorage);
    EXPECT_EQ(provider->GetNatDetectionEndpoint(), ServiceEndpoint(false, "nat-detection.prod.example", 6001));
    EXPECT_EQ(provider->GetCommunicationServiceEndpoint(), ServiceEndpoint(false, "127.0.0.1", 9977));
  }
  EXPECT_FALSE(EndpointProvider::CreateFor(static_cast<EnvironmentType>(3), RegionType::WORLDWIDE));
  EXPECT_FALSE(EndpointProvider::CreateFor(EnvironmentType::PRODUCTION, static_cast<RegionType>(2)));
  EXPECT_EQ(EndpointProvider().GetAuthEndpoint(), ServiceEndpoint());
}

TEST_F(EndpointProviderTest, IniOverrides) {
  auto provider = Provider();
  const auto reader =
      Ini("AuthWebAPI.port = 8443\n"
          "UsersWebAPI.host = 127.0.0.1\n"
          "GameplayWebAPI.host = gameplay.local.example\n"
          "GameplayWebAPI.ssl = true\n"
          "NatDetection.host = nat.example\n"
          "ChatWebAPI.host = [::1]\n"
          "ChatWebAPI.port = 99999\n");
  ASSERT_TRUE(provider.ReadFromConfig(*reader));
  EXPECT_EQ(provider.GetAuthEndpoint(), ServiceEndpoint(true, "auth.prod.example", 443));
  EXPECT_EQ(provider.GetUsersWebApiEndpoint(), ServiceEndpoint(false, "127.0.0.1", 80));
  EXPECT_EQ(provider.GetGameplayWebApiEndpoint(), ServiceEndpoint(true, "gameplay.local.example", 443));
  EXPECT_EQ(provider.GetNatDetectionEndpoint(), ServiceEndpoint(false, "nat.example", 80));
  EXPECT_EQ(provider.GetChatWebApiEndpoint(), ServiceEndpoint(false, "[::1]", 80));
  EXPECT_TRUE(root_->Logged("Overriding endpoint UsersWebAPI with 127.0.0.1:80"));
}

TEST_F(EndpointProviderTest, PlainHttpToAnotherMachineIsRefused) {
  // Client credentials and tokens would cross the network in clear.
  auto provider = Provider();
  EXPECT_FALSE(provider.ReadFromConfig(*Ini("AuthWebAPI.host = auth.attacker.example\n")));
  EXPECT_EQ(provider.GetAuthEndpoint().GetHost(), "auth.prod.example");
  EXPECT_TRUE(root_->Logged("Refusing endpoint AuthWebAPI"));

  auto json = Json(R"({"auth_web_api": {"host": "10.0.0.5"}, "users_web_api": {"host": "localhost", "port": 8080},
                       "broker": {"host": "broker.example", "ssl": false, "port": 80}})");
  EXPECT_FALSE(provider.ReadFromJson(json, false));
  EXPECT_TRUE(provider.ReadFromJson(json, true));
  EXPECT_EQ(provider.GetAuthEndpoint().GetHost(), "auth.prod.example");
  EXPECT_EQ(provider.GetUsersWebApiEndpoint(), ServiceEndpoint(false, "localhost", 8080));
  EXPECT_EQ(provider.GetBrokerEndpoint().GetHost(), "notifications.prod.example");

  auto secure = Json(R"({"auth_web_api": {"host": "10.0.0.5", "ssl": true}, "nat_detection": {"host": "10.0.0.6"}})");
  ASSERT_TRUE(provider.ReadFromJson(secure, false));
  EXPECT_EQ(provider.GetAuthEndpoint(), ServiceEndpoint(true, "10.0.0.5", 443));
  EXPECT_EQ(provider.GetNatDetectionEndpoint(), ServiceEndpoint(false, "10.0.0.6", 80));
}

TEST_F(EndpointProviderTest, JsonOverridesAndTheirFailures) {
  auto provider = Provider();
  auto good = Json(R"({"gameplay_web_api": {"host": "127.0.0.1", "ssl": false, "port": 8080},
                       "chat_web_api": {"host": "chat.example", "ssl": true},
                       "file_sharing_web_api": {"host": "127.0.0.2", "port": 70000}})");
  ASSERT_TRUE(provider.ReadFromJson(good, false));
  EXPECT_EQ(provider.GetGameplayWebApiEndpoint(), ServiceEndpoint(false, "127.0.0.1", 8080));
  EXPECT_EQ(provider.GetChatWebApiEndpoint(), ServiceEndpoint(true, "chat.example", 443));
  EXPECT_EQ(provider.GetFileSharingEndpoint(), ServiceEndpoint(false, "127.0.0.2", 80));

  auto empty = Json(R"({"auth_web_api": {}})");
  EXPECT_FALSE(provider.ReadFromJson(empty, false));
  EXPECT_TRUE(root_->Logged("'auth_web_api' object was provided, yet it's empty"));
  EXPECT_TRUE(provider.ReadFromJson(empty, true));

  auto noHost = Json(R"({"auth_web_api": {"port": 1}, "users_web_api": {"host": "127.0.0.1", "port": 81}})");
  EXPECT_FALSE(provider.ReadFromJson(noHost, false));
  EXPECT_TRUE(root_->Logged("There is no field called \"host\""));
  EXPECT_EQ(provider.GetUsersWebApiEndpoint().GetPort(), 443);
  EXPECT_TRUE(provider.ReadFromJson(noHost, true));
  EXPECT_EQ(provider.GetUsersWebApiEndpoint().GetPort(), 81);

  auto notObject = Json(R"({"broker": "wss://broker"})");
  EXPECT_FALSE(provider.ReadFromJson(notObject, false));
}

TEST_F(EndpointProviderTest, OverridesSurviveATableChange) {
  auto provider = Provider();
  auto json = Json(R"({"users_web_api": {"host": "127.0.0.1", "port": 8080}})");
  ASSERT_TRUE(provider.ReadFromJson(json, false));
  provider.ChangeDefaultEndpointProvider(EnvironmentType::TEST, RegionType::CHINA);
  EXPECT_EQ(provider.GetUsersWebApiEndpoint(), ServiceEndpoint(false, "127.0.0.1", 8080));
  EXPECT_EQ(provider.GetAuthEndpoint().GetHost(), "auth.test.example");
  provider.ChangeDefaultEndpointProvider(EnvironmentType::PREPROD, static_cast<RegionType>(5));
  EXPECT_EQ(provider.GetAuthEndpoint(), ServiceEndpoint());
  EXPECT_EQ(provider.GetUsersWebApiEndpoint().GetPort(), 8080);
}

}  // namespace
}  // namespace tavrel::common_1_92_2
