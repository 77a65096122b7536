#pragma once
// Running processes and the client's own process: the record `ProcessInfo`, listings of all
// processes or of those whose executable lies below given folders, the per-process queries
// behind them, the running test and the wait for a child's exit.
//
//   for (const auto& game : processListings(std::vector<std::string>{"/games/Witcher"})) {
//     Logger::Info("{}", game);   // PID=..., command='...', arguments='...', elevated=false
//   }
//   if (auto exitCode = waitForProcessExit(childPid)) report(*exitCode);
//
// The queries keep what they read per process id for up to 256 processes; an entry is used
// only for the process that it was read for, never for a later process with the same id.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "fundamentals/optional.h"
#include "process_launching/start_info.h"

namespace tavrel::process_launching {

class ProcessInfo {
public:
  // `arguments` are what follows `path` in `commandLine` (see the definition), trimmed.
  ProcessInfo(Pid pid, const std::string& path, const std::string& commandLine, bool elevated);

  Pid pid() const { return pid_; }
  const std::string& command() const { return command_; }
  const std::string& arguments() const { return arguments_; }
  bool isElevated() const { return elevated_; }

  // Records compare by process id only.
  bool operator==(const ProcessInfo& other) const { return pid_ == other.pid_; }
  bool operator!=(const ProcessInfo& other) const { return pid_ != other.pid_; }
  bool operator<(const ProcessInfo& other) const { return pid_ < other.pid_; }

private:
  Pid pid_;
  std::string command_;
  std::string arguments_;
  bool elevated_;
};

// "PID={}, command='{}', arguments='{}', elevated={}"; a list writes each record and "; ".
std::ostream& operator<<(std::ostream& stream, const ProcessInfo& info);
std::ostream& operator<<(std::ostream& stream, const std::vector<ProcessInfo>& infos);

std::vector<ProcessInfo> processListings();
// The processes whose executable lies in one of the folders or below it. Throws
// `ProcessError` "Failed to get process listing under following directories: '...'.".
std::vector<ProcessInfo> processListings(const std::vector<std::string>& folders);
std::vector<ProcessInfo> processListings(const std::string& folder);

// Throw `NonExistentProcessError` when the process has gone, `ProcessError` otherwise.
std::string processPath(Pid pid);
// The arguments after the program name, joined with single spaces.
std::string processArguments(Pid pid);
// True when the process's effective user is the superuser.
bool determineElevation(Pid pid);

bool isCurrentlyElevated();
Pid currentProcessId();
std::string currentProcessPath();
// Ends with "/".
std::string currentProcessDirectory();

// True while the process is a running application (see platform/running_application);
// other processes count as not running.
bool isProcessRunning(Pid pid);
bool isProcessRunning(const ProcessInfo& info);

// Waits for a child of the client and gives its exit status; 2 when a signal ended it, -44
// when the wait failed (for example for a process that is no child of the client).
fundamentals::Optional<std::int32_t> waitForProcessExit(Pid pid);

// Not available on this platform: throw `std::logic_error`.
bool isCurrentProcessRunAsLocalSystem();
Pid localConnectedTcpProcess(const std::string& host, std::uint16_t port);
Pid findProcessPid(const std::string& name);
void killProcess(Pid pid);

namespace internals {

// One record per process that still exists, in the given order.
std::vector<ProcessInfo> processInformation(const std::vector<Pid>& pids);

// The records whose executable lies in one of the folders or below it (not in a sibling
// folder whose name merely begins with the same text), compared under the root file
// system's letter-case rule; the order is kept.
std::vector<ProcessInfo> processesBelowFolders(const std::vector<ProcessInfo>& records,
                                               const std::vector<std::string>& folders);

// `processesBelowFolders` of what `listAll` lists; any failure of either becomes `ProcessError`
// "Failed to get process listing under following directories: '...'.".
std::vector<ProcessInfo> listingBelowFolders(const std::vector<std::string>& folders,
                                             const std::function<std::vector<ProcessInfo>()>& listAll);

}  // namespace internals

}  // namespace tavrel::process_launching

template <>
struct fmt::formatter<tavrel::process_launching::ProcessInfo> : fmt::formatter<std::string> {
  auto format(const tavrel::process_launching::ProcessInfo& info, format_context& context) const {
    return fmt::formatter<std::string>::format(
        fmt::format("PID={}, command='{}', arguments='{}', elevated={}", info.pid(), info.command(), info.arguments(),
                    info.isElevated()),
        context);
  }
};
