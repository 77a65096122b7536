#include "preferences/environment_preferences.h"

#include "fundamentals/constants.h"
#include "service_library/application_environment.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tavrel::preferences::environment_preferences {

namespace fs = std::filesystem;
using service_library::ConsoleChannelStream;

namespace {

class EnvironmentPreferencesTest : public ::testing::Test {
protected:
  void TearDown() override {
    fs::remove(environmentFile());
    internals::resetEnvironmentPreferences();
  }

  static fs::path environmentFile() {
    return fs::path(service_library::ApplicationEnvironment::GetApplicationSupportRootPath()) / "environment.json";
  }

  static void writeEnvironment(const std::string& contents) {
    test_support::writeTextFile(environmentFile(), contents);
    internals::resetEnvironmentPreferences();
  }
};

TEST_F(EnvironmentPreferencesTest, DefaultsWithoutTheFile) {
  const auto config = loggerConfig(true, ConsoleChannelStream::StandardError);
  EXPECT_TRUE(config.loggingChannels.empty());
  EXPECT_EQ(config.loggingLevel, 6u);
  // Without a file 10 files are kept; a file without a usable "maxLogFiles" gives 5.
  EXPECT_EQ(config.maxLogFiles, 10u);
  EXPECT_EQ(config.maxLogFileSize, 5u);
  EXPECT_FALSE(config.splitClientLogs);
  EXPECT_EQ(config.consoleChannelStream, ConsoleChannelStream::StandardError);
  EXPECT_FALSE(isLoggingChannelOnLevelEnabled("Analytics", 6));
}

TEST_F(EnvironmentPreferencesTest, ReadsTheLoggingKeys) {
  writeEnvironment(R"({"loggingLevel": 7, "loggingChannels": ["Timer", {"name": "Analytics", "level": 6}, 42],
                       "maxLogFiles": 3, "maxLogFileSize": 10, "splitClientLogs": true})");
  const auto split = loggerConfig(true, ConsoleChannelStream::NoConsole);
  const service_library::Logger::ChannelLevels expected{{"Timer", 7}, {"Analytics", 6}};
  EXPECT_EQ(split.loggingChannels, expected);
  EXPECT_EQ(split.loggingLevel, 7u);
  EXPECT_EQ(split.maxLogFiles, 3u);
  EXPECT_EQ(split.maxLogFileSize, 10u);
  EXPECT_TRUE(split.splitClientLogs);
  EXPECT_FALSE(loggerConfig(false, ConsoleChannelStream::NoConsole).splitClientLogs);

  EXPECT_TRUE(isLoggingChannelOnLevelEnabled("Analytics", 6));
  EXPECT_FALSE(isLoggingChannelOnLevelEnabled("Analytics", 7));
  EXPECT_TRUE(isLoggingChannelOnLevelEnabled("Timer", 7));
  EXPECT_FALSE(isLoggingChannelOnLevelEnabled("Database", 1));
}

TEST_F(EnvironmentPreferencesTest, NonPositiveSizesAndBadInputFallBackToDefaults) {
  writeEnvironment(R"({"maxLogFiles": 0, "maxLogFileSize": -2, "loggingChannels": "Timer"})");
  auto config = loggerConfig(true, ConsoleChannelStream::NoConsole);
  EXPECT_EQ(config.maxLogFiles, 5u);
  EXPECT_EQ(config.maxLogFileSize, 5u);
  EXPECT_TRUE(config.loggingChannels.empty());

  writeEnvironment("{ not json");
  config = loggerConfig(true, ConsoleChannelStream::NoConsole);
  EXPECT_EQ(config.loggingLevel, 6u);
  EXPECT_TRUE(config.loggingChannels.empty());
}

TEST_F(EnvironmentPreferencesTest, UpdateChannelGenerationAndEndpoints) {
  EXPECT_EQ(updateChannel(), std::nullopt);
  EXPECT_EQ(selfUpdateGeneration(), 7);
  EXPECT_EQ(currentUpdateChannel(), "master");
  EXPECT_EQ(endpointOverride("auth"), std::nullopt);
  test_support::writeTextFile(fundamentals::constants::globalConfigurationFilePath(),
                              R"({"previewBuildsEnabled": true})");
  EXPECT_EQ(currentUpdateChannel(), "preview");

  writeEnvironment(R"({"updateChannel": "beta", "selfUpdateGeneration": "3",
                       "endpoints": {"auth": "auth.test", "cdn": 42}})");
  EXPECT_EQ(updateChannel(), std::optional<std::string>("beta"));
  EXPECT_EQ(currentUpdateChannel(), "beta");
  EXPECT_EQ(selfUpdateGeneration(), 3);
  EXPECT_EQ(endpointOverride("auth"), std::optional<std::string>("auth.test"));
  EXPECT_EQ(endpointOverride("cdn"), std::optional<std::string>("42"));

  // Null members read as absent instead of failing whichever caller reads first.
  writeEnvironment(R"({"updateChannel": null, "selfUpdateGeneration": null, "loggingLevel": 4,
                       "loggingChannels": ["HttpTraffic", {"name": "GamePieces", "level": 7},
                                           {"name": "GamePieces", "level": 3}],
                       "endpoints": {"auth": "a", "cdn": null, "gameplay": "g"}})");
  EXPECT_EQ(updateChannel(), std::nullopt);
  EXPECT_EQ(selfUpdateGeneration(), 7);
  EXPECT_EQ(loggerConfig(false, ConsoleChannelStream::NoConsole).loggingChannels.size(), 3u);
  EXPECT_TRUE(isLoggingChannelOnLevelEnabled("GamePieces", LoggerLevel::Debug));
  EXPECT_FALSE(isLoggingChannelOnLevelEnabled("HttpTraffic", LoggerLevel::Information));
  EXPECT_EQ(endpointOverride("auth"), std::optional<std::string>("a"));
  EXPECT_EQ(endpointOverride("gameplay"), std::nullopt) << "reading stops at the unusable member";
}

TEST_F(EnvironmentPreferencesTest, AnEmptyFileKeepsFiveLogFilesAndDeletingLeavesTheProcessAlone) {
  writeEnvironment("");
  EXPECT_EQ(loggerConfig(true, ConsoleChannelStream::NoConsole).maxLogFiles, 5u);
  writeEnvironment(R"({"updateChannel": "preview"})");
  EXPECT_EQ(updateChannel(), std::optional<std::string>("preview"));
  deleteEnvironmentJson();
  EXPECT_FALSE(fs::exists(environmentFile()));
  EXPECT_EQ(updateChannel(), std::optional<std::string>("preview"));
  EXPECT_NO_THROW(deleteEnvironmentJson());
}

}  // namespace

}  // namespace tavrel::preferences::environment_preferences
