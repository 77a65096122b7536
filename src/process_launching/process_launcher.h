#pragma once
// `ProcessLauncher` starts one process described by a `StartInfo`, on the caller's thread or
// on a thread of its own, optionally waits for it and judges its exit code, and reports
// the launch, the end and a failure through three Qt signals. The platform work is done by
// a `ProcessLauncherImplementationInterface` that the launcher owns.
//
//   ProcessLauncher launcher;
//   QObject::connect(&launcher, &ProcessLauncher::processTerminated, [](const LaunchedInfo& info) { ... });
//   StartInfo info;
//   info.command = "/games/x/uninstall";
//   LaunchedInfo result = launcher.launchProcess(info);   // throws ProcessError on failure
//
//   launcher.launchProcessAsync(gameStart);   // outcome through the signals only
//
// Destroying a launcher while its asynchronous launch still waits for the process stops the
// wait and leaves the process running; the process is collected when it ends.

#include <atomic>
#include <memory>
#include <mutex>

#include <QObject>

#include "fundamentals/optional.h"
#include "process_launching/process_launcher_implementation_interface.h"
#include "process_launching/start_info.h"

namespace tavrel::threads {
class Thread;
}

namespace tavrel::process_launching {

class ProcessLauncher : public QObject {
  Q_OBJECT

public:
  // With the platform's default implementation (`internal::ProcessLauncherImpl`).
  ProcessLauncher();
  explicit ProcessLauncher(std::unique_ptr<ProcessLauncherImplementationInterface> implementation);
  ~ProcessLauncher() override;

  // Starts the process on the calling thread; with `awaitExit` it returns after the process
  // ended. Emits `processFailed` and rethrows when the launch fails.
  virtual LaunchedInfo launchProcess(const StartInfo& startInfo);
  // The launch of the stored description itself; for derived launchers.
  virtual LaunchedInfo launchProcess(bool elevate);

  // Returns at once; the launch runs on the thread "Asynchronous Process Thread". Throws
  // `ProcessError` while the previous asynchronous launch still runs.
  void launchProcessAsync(const StartInfo& startInfo);
  static void processThread(void* launcher);

  // Ends the launched process if it still runs and forgets it.
  void killProcess();
  // Forgets the launched process without ending it.
  void reset();
  // Stops waiting for the launched process and waits for the launch thread to end.
  void detach();

  ProcessLauncherImplementationInterface& implementation() { return *implementation_; }

signals:
  void processLaunched(const tavrel::process_launching::LaunchedInfo& launchedInfo);
  void processTerminated(const tavrel::process_launching::LaunchedInfo& launchedInfo);
  void processFailed(const tavrel::process_launching::StartInfo& startInfo);

protected:
  void storeStartInfo(const StartInfo& startInfo);
  // True once the launcher is being destroyed; failures are then not announced.
  bool isShuttingDown() const { return shuttingDown_; }
  // Derived launchers call this first in their destructors, so that the launch thread never
  // runs their code while they are taken apart.
  void shutDown();

private:
  mutable std::mutex mutex_;
  fundamentals::Optional<StartInfo> startInfo_;
  std::unique_ptr<threads::Thread> launchThread_;
  std::atomic<bool> launchThreadRunning_{false};
  std::unique_ptr<ProcessLauncherImplementationInterface> implementation_;
  std::atomic<bool> shuttingDown_{false};
};

}  // namespace tavrel::process_launching

Q_DECLARE_METATYPE(tavrel::process_launching::LaunchedInfo)
Q_DECLARE_METATYPE(tavrel::process_launching::StartInfo)
