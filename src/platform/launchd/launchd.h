#pragma once
// Stand-in for launchd running a per-user agent while its control file exists. The agent's
// property list names its job in "key=value" lines, one key per line:
//
//   Label=com.zarn.tavrel.commservice
//   Program=/opt/tavrel/TavrelCommunication
//   ProgramArguments=--verify                   (optional; blank-separated, no quoting)
//
// Whoever creates or deletes the control file tells this layer so, and it does what launchd
// would do on seeing the file appear or go: start the program unless it already runs, or end
// it with SIGTERM.
//
//   std::error_code error;
//   if (!launchd::controlFileCreated("/path/com.zarn.tavrel.commservice.plist", error)) log(error.message());
//   launchd::controlFileRemoved("/path/com.zarn.tavrel.commservice.plist", error);
//
// A process counts as the job when its executable is the program's file (by name, as the
// process tables show it). The program runs detached, in a session of its own.

#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace tavrel::platform::launchd {

struct Job {
  std::string label;
  std::string program;
  std::vector<std::string> arguments;
};

// Empty with `error` set when the file cannot be read or names no program.
std::optional<Job> readJob(const std::string& propertyListPath, std::error_code& error);

// Starts the job's program unless a process runs it already. True when it runs afterwards.
bool controlFileCreated(const std::string& propertyListPath, std::error_code& error);
// Sends SIGTERM to every process that runs the job's program. True also when none runs.
bool controlFileRemoved(const std::string& propertyListPath, std::error_code& error);

}  // namespace tavrel::platform::launchd
