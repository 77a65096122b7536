#include "operating_system/process_elevator.h"

#include "error_handling/traced_error.h"
#include "platform/process_info/process_details.h"

namespace tavrel::operating_system {

using process_launching::ProcessInfo;

ProcessElevatorFactory::ProcessElevatorFactory(Function function) : function_(std::move(function)) {
  if (!function_) throw error_handling::UndefinedBehaviorError("The process elevator factory cannot be empty.");
}

std::vector<ProcessInfo> processListings(ProcessElevator& elevator) {
  std::vector<ProcessInfo> infos;
  elevator.fillProcessesInformation(platform::process_details::processIds(), infos);
  return infos;
}

std::vector<ProcessInfo> processListings(ProcessElevator& elevator, const std::vector<std::string>& folders) {
  return process_launching::internals::listingBelowFolders(folders, [&elevator] { return processListings(elevator); });
}

std::vector<ProcessInfo> processListings(ProcessElevator& elevator, const std::string& folder) {
  return processListings(elevator, std::vector<std::string>{folder});
}

}  // namespace tavrel::operating_system
