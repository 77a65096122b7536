#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::test_support {
namespace {

class LoggerEnvironment : public ::testing::Environment {
public:
  explicit LoggerEnvironment(std::vector<std::string> channels) : channels_(std::move(channels)) {}
  void SetUp() override { startTestLogger(channels_); }

private:
  std::vector<std::string> channels_;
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
  ::testing::AddGlobalTestEnvironment(new LoggerEnvironment(std::move(channels)));
  return true;
}

std::string recentLogs() {
  startTestLogger();
  return service_library::Logger::GetRecentLogs();
}

}  // namespace tavrel::test_support
