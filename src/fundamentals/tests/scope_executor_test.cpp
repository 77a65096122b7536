#include <regex>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/scope_executor.h"
#include "fundamentals/scope_timer.h"
#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::fundamentals {
namespace {

using service_library::Logger;

class ScopeGuards : public testing::Test {
protected:
  void startLogger(const Logger::ChannelLevels& channels) {
    Logger::ChangeLogFile("Scope", folder_.string() + "/scope.log", "1.0", "today", channels, 7, 1, 1,
                          service_library::ConsoleChannelStream::NoConsole, false);
  }

  static std::string linesAfter(const std::string& marker) {
    const auto recent = Logger::GetRecentLogs();
    const auto position = recent.find(marker);
    return position == std::string::npos ? std::string() : recent.substr(position);
  }

  test_support::TemporaryFolder folder_;
};

TEST_F(ScopeGuards, RunsTheCleanUpAndLogsItFirst) {
  startLogger({});
  Logger::Info("marker");
  bool ran = false;
  {
    ScopeExecutor executor("cleanup", [&] { ran = true; });
    EXPECT_FALSE(ran);
  }
  EXPECT_TRUE(ran);
  EXPECT_NE(linesAfter("marker").find("Executing 'cleanup'."), std::string::npos);
}

TEST_F(ScopeGuards, ErrorsOfTheCleanUpAreLoggedAndSwallowed) {
  startLogger({});
  Logger::Info("marker");
  EXPECT_NO_THROW({ ScopeExecutor executor("cleanup", [] { throw std::runtime_error("x"); }); });
  EXPECT_NO_THROW({ ScopeExecutor executor("other", [] { throw 42; }); });
  const auto lines = linesAfter("marker");
  EXPECT_NE(lines.find("Error while destroying 'cleanup'. x"), std::string::npos);
  EXPECT_NE(lines.find("Unknown error while destroying 'other'!"), std::string::npos);
}

TEST_F(ScopeGuards, EmptyCleanUpIsRefused) {
  EXPECT_THROW(ScopeExecutor("nothing", {}), error_handling::UndefinedBehaviorError);
}

TEST_F(ScopeGuards, TimerLogsOnItsChannelAfterTheExecutorLine) {
  startLogger({{"Timer", 6}});
  Logger::Info("marker");
  { ScopeTimer timer("load"); }
  const auto lines = linesAfter("marker");
  const auto started = lines.find("load started.");
  const auto executing = lines.find("Executing 'load'.");
  // A loaded machine can spend milliseconds on an empty scope: the figure is not fixed.
  std::smatch took;
  ASSERT_NE(started, std::string::npos) << lines;
  ASSERT_NE(executing, std::string::npos) << lines;
  ASSERT_TRUE(std::regex_search(lines, took, std::regex("load took [0-9]+ milliseconds\\."))) << lines;
  EXPECT_LT(started, executing);
  EXPECT_LT(executing, static_cast<std::size_t>(took.position()));
  EXPECT_NE(lines.find("[Timer]: load took"), std::string::npos);
}

TEST_F(ScopeGuards, TimerWithoutItsChannelWritesNothing) {
  startLogger({});
  Logger::Info("marker");
  { ScopeTimer timer("load"); }
  const auto lines = linesAfter("marker");
  EXPECT_EQ(lines.find("load started."), std::string::npos);
  EXPECT_EQ(lines.find("took"), std::string::npos);
  EXPECT_NE(lines.find("Executing 'load'."), std::string::npos);
}

}  // namespace
}  // namespace tavrel::fundamentals
