#include "service_library/launch_agent_controller.h"

#include <filesystem>
#include <fstream>

#include "platform/launchd/launchd.h"
#include "platform/process_info/process_info.h"
#include "service_library/logger.h"

namespace tavrel::service_library {

namespace fs = std::filesystem;

LaunchAgentController::LaunchAgentController(std::string propertyListPath, std::string controlFilePath)
    : propertyListPath_(std::move(propertyListPath)), controlFilePath_(std::move(controlFilePath)) {}

bool LaunchAgentController::startAsync() {
  std::error_code error;
  fs::create_directories(fs::path(controlFilePath_).parent_path(), error);
  std::ofstream(controlFilePath_).close();
  if (!fs::exists(controlFilePath_, error)) {
    Logger::Error("Could not create the control file '{}' of {}.", controlFilePath_, serviceName());
    return false;
  }
  if (!platform::launchd::controlFileCreated(propertyListPath_, error)) {
    Logger::Error("Could not start {}: {}", serviceName(), error.message());
    return false;
  }
  return true;
}

void LaunchAgentController::stopAsync() {
  std::error_code error;
  fs::remove(controlFilePath_, error);
  if (!platform::launchd::controlFileRemoved(propertyListPath_, error))
    Logger::Warning("Could not stop {}: {}", serviceName(), error.message());
}

bool LaunchAgentController::isRunning() {
  std::error_code error;
  const auto job = platform::launchd::readJob(propertyListPath_, error);
  return job && !platform::process_info::processesRunningExecutable(fs::path(job->program).filename()).empty();
}

bool LaunchAgentController::install(const std::string& path) {
  std::error_code error;
  fs::create_directories(fs::path(propertyListPath_).parent_path(), error);
  std::ofstream file(propertyListPath_);
  file << "Label=" << serviceName() << "\nProgram=" << path << "\n";
  file.close();
  return static_cast<bool>(file);
}

bool LaunchAgentController::isInstalled() const {
  std::error_code error;
  const auto job = platform::launchd::readJob(propertyListPath_, error);
  return job && fs::exists(job->program, error);
}

bool LaunchAgentController::deleteService() {
  std::error_code error;
  return fs::remove(propertyListPath_, error);
}

std::string LaunchAgentController::serviceName() const {
  std::error_code error;
  if (const auto job = platform::launchd::readJob(propertyListPath_, error); job && !job->label.empty())
    return job->label;
  return fs::path(propertyListPath_).stem().string();
}

}  // namespace tavrel::service_library
