#include "logging_tavrel/tavrel_logger.h"

#include "service_library/application_environment.h"

#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace tavrel;

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

}  // namespace

TEST(TavrelLoggerTest, StartingTwiceRecordsTheMachineTwiceButStartsOnce) {
  const logging::LoggerConfig config;
  logging_tavrel::startTavrelLogger("client_renderer", "ClientHelper.log", config);
  logging_tavrel::startTavrelLogger("client_renderer", "ClientHelper.log", config);
  logging_tavrel::changeTavrelLogger("client_renderer", "ClientHelper-renderer.log", config);

  const fs::path logs = service_library::ApplicationEnvironment::GetLogsPath();
  const std::string text = test_support::readTextFile(logs / "ClientHelper.log");
  EXPECT_EQ(occurrences(text, "Log started. Application version: 2.0.89.99"), 1u);
  EXPECT_EQ(occurrences(text, "Platform identification: "), 2u);
  EXPECT_EQ(occurrences(text, "Current working directory: "), 2u);
  EXPECT_TRUE(fs::exists(logs / "ClientHelper-renderer.log"));
}
