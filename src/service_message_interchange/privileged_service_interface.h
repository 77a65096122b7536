#pragma once
// `PrivilegedServiceInterface`: asks the privileged daemon to do what the client may not: change
// the permissions of a folder tree, create a folder in a protected place, describe other
// processes. It is the client's process elevator and registry elevator. Without an installed
// daemon every operation logs a warning and gives its neutral result; operations the daemon does
// not serve on this platform throw when it is installed.
//
//   operating_system::ProcessElevatorFactory factory(
//       [] { return std::make_unique<PrivilegedServiceInterface>(); });
//   PrivilegedServiceInterface().createDirectory("/Library/Application Support/Tavrel");

#include <set>
#include <string>
#include <vector>

#include "fundamentals/optional.h"
#include "operating_system/process_elevator.h"
#include "operating_system/registry_elevator.h"
#include "process_launching/start_info.h"
#include "service_message_interchange/privileged_service_controller.h"

namespace tavrel::security {
class Signature;
}
namespace tavrel::file_system {
class Path;
}

namespace tavrel::service_message_interchange {

// 0 to 2 as the protocol's move-and-verify results; NotInstalled when there is no daemon.
enum class MoveAndVerifyResult : int {
  Success = 0,
  MoveFailure = 1,
  VerificationFailure = 2,
  NotInstalled = 3,
};

class PrivilegedServiceInterface : public operating_system::ProcessElevator, public operating_system::RegistryElevator {
public:
  PrivilegedServiceInterface();
  ~PrivilegedServiceInterface() override;

  // Appends one record per entry of the daemon's reply; false without a daemon or a reply.
  bool fillProcessesInformation(const std::vector<process_launching::Pid>& pids,
                                std::vector<process_launching::ProcessInfo>& infos) override;
  // Not served on this platform: false, the process id untouched.
  virtual bool runProcess(const std::string& executablePath,
                          const std::vector<process_launching::ProcessArgument>& arguments,
                          const std::string& workingDirectory, bool firstLaunchFlag, process_launching::Pid& pid,
                          bool secondLaunchFlag);
  virtual fundamentals::Optional<int> waitForExit(process_launching::Pid pid);
  virtual bool killProcess(process_launching::Pid pid);
  virtual bool fixPrivileges(const std::string& folder);
  virtual bool createDirectory(const std::string& folder);
  virtual bool deleteService(const std::string& serviceName);
  virtual MoveAndVerifyResult moveAndVerifyGlobalDependency(const std::string& dependency, const std::string& detail,
                                                            const security::Signature& signature);
  bool writeVulkanRegistryKeys() override;
  virtual bool setUpTavrelFilesAndDirectories();
  bool updateVersionInRegistry() override;
  virtual bool deleteLockFiles(const std::vector<std::string>& targets);
  virtual bool deleteStaleLockFiles();
  virtual std::set<file_system::Path> removeCompatibilityFlags();

  bool requestServiceToRunProcess(const std::string& executablePath, const std::string& arguments,
                                  const std::string& workingDirectory, bool firstLaunchFlag,
                                  process_launching::Pid& pid, bool secondLaunchFlag);
  bool requestServiceToFixPrivileges(const std::string& folder);
  bool requestServiceToCreateDirectory(const std::string& folder);
  bool requestServiceToQueryProcessInformation(const std::vector<process_launching::Pid>& pids,
                                               std::vector<process_launching::ProcessInfo>& infos);

private:
  bool installed() const;

  PrivilegedServiceController controller_;
};

}  // namespace tavrel::service_message_interchange
