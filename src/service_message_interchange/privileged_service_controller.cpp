#include "service_message_interchange/privileged_service_controller.h"

#include <filesystem>
#include <stdexcept>

#include "fundamentals/constants.h"
#include "platform/launchd/launchd.h"
#include "platform/process_info/process_details.h"
#include "platform/xpc/xpc.h"
#include "service_library/logger.h"
#include "service_macos/privileged_service_common.h"
#include "service_macos/privileged_service_manager.h"

namespace tavrel::service_message_interchange {

using service_library::Logger;
namespace fs = std::filesystem;

namespace internals {

PrivilegedServiceControllerImpl::PrivilegedServiceControllerImpl(std::string serviceName, std::string description)
    : serviceName_(std::move(serviceName)), description_(std::move(description)) {}

bool PrivilegedServiceControllerServiceImpl::startAsync() { return true; }

void PrivilegedServiceControllerServiceImpl::stopAsync() {
  service_macos::PrivilegedServiceManager::sharedManager().stopPrivilegedService();
}

bool PrivilegedServiceControllerServiceImpl::isRunning() {
  for (const pid_t pid : platform::process_details::processIds()) {
    if (pid == 0) continue;
    try {
      const std::string path = platform::process_details::executablePath(pid);
      if (!path.empty() && fs::path(path).filename() == service_macos::privilegedServiceLabel) return true;
    } catch (const std::exception&) {
      // A process that ended or that we may not inspect is not the daemon we could talk to.
    }
  }
  return false;
}

bool PrivilegedServiceControllerServiceImpl::install(const std::string& /*path*/) {
  return service_macos::PrivilegedServiceManager::sharedManager().installPrivilegedService();
}

bool PrivilegedServiceControllerServiceImpl::isInstalled() const {
  const std::string descriptor = platform::xpc::launchDaemonDescriptorPath(service_macos::privilegedServiceLabel);
  std::error_code error;
  if (!fs::exists(descriptor, error)) return false;
  const auto job = platform::launchd::readJob(descriptor, error);
  return job && fs::exists(job->program, error);
}

bool PrivilegedServiceControllerServiceImpl::deleteService() { return false; }

namespace {
[[noreturn]] void refuseUserProcess() {
  throw std::logic_error("Privileged Service cannot run as user process on macOS!");
}
}  // namespace

PrivilegedServiceControllerUserProcessImpl::~PrivilegedServiceControllerUserProcessImpl() { processId_.reset(); }
bool PrivilegedServiceControllerUserProcessImpl::startAsync() { refuseUserProcess(); }
void PrivilegedServiceControllerUserProcessImpl::stopAsync() { refuseUserProcess(); }
bool PrivilegedServiceControllerUserProcessImpl::isRunning() { refuseUserProcess(); }
bool PrivilegedServiceControllerUserProcessImpl::install(const std::string&) { refuseUserProcess(); }
bool PrivilegedServiceControllerUserProcessImpl::isInstalled() const { refuseUserProcess(); }
bool PrivilegedServiceControllerUserProcessImpl::deleteService() { refuseUserProcess(); }

}  // namespace internals

PrivilegedServiceController::PrivilegedServiceController(std::string serviceName, std::string description)
    : impl_(std::make_unique<internals::PrivilegedServiceControllerServiceImpl>(
          serviceName.empty() ? std::string(fundamentals::constants::privilegedServiceName) : std::move(serviceName),
          description.empty() ? "ZARN Tavrel component for handling privileged tasks." : std::move(description))) {}

PrivilegedServiceController::~PrivilegedServiceController() = default;

bool PrivilegedServiceController::startAsync() { return impl_->startAsync(); }
void PrivilegedServiceController::stopAsync() { impl_->stopAsync(); }
bool PrivilegedServiceController::isRunning() { return impl_->isRunning(); }
bool PrivilegedServiceController::install(const std::string& path) { return impl_->install(path); }
bool PrivilegedServiceController::isInstalled() const { return impl_->isInstalled(); }
std::string PrivilegedServiceController::serviceName() const { return impl_->serviceName(); }
std::string PrivilegedServiceController::description() const { return impl_->description(); }

bool PrivilegedServiceController::deleteService() {
  if (isRunning() && !service_library::synchroniseStop(*this, 20)) {
    Logger::Error("Failed to stop running service, {}, during a delete operation.", serviceName());
    return false;
  }
  return impl_->deleteService();
}

}  // namespace tavrel::service_message_interchange
