#pragma once
// Starts the process-wide logger before the first test, with the "FileSystem" channel and the main log at
// their most verbose, so that tests can look for the lines an operation wrote. Tests look
// for lines that name their own scratch paths, which no other test writes.

#include <string>

namespace tavrel::file_system::testing {

void startTestLogger();
// The most recent log lines (the logger keeps the last 49).
std::string recentLogs();

}  // namespace tavrel::file_system::testing
