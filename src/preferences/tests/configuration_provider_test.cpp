#include "preferences/configuration_provider.h"

#include "fundamentals/constants.h"
#include "json/object.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>

namespace fs = std::filesystem;
namespace constants = tavrel::fundamentals::constants;
using namespace tavrel;
using namespace tavrel::preferences;
using namespace std::chrono_literals;
using tavrel::test_support::LogCapture;
using ::testing::HasSubstr;
using Resolution = ConfigurationProvider::TimeIntervalResolution;

namespace {

fundamentals::Optional<json::Object> document(const std::string& text) { return json::Object::parse(text); }

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

class ConfigurationProviderTest : public ::testing::Test {
protected:
  void SetUp() override { fs::remove(constants::globalConfigurationFilePath()); }
  void TearDown() override {
    fs::remove(constants::globalConfigurationFilePath());
    ConfigurationProvider::initialize(std::nullopt, EndpointOverrides::Ignore);
  }
  static void writeGlobalConfig(const std::string& text) {
    test_support::writeTextFile(constants::globalConfigurationFilePath(), text);
  }
};

TEST_F(ConfigurationProviderTest, DefaultConfigurationAnswersTheBuiltInDefaults) {
  const ConfigurationProvider configuration;
  EXPECT_EQ(configuration.downloadParallelization(), 32);
  EXPECT_TRUE(configuration.downloadOrderRandomization());
  EXPECT_EQ(configuration.downloadReceiveTimeoutValue(), 5s);
  EXPECT_EQ(configuration.updateGamePiecesCacheDelayValue(Resolution::Seconds), 900s);
  EXPECT_EQ(configuration.updateGamePiecesCacheIntervalValue(Resolution::Seconds), 21600s);
  EXPECT_EQ(configuration.updateGameTimesSyncDelayValue(Resolution::Seconds), 0s);
  EXPECT_EQ(configuration.updateGameTimesSyncIntervalValue(Resolution::Seconds), 600s);
  EXPECT_EQ(configuration.checkPluginUpdateDelayValue(Resolution::Seconds), 45s);
  EXPECT_EQ(configuration.checkPluginUpdateIntervalValue(Resolution::Seconds), 3600s);
  EXPECT_EQ(configuration.friendsRecentPlaySessionsCacheMaxAgeValue(), 900s);
  EXPECT_EQ(configuration.externalPlatformsSyncInterval(), 3600s);
  EXPECT_EQ(configuration.remoteConfigSyncInterval(), 3600s);
  EXPECT_EQ(configuration.recentClientLanguagesPruningDelayValue(Resolution::Seconds), 2700s);
  EXPECT_EQ(configuration.recentClientLanguagesLatestMaxAgeValue(Resolution::Seconds), 604800s);
  EXPECT_EQ(configuration.recentClientLanguagesOtherMaxAgeValue(Resolution::Seconds), 2419200s);
  EXPECT_EQ(configuration.advancedAccessCacheTtl(), 3600s);
  EXPECT_EQ(configuration.periodicCloudSynchronisation(), 1000);
  EXPECT_EQ(configuration.userActionCloudSynchronisation(), 1000);
  EXPECT_TRUE(configuration.isCloudSyncLocalFileDeletionEnabled());
  EXPECT_TRUE(configuration.navigationBlacklist("a").empty());
  EXPECT_TRUE(configuration.allHosts().empty());
  EXPECT_TRUE(ConfigurationProvider::instance().allHosts().empty());
}

TEST_F(ConfigurationProviderTest, AGoodDocumentSetsEveryRemoteValue) {
  ConfigurationProvider::initialize(document(R"({
      "status": "OK",
      "end_points": {"users": "users.remote.test", "": "x", "chat": ""},
      "intervals": {"quick": 0, "": 5, "short": 20},
      "cloudSyncControl": {"periodicPermil": 250, "userActionPermil": 0, "enableLocalFileDeletion": 0},
      "downloadParallelization": 0,
      "downloadRecieveTimeout": 12,
      "downloadOrderRandomization": false,
      "updateGamePiecesCacheDelay": 1, "updateGamePiecesCacheInterval": 2,
      "periodicGameTimesSyncDelay": 3, "periodicGameTimesSyncInterval": 4,
      "checkPluginUpdateDelay": 5, "checkPluginUpdateInterval": 6,
      "navigation_blacklists": {"a": ["https://a.test/x"], "b": 5},
      "externalPlatformsSyncInterval": 7,
      "presence": {"intervals": {"steam": [1, 5], "uplay": [1], "": [2, 3]}},
      "remoteConfigSyncInterval": 8,
      "recentClientLanguagesPruningDelay": 9, "recentClientLanguagesLatestMaxAge": 10,
      "recentClientLanguagesOtherMaxAge": 11})"),
                                    EndpointOverrides::Apply);
  const auto& configuration = ConfigurationProvider::instance();
  EXPECT_EQ(configuration.downloadParallelization(), 0);
  EXPECT_FALSE(configuration.downloadOrderRandomization());
  EXPECT_EQ(configuration.downloadReceiveTimeoutValue(), 12s);
  EXPECT_EQ(configuration.updateGamePiecesCacheDelayValue(Resolution::Minutes), 1s);
  EXPECT_EQ(configuration.updateGamePiecesCacheIntervalValue(Resolution::Seconds), 2s);
  EXPECT_EQ(configuration.updateGameTimesSyncDelayValue(Resolution::Seconds), 3s);
  EXPECT_EQ(configuration.updateGameTimesSyncIntervalValue(Resolution::Seconds), 4s);
  EXPECT_EQ(configuration.checkPluginUpdateDelayValue(Resolution::Seconds), 5s);
  EXPECT_EQ(configuration.checkPluginUpdateIntervalValue(Resolution::Seconds), 6s);
  EXPECT_EQ(configuration.externalPlatformsSyncInterval(), 7s);
  EXPECT_EQ(configuration.remoteConfigSyncInterval(), 8s);
  EXPECT_EQ(configuration.recentClientLanguagesPruningDelayValue(Resolution::Seconds), 9s);
  EXPECT_EQ(configuration.recentClientLanguagesLatestMaxAgeValue(Resolution::Seconds), 10s);
  EXPECT_EQ(configuration.recentClientLanguagesOtherMaxAgeValue(Resolution::Seconds), 11s);
  EXPECT_EQ(configuration.periodicCloudSynchronisation(), 250);
  EXPECT_EQ(configuration.userActionCloudSynchronisation(), 0);
  EXPECT_FALSE(configuration.isCloudSyncLocalFileDeletionEnabled());
  EXPECT_EQ(configuration.navigationBlacklist("a"), std::vector<std::string>{"https://a.test/x"});
  EXPECT_TRUE(configuration.navigationBlacklist("b").empty());
  EXPECT_EQ(configuration.shortInterval(Resolution::Minutes), 20u);
  EXPECT_EQ(configuration.quickInterval(Resolution::Minutes), 1u);
  const auto presence = configuration.presenceIntervals(Resolution::Minutes);
  ASSERT_EQ(presence.size(), 1u);
  EXPECT_EQ(presence.at(fundamentals::SupportedPlatform("steam")), PresenceIntervals(1, 5));
  EXPECT_FALSE(configuration.allHosts().empty());
  EXPECT_EQ(configuration.allHosts().count("users.remote.test"), 1u);
}

