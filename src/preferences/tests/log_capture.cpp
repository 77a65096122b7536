#include "preferences/tests/log_capture.h"

#include "service_library/logger.h"
#include "tests/support/log_capture.h"

namespace tavrel::preferences::testing {

LogCapture::LogCapture() {
  // A unique marker line: the recent-lines buffer drops old lines, so offsets are not stable.
  static int counter = 0;
  marker_ = "log-capture-marker-" + std::to_string(++counter);
  test_support::startTestLogger();
  service_library::Logger::Info("{}", marker_);
}

std::string LogCapture::lines() const {
  const auto logs = test_support::recentLogs();
  const auto at = logs.rfind(marker_);
  return at == std::string::npos ? logs : logs.substr(at + marker_.size());
}

}  // namespace tavrel::preferences::testing
