#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include <boost/system/error_code.hpp>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/logging/logger_root.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"

namespace {

using zarn::ContextLogger;
using zarn::LogLevel;
using zarn::testing::RecordingLoggerRoot;

TEST(ZarnLogLevel, PrintsAndParsesItsNames) {
  std::ostringstream printed;
  printed << LogLevel::TRACE << "|" << LogLevel::WARNING << "|" << static_cast<LogLevel>(7);
  EXPECT_EQ(printed.str(), "TRACE|WARNING|UNKNOWN");
  EXPECT_STREQ(zarn::LogLevelName(zarn::kSilentLogLevel), "UNKNOWN");

  LogLevel level = LogLevel::TRACE;
  EXPECT_TRUE(zarn::ParseLogLevel("warning", zarn::LogLevelSpelling::LowerCase, level));
  EXPECT_EQ(level, LogLevel::WARNING);
  EXPECT_TRUE(zarn::ParseLogLevel("FATAL", zarn::LogLevelSpelling::UpperCase, level));
  EXPECT_EQ(level, LogLevel::FATAL);
  EXPECT_FALSE(zarn::ParseLogLevel("INFO", zarn::LogLevelSpelling::LowerCase, level));
  EXPECT_FALSE(zarn::ParseLogLevel("info", zarn::LogLevelSpelling::UpperCase, level));
  EXPECT_FALSE(zarn::ParseLogLevel("Info", zarn::LogLevelSpelling::UpperCase, level));
  EXPECT_EQ(level, LogLevel::FATAL);
}

TEST(ZarnContextLogger, RegistersForItsLifetimeAndTakesTheRootsLevel) {
  auto root = std::make_shared<RecordingLoggerRoot>(LogLevel::WARNING);
  {
    ContextLogger logger("Scheduler", root);
    EXPECT_EQ(root->registrations, 1);
    EXPECT_EQ(logger.GetContextName(), "Scheduler");
    EXPECT_EQ(logger.GetLoggerRoot(), root);
    EXPECT_FALSE(logger.ShouldLog(LogLevel::INFO));
    EXPECT_TRUE(logger.ShouldLog(LogLevel::WARNING));
    logger.Info("%d games", 3);
    EXPECT_TRUE(root->lines.empty()) << "below the lowest level nothing reaches the root";
    logger.SetLowestLogLevel(LogLevel::TRACE);
    logger.Trace("%d games", 3);
  }
  EXPECT_EQ(root->unregistrations, 1);
  ASSERT_EQ(root->lines.size(), 1u);
  EXPECT_EQ(root->lines[0].level, LogLevel::TRACE);
  EXPECT_EQ(root->lines[0].message, "3 games");
}

TEST(ZarnContextLogger, FakeRootSilencesEverything) {
  ContextLogger logger("Anything", std::make_shared<zarn::FakeLoggerRoot>());
  EXPECT_FALSE(logger.ShouldLog(LogLevel::FATAL));
  logger.Fatal("nothing");
  zarn::FakeLoggerRoot fake;
  EXPECT_EQ(fake.GetAppName(), "");
  EXPECT_EQ(fake.GetLoggingCore(), nullptr);
  EXPECT_NE(fake.CreateScopedCopy("scope"), nullptr);
}

TEST(ZarnContextLogger, EachLevelLogsAtItsNumber) {
  auto root = std::make_shared<RecordingLoggerRoot>();
  ContextLogger logger("Levels", root);
  logger.Trace("t");
  logger.Debug("d");
  logger.Info("i");
  logger.Warning("w");
  logger.Error("e");
  logger.Fatal("f");
  logger.Log(LogLevel::INFO, "%s unformatted");
  ASSERT_EQ(root->lines.size(), 7u);
  for (int level = 0; level <= 5; ++level) EXPECT_EQ(root->lines[level].level, static_cast<LogLevel>(level));
  EXPECT_EQ(root->lines[6].message, "%s unformatted");
}

TEST(ZarnContextLogger, ErrorFormsAppendTheDescriptionAsPlainText) {
  auto root = std::make_shared<RecordingLoggerRoot>();
  ContextLogger logger("Saver", root);
  logger.Error(std::runtime_error("disk full"), "Saving %s failed", "a.db");
  logger.Warning(std::runtime_error("50%s done"), "odd");
  logger.Fatal(zarn::InvalidArgumentError("Unknown section: %s", "Logging"), "config");
  logger.Error(boost::system::errc::make_error_code(boost::system::errc::connection_refused), "connect");
  ASSERT_EQ(root->lines.size(), 4u);
  EXPECT_EQ(root->lines[0].level, LogLevel::ERROR);
  EXPECT_EQ(root->lines[0].message, "Saving a.db failed: error=Std Error: disk full");
  EXPECT_EQ(root->lines[1].level, LogLevel::WARNING);
  EXPECT_EQ(root->lines[1].message, "odd: error=Std Error: 50%s done");
  EXPECT_EQ(root->lines[2].level, LogLevel::FATAL);
  EXPECT_EQ(root->lines[2].message, "config: error=Zarn Error: InvalidArgumentError: Unknown section: Logging");
  EXPECT_EQ(root->lines[3].message, "connect: error=Boost Error: (111) Connection refused");
}

TEST(ZarnContextLogger, RawAddsAMissingLineFeedAtDebug) {
  auto root = std::make_shared<RecordingLoggerRoot>(LogLevel::DEBUG);
  ContextLogger logger("Dump", root);
  logger.Raw("abc");
  logger.Raw("def\n");
  logger.Raw("");
  ASSERT_EQ(root->lines.size(), 3u);
  EXPECT_EQ(root->lines[0].message, "abc");
  EXPECT_EQ(root->lines[1].message, "\n");
  EXPECT_EQ(root->lines[2].message, "def\n");
  EXPECT_TRUE(root->lines[0].raw);

  auto infoRoot = std::make_shared<RecordingLoggerRoot>(LogLevel::INFO);
  ContextLogger quiet("Dump", infoRoot);
  quiet.Raw("abc");
  EXPECT_TRUE(infoRoot->lines.empty());
}

TEST(ZarnContextLogger, LongMessagesAreCut) {
  auto root = std::make_shared<RecordingLoggerRoot>();
  ContextLogger logger("Long", root);
  const std::string wide(5000, 'w');
  logger.Info("%s", wide.c_str());
  ASSERT_EQ(root->lines.size(), 1u);
  EXPECT_EQ(root->lines[0].message, std::string(4095, 'w'));
}

}  // namespace
