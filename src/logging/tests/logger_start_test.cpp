#include "logging/logger_start.h"

#include "file_system/path.h"
#include "fundamentals/version.h"

#include "tests/support/temporary_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace tavrel;
using tavrel::test_support::readTextFile;
using tavrel::test_support::TemporaryFolder;
using testing::HasSubstr;

namespace {

logging::LoggerConfig config() {
  logging::LoggerConfig result;
  result.loggingChannels = {{"Timer", 7}};
  return result;
}

}  // namespace

TEST(LoggerStartTest, StartsWritesMachineFactsAndSwitchesFiles) {
  TemporaryFolder logs;
  logging::startLoggerFile("client", "Client.log", config(), fundamentals::Version{"2.0.89.99"}, "2025-10-15 15:45",
                           file_system::Path(logs.string()));
  logging::changeLoggerFile("client", "Other.log", config(), fundamentals::Version{"2.0.89.99"}, "2025-10-15 15:45",
                            file_system::Path(logs.string()));

  const std::string first = readTextFile(logs.path() / "Client.log");
  EXPECT_THAT(first, HasSubstr("Log started. Application version: 2.0.89.99"));
  EXPECT_THAT(first, HasSubstr("Platform identification: "));
  EXPECT_THAT(first, HasSubstr("-bit"));
  EXPECT_THAT(first, HasSubstr("Current working directory: '" + fs::canonical(fs::current_path()).string()));
  EXPECT_TRUE(fs::exists(logs.path() / "Other.log"));
}

TEST(LoggerStartTest, ReplacesALinkAtTheLogFileWithoutTouchingItsTarget) {
  TemporaryFolder logs;
  TemporaryFolder elsewhere;
  const fs::path target = elsewhere.path() / "precious.txt";
  tavrel::test_support::writeTextFile(target, "keep me");
  fs::create_symlink(target, logs.path() / "Client.log");

  logging::startLoggerFile("client", "Client.log", config(), fundamentals::Version{"2.0.89.99"}, "2025-10-15 15:45",
                           file_system::Path(logs.string()));

  EXPECT_FALSE(fs::is_symlink(logs.path() / "Client.log"));
  EXPECT_TRUE(fs::is_regular_file(logs.path() / "Client.log"));
  EXPECT_EQ(readTextFile(target), "keep me");
}
