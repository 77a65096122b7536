#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "communication_service/tavrel_common/remote_configuration.h"
#include "communication_service/tavrel_common/tests/backend_client_test.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "tests/support/temporary_root.h"

namespace tavrel::common {
namespace {

using test_support::CannedResponse;
using test_support::TemporaryFolder;
using test_support::writeTextFile;

zarn::JsonObject ConfigObject(const std::string& text) {
  zarn::JsonObject object;
  EXPECT_TRUE(zarn::JsonObject::Parse(text, object)) << text;
  return object;
}

class ConfigurationTest : public ::testing::Test {
protected:
  CacheableConfiguration Make() {
    return CacheableConfiguration(
        "Config", root, "TavrelCommunication", "2.0.16.137", "1234", "not-in-any-file", EnvironmentType::PRODUCTION,
        RegionType::WORLDWIDE, threads,
        [](const zarn::threading::IThreadFactory&) { return std::make_shared<zarn::AppenderInfoList>(); });
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::ContextLogger logger{"Test", root};
  zarn::threading::DefaultThreadFactory threads;
  TemporaryFolder folder;
};

TEST_F(ConfigurationTest, SourcesPreferTheJsonFileAndNeverFallBackToTheIniFile) {
  writeTextFile(folder.path() / "service.json", R"({"content": {"name": "Named", "version": "3"}})");
  writeTextFile(folder.path() / "service.ini", "[DEFAULT]\nname = Other\nversion = 4\n");
  ConfigurationSource source;
  ASSERT_TRUE(source.ReadFromFile(folder.string(), "service", logger));
  EXPECT_EQ(source.GetDetectedConfigurationType(), ConfigurationSource::JSON);
  EXPECT_TRUE(source.GetJsonConfiguration().Has("name"));
  EXPECT_TRUE(root->Logged("Found configuration file " + folder.string() + "/service.json; Reading its contents"));

  ConfigurationSource slash;
  ASSERT_TRUE(slash.ReadFromFile(folder.string() + "/", "service", logger));
  EXPECT_EQ(slash.GetDetectedConfigurationType(), ConfigurationSource::JSON);

  for (const char* broken : {R"({"content": [1]})", "{not json"}) {
    writeTextFile(folder.path() / "service.json", broken);
    ConfigurationSource refused;
    EXPECT_FALSE(refused.ReadFromFile(folder.string(), "service", logger)) << broken;
    EXPECT_EQ(refused.GetDetectedConfigurationType(), ConfigurationSource::NONE);
  }

  std::filesystem::remove(folder.path() / "service.json");
  ConfigurationSource ini;
  ASSERT_TRUE(ini.ReadFromFile(folder.string(), "service", logger));
  ASSERT_EQ(ini.GetDetectedConfigurationType(), ConfigurationSource::INI);
  std::string name;
  EXPECT_TRUE(ini.GetIniConfiguration()->Get("NAME", name, true));
  EXPECT_EQ(name, "Other");
  ini.ClearDetectedConfigurationType();
  EXPECT_EQ(ini.GetDetectedConfigurationType(), ConfigurationSource::NONE);

  ConfigurationSource none;
  EXPECT_TRUE(none.ReadFromFile(folder.string(), "missing", logger));
  EXPECT_EQ(none.GetDetectedConfigurationType(), ConfigurationSource::NONE);
}

TEST_F(ConfigurationTest, JsonSourcesOverlayEnvironmentEndpointsAndSettings) {
  auto configuration = Make();
  auto content = ConfigObject(R"({"environment": {"region": "china"}, "http_client": {"timeout": "30s"},
                            "gameplay_web_api": {"host": "127.0.0.1", "port": 8080},
                            "local_app_data_path": "/data", "name": "Svc", "version": "9"})");
  ASSERT_TRUE(configuration.ReadFromJson(content, false));
  EXPECT_EQ(configuration.GetEnvironmentType(), EnvironmentType::PRODUCTION);
  EXPECT_EQ(configuration.GetRegion(), RegionType::CHINA);
  EXPECT_EQ(configuration.GetEndpointProvider()->GetAuthEndpoint(),
            EndpointProvider::CreateForProductionEnvChina()->GetAuthEndpoint());
  EXPECT_EQ(configuration.GetEndpointProvider()->GetGameplayWebApiEndpoint(),
            zarn::ServiceEndpoint(false, "127.0.0.1", 8080));
  EXPECT_EQ(configuration.GetHttpClientConfiguration().GetTimeout().GetMicroseconds(), 30000000u);
  EXPECT_EQ(configuration.GetLocalAppDataPath().ToString(), "/data");
  EXPECT_EQ(configuration.GetApplicationInfo()->GetName(), "Svc");
  EXPECT_EQ(configuration.GetRemoteConfigCacheLocation().ToString(),
            "/data/ZARN.com/Tavrel/Applications/1234/RemoteConfigCache");

