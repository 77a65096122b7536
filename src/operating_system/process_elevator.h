#pragma once
// `ProcessElevator`: a helper with more rights than the client, which can describe other
// processes (implemented by the client of the privileged service). `ProcessElevatorFactory`
// makes a new one on demand and is never empty.
//
//   ProcessElevatorFactory factory([] { return std::make_unique<PrivilegedServiceInterface>(); });
//   std::vector<process_launching::ProcessInfo> infos;
//   factory()->fillProcessesInformation({pid}, infos);

#include <functional>
#include <memory>
#include <vector>

#include "process_launching/process_info.h"

namespace tavrel::operating_system {

class ProcessElevator {
public:
  virtual ~ProcessElevator() = default;
  // Appends one record per process that it can describe; false when it could not ask at all.
  virtual bool fillProcessesInformation(const std::vector<process_launching::Pid>& pids,
                                        std::vector<process_launching::ProcessInfo>& infos) = 0;
};

class ProcessElevatorFactory {
public:
  using Function = std::function<std::unique_ptr<ProcessElevator>()>;

  // An empty function throws `error_handling::UndefinedBehaviorError`.
  explicit ProcessElevatorFactory(Function function);

  std::unique_ptr<ProcessElevator> operator()() const { return function_(); }

private:
  Function function_;
};

// Every process of the machine, as the elevator describes them.
std::vector<process_launching::ProcessInfo> processListings(ProcessElevator& elevator);
// The processes whose executable lies in one of the folders or below it (compared under the
// root file system's letter-case rule). Throws `process_launching::ProcessError`.
std::vector<process_launching::ProcessInfo> processListings(ProcessElevator& elevator,
                                                            const std::vector<std::string>& folders);
std::vector<process_launching::ProcessInfo> processListings(ProcessElevator& elevator, const std::string& folder);

}  // namespace tavrel::operating_system
