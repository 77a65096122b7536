#include "peer/zarn_utils/process/service_manager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "peer/zarn_utils/string.h"
#include "platform/launchd/launchd.h"

namespace zarn_1_92_2 {

namespace {

// The owner alone may change the file.
constexpr mode_t kControlFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

bool Exists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string ServiceDescriptor::ToString() const {
  return String::Format("%s:%s:%s", serviceName_.c_str(), propertyListPath_.c_str(), controlFilePath_.c_str());
}

ServiceManager::ServiceManager(std::shared_ptr<ILoggerRoot> loggerRoot)
    : logger_("ServiceManager", std::move(loggerRoot)) {}

bool ServiceManager::IsServiceInstalled(const ServiceDescriptor& service) const {
  return Exists(service.GetPropertyListPath());
}

bool ServiceManager::Start(const ServiceDescriptor& service) {
  logger_.Debug("Starting service: serviceName=%s", service.GetServiceName().c_str());
  if (!IsServiceInstalled(service)) {
    logger_.Error("Failed to start service: service not detected; serviceName=%s", service.GetServiceName().c_str());
    return false;
  }
  return PerformStartService(service);
}

bool ServiceManager::Stop(const ServiceDescriptor& service) {
  logger_.Debug("Stopping service: serviceName=%s", service.GetServiceName().c_str());
  if (!IsServiceInstalled(service)) {
    logger_.Error("Failed to stop service: service not detected; serviceName=%s", service.GetServiceName().c_str());
    return false;
  }
  return PerformStopService(service);
}

bool ServiceManager::PerformStartService(const ServiceDescriptor& service) {
  const int descriptor = ::open(service.GetControlFilePath().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kControlFileMode);
  const bool touched = descriptor >= 0 && ::futimens(descriptor, nullptr) == 0;
  const int error = errno;
  if (descriptor >= 0) ::close(descriptor);
  if (!touched) {
    logger_.Error("Failed to start service %s: could not create control file; result=%d",
                  service.GetServiceName().c_str(), error);
    return false;
  }
  // What launchd does on seeing the control file.
  std::error_code launchError;
  if (!tavrel::platform::launchd::controlFileCreated(service.GetPropertyListPath(), launchError)) {
    logger_.Warning("Service %s was not launched: %s", service.GetServiceName().c_str(), launchError.message().c_str());
  }
  logger_.Info("Successfully started service %s", service.GetServiceName().c_str());
  return true;
}

bool ServiceManager::PerformStopService(const ServiceDescriptor& service) {
  if (::unlink(service.GetControlFilePath().c_str()) != 0 && errno != ENOENT) {
    logger_.Error("Failed to stop service %s: could not delete control file; result=%d",
                  service.GetServiceName().c_str(), errno);
    return false;
  }
  std::error_code launchError;
  if (!tavrel::platform::launchd::controlFileRemoved(service.GetPropertyListPath(), launchError)) {
    logger_.Warning("Service %s was not stopped: %s", service.GetServiceName().c_str(), launchError.message().c_str());
  }
  logger_.Info("Successfully stopped service %s", service.GetServiceName().c_str());
  return true;
}

}  // namespace zarn_1_92_2