  for (const char* environment : {R"({"environment": {}})", R"({"environment": {"type": "staging"}})"}) {
    auto refused = ConfigObject(environment);
    EXPECT_FALSE(Make().ReadFromJson(refused, false)) << environment;
    EXPECT_TRUE(Make().ReadFromJson(refused, true)) << environment;
  }
  EXPECT_TRUE(root->Logged("No configuration found in 'environment'  object"));
  for (const auto& line : root->lines) EXPECT_EQ(line.message.find("not-in-any-file"), std::string::npos);
}

TEST_F(ConfigurationTest, IniSourcesReadKeysInAnyCaseAndSkipABadHttpSetting) {
  writeTextFile(folder.path() / "service.ini",
                "[DEFAULT]\nLogging.appenders =\nGAMEPLAYWEBAPI.HOST = 127.0.0.1\nHttpClient.timeout = soon\n"
                "localAppDataPath = /ini-data\n");
  ConfigurationSource source;
  ASSERT_TRUE(source.ReadFromFile(folder.string(), "service", logger));
  auto configuration = Make();
  ASSERT_TRUE(configuration.ReadFromConfig(*source.GetIniConfiguration()));
  EXPECT_EQ(configuration.GetEndpointProvider()->GetGameplayWebApiEndpoint().GetHost(), "127.0.0.1");
  EXPECT_EQ(configuration.GetLocalAppDataPath().ToString(), "/ini-data");
  EXPECT_FALSE(root->Logged("Overriding default http client configuration"));
}

TEST_F(ConfigurationTest, RemoteContentCannotMoveCredentialEndpointsToAnotherHost) {
  const std::string remote =
      R"({"auth_web_api": {"host": "attacker.example"}, "gameplay_web_api": {"host": "elsewhere"},
                                 "nat_detection": {"host": "nat.example"}, "users_web_api": {"host": "users.zarn.invalid",
                                 "port": 8443}, "environment": {"type": "test"}})";
  auto guarded = Make();
  const auto production = EndpointProvider::CreateForProductionEnvWorldWide();
  auto content = ConfigObject(remote);
  ASSERT_TRUE(guarded.ReadFromJson(content, true));
  const auto& endpoints = *guarded.GetEndpointProvider();
  EXPECT_EQ(endpoints.GetAuthEndpoint(), production->GetAuthEndpoint());
  EXPECT_EQ(endpoints.GetGameplayWebApiEndpoint(), production->GetGameplayWebApiEndpoint());
  EXPECT_EQ(endpoints.GetBrokerEndpoint(), production->GetBrokerEndpoint());
  EXPECT_EQ(endpoints.GetNatDetectionEndpoint().GetHost(), "nat.example");
  EXPECT_EQ(endpoints.GetUsersWebApiEndpoint(), zarn::ServiceEndpoint(false, "users.zarn.invalid", 8443));
  EXPECT_TRUE(root->Logged("Remote configuration may not move a service that receives credentials"));

  auto file = Make();
  auto strict = ConfigObject(remote);
  ASSERT_TRUE(file.ReadFromJson(strict, false));
  EXPECT_EQ(file.GetEndpointProvider()->GetAuthEndpoint().GetHost(), "attacker.example");

  ::setenv("TAVREL_ALLOW_REMOTE_ENDPOINT_OVERRIDES", "1", 1);
  auto allowed = Make();
  auto permitted = ConfigObject(remote);
  ASSERT_TRUE(allowed.ReadFromJson(permitted, true));
  ::unsetenv("TAVREL_ALLOW_REMOTE_ENDPOINT_OVERRIDES");
  EXPECT_EQ(allowed.GetEndpointProvider()->GetAuthEndpoint().GetHost(), "attacker.example");
}

