#include "process_launching/process_info.h"

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <Poco/Exception.h>
#include <Poco/Path.h>

#include "file_system/path.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/string_algorithms.h"
#include "platform/process_info/process_details.h"
#include "platform/running_application/running_application.h"
#include "process_launching/process_cache.h"
#include "process_launching/process_error.h"
#include "service_library/logger.h"

namespace tavrel::process_launching {

using service_library::Logger;
namespace string_algorithms = fundamentals::string_algorithms;
namespace details = platform::process_details;

namespace {

constexpr std::int32_t failedWaitExitCode = -44;
constexpr std::int32_t signalledExitCode = 2;

internal::ProcessCache<bool>& elevations() {
  static internal::ProcessCache<bool> cache;
  return cache;
}

internal::ProcessCache<std::string>& paths() {
  static internal::ProcessCache<std::string> cache;
  return cache;
}

internal::ProcessCache<std::string>& procArgs() {
  static internal::ProcessCache<std::string> cache;
  return cache;
}

// Processes below these prefixes are not asked for arguments and elevation. The first
// entries name folders of another platform.
struct Blacklists {
  std::mutex mutex;
  std::vector<std::string> paths{
      "c:\\program files (x86)\\amd",
      "c:\\program files (x86)\\avast software",
      "c:\\program files (x86)\\common files",
      "c:\\program files (x86)\\eset",
      "c:\\program files (x86)\\intel\\",
      "c:\\program files (x86)\\microsoft",
      "c:\\program files (x86)\\nvidia",
      "c:\\program files (x86)\\synaptics",
      "c:\\program files\\amd",
      "c:\\program files\\avast software",
      "c:\\program files\\common files",
      "c:\\program files\\eset",
      "c:\\program files\\intel",
      "c:\\program files\\microsoft",
      "c:\\program files\\nvidia",
      "c:\\program files\\synaptics",
      "c:\\program files\\windowsapps",
      "c:\\windows",
  };
  std::vector<Pid> processes;
};

Blacklists& blacklists() {
  static Blacklists lists;
  return lists;
}

bool isPathBlacklisted(const std::string& path) {
  const auto lowerPath = string_algorithms::toLower(path);
  auto& lists = blacklists();
  const std::lock_guard lock(lists.mutex);
  return std::any_of(lists.paths.begin(), lists.paths.end(),
                     [&lowerPath](const std::string& prefix) { return lowerPath.starts_with(prefix); });
}

// Drops the cached value of a process that has gone.
template <typename Value>
[[noreturn]] void throwGone(Pid pid, internal::ProcessCache<Value>& cache, const char* reason) {
  cache.invalidate(pid);
  throw NonExistentProcessError(pid, reason);
}

// The start time that identifies the process.
template <typename Value>
std::uint64_t identify(Pid pid, internal::ProcessCache<Value>& cache, const char* reason) {
  try {
    return details::startTime(pid);
  } catch (const std::system_error&) {
    throwGone(pid, cache, reason);
  }
}

// ESRCH means the process has gone; any other failure is told with the id and the error's text.
template <typename Value>
[[noreturn]] void throwQueryFailure(const std::system_error& error, Pid pid, internal::ProcessCache<Value>& cache,
                                    const char* reason, fmt::format_string<Pid, std::string> failure) {
  if (error.code().value() == ESRCH) throwGone(pid, cache, reason);
  const std::string text = std::strerror(error.code().value());
  throw ProcessError(fmt::vformat(failure, fmt::make_format_args(pid, text)), ProcessError::noExitCode);
}

}  // namespace

ProcessInfo::ProcessInfo(Pid pid, const std::string& path, const std::string& commandLine, bool elevated)
    : pid_(pid), command_(string_algorithms::trim(path)), elevated_(elevated) {
  const auto position = commandLine.find(command_);
  if (position == std::string::npos) {
    arguments_ = string_algorithms::trim(commandLine);
    return;
  }
  auto rest = commandLine.substr(position + command_.size());
  if (!rest.empty() && rest.front() == '"') rest.erase(0, 1);
  arguments_ = string_algorithms::trim(rest);
}

std::ostream& operator<<(std::ostream& stream, const ProcessInfo& info) { return stream << fmt::format("{}", info); }

std::ostream& operator<<(std::ostream& stream, const std::vector<ProcessInfo>& infos) {
  for (const auto& info : infos) stream << info << "; ";
  return stream;
}

std::string processPath(Pid pid) {
  constexpr const char* reason = "Will not proceed with process path determination.";
  const auto startTime = identify(pid, paths(), reason);
  std::string path;
  try {
    path = details::executablePath(pid);
  } catch (const std::system_error& error) {
    throwQueryFailure(error, pid, paths(), reason, "Failed to get process path on {}, error: {}.");
  }
  if (auto held = paths().find(pid, startTime)) return *held;
  paths().insert(pid, startTime, path);
  return path;
}

bool determineElevation(Pid pid) {
  constexpr const char* reason = "Will not proceed with process elevation determination.";
  const auto startTime = identify(pid, elevations(), reason);
  uid_t user = 0;
  try {
    user = details::effectiveUserId(pid);
  } catch (const std::system_error& error) {
    throwQueryFailure(error, pid, elevations(), reason, "Failed to get process elevation on {}, error: {}.");
  }
  if (auto held = elevations().find(pid, startTime)) return *held;
  const bool elevated = user == 0;
  elevations().insert(pid, startTime, elevated);
  return elevated;
}

std::string processArguments(Pid pid) {
  constexpr const char* reason = "Will not proceed with process arguments determination.";
  const auto startTime = identify(pid, procArgs(), reason);
  if (auto held = procArgs().find(pid, startTime)) return *held;
  std::vector<std::string> commandLine;
  try {
    commandLine = details::commandLine(pid);
  } catch (const std::system_error& error) {
    throwQueryFailure(error, pid, procArgs(), reason, "Failed to get arguments for process {}, error {}.");
  }
  const std::vector<std::string> arguments(commandLine.empty() ? commandLine.end() : commandLine.begin() + 1,
                                           commandLine.end());
  auto text = string_algorithms::join(arguments, " ");
  procArgs().insert(pid, startTime, text);
  return text;
}

namespace internals {

std::vector<ProcessInfo> processInformation(const std::vector<Pid>& pids) {
  std::vector<ProcessInfo> records;
  for (const Pid pid : pids) {
    std::string path;
    std::string arguments;
    bool elevated = false;
    bool pathRead = false;
    bool elevationRead = false;
    bool argumentsRead = false;
    bool skipped = false;
    bool failed = false;
    try {
      path = processPath(pid);
      pathRead = true;
      skipped = isPathBlacklisted(path);
      if (!skipped) {
        elevated = determineElevation(pid);
        elevationRead = true;
        arguments = processArguments(pid);
        argumentsRead = true;
      }
    } catch (const NonExistentProcessError&) {
      continue;
    } catch (const std::exception& error) {
      failed = true;
      auto& lists = blacklists();
      const std::lock_guard lock(lists.mutex);
      if (std::find(lists.processes.begin(), lists.processes.end(), pid) == lists.processes.end()) {
        Logger::Warning("Temporarily blacklisting process {}. {}", pid, error_handling::shortErrorMessage(error));
        lists.processes.push_back(pid);
      }
      if (pathRead && !path.empty()) {
        Logger::Debug("Permanently blacklisting the path '{}' for process {}.", path, pid);
        const auto lowerPath = string_algorithms::toLower(path);
        if (std::find(lists.paths.begin(), lists.paths.end(), lowerPath) == lists.paths.end()) {
          lists.paths.push_back(lowerPath);
        }
      }
    }
    const auto shown = [&](bool read, const std::string& value) {
      return skipped ? std::string("<SKIPPED>") : read ? value : std::string("<UNKNOWN>");
    };
    Logger::Debug(
        "{} Storing known information for process id {} which is under '{}' with arguments ({}) and the "
        "elevation status is {}.",
        failed ? "Some process information failed to be retrieved."
               : "All knowable process information retrieved successfully.",
        pid, path, shown(argumentsRead, arguments), shown(elevationRead, elevated ? "elevated" : "not elevated"));
    records.emplace_back(pid, path, arguments, elevated);
  }
  auto& lists = blacklists();
  const std::lock_guard lock(lists.mutex);
  std::erase_if(lists.processes, [&records](Pid pid) {
    return std::any_of(records.begin(), records.end(), [pid](const ProcessInfo& info) { return info.pid() == pid; });
  });
  return records;
}

std::vector<ProcessInfo> processesBelowFolders(const std::vector<ProcessInfo>& records,
                                               const std::vector<std::string>& folders) {
  std::vector<std::string> prefixes;
  for (const auto& folder : folders) {
    auto prefix = file_system::normalizeCase(fundamentals::path_algorithms::normalizePath(folder));
    if (!prefix.ends_with('/')) prefix.push_back('/');
    prefixes.push_back(std::move(prefix));
  }
  std::vector<ProcessInfo> kept;
  if (prefixes.empty()) return kept;
  for (const auto& record : records) {
    std::string parent;
    try {
      parent = file_system::normalizeCase(
          file_system::parentDirectoryFromPath(fundamentals::path_algorithms::normalizePath(record.command())));
    } catch (const Poco::PathSyntaxException& error) {
      Logger::ExceptionWarning(error, "Failed determining process {} path - skipping", record.command());
      continue;
    }
    if (parent.empty()) continue;
    if (std::any_of(prefixes.begin(), prefixes.end(),
                    [&parent](const std::string& prefix) { return parent.starts_with(prefix); })) {
      kept.push_back(record);
    }
  }
  return kept;
}

std::vector<ProcessInfo> listingBelowFolders(const std::vector<std::string>& folders,
                                             const std::function<std::vector<ProcessInfo>()>& listAll) {
  try {
    return processesBelowFolders(listAll(), folders);
  } catch (const std::exception& error) {
    throw ProcessError(fmt::format("Failed to get process listing under following directories: '{}'.",
                                   string_algorithms::join(folders, "', '")),
                       error, ProcessError::noExitCode);
  }
}

}  // namespace internals

std::vector<ProcessInfo> processListings() { return internals::processInformation(details::processIds()); }

std::vector<ProcessInfo> processListings(const std::vector<std::string>& folders) {
  if (folders.empty()) return {};
  return internals::listingBelowFolders(folders, [] { return processListings(); });
}

std::vector<ProcessInfo> processListings(const std::string& folder) {
  return processListings(std::vector<std::string>{folder});
}

bool isCurrentlyElevated() {
  static const bool elevated = determineElevation(currentProcessId());
  return elevated;
}

Pid currentProcessId() { return static_cast<Pid>(::getpid()); }

std::string currentProcessPath() {
  static std::mutex mutex;
  static std::string path;
  const std::lock_guard lock(mutex);
  if (path.empty()) {
    try {
      path = details::executablePath(::getpid());
    } catch (const std::system_error& error) {
      throw ProcessError(fmt::format("Could not get current process path, error: {}.", error.code().value()),
                         ProcessError::noExitCode);
    }
  }
  return path;
}

std::string currentProcessDirectory() {
  static const std::string directory = file_system::parentDirectoryFromPath(currentProcessPath());
  return directory;
}

bool isProcessRunning(Pid pid) { return platform::running_application::isRunningApplication(pid); }

bool isProcessRunning(const ProcessInfo& info) { return isProcessRunning(info.pid()); }

fundamentals::Optional<std::int32_t> waitForProcessExit(Pid pid) {
  // Without a positive id waitpid would take any child; only the named process is awaited.
  if (pid <= 0) {
    Logger::Warning("Waiting for process {} exited with errno: {}. Returning exit code {}.", pid, ECHILD,
                    failedWaitExitCode);
    return failedWaitExitCode;
  }
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(pid, &status, 0);
  } while (result < 0 && errno == EINTR);
  if (result < 0) {
    Logger::Warning("Waiting for process {} exited with errno: {}. Returning exit code {}.", pid, errno,
                    failedWaitExitCode);
    return failedWaitExitCode;
  }
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* description = ::strsignal(signal);
    Logger::Info("Process PID {} terminated due to signal: {} ({}). Returning exit code {}.", pid, signal,
                 description != nullptr ? description : "unknown", signalledExitCode);
    return signalledExitCode;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return {};
}

bool isCurrentProcessRunAsLocalSystem() {
  throw std::logic_error("isCurrentProcessRunAsLocalSystem is not implemented on this platform.");
}

Pid localConnectedTcpProcess(const std::string&, std::uint16_t) {
  throw std::logic_error("localConnectedTcpProcess is not implemented on this platform.");
}

Pid findProcessPid(const std::string&) {
  throw std::logic_error("findProcessPid is not implemented on this platform.");
}

void killProcess(Pid) { throw std::logic_error("killProcess is not implemented on this platform."); }

}  // namespace tavrel::process_launching
