#pragma once
// `LaunchAgentController`: the service controller of a per-user launch agent that runs while its
// control file exists (the communication service). Starting creates the control file, stopping
// deletes it; the agent's property list names the program, whose running processes tell whether
// the agent runs. Over platform/launchd.
//
//   LaunchAgentController controller(propertyListPath, controlFilePath);
//   if (!controller.isRunning()) controller.startAsync();

#include <string>

#include "service_library/service_controller.h"

namespace tavrel::service_library {

class LaunchAgentController : public ServiceController {
public:
  LaunchAgentController(std::string propertyListPath, std::string controlFilePath);

  bool startAsync() override;
  void stopAsync() override;
  bool isRunning() override;
  // Writes the property list for the program at `path` under the agent's label.
  bool install(const std::string& path) override;
  bool isInstalled() const override;
  bool deleteService() override;
  // The label of the property list, or its file name without extension before installation.
  std::string serviceName() const override;

private:
  std::string propertyListPath_;
  std::string controlFilePath_;
};

}  // namespace tavrel::service_library
