#include "process_launching/process_launcher_impl.h"

#include <spawn.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/wait_while.h"
#include "platform/bundle/bundle.h"
#include "process_launching/child_collector.h"
#include "process_launching/front_bringer.h"
#include "process_launching/process_error.h"
#include "process_launching/process_handle.h"
#include "process_launching/process_info.h"
#include "service_library/logger.h"

namespace tavrel::process_launching::internal {

using service_library::Logger;

namespace {

constexpr auto killLimit = std::chrono::seconds(5);
constexpr auto waitPollInterval = std::chrono::milliseconds(100);

struct Executable {
  std::string path;
  bool bundle = false;
};

bool isApplicationBundle(const std::string& command) {
  std::error_code error;
  return std::filesystem::is_directory(command, error) && platform::bundle::isPackage(command);
}

Executable resolveExecutable(const std::string& command) {
  if (!isApplicationBundle(command)) return {command, false};
  const auto name = platform::bundle::infoDictionaryValue(command, "CFBundleExecutable");
  if (!name || name->empty() || name->find('/') != std::string::npos) {
    throw ProcessError(0, "Failed to launch " + command + ": the bundle names no executable.",
                       ProcessError::noExitCode);
  }
  return {(std::filesystem::path(command) / "Contents" / "MacOS" / *name).string(), true};
}

// Signals and descriptors of the client stay with the client: the child starts with default
// signal handling and only the standard streams.
class SpawnSettings {
public:
  explicit SpawnSettings(const std::string& directory) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions_, directory.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    sigset_t signalSet;
    sigemptyset(&signalSet);
    posix_spawnattr_setsigmask(&attributes_, &signalSet);
    sigfillset(&signalSet);
    posix_spawnattr_setsigdefault(&attributes_, &signalSet);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

Pid spawn(const std::string& executable, const std::vector<ProcessArgument>& arguments, const std::string& directory) {
  std::vector<std::string> texts{executable};
  for (const auto& argument : arguments) texts.push_back(argument.text);
  std::vector<char*> vector;
  for (auto& text : texts) vector.push_back(text.data());
  vector.push_back(nullptr);

  const SpawnSettings settings(directory);
  pid_t pid = 0;
  const int result =
      ::posix_spawnp(&pid, executable.c_str(), settings.actions(), settings.attributes(), vector.data(), environ);
  if (result != 0) {
    const std::system_error error(result, std::generic_category(), executable);
    throw ProcessError("Launching user process failed: " + std::string(error.what()), error, ProcessError::noExitCode);
  }
  return pid;
}

std::string escapeForDoubleQuotes(const std::string& text) {
  std::string escaped;
  for (const char character : text) {
    if (character == '"' || character == '\\' || character == '$' || character == '`') escaped.push_back('\\');
    escaped.push_back(character);
  }
  return escaped;
}

void collectUnattended(std::shared_ptr<ProcessHandle> child) {
  if (!ChildCollector::instance().collect(std::move(child))) {
    Logger::Error("Failed to connect child signal handler, there may be zombies.");
  }
}

}  // namespace

std::string composeLaunchArgument(const std::string& executable, const std::vector<ProcessArgument>& arguments) {
  return "\"" + escapeForDoubleQuotes(executable) + "\" " + fundamentals::string_algorithms::toString(arguments);
}

ProcessLauncherImpl::~ProcessLauncherImpl() {
  if (awaited_) collectUnattended(std::move(awaited_));
}

bool ProcessLauncherImpl::shouldBeElevated(const ElevationMode& mode, const std::string&) {
  return mode == ElevationMode::Elevate;
}

void ProcessLauncherImpl::start(const std::string& command, const std::vector<ProcessArgument>& arguments,
                                const std::string& initialDirectory, const ElevationMode&, bool bringToFront, Pid& pid,
                                bool& elevated, bool awaitExit) {
  elevated = false;
  const auto executable = resolveExecutable(command);
  // A bundle starts in the client's own folder, like the platform's application start.
  const Pid started = spawn(executable.path, arguments, executable.bundle ? std::string() : initialDirectory);
  if (started == 0) throw ProcessError(started, "Failed to launch " + command, ProcessError::noExitCode);
  Logger::Debug("Started process {}: {}", started, composeLaunchArgument(executable.path, arguments));

  auto handle = std::make_shared<ProcessHandle>(started);
  std::shared_ptr<ProcessHandle> unattended;
  {
    const std::lock_guard lock(mutex_);
    pid_ = started;
    handle_ = handle;
    bundle_ = executable.bundle;
    unattended = std::move(awaited_);
    awaited_ = awaitExit ? handle : nullptr;
  }
  if (unattended) collectUnattended(std::move(unattended));
  if (!awaitExit) collectUnattended(handle);
  pid = started;
  if (bringToFront) FrontBringer::instance().post(started);
}

void ProcessLauncherImpl::startElevated(const std::string& command, const std::vector<ProcessArgument>& arguments,
                                        const std::string& initialDirectory, bool bringToFront, Pid& pid,
                                        bool awaitExit, bool) {
  Logger::Warning("The macOS platform does not support launching elevated processes.");
  bool elevated = false;
  start(command, arguments, initialDirectory, ElevationMode::DontChange, bringToFront, pid, elevated, awaitExit);
}

std::int32_t ProcessLauncherImpl::waitForExit(ElevationMode, bool) const {
  std::shared_ptr<ProcessHandle> child;
  Pid pid = 0;
  {
    const std::lock_guard lock(mutex_);
    child = std::move(awaited_);
    pid = pid_;
  }
  if (!child) throw ProcessError(pid, "No started process is left to wait for.", ProcessError::noExitCode);
  while (!child->waitForEnd(waitPollInterval)) {
    if (abortSignal_) {
      collectUnattended(child);
      throw ProcessError(child->pid(),
                         fmt::format("Stopped waiting for the process to end ({}).", abortSignal_.reason()),
                         ProcessError::noExitCode);
    }
  }
  const auto exitCode = waitForProcessExit(child->pid());
  if (!exitCode) {
    throw error_handling::TracedError(
        fmt::format("Process PID {} terminated but neither through exit nor signal!", child->pid()));
  }
  return *exitCode;
}

void ProcessLauncherImpl::kill(bool) {
  Pid pid = 0;
  std::shared_ptr<ProcessHandle> handle;
  bool bundle = false;
  {
    const std::lock_guard lock(mutex_);
    pid = pid_;
    handle = handle_;
    bundle = bundle_;
  }
  if (pid == 0 || !handle || handle->hasEnded()) {
    Logger::Info("Did not kill process PID, {}, as it's not running.", pid);
    return;
  }
  try {
    handle->sendSignal(bundle ? SIGTERM : SIGKILL);
    fundamentals::waitWhile([&handle] { return !handle->hasEnded(); },
                            fundamentals::stdChronoClock<std::chrono::steady_clock>,
                            bundle ? std::chrono::milliseconds(100) : std::chrono::milliseconds(10), killLimit);
  } catch (const std::system_error& error) {
    if (error.code().value() != ESRCH) {
      throw ProcessError(
          fmt::format("Could not kill the process with PID {}. {}", pid, std::strerror(error.code().value())),
          ProcessError::noExitCode);
    }
  } catch (const error_handling::TracedError& error) {
    throw ProcessError(
        fmt::format("Could not kill the process with PID {}. {}", pid, error_handling::shortErrorMessage(error)),
        ProcessError::noExitCode);
  }
  clearPid();
}

void ProcessLauncherImpl::signalAbort(fundamentals::AbortReason reason) { abortSignal_.signal(reason); }

void ProcessLauncherImpl::clearPid() {
  const std::lock_guard lock(mutex_);
  pid_ = 0;
  handle_.reset();
  bundle_ = false;
}

}  // namespace tavrel::process_launching::internal