TEST_F(ConfigurationProviderTest, SkippedEntriesAreLogged) {
  LogCapture log;
  ConfigurationProvider::createConfiguration(document(R"({
      "end_points": {"": "x", "chat": ""},
      "intervals": {"quick": 0, "": 5, "short": 20},
      "cloudSyncControl": {"": 3}})"),
                                             EndpointOverrides::Apply);
  const auto lines = log.lines();
  EXPECT_EQ(count(lines, "Endpoints: Empty key"), 2u);
  EXPECT_EQ(count(lines, "Intervals: Empty key"), 2u);
  EXPECT_EQ(count(lines, "Setting cloud synchronization: Empty key"), 1u);
}

struct BadDocumentCase {
  std::string name;
  std::string text;
};

void PrintTo(const BadDocumentCase& test, std::ostream* out) { *out << test.name; }

class BadDocumentTest : public ConfigurationProviderTest, public ::testing::WithParamInterface<BadDocumentCase> {};

TEST_P(BadDocumentTest, OneMalformedMemberDropsTheWholeDocument) {
  ConfigurationProvider::initialize(document(R"({"downloadRecieveTimeout": 12})"), EndpointOverrides::Apply);
  LogCapture log;
  ConfigurationProvider::initialize(document(GetParam().text), EndpointOverrides::Apply);
  const auto& configuration = ConfigurationProvider::instance();
  EXPECT_THAT(log.lines(), HasSubstr("Failed parsing remote configuration file."));
  EXPECT_EQ(configuration.downloadReceiveTimeoutValue(), 5s);
  EXPECT_EQ(configuration.downloadParallelization(), 32);
  EXPECT_TRUE(configuration.allHosts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BadDocumentTest,
    ::testing::Values(BadDocumentCase{"SixteenBitOverflow", R"({"downloadParallelization": 70000})"},
                      BadDocumentCase{"EndPointsArray", R"({"end_points": ["users"]})"},
                      BadDocumentCase{"NegativeSeconds", R"({"checkPluginUpdateDelay": -5})"},
                      BadDocumentCase{"IntervalsNotNumbers", R"({"intervals": {"quick": "soon"}})"},
                      BadDocumentCase{"PresenceIntervalsNotObject", R"({"presence": {"intervals": 3}})"},
                      BadDocumentCase{"BlacklistsNotObject", R"({"navigation_blacklists": []})"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ConfigurationProviderTest, TheEmptyDocumentFillsTheHostsAndLogsNothingAsAFailure) {
  LogCapture log;
  ConfigurationProvider::initialize(document("{}"), EndpointOverrides::Apply);
  EXPECT_THAT(log.lines(), ::testing::Not(HasSubstr("Failed parsing")));
  const auto hosts = ConfigurationProvider::instance().allHosts();
  EXPECT_GE(hosts.size(), 20u);
  EXPECT_LE(hosts.size(), 31u);
  EXPECT_EQ(hosts.count(ConfigurationProvider::instance().pricingHost(false)), 0u);
}

TEST_F(ConfigurationProviderTest, TheGlobalFileWinsOverTheRemoteValue) {
  ConfigurationProvider::initialize(document(R"({"downloadRecieveTimeout": 12, "externalPlatformsSyncInterval": 40,
                                                "downloadParallelization": 4})"),
                                    EndpointOverrides::Ignore);
  writeGlobalConfig(R"({"downloadRecieveTimeout": 30, "externalPlatformSyncInterval": 50,
                        "externalPlatformsSyncInterval": 60, "httpManagerParallelizationFactorDownloadPriority": 9,
                        "advancedAccessCacheTtlSeconds": 11, "friendsRecentPlaySessionsCacheMaxAge": 12})");
  const auto& configuration = ConfigurationProvider::instance();
  EXPECT_EQ(configuration.downloadReceiveTimeoutValue(), 30s);
  EXPECT_EQ(configuration.externalPlatformsSyncInterval(), 50s);
  EXPECT_EQ(configuration.downloadParallelization(), 9);
  EXPECT_EQ(configuration.advancedAccessCacheTtl(), 11s);
  EXPECT_EQ(configuration.friendsRecentPlaySessionsCacheMaxAgeValue(), 12s);

  fs::remove(constants::globalConfigurationFilePath());
  EXPECT_EQ(configuration.downloadReceiveTimeoutValue(), 12s);
  EXPECT_EQ(configuration.downloadParallelization(), 4);
}

TEST_F(ConfigurationProviderTest, ANewDocumentReplacesRatherThanMerges) {
  ConfigurationProvider::initialize(document(R"({"downloadRecieveTimeout": 12, "downloadOrderRandomization": false})"),
                                    EndpointOverrides::Apply);
  ConfigurationProvider::initialize(document(R"({"downloadOrderRandomization": null})"), EndpointOverrides::Apply);
  EXPECT_EQ(ConfigurationProvider::instance().downloadReceiveTimeoutValue(), 5s);
  EXPECT_TRUE(ConfigurationProvider::instance().downloadOrderRandomization());
}

TEST_F(ConfigurationProviderTest, MovingLeavesTheSourceWithoutRemoteValues) {
  auto source = ConfigurationProvider::createConfiguration(document(R"({"downloadRecieveTimeout": 12})"),
                                                           EndpointOverrides::Ignore);
  ConfigurationProvider target(std::move(source));
  EXPECT_EQ(target.downloadReceiveTimeoutValue(), 12s);
  EXPECT_EQ(source.downloadReceiveTimeoutValue(), 5s);  // NOLINT(bugprone-use-after-move): the rule under test
}

// Named intervals and their units.

TEST_F(ConfigurationProviderTest, NamedIntervalsWithoutADocument) {
  EXPECT_EQ(intervalMilliseconds(Intervals::Fixed), 15000u);
  EXPECT_EQ(intervalMilliseconds(Intervals::Quick), 60000u);
  EXPECT_EQ(intervalMilliseconds(Intervals::Short), 600000u);
  EXPECT_EQ(intervalMilliseconds(Intervals::Normal), 3600000u);
  EXPECT_EQ(intervalMilliseconds(Intervals::Long), 86400000u);
  EXPECT_EQ(intervalMilliseconds(Intervals::Eternity), 604800000u);
  EXPECT_THROW(intervalMilliseconds(static_cast<Intervals>(6)), std::logic_error);

  const auto& configuration = ConfigurationProvider::instance();
  EXPECT_EQ(configuration.presenceIntervalLegacy(Resolution::Seconds), 300u);
  EXPECT_EQ(configuration.productConfigurationInterval(Resolution::Minutes), 10080u);
  EXPECT_EQ(configuration.interval("unknown", 7min, Resolution::Seconds), 420u);
  EXPECT_EQ(configuration.presenceInterval(fundamentals::SupportedPlatform("steam"), Resolution::Milliseconds),
            PresenceIntervals(60000, 300000));
  EXPECT_TRUE(configuration.presenceIntervals(Resolution::Seconds).empty());
}

TEST_F(ConfigurationProviderTest, NamedIntervalsFromTheDocument) {
  ConfigurationProvider::initialize(document(R"({"intervals": {"quick": 2, "productConfiguration": 30, "custom": 3},
                   "presence": {"intervals": {"steam": [2, 10]}}})"),
                                    EndpointOverrides::Ignore);
  const auto& configuration = ConfigurationProvider::instance();
  EXPECT_EQ(configuration.quickInterval(Resolution::Seconds), 120u);
  EXPECT_EQ(intervalMilliseconds(Intervals::Quick), 120000u);
  EXPECT_EQ(intervalMilliseconds(Intervals::Fixed), 15000u);
  EXPECT_EQ(configuration.productConfigurationInterval(Resolution::Minutes), 30u);
  EXPECT_EQ(configuration.interval("custom", 7min, Resolution::Seconds), 180u);
  const auto presence = configuration.presenceIntervals(Resolution::Seconds);
  ASSERT_EQ(presence.size(), 1u);
  EXPECT_EQ(presence.at(fundamentals::SupportedPlatform("steam")), PresenceIntervals(120, 600));
  EXPECT_EQ(configuration.presenceInterval(fundamentals::SupportedPlatform("epic"), Resolution::Seconds),
            PresenceIntervals(60, 300));
}

TEST_F(ConfigurationProviderTest, AnUnknownResolutionGivesZeroWithAWarningPerValue) {
  ConfigurationProvider::initialize(document(R"({"presence": {"intervals": {"steam": [2, 10]}}})"),
                                    EndpointOverrides::Ignore);
  const auto& configuration = ConfigurationProvider::instance();
  const auto unknown = static_cast<Resolution>(7);
  const std::string warning = "Unknown time resolution supplied, 7, returning zero minutes.";
  LogCapture log;
  EXPECT_EQ(configuration.quickInterval(unknown), 0u);
  EXPECT_EQ(count(log.lines(), warning), 1u);
  EXPECT_EQ(configuration.presenceInterval(fundamentals::SupportedPlatform("steam"), unknown), PresenceIntervals(0, 0));
  EXPECT_EQ(count(log.lines(), warning), 3u);
  EXPECT_EQ(configuration.presenceIntervals(unknown).at(fundamentals::SupportedPlatform("steam")),
            PresenceIntervals(0, 0));
  EXPECT_EQ(count(log.lines(), warning), 5u);
}

}  // namespace
