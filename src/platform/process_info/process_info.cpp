#include "platform/process_info/process_info.h"

#include <charconv>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace tavrel::platform::process_info {

namespace {

constexpr std::string_view deletedSuffix = " (deleted)";

bool parsePid(const std::string& name, pid_t& pid) {
  const auto* end = name.data() + name.size();
  const auto result = std::from_chars(name.data(), end, pid);
  return result.ec == std::errc{} && result.ptr == end && pid > 0;
}

// The executable of a process; a replaced executable keeps its old path.
std::string executableOf(const std::filesystem::path& processFolder) {
  std::error_code error;
  auto path = std::filesystem::read_symlink(processFolder / "exe", error).string();
  if (error) return {};
  if (path.ends_with(deletedSuffix)) path.resize(path.size() - deletedSuffix.size());
  return path;
}

}  // namespace

std::vector<RunningProcess> runningProcesses() {
  std::vector<RunningProcess> processes;
  std::error_code error;
  for (std::filesystem::directory_iterator it{"/proc", error}, end; !error && it != end;
       it.increment(error)) {
    pid_t pid = 0;
    if (!parsePid(it->path().filename().string(), pid)) continue;
    processes.push_back({pid, executableOf(it->path())});
  }
  return processes;
}

std::vector<pid_t> processesRunningExecutable(const std::string& executableName) {
  std::vector<pid_t> pids;
  for (const auto& process : runningProcesses()) {
    if (!process.executablePath.empty() &&
        std::filesystem::path{process.executablePath}.filename() == executableName) {
      pids.push_back(process.pid);
    }
  }
  return pids;
}

}  // namespace tavrel::platform::process_info
