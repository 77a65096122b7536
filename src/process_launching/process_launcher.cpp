#include "process_launching/process_launcher.h"

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/scope_executor.h"
#include "process_launching/process_error.h"
#include "process_launching/process_info.h"
#include "process_launching/process_launcher_impl.h"
#include "service_library/logger.h"
#include "threads/thread.h"

namespace tavrel::process_launching {

using service_library::Logger;

namespace {

constexpr const char* launchThreadName = "Asynchronous Process Thread";

}  // namespace

ProcessLauncher::ProcessLauncher() : ProcessLauncher(std::make_unique<internal::ProcessLauncherImpl>()) {}

ProcessLauncher::ProcessLauncher(std::unique_ptr<ProcessLauncherImplementationInterface> implementation)
    : implementation_(std::move(implementation)) {
  if (!implementation_) {
    throw error_handling::UndefinedBehaviorError("A process launcher needs an implementation.");
  }
}

ProcessLauncher::~ProcessLauncher() { shutDown(); }

void ProcessLauncher::shutDown() {
  shuttingDown_ = true;
  detach();
}

void ProcessLauncher::storeStartInfo(const StartInfo& startInfo) {
  const std::lock_guard lock(mutex_);
  startInfo_ = startInfo;
}

LaunchedInfo ProcessLauncher::launchProcess(const StartInfo& startInfo) {
  storeStartInfo(startInfo);
  Logger::Info("Launching process: {}.", startInfo.toString());
  try {
    return launchProcess(implementation_->shouldBeElevated(startInfo.elevationMode, startInfo.command));
  } catch (const std::exception&) {
    if (!isShuttingDown()) emit processFailed(startInfo);
    throw;
  }
}

LaunchedInfo ProcessLauncher::launchProcess(bool elevate) {
  StartInfo info;
  {
    const std::lock_guard lock(mutex_);
    if (!startInfo_) throw ProcessError("There is no process description to launch.", ProcessError::noExitCode);
    info = *startInfo_;
  }
  const fundamentals::ScopeExecutor resetLauncher("Resetting Process Launcher", [this] { reset(); });

  Pid pid = 0;
  bool elevated = false;
  if (elevate) {
    implementation_->startElevated(info.command, info.arguments, info.initialDirectory, info.bringToFront, pid,
                                   info.awaitExit,
                                   info.elevationMode == ElevationMode::ElevateAllowSystemImpersonation);
    elevated = true;
  } else {
    implementation_->start(info.command, info.arguments, info.initialDirectory, info.elevationMode, info.bringToFront,
                           pid, elevated, info.awaitExit);
  }
  LaunchedInfo launched{pid, 0, elevated};
  emit processLaunched(launched);
  if (!info.awaitExit) return launched;

  const auto exitCode = implementation_->waitForExit(info.elevationMode, elevated);
  if (!isSuccess(info.successRanges, exitCode)) {
    throw ProcessError(pid,
                       fmt::format("The execution of '{}' exited with a failure code. The exit code was expected to "
                                   "be {}.",
                                   info.command, info.successRanges),
                       exitCode);
  }
  Logger::Info("Process finished successfully with exit code {}. {}", exitCode, info.toString());
  launched.exitCode = exitCode;
  try {
    emit processTerminated(launched);
  } catch (const std::exception& error) {
    Logger::Error("Error while handling processTerminated signal: {}", error_handling::shortErrorMessage(error));
  } catch (...) {
    Logger::Error("Unknown error while handling processTerminated signal.");
  }
  return launched;
}

void ProcessLauncher::launchProcessAsync(const StartInfo& startInfo) {
  if (launchThreadRunning_) {
    throw ProcessError("The previous asynchronous launch is still running.", ProcessError::noExitCode);
  }
  if (launchThread_) launchThread_->join();
  storeStartInfo(startInfo);
  launchThreadRunning_ = true;
  try {
    launchThread_ = std::make_unique<threads::Thread>(launchThreadName);
    launchThread_->start(&ProcessLauncher::processThread, this);
  } catch (...) {
    launchThreadRunning_ = false;
    throw;
  }
}

void ProcessLauncher::processThread(void* launcher) {
  auto* self = static_cast<ProcessLauncher*>(launcher);
  fundamentals::Optional<StartInfo> info;
  {
    const std::lock_guard lock(self->mutex_);
    info = self->startInfo_;
  }
  try {
    if (info) self->launchProcess(*info);
  } catch (const std::exception& error) {
    Logger::Error("Error inside process launcher thread. {}", error_handling::shortErrorMessage(error));
  }
  self->launchThreadRunning_ = false;
}

void ProcessLauncher::killProcess() {
  bool elevate = false;
  fundamentals::Optional<StartInfo> info;
  {
    const std::lock_guard lock(mutex_);
    info = startInfo_;
  }
  if (info && !isCurrentlyElevated()) elevate = implementation_->shouldBeElevated(info->elevationMode, info->command);
  implementation_->kill(elevate);
  reset();
}

void ProcessLauncher::reset() {
  implementation_->clearPid();
  const std::lock_guard lock(mutex_);
  startInfo_.reset();
}

void ProcessLauncher::detach() {
  implementation_->signalAbort(fundamentals::AbortReason::ClientShutdown);
  if (launchThread_) launchThread_->join();
}

}  // namespace tavrel::process_launching
