#pragma once
// Stand-in for the platform's per-process queries (executable path, effective user, argument
// vector, start time): each reads one file below /proc/<pid>.
//
//   try {
//     std::string exe = process_details::executablePath(pid);
//     bool root = process_details::effectiveUserId(pid) == 0;
//   } catch (const std::system_error& error) {
//     if (error.code().value() == ESRCH) forget(pid);   // the process has gone
//   }
//
// Every query throws `std::system_error` carrying an errno value; ESRCH means that no process
// with the id exists any more.

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::platform::process_details {

// The ids of every process of the machine (greater than 0), in the order of /proc.
std::vector<pid_t> processIds();

// The executable that the process runs; a replaced executable keeps its old path. Empty for a
// process that runs no executable (kernel threads, processes being reaped).
std::string executablePath(pid_t pid);

uid_t effectiveUserId(pid_t pid);

// The argument vector, program name first; empty for kernel threads.
std::vector<std::string> commandLine(pid_t pid);

// The environment entries ("NAME=value"); readable only for the user's own processes.
std::vector<std::string> environment(pid_t pid);

// The time at which the process started, in clock ticks since boot. Two processes that
// share an id one after the other have different start times.
std::uint64_t startTime(pid_t pid);

// True while the process exists and has not ended (an ended child that has not been
// collected yet counts as ended).
bool isAlive(pid_t pid);

}  // namespace tavrel::platform::process_details
