#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::test_support {
namespace {

// The channels that every test file of the process asked for before the tests: whichever
// environment starts the logger first switches all of them on.
std::vector<std::string>& channelsBeforeTests() {
  static std::vector<std::string> channels;
  return channels;
}

class LoggerEnvironment : public ::testing::Environment {
public:
  void SetUp() override { startTestLogger(channelsBeforeTests()); }
};

}  // namespace

void startTestLogger(const std::vector<std::string>& channels) {
  using service_library::Logger;
  static const bool started = [&channels] {
    Logger::ChannelLevels levels;
    for (const auto& channel : channels) levels.emplace_back(channel, 8);
    Logger::Start("Tests", (temporaryRoot() / "Logs" / "tests.log").string(), "0", "0", levels, 8, 1, 1,
                  service_library::ConsoleChannelStream::NoConsole, false);
    return true;
  }();
  (void)started;
}

bool startTestLoggerBeforeTests(std::vector<std::string> channels) {
  auto& all = channelsBeforeTests();
  all.insert(all.end(), channels.begin(), channels.end());
  ::testing::AddGlobalTestEnvironment(new LoggerEnvironment());
  return true;
}

std::string recentLogs() {
  startTestLogger();
  return service_library::Logger::GetRecentLogs();
}

LogCapture::LogCapture() {
  // A unique marker line: the recent-lines buffer drops old lines, so offsets are not stable.
  static int counter = 0;
  marker_ = "log-capture-marker-" + std::to_string(++counter);
  startTestLogger();
  service_library::Logger::Info("{}", marker_);
}

std::string LogCapture::lines() const {
  const auto logs = recentLogs();
  const auto at = logs.rfind(marker_);
  return at == std::string::npos ? logs : logs.substr(at + marker_.size());
}

}  // namespace tavrel::test_support
