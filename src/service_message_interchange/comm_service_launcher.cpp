#include "service_message_interchange/comm_service_launcher.h"

#include <filesystem>

#include "service_library/application_environment.h"
#include "service_library/logger.h"
#include "service_message_interchange/privileged_service_interface.h"

namespace tavrel::service_message_interchange {

using service_library::ApplicationEnvironment;
using service_library::Logger;

namespace internals {

ServiceLauncher::ServiceLauncher(std::unique_ptr<service_library::ServiceController> controller)
    : controller_(std::move(controller)) {}

ServiceLauncher::~ServiceLauncher() = default;

}  // namespace internals

bool CommServiceLauncher::startAsService() { return controller().startAsync(); }
void CommServiceLauncher::stop() { controller().stopAsync(); }
bool CommServiceLauncher::isRunning() { return controller().isRunning(); }

bool CommServiceLauncher::startAsProcess() {
  const std::string folder = ApplicationEnvironment::GetGlobalRedistributablePackagePath();
  const std::string path = (std::filesystem::path(folder) / "TavrelCommunication").string();
  if (!std::filesystem::exists(path)) {
    Logger::Error("CommService executable '{}' does not exist.", path);
    return false;
  }
  process_launching::StartInfo info;
  info.command = path;
  info.initialDirectory = folder;
  info.elevationMode = process_launching::ElevationMode::DontChange;
  info.awaitExit = false;
  ServiceProcessLauncher().launchProcess(info);
  return true;
}

ServiceProcessLauncher::ServiceProcessLauncher()
    : ElevateableProcessLauncher(
          operating_system::ProcessElevatorFactory([] { return std::make_unique<PrivilegedServiceInterface>(); })) {}

}  // namespace tavrel::service_message_interchange
