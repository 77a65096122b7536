#pragma once
// The controller of one background service, and a helper that stops a service and waits for it.
//
//   if (!synchroniseStop(communicationServiceController, 30)) {
//     Logger::Warning("The communication service is still running.");
//   }

#include <string>

namespace tavrel::service_library {

class ServiceController {
public:
  virtual ~ServiceController() = default;
  // True when the start was requested.
  virtual bool startAsync() = 0;
  // Asks the service to stop and returns without waiting.
  virtual void stopAsync() = 0;
  virtual bool isRunning() = 0;
  virtual bool install(const std::string& path) = 0;
  virtual bool isInstalled() const = 0;
  virtual bool deleteService() = 0;
  virtual std::string serviceName() const = 0;
};

// Repeats the stop request about every 3 s; true when the service stopped within the timeout.
bool synchroniseStop(ServiceController& controller, unsigned timeoutSeconds);

}  // namespace tavrel::service_library
