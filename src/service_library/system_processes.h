#pragma once
// The running processes of the machine, and whether more than one graphical log-in session is
// open (the service then refuses to serve, since it acts for the one user at the console).
//
//   if (SystemProcesses::CheckForMultipleGUISessions()) return;
//   for (const auto& process : SystemProcesses::GetAllRunningProcesses()) log(process.name);
//
// Processes of other users show their name but no arguments or environment.

#include <sys/types.h>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::service_library {

struct SystemProcess {
  std::int32_t processId = 0;
  std::string name;
  // 0 when no account record exists for the effective user.
  std::uint32_t userId = 0;
  std::string userName;
  std::string path;
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

class SystemProcesses {
public:
  // The ids of every process; 0, or the error number with no entries.
  static int GetBSDProcessList(std::vector<pid_t>& entries);
  static std::vector<SystemProcess> GetAllRunningProcesses();
  // The base name of the process's executable.
  static bool NameForProcessWithPID(pid_t processId, std::string& name);
  static bool GetArgumentsForProcessWithPid(pid_t processId, std::vector<std::string>& arguments,
                                            std::vector<std::string>& environment);
  static bool IsProcessRunningByPID(pid_t processId);
  static bool IsProcessRunningByName(const std::string& name);
  // True when more than one graphical log-in session is open.
  static bool CheckForMultipleGUISessions();

  // Splits an argument area (executable path, then its strings) the way the process table
  // lays it out: strings with "=" that do not begin with "-" start the environment.
  static void SplitArgumentArea(const std::vector<std::string>& strings, std::vector<std::string>& arguments,
                                std::vector<std::string>& environment);
};

}  // namespace tavrel::service_library
