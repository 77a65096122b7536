#pragma once
// The log lines written since the test's marker, for checks on what was logged.

#include <string>

namespace tavrel::preferences::testing {

// Starts the process-wide logger once (debug level) and gives the lines written so far.
std::string recentLogs();

// Lines logged after this object was made.
class LogCapture {
public:
  LogCapture();
  std::string lines() const;

private:
  std::string marker_;
};

}  // namespace tavrel::preferences::testing
