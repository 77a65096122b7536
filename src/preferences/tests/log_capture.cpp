#include "preferences/tests/log_capture.h"

#include "service_library/logger.h"
#include "tests/support/temporary_root.h"

namespace tavrel::preferences::testing {

using service_library::Logger;

std::string recentLogs() {
  static const bool started = [] {
    Logger::Start("PreferencesTests", (test_support::temporaryRoot() / "Logs" / "preferences.log").string(), "0", "0",
                  {}, 8, 1, 1, service_library::ConsoleChannelStream::NoConsole, false);
    return true;
  }();
  (void)started;
  return Logger::GetRecentLogs();
}

LogCapture::LogCapture() {
  // A unique marker line: the recent-lines buffer drops old lines, so offsets are not stable.
  static int counter = 0;
  const std::string marker = "log-capture-marker-" + std::to_string(++counter);
  recentLogs();
  Logger::Info("{}", marker);
  marker_ = marker;
}

std::string LogCapture::lines() const {
  const auto logs = recentLogs();
  const auto at = logs.rfind(marker_);
  return at == std::string::npos ? logs : logs.substr(at + marker_.size());
}

}  // namespace tavrel::preferences::testing
