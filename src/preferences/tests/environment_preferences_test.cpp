#include "preferences/environment_preferences.h"

#include "service_library/application_environment.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace tavrel;
using namespace tavrel::preferences::environment_preferences;
using service_library::ConsoleChannelStream;

namespace {

class EnvironmentPreferencesTest : public testing::Test {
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

}  // namespace

TEST_F(EnvironmentPreferencesTest, DefaultsWithoutTheFile) {
  const auto config = loggerConfig(true, ConsoleChannelStream::StandardError);
  EXPECT_TRUE(config.loggingChannels.empty());
  EXPECT_EQ(config.loggingLevel, 6u);
  EXPECT_EQ(config.maxLogFiles, 5u);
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
