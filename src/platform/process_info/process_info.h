#pragma once
// Stand-in for the platform's process tables: the running processes of the machine as the
// kernel lists them in /proc, each with the executable it runs.
//
//   for (const auto& process : process_info::runningProcesses()) log(process.pid);
//   bool running = !process_info::processesRunningExecutable("ZARN Tavrel").empty();
//
// Processes whose executable cannot be read (other users' processes, kernel threads) are
// listed with an empty executable path.

#include <sys/types.h>
#include <string>
#include <vector>

namespace tavrel::platform::process_info {

struct RunningProcess {
  pid_t pid = 0;
  std::string executablePath;
};

std::vector<RunningProcess> runningProcesses();

// The processes whose executable file is named `executableName` (the last path component,
// exact), such as an application's main executable.
std::vector<pid_t> processesRunningExecutable(const std::string& executableName);

}  // namespace tavrel::platform::process_info
