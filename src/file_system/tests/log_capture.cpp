#include "file_system/tests/log_capture.h"

#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

#include <gtest/gtest.h>

namespace tavrel::file_system::testing {

void startTestLogger() {
  using service_library::Logger;
  static const bool started = [] {
    Logger::Start("FileSystemTests", (test_support::temporaryRoot() / "Logs" / "file_system.log").string(), "0", "0",
                  {{"FileSystem", 8}}, 8, 1, 1, service_library::ConsoleChannelStream::NoConsole, false);
    return true;
  }();
  (void)started;
}

namespace {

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

}  // namespace tavrel::file_system::testing
