#pragma once
// `PrivilegedServiceInterface`: the client's link to the privileged service, which reads the
// information of other users' processes on the client's behalf. The client hands it to
// `operating_system::ElevateableProcessLauncher` as its process elevator.
//
//   operating_system::ProcessElevatorFactory factory(
//       [] { return std::make_unique<PrivilegedServiceInterface>(); });
//   std::vector<process_launching::ProcessInfo> infos;
//   PrivilegedServiceInterface().fillProcessesInformation(pids, infos);
//
// Until the service link itself exists, the service counts as started and the processes are
// described with the client's own rights.

#include <string>
#include <vector>

#include "operating_system/process_elevator.h"

namespace tavrel::service_message_interchange {

class PrivilegedServiceInterface : public operating_system::ProcessElevator {
public:
  static constexpr const char* defaultServiceName = "com.zarn.tavrel.PrivilegedService";

  explicit PrivilegedServiceInterface(std::string serviceName = defaultServiceName);

  // Starts the service; false (after a warning) when it does not start. Otherwise appends one
  // record per process that still exists.
  bool fillProcessesInformation(const std::vector<process_launching::Pid>& pids,
                                std::vector<process_launching::ProcessInfo>& infos) override;

  const std::string& serviceName() const { return serviceName_; }

protected:
  virtual bool startService();

private:
  std::string serviceName_;
};

}  // namespace tavrel::service_message_interchange
