#pragma once
// The default platform work of `ProcessLauncher`: starts a program, or the executable of an
// application bundle, with an argument vector (no shell reads the arguments), collects
// children that nobody waits for, waits for the started process, stops it, and brings a
// started application to the front.
//
//   internal::ProcessLauncherImpl impl;
//   Pid pid = 0;
//   bool elevated = false;
//   impl.start("/games/x/run", toProcessArguments({"--level=2"}), "/games/x", ElevationMode::DontChange,
//              false, pid, elevated, true);
//   std::int32_t exitCode = impl.waitForExit(ElevationMode::DontChange, elevated);
//
// Elevation is not available on this platform: a request for it is logged and the process
// starts with the caller's rights. `kill`, `clearPid` and `signalAbort` may come from another
// thread while `waitForExit` waits; a raised abort signal ends the wait without the exit code
// and leaves the process running (it is collected when it ends).

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fundamentals/abort_signal.h"
#include "process_launching/process_launcher_implementation_interface.h"

namespace tavrel::process_launching::internal {

class ProcessHandle;

// The launch line for logs: the executable in double quotes (with ", \, $ and ` escaped),
// one space and the arguments' log forms (secrets masked) joined with single spaces.
std::string composeLaunchArgument(const std::string& executable, const std::vector<ProcessArgument>& arguments);

class ProcessLauncherImpl : public ProcessLauncherImplementationInterface {
public:
  ProcessLauncherImpl() = default;
  ProcessLauncherImpl(const ProcessLauncherImpl&) = delete;
  ProcessLauncherImpl& operator=(const ProcessLauncherImpl&) = delete;
  ~ProcessLauncherImpl() override;

  // True exactly for `ElevationMode::Elevate`.
  bool shouldBeElevated(const ElevationMode& mode, const std::string& command) override;
  void start(const std::string& command, const std::vector<ProcessArgument>& arguments,
             const std::string& initialDirectory, const ElevationMode& mode, bool bringToFront, Pid& pid,
             bool& elevated, bool awaitExit) override;
  void startElevated(const std::string& command, const std::vector<ProcessArgument>& arguments,
                     const std::string& initialDirectory, bool bringToFront, Pid& pid, bool awaitExit,
                     bool allowSystemImpersonation) override;
  std::int32_t waitForExit(ElevationMode mode, bool elevated) const override;
  // Ends the started process (SIGKILL; an application bundle is asked with SIGTERM) and
  // returns once it has ended; throws `ProcessError` when it is still running after 5 s.
  void kill(bool elevated) override;
  void signalAbort(fundamentals::AbortReason reason) override;
  void clearPid() override;

private:
  mutable std::mutex mutex_;
  // The process that `kill` ends; forgotten by `clearPid`.
  Pid pid_ = 0;
  std::shared_ptr<ProcessHandle> handle_;
  bool bundle_ = false;
  // The started child whose exit status `waitForExit` collects; kept across `clearPid`
  // so that a killed process is still collected by its waiter.
  mutable std::shared_ptr<ProcessHandle> awaited_;
  fundamentals::AbortSignal abortSignal_;
};

}  // namespace tavrel::process_launching::internal
