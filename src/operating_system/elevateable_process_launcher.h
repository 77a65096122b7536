#pragma once
// The launcher for programs that may ask for administrator rights (installers,
// uninstallers, the communication service). Elevation is not available on this platform: a
// request for it is logged and served by a normal start; when that fails, the failure is
// reported as a problem and the launch is tried once more without the request.
//
//   ElevateableProcessLauncher launcher(ProcessElevatorFactory([] { return makeElevator(); }));
//   StartInfo info;
//   info.command = installer;
//   info.elevationMode = ElevationMode::Elevate;
//   launcher.launchProcess(info);

#include "operating_system/process_elevator.h"
#include "process_launching/process_launcher.h"
#include "process_launching/process_launcher_impl.h"

namespace tavrel::operating_system {

class ElevateableProcessLauncher : public process_launching::ProcessLauncher {
public:
  explicit ElevateableProcessLauncher(ProcessElevatorFactory factory);
  ~ElevateableProcessLauncher() override;

  using ProcessLauncher::launchProcess;
  process_launching::LaunchedInfo launchProcess(const process_launching::StartInfo& startInfo) override;

private:
  ProcessElevatorFactory factory_;
};

namespace internals {

// The platform's process start, with elevated starts that report their failures.
class ElevateableProcessLauncherImpl : public process_launching::internal::ProcessLauncherImpl {
public:
  explicit ElevateableProcessLauncherImpl(ProcessElevatorFactory factory);

  void startElevated(const std::string& command, const std::vector<process_launching::ProcessArgument>& arguments,
                     const std::string& initialDirectory, bool bringToFront, process_launching::Pid& pid,
                     bool awaitExit, bool allowSystemImpersonation) override;

private:
  ProcessElevatorFactory factory_;
};

}  // namespace internals

}  // namespace tavrel::operating_system