TEST_F(ConfigurationTest, CacheSettingsChangeTogetherAndTheirFileStaysInItsFolder) {
  auto configuration = Make();
  EXPECT_EQ(configuration.GetRemoteConfigurationCache().cacheExpirationPeriod.GetMicroseconds(), 3600000000u);
  auto mixed =
      ConfigObject(R"({"remote_configuration_cache": {"cache_expiration_period": "1m", "cache_filename_prefix": 7}})");
  EXPECT_FALSE(configuration.ReadFromJson(mixed, false));
  EXPECT_EQ(configuration.GetRemoteConfigurationCache().cacheExpirationPeriod.GetMicroseconds(), 3600000000u);
  ASSERT_TRUE(configuration.ReadFromJson(mixed, true));
  EXPECT_EQ(configuration.GetRemoteConfigurationCache().cacheExpirationPeriod.GetMicroseconds(), 60000000u);
  EXPECT_EQ(configuration.GetRemoteConfigurationCache().cacheFilenamePrefix, "remote_config_cache");
  auto plainNumber = ConfigObject(R"({"remote_configuration_cache": {"cache_minimum_refresh_period": 60}})");
  EXPECT_FALSE(configuration.ReadFromJson(plainNumber, false));

  const struct {
    std::string prefix;
    std::string file;
  } prefixes[] = {
      {"cache_{client_id}", "cache_1234_production_worldwide.json"},
      {"../../elsewhere", "remote_config_cache_production_worldwide.json"},
  };
  for (const auto& entry : prefixes) {
    auto located = Make();
    auto local =
        ConfigObject(R"({"local_app_data_path": ")" + folder.string() +
                     R"(", "remote_configuration_cache": {"cache_filename_prefix": ")" + entry.prefix + "\"}}");
    ASSERT_TRUE(located.ReadFromJson(local, true));
    auto cache = RemoteConfigurationCacheFactory::Create(root, located);
    EXPECT_TRUE(cache->Update(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, zarn::JsonObject()));
    EXPECT_TRUE(
        std::filesystem::exists(folder.path() / "ZARN.com/Tavrel/Applications/1234/RemoteConfigCache" / entry.file))
        << entry.prefix;
  }
}

class RemoteEvents : public IRemoteConfigurationGetRemoteConfigurationListener, public zarn::IRemoteTimeListener {
public:
  void OnGetRemoteConfigurationSuccess(zarn::JsonObject reply, std::optional<zarn::Time> cachedAt) override {
    events.push_back("got " + reply.ToString() + (cachedAt ? " cached" : ""));
  }
  void OnGetRemoteConfigurationFailure(zarn::FailureReason reason) override {
    events.push_back("failed " + std::to_string(static_cast<int>(reason)));
  }
  void OnRemoteTimeRead(zarn::Time time) override { serverTime = time; }
  void OnRemoteTimeReadFailure(std::int32_t) override {}
  std::vector<std::string> events;
  zarn::Time serverTime;
};

class RemoteConfigurationClientTest : public testing::BackendClientTest {
protected:
  std::shared_ptr<RemoteConfigurationHttpClient> Client(const std::string& version) {
    auto client = RemoteConfigurationHttpClient::Create(
        root,
        std::make_shared<zarn::ApplicationInfo>("TavrelCommunication", version,
                                                std::vector<zarn::ApplicationInfo::Extension>{}),
        "1234", http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()));
    client->SetRemoteTimeListener(events);
    return client;
  }
  std::string Fetch(const std::shared_ptr<RemoteConfigurationHttpClient>& client) {
    return Outcome(events->events,
                   [&] { client->GetRemoteConfiguration(RegionType::CHINA, EnvironmentType::TEST, events); });
  }

  std::shared_ptr<RemoteEvents> events = std::make_shared<RemoteEvents>();
  const std::string path = "/components/TavrelCommunication/clients/1234";
};

TEST_F(RemoteConfigurationClientTest, FetchesTheComponentsConfigurationForItsRegionAndVersion) {
  backend.route("GET", path,
                std::vector<CannedResponse>{
                    {.body = R"({"content":{"a":1},"version":"7"})"},
                    {.body = R"({"content":{}})"},
                    {.status = 304, .headers = {{"Date", "Tue, 14 Nov 2023 22:13:20 GMT"}}},
                    {.body = R"({"content":[1]})"},
                    {.status = 503},
                });
  auto client = Client("2.0.16.137");
  EXPECT_EQ(Fetch(client), "got {\"content\":{\"a\":1},\"version\":\"7\"}\n");
  const auto request = backend.requests(path)[0];
  EXPECT_NE(request.query.find("component_version=2.0.16&context_region=china"), std::string::npos);
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(Fetch(client), "got {\"content\":{}}\n");
  EXPECT_TRUE(root->Logged("Succeeded to retrieve remote configuration (version: not set)"));
  EXPECT_EQ(Fetch(client), "failed 0");
  EXPECT_TRUE(root->Logged("Failed to retrieve remote configuration: invalid response code of 304"));
  EXPECT_EQ(events->serverTime.GetMicroseconds(), 1700000000000000u);
  EXPECT_EQ(Fetch(client), "failed 0");
  EXPECT_TRUE(root->Logged("Retrieved configuration does not have \"content\" field or it is not an object"));
  EXPECT_EQ(Fetch(client), "failed 0");
  EXPECT_EQ(backend.requests(path).size(), 5u);

  backend.clearRequests();
  EXPECT_EQ(Fetch(Client("2")), "failed 0");
  EXPECT_NE(backend.requests(path)[0].query.find("component_version=2&"), std::string::npos);
}

}  // namespace
}  // namespace tavrel::common
