#include "service_library/service_controller.h"

#include "service_library/logger.h"

#include <chrono>
#include <thread>

namespace tavrel::service_library {

bool synchroniseStop(ServiceController& controller, unsigned timeoutSeconds) {
  const auto start = std::chrono::system_clock::now();
  int pollCounter = 100;
  while (controller.isRunning()) {
    if (std::chrono::system_clock::now() - start > std::chrono::seconds(timeoutSeconds)) {
      Logger::Error("Failed waiting for service {} to stop!", controller.serviceName());
      return false;
    }
    if (pollCounter == 100) {
      Logger::Info("Trying to stop service {} again...", controller.serviceName());
      controller.stopAsync();
      pollCounter = 1;
    } else {
      ++pollCounter;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  Logger::Info("Service {} stopped synchronously.", controller.serviceName());
  return true;
}

}  // namespace tavrel::service_library
