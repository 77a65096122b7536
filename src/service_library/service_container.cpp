#include "service_library/service_container.h"

#include <csignal>
#include <filesystem>
#include <system_error>

#include "service_library/application_environment.h"
#include "service_library/logger.h"

namespace tavrel::service_library {

namespace {

volatile std::sig_atomic_t containerStopRequested = 0;
ServiceContainerOSX* liveContainer = nullptr;

extern "C" void recordContainerStopRequest(int) { containerStopRequested = 1; }

void installTerminationHandling() {
  struct sigaction action {};
  action.sa_handler = recordContainerStopRequest;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

ServiceContainerSimple::ServiceContainerSimple(std::unique_ptr<IService> service) : service_(std::move(service)) {}

int ServiceContainerSimple::run() {
  service_->runInContainer(*this);
  return 0;
}

ServiceContainerOSX::ServiceContainerOSX(std::unique_ptr<IService> service, std::string name)
    : service_(std::move(service)),
      name_(std::move(name)),
      controlFilePath_(ApplicationEnvironment::GetApplicationSupportRootPath() + "/" + name_ + ".txt") {
  liveContainer = this;
  containerStopRequested = 0;
}

ServiceContainerOSX::~ServiceContainerOSX() {
  if (liveContainer == this) liveContainer = nullptr;
}

int ServiceContainerOSX::run() {
  installTerminationHandling();
  service_->runInContainer(*this);
  Logger::Info("Service stopping; file '{}' {}", controlFilePath_, isStopped() ? "doesn't exist" : "exists");
  return 0;
}

void ServiceContainerOSX::stop() {
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::symlink_status(controlFilePath_, error))) return;
  std::filesystem::remove_all(controlFilePath_, error);
  if (error) Logger::Warning("Failed to remove file {}", error.message());
}

bool ServiceContainerOSX::isStopped() {
  if (containerStopRequested != 0 && liveContainer == this) {
    containerStopRequested = 0;
    stop();
  }
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::symlink_status(controlFilePath_, error));
}

}  // namespace tavrel::service_library
