#include "peer/remote_configuration_cache_file.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <json/value.h>

#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/clients/remote_configuration/remote_configuration_cache_factory.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/json/json_object.h"
#include "tests/support/temporary_root.h"

namespace tavrel::peer {
namespace {

using common_1_92_2::EnvironmentType;
using common_1_92_2::RegionType;
using zarn::testing::kMay1st;
using zarn::testing::kSecond;

constexpr std::uint64_t kHour = 3600 * kSecond;

class RemoteConfigurationCacheFileTest : public ::testing::Test {
protected:
  std::string ReadFile(const std::string& name) {
    std::string text;
    zarn_1_92_2::Filesystem::ReadFileContent(zarn_1_92_2::Path(folder.string()) / name, text);
    return text;
  }
  void WriteFile(const std::string& name, const std::string& text) {
    ASSERT_TRUE(zarn_1_92_2::Filesystem::WriteFileBinaryContent(zarn_1_92_2::Path(folder.string()) / name, text.data(),
                                                                static_cast<std::uint32_t>(text.size())));
  }

  tavrel::test_support::TemporaryFolder folder;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> log = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock{kMay1st + 250'000};
  RemoteConfigurationCacheFile cache{log, zarn_1_92_2::Path(folder.string()), "remote_config_cache",
                                     zarn_1_92_2::TimeInterval(kHour), &clock};
};

TEST_F(RemoteConfigurationCacheFileTest, WritesCompactSortedTextAndReadsItBack) {
  zarn_1_92_2::JsonObject content;
  content.GetRawValue()["broker_enabled"] = false;
  content.GetRawValue()["a_null"] = Json::Value();
  content.GetRawValue()["internal_thread"]["timeout"] = "5ms";
  ASSERT_TRUE(cache.Update(EnvironmentType::PRODUCTION, RegionType::CHINA, content));
  EXPECT_EQ(ReadFile("remote_config_cache_production_china.json"),
            "{\"content\":{\"broker_enabled\":false,\"internal_thread\":{\"timeout\":\"5ms\"}},"
            "\"metadata\":{\"modification_time\":\"2024-05-01T10:20:30+00:00\"}}\n");

  zarn_1_92_2::JsonObject cached;
  const auto written = cache.Get(EnvironmentType::PRODUCTION, RegionType::CHINA, cached);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->GetMicroseconds(), kMay1st);
  EXPECT_FALSE(cached.GetRawValue()["broker_enabled"].asBool());
  EXPECT_FALSE(cached.GetRawValue().isMember("a_null"));
  // Each environment and region has its own file.
  EXPECT_FALSE(cache.Get(EnvironmentType::TEST, RegionType::CHINA, cached));
}

TEST_F(RemoteConfigurationCacheFileTest, ValidityWindowFollowsTheClock) {
  zarn_1_92_2::JsonObject content;
  content.GetRawValue()["nat_type"] = "none";
  ASSERT_TRUE(cache.Update(EnvironmentType::TEST, RegionType::WORLDWIDE, content));
  zarn_1_92_2::JsonObject cached;

  // The whole second is written, so the file is 0.25 s old already.
  clock.Advance(kHour - 250'000);
  EXPECT_TRUE(cache.Get(EnvironmentType::TEST, RegionType::WORLDWIDE, cached)) << "an age of exactly the period";
  clock.Advance(kSecond);
  EXPECT_FALSE(cache.Get(EnvironmentType::TEST, RegionType::WORLDWIDE, cached));
  EXPECT_TRUE(log->Logged("Cached content too old; filePath="));

  zarn::testing::FakeTimeProvider earlier(kMay1st - kSecond);
  RemoteConfigurationCacheFile rewound(log, zarn_1_92_2::Path(folder.string()), "remote_config_cache",
                                       zarn_1_92_2::TimeInterval(kHour), &earlier);
  EXPECT_FALSE(rewound.Get(EnvironmentType::TEST, RegionType::WORLDWIDE, cached));
  EXPECT_TRUE(log->Logged("Cached content from future (possible time manipulation); filePath="));
}

TEST_F(RemoteConfigurationCacheFileTest, DamagedFilesReadAsNoContent) {
  struct Case {
    std::string text;
    std::string logged;  // empty: nothing logged
  };
  const std::vector<Case> cases = {
      {"{\"content\":{}", "Failed to parse cache file"},
      {"{\"content\":{}}", "Missing metadata"},
      {"{\"content\":{},\"metadata\":[]}", "Missing metadata"},
      {"{\"content\":{},\"metadata\":{}}", "Missing or invalid modificationTime element"},
      {"{\"content\":{},\"metadata\":{\"modification_time\":\"2024-05-01T10:20:30+02:00\"}}",
       "Missing or invalid modificationTime element"},
      {"{\"metadata\":{\"modification_time\":\"2024-05-01T10:20:30+00:00\"}}", ""},
      {"{\"content\":3,\"metadata\":{\"modification_time\":\"2024-05-01T10:20:30+00:00\"}}", ""},
  };
  for (const auto& each : cases) {
    log->lines.clear();
    WriteFile("remote_config_cache_preprod_worldwide.json", each.text);
    zarn_1_92_2::JsonObject cached;
    EXPECT_FALSE(cache.Get(EnvironmentType::PREPROD, RegionType::WORLDWIDE, cached)) << each.text;
    if (each.logged.empty()) {
      EXPECT_TRUE(log->lines.empty()) << each.text;
    } else {
      EXPECT_TRUE(log->Logged(each.logged)) << each.text;
    }
  }

  WriteFile("remote_config_cache_preprod_worldwide.json",
            "{\"content\":{\"x\":1},\"metadata\":{\"modification_time\":\"2024-05-01T10:20:30.000000Z\"}}");
  zarn_1_92_2::JsonObject cached;
  EXPECT_TRUE(cache.Get(EnvironmentType::PREPROD, RegionType::WORLDWIDE, cached)) << "fraction and Z convert";

  log->lines.clear();
  EXPECT_FALSE(cache.Get(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, cached));
  EXPECT_TRUE(log->Logged("Failed to read cache file; filePath="));
}

TEST_F(RemoteConfigurationCacheFileTest, UpdateIntoAMissingFolderFailsWithAWarning) {
  RemoteConfigurationCacheFile nowhere(log, zarn_1_92_2::Path(folder.string()) / "missing", "remote_config_cache",
                                       zarn_1_92_2::TimeInterval(kHour), &clock);
  zarn_1_92_2::JsonObject content;
  EXPECT_FALSE(nowhere.Update(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, content));
  EXPECT_TRUE(log->Logged("Update cache failed; environmentType=0, region=0, filePath="));
}

TEST_F(RemoteConfigurationCacheFileTest, TheFactoryUsesTheConfiguredFolderPrefixAndExpiration) {
  tavrel::test_support::writeTextFile(
      folder.path() / "TavrelPeer.json",
      R"({"content": {"local_app_data_path": ")" + folder.string() +
          R"(", "remote_configuration_cache": {"cache_filename_prefix": "cache_{pid}"}}})");
  TavrelPeerApplication application(log);
  ASSERT_TRUE(application.Initialize("client1", "secret1", folder.string()));
  auto made = RemoteConfigurationCacheFactory::Create(log, application);
  const auto cacheFolder = folder.path() / "ZARN.com" / "Tavrel" / "Applications" / "client1" / "RemoteConfigCache";
  EXPECT_TRUE(std::filesystem::is_directory(cacheFolder));
  zarn_1_92_2::JsonObject content;
  content.GetRawValue()["peer_type"] = "ios";
  ASSERT_TRUE(made->Update(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, content));
  EXPECT_TRUE(std::filesystem::exists(
      cacheFolder / ("cache_" + std::to_string(zarn_1_92_2::Process::GetCurrentPid()) + "_production_worldwide.json")));
  zarn_1_92_2::JsonObject cached;
  EXPECT_TRUE(made->Get(EnvironmentType::PRODUCTION, RegionType::WORLDWIDE, cached));
}

}  // namespace
}  // namespace tavrel::peer
