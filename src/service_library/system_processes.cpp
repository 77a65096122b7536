#include "service_library/system_processes.h"

#include <pwd.h>

#include <cerrno>
#include <system_error>

#include "platform/desktop_session/desktop_session.h"
#include "platform/process_info/process_details.h"

namespace tavrel::service_library {

namespace process_details = platform::process_details;

namespace {

std::string baseNameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int SystemProcesses::GetBSDProcessList(std::vector<pid_t>& entries) {
  entries.clear();
  try {
    entries = process_details::processIds();
    return 0;
  } catch (const std::system_error& error) {
    return error.code().value();
  }
}

std::vector<SystemProcess> SystemProcesses::GetAllRunningProcesses() {
  std::vector<pid_t> ids;
  std::vector<SystemProcess> processes;
  if (GetBSDProcessList(ids) != 0) return processes;
  for (const pid_t id : ids) {
    SystemProcess process;
    process.processId = id;
    NameForProcessWithPID(id, process.name);
    try {
      process.path = process_details::executablePath(id);
    } catch (const std::system_error&) {}
    GetArgumentsForProcessWithPid(id, process.arguments, process.environment);
    try {
      const uid_t uid = process_details::effectiveUserId(id);
      if (const passwd* account = ::getpwuid(uid)) {
        process.userId = uid;
        process.userName = account->pw_name;
      }
    } catch (const std::system_error&) {}
    processes.push_back(std::move(process));
  }
  return processes;
}

bool SystemProcesses::NameForProcessWithPID(pid_t processId, std::string& name) {
  try {
    auto path = process_details::executablePath(processId);
    if (path.empty()) {
      const auto commandLine = process_details::commandLine(processId);
      if (commandLine.empty()) return false;
      path = commandLine.front();
    }
    name = baseNameOf(path);
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

bool SystemProcesses::GetArgumentsForProcessWithPid(pid_t processId, std::vector<std::string>& arguments,
                                                    std::vector<std::string>& environment) {
  std::vector<std::string> area;
  try {
    area = process_details::commandLine(processId);
    if (!area.empty()) {
      area.insert(area.begin(), process_details::executablePath(processId));
      const auto entries = process_details::environment(processId);
      area.insert(area.end(), entries.begin(), entries.end());
    }
  } catch (const std::system_error&) {
    return false;
  }
  SplitArgumentArea(area, arguments, environment);
  return true;
}

void SystemProcesses::SplitArgumentArea(const std::vector<std::string>& strings, std::vector<std::string>& arguments,
                                        std::vector<std::string>& environment) {
  arguments.clear();
  environment.clear();
  bool inEnvironment = false;
  bool pathSkipped = false;
  for (const auto& text : strings) {
    if (text.empty()) continue;
    if (!pathSkipped) {
      pathSkipped = true;
      continue;
    }
    const bool assignment = text.find('=') != std::string::npos;
    if (assignment && !text.starts_with('-')) inEnvironment = true;
    if (assignment) {
      (text.starts_with('-') ? arguments : environment).push_back(text);
    } else {
      (inEnvironment ? environment : arguments).push_back(text);
    }
  }
}

bool SystemProcesses::IsProcessRunningByPID(pid_t processId) { return process_details::isAlive(processId); }

bool SystemProcesses::IsProcessRunningByName(const std::string& name) {
  std::vector<pid_t> ids;
  if (GetBSDProcessList(ids) != 0) return false;
  for (auto id = ids.rbegin(); id != ids.rend(); ++id) {
    std::string found;
    if (NameForProcessWithPID(*id, found) && found == name) return true;
  }
  return false;
}

bool SystemProcesses::CheckForMultipleGUISessions() { return platform::desktop_session::graphicalSessionCount() > 1; }

}  // namespace tavrel::service_library
