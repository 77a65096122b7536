#include "operating_system/process_elevator.h"

#include "error_handling/traced_error.h"
#include "platform/process_info/process_details.h"
#include "process_launching/process_error.h"

namespace tavrel::operating_system {

using process_launching::Pid;
using process_launching::ProcessInfo;

ProcessElevatorFactory::ProcessElevatorFactory(Function function) : function_(std::move(function)) {
  if (!function_) throw error_handling::UndefinedBehaviorError("The process elevator factory cannot be empty.");
}

std::vector<ProcessInfo> processListings(ProcessElevator& elevator) {
  std::vector<Pid> pids;
  for (const auto pid : platform::process_details::processIds()) {
    if (pid > 0) pids.push_back(pid);
  }
  std::vector<ProcessInfo> infos;
  elevator.fillProcessesInformation(pids, infos);
  return infos;
}

std::vector<ProcessInfo> processListings(ProcessElevator& elevator, const std::vector<std::string>& folders) {
  try {
    return process_launching::internals::processesBelowFolders(processListings(elevator), folders);
  } catch (const std::exception& error) {
    throw process_launching::ProcessError(process_launching::internals::folderListingFailure(folders), error,
                                          process_launching::ProcessError::noExitCode);
  }
}

std::vector<ProcessInfo> processListings(ProcessElevator& elevator, const std::string& folder) {
  return processListings(elevator, std::vector<std::string>{folder});
}

}  // namespace tavrel::operating_system
