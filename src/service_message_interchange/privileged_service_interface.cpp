#include "service_message_interchange/privileged_service_interface.h"

#include "service_library/logger.h"

namespace tavrel::service_message_interchange {

using service_library::Logger;

PrivilegedServiceInterface::PrivilegedServiceInterface(std::string serviceName)
    : serviceName_(std::move(serviceName)) {}

bool PrivilegedServiceInterface::startService() { return true; }

bool PrivilegedServiceInterface::fillProcessesInformation(const std::vector<process_launching::Pid>& pids,
                                                          std::vector<process_launching::ProcessInfo>& infos) {
  if (!startService()) {
    Logger::Warning("Could not start '{}' while requesting service to query process information", serviceName_);
    return false;
  }
  for (auto& info : process_launching::internals::processInformation(pids)) infos.push_back(std::move(info));
  return true;
}

}  // namespace tavrel::service_message_interchange
