#pragma once
// The platform work behind `ProcessLauncher`: starting, waiting for and stopping the one
// process that an implementation started last.
//
//   class MyImplementation : public ProcessLauncherImplementationInterface { ... };
//   ProcessLauncher launcher(std::make_unique<MyImplementation>());

#include <cstdint>
#include <string>
#include <vector>

#include "fundamentals/abort_signal.h"
#include "process_launching/start_info.h"

namespace tavrel::process_launching {

class ProcessLauncherImplementationInterface {
public:
  virtual ~ProcessLauncherImplementationInterface() = default;

  virtual bool shouldBeElevated(const ElevationMode& mode, const std::string& command) = 0;
  virtual void start(const std::string& command, const std::vector<ProcessArgument>& arguments,
                     const std::string& initialDirectory, const ElevationMode& mode, bool bringToFront, Pid& pid,
                     bool& elevated, bool awaitExit) = 0;
  virtual void startElevated(const std::string& command, const std::vector<ProcessArgument>& arguments,
                             const std::string& initialDirectory, bool bringToFront, Pid& pid, bool awaitExit,
                             bool allowSystemImpersonation) = 0;
  virtual std::int32_t waitForExit(ElevationMode mode, bool elevated) const = 0;
  virtual void kill(bool elevated) = 0;
  virtual void signalAbort(fundamentals::AbortReason reason) = 0;
  virtual void clearPid() = 0;
};

}  // namespace tavrel::process_launching
