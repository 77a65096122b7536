#pragma once
// Starts the process-wide logger at its most verbose before the first test, so that tests
// can look for the lines an operation wrote. Tests look for lines that name their own
// process ids, which no other test writes.

#include <string>

namespace tavrel::process_launching::testing {

// The most recent log lines (the logger keeps the last 49).
std::string recentLogs();

}  // namespace tavrel::process_launching::testing
