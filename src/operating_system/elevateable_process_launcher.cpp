#include "operating_system/elevateable_process_launcher.h"

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "problem_reporter/problem_reporter.h"
#include "process_launching/process_error.h"
#include "service_library/logger.h"

namespace tavrel::operating_system {

using process_launching::LaunchedInfo;
using process_launching::StartInfo;
using service_library::Logger;

ElevateableProcessLauncher::ElevateableProcessLauncher(ProcessElevatorFactory factory)
    : ProcessLauncher(std::make_unique<internals::ElevateableProcessLauncherImpl>(factory)),
      factory_(std::move(factory)) {}

ElevateableProcessLauncher::~ElevateableProcessLauncher() { shutDown(); }

LaunchedInfo ElevateableProcessLauncher::launchProcess(const StartInfo& startInfo) {
  Logger::Info("Launching process. {}", startInfo.toString());
  storeStartInfo(startInfo);
  bool elevate = false;
  try {
    elevate = implementation().shouldBeElevated(startInfo.elevationMode, startInfo.command);
    return ProcessLauncher::launchProcess(elevate);
  } catch (const std::exception& error) {
    // Only a start that failed is tried again: a program that ran and exited with a failure has
    // done its work once, and an installer must not run twice.
    const auto* processError = dynamic_cast<const process_launching::ProcessError*>(&error);
    const bool ran = processError && processError->exitCode() != process_launching::ProcessError::noExitCode;
    if (elevate && !ran) {
      Logger::Error("Failed to launch the process. {}", error_handling::shortErrorMessage(error));
      storeStartInfo(startInfo);
      try {
        return ProcessLauncher::launchProcess(false);
      } catch (const std::exception&) {
        if (!isShuttingDown()) emit processFailed(startInfo);
        throw;
      }
    }
    if (!isShuttingDown()) emit processFailed(startInfo);
    throw;
  }
}

namespace internals {

ElevateableProcessLauncherImpl::ElevateableProcessLauncherImpl(ProcessElevatorFactory factory)
    : factory_(std::move(factory)) {}

void ElevateableProcessLauncherImpl::startElevated(const std::string& command,
                                                   const std::vector<process_launching::ProcessArgument>& arguments,
                                                   const std::string& initialDirectory, bool bringToFront,
                                                   process_launching::Pid& pid, bool awaitExit,
                                                   bool allowSystemImpersonation) {
  try {
    ProcessLauncherImpl::startElevated(command, arguments, initialDirectory, bringToFront, pid, awaitExit,
                                       allowSystemImpersonation);
  } catch (const std::exception&) {
    // The reported text masks secret arguments.
    problem_reporter::legacy::ProblemReporter::Instance().processRequireElevationFailure(
        command, fundamentals::string_algorithms::toString(arguments), initialDirectory);
    throw;
  }
}

}  // namespace internals

}  // namespace tavrel::operating_system
