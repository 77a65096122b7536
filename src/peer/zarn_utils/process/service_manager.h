#pragma once
// The peer library's own process, and the start and stop of the local communication service:
// launchd keeps the service running while its control file exists, and the presence of the
// service's property list tells that it is installed.
//
//   zarn_1_92_2::ServiceDescriptor service("TavrelCommunication", propertyListPath, controlFilePath);
//   zarn_1_92_2::ServiceManager manager(loggerRoot);
//   if (!manager.Start(service)) { ... }   // creates or touches the control file
//   std::uint32_t pid = zarn_1_92_2::Process::GetCurrentPid();
//
// The control file is created readable by all and writable by its owner only, so no other
// user can take part in starting or stopping the service. Failures are logged and returned as
// false; nothing throws.

#include <memory>
#include <string>

#include "communication_service/zarn_utils/process/process.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/printable.h"

namespace zarn_1_92_2 {

using zarn::Process;

class ServiceDescriptor : public IPrintable {
public:
  ServiceDescriptor() = default;
  ServiceDescriptor(std::string serviceName, std::string propertyListPath, std::string controlFilePath)
      : serviceName_(std::move(serviceName)),
        propertyListPath_(std::move(propertyListPath)),
        controlFilePath_(std::move(controlFilePath)) {}

  const std::string& GetServiceName() const { return serviceName_; }
  const std::string& GetPropertyListPath() const { return propertyListPath_; }
  const std::string& GetControlFilePath() const { return controlFilePath_; }
  // "name:property list:control file".
  std::string ToString() const override;

private:
  std::string serviceName_;
  std::string propertyListPath_;
  std::string controlFilePath_;
};

class ServiceManager {
public:
  explicit ServiceManager(std::shared_ptr<ILoggerRoot> loggerRoot);

  // Creates the control file, or sets its modification time to now when it exists.
  bool Start(const ServiceDescriptor& service);
  // Deletes the control file; one that is already gone counts as deleted.
  bool Stop(const ServiceDescriptor& service);
  bool IsServiceInstalled(const ServiceDescriptor& service) const;

  bool PerformStartService(const ServiceDescriptor& service);
  bool PerformStopService(const ServiceDescriptor& service);

private:
  ContextLogger logger_;
};

}  // namespace zarn_1_92_2
