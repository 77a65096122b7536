#include "platform/process_info/process_info.h"

#include <filesystem>
#include <system_error>

#include "platform/process_info/process_details.h"

namespace tavrel::platform::process_info {

std::vector<RunningProcess> runningProcesses() {
  std::vector<RunningProcess> processes;
  for (const auto pid : process_details::processIds()) {
    std::string executable;
    try {
      executable = process_details::executablePath(pid);
    } catch (const std::system_error&) {
      // Listed all the same, without its executable.
    }
    processes.push_back({pid, std::move(executable)});
  }
  return processes;
}

std::vector<pid_t> processesRunningExecutable(const std::string& executableName) {
  std::vector<pid_t> pids;
  for (const auto& process : runningProcesses()) {
    if (!process.executablePath.empty() && std::filesystem::path{process.executablePath}.filename() == executableName) {
      pids.push_back(process.pid);
    }
  }
  return pids;
}

}  // namespace tavrel::platform::process_info
