#include "process_launching/tests/log_capture.h"

#include <gtest/gtest.h>

#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::process_launching::testing {

namespace {

void startTestLogger() {
  using service_library::Logger;
  static const bool started = [] {
    Logger::Start("ProcessTests", (test_support::temporaryRoot() / "Logs" / "processes.log").string(), "0", "0", {},
                  8, 1, 1, service_library::ConsoleChannelStream::NoConsole, false);
    return true;
  }();
  (void)started;
}

// Starts the logger once the test main has pointed the system's folders at the temporary root.
class LoggerEnvironment : public ::testing::Environment {
public:
  void SetUp() override { startTestLogger(); }
};

[[maybe_unused]] ::testing::Environment* const loggerEnvironment =
    ::testing::AddGlobalTestEnvironment(new LoggerEnvironment);

}  // namespace

std::string recentLogs() {
  startTestLogger();
  return service_library::Logger::GetRecentLogs();
}

}  // namespace tavrel::process_launching::testing
