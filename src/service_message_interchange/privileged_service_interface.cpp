#include "service_message_interchange/privileged_service_interface.h"

#include <fmt/ranges.h>

#include <stdexcept>

#include "error_handling/traced_error.h"
#include "file_system/path.h"
#include "fundamentals/string_algorithms.h"
#include "security/signature.h"
#include "service_library/logger.h"
#include "service_macos/privileged_service_manager.h"

namespace tavrel::service_message_interchange {

using service_library::Logger;
using service_macos::PrivilegedServiceManager;

namespace {
[[noreturn]] void notImplemented(const char* function) {
  throw std::logic_error(std::string("The function '") + function + "' is not implemented.");
}
}  // namespace

PrivilegedServiceInterface::PrivilegedServiceInterface() : controller_("", "") {}
PrivilegedServiceInterface::~PrivilegedServiceInterface() = default;

bool PrivilegedServiceInterface::installed() const { return controller_.isInstalled(); }

bool PrivilegedServiceInterface::fillProcessesInformation(const std::vector<process_launching::Pid>& pids,
                                                          std::vector<process_launching::ProcessInfo>& infos) {
  if (!installed()) {
    Logger::Warning("Skipping querying process information, because Privileged Service is not installed.");
    return false;
  }
  return requestServiceToQueryProcessInformation(pids, infos);
}

bool PrivilegedServiceInterface::requestServiceToQueryProcessInformation(
    const std::vector<process_launching::Pid>& pids, std::vector<process_launching::ProcessInfo>& infos) {
  Logger::Info("Preparing service to query process information for {} processes.", pids.size());
  const auto reply = PrivilegedServiceManager::sharedManager().fillProcessInformationForPids(
      std::vector<std::int64_t>(pids.begin(), pids.end()));
  // Without a reply nothing is known about the processes.
  if (!reply) return false;
  for (const auto& entry : *reply) {
    // The record takes the whole command line and splits off the executable itself.
    const std::string commandLine = entry.arguments.empty() ? entry.path : entry.path + " " + entry.arguments;
    infos.emplace_back(static_cast<process_launching::Pid>(entry.pid), entry.path, commandLine, entry.elevated);
  }
  return true;
}

bool PrivilegedServiceInterface::runProcess(const std::string& executablePath,
                                            const std::vector<process_launching::ProcessArgument>& arguments,
                                            const std::string& workingDirectory, bool firstLaunchFlag,
                                            process_launching::Pid& pid, bool secondLaunchFlag) {
  Logger::Info("Requesting service to run process: {}, with arguments: {}.", executablePath,
               fundamentals::string_algorithms::toString(arguments));
  return requestServiceToRunProcess(executablePath, fundamentals::string_algorithms::toString(arguments),
                                    workingDirectory, firstLaunchFlag, pid, secondLaunchFlag);
}

bool PrivilegedServiceInterface::requestServiceToRunProcess(const std::string&, const std::string&, const std::string&,
                                                            bool, process_launching::Pid&, bool) {
  if (!installed()) {
    Logger::Warning("Skipping running process, because Privileged Service is not installed.");
    return false;
  }
  Logger::Info("Requesting service to run process");
  Logger::Warning("runUserProcess is unimplemented on this platform");
  // Nothing was started: the caller must not wait for a process.
  return false;
}

fundamentals::Optional<int> PrivilegedServiceInterface::waitForExit(process_launching::Pid pid) {
  if (!installed()) {
    Logger::Warning("Skipping waiting for exit, because Privileged Service is not installed.");
    return fundamentals::nullopt;
  }
  Logger::Info("Requesting service to wait for process PID {} to exit.", pid);
  notImplemented("waitForExit");
}

bool PrivilegedServiceInterface::killProcess(process_launching::Pid pid) {
  if (!installed()) {
    Logger::Warning("Skipping killing a process, because Privileged Service is not installed.");
    return false;
  }
  Logger::Info("Requesting service to kill process '{}'.", pid);
  Logger::Warning("killProcess is not implemented on macOS");
  return false;
}

bool PrivilegedServiceInterface::fixPrivileges(const std::string& folder) {
  Logger::Info("Requesting service to fix privileges for directory {}", folder);
  if (!installed()) {
    Logger::Warning("Skipping fixing privileges, because Privileged Service is not installed.");
    return false;
  }
  return requestServiceToFixPrivileges(folder);
}

bool PrivilegedServiceInterface::requestServiceToFixPrivileges(const std::string& folder) {
  return PrivilegedServiceManager::sharedManager().changeFolderPermissionsAtPath(folder);
}

bool PrivilegedServiceInterface::createDirectory(const std::string& folder) {
  if (!installed()) {
    Logger::Warning("Skipping creating directory, because Privileged Service is not installed.");
    return false;
  }
  return requestServiceToCreateDirectory(folder);
}

bool PrivilegedServiceInterface::requestServiceToCreateDirectory(const std::string& folder) {
  Logger::Info("Requesting service to create directory {}", folder);
  return PrivilegedServiceManager::sharedManager().createAFolderAtPath(folder);
}

bool PrivilegedServiceInterface::deleteService(const std::string&) {
  if (!installed()) {
    Logger::Warning("Skipping deleting service, because Privileged Service is not installed.");
    return false;
  }
  Logger::Warning("Service deletion is unimplemented on this platform.");
  return false;
}

MoveAndVerifyResult PrivilegedServiceInterface::moveAndVerifyGlobalDependency(const std::string& dependency,
                                                                              const std::string&,
                                                                              const security::Signature&) {
  if (!installed()) {
    Logger::Warning("Skipping moving and verifying dependency, because Privileged Service is not installed.");
    return MoveAndVerifyResult::NotInstalled;
  }
  Logger::Info("Requesting service to move and verify global dependency '{}' and its files.", dependency);
  throw error_handling::TracedError("moveAndVerifyGlobalDependency is not implemented on macOS");
}

bool PrivilegedServiceInterface::writeVulkanRegistryKeys() {
  if (!installed()) {
    Logger::Warning("Skipping writing Vulkan registry keys, because Privileged Service is not installed.");
    return false;
  }
  Logger::Info("Requesting service to write Vulkan registry keys.");
  notImplemented("writeVulkanRegistryKeys");
}

bool PrivilegedServiceInterface::setUpTavrelFilesAndDirectories() {
  if (!installed()) {
    Logger::Warning("Skipping setting up Tavrel files and directories, because Privileged Service is not installed.");
    return false;
  }
  Logger::Info("Requesting service to set up Tavrel files and directories.");
  notImplemented("setUpTavrelFilesAndDirectories");
}

bool PrivilegedServiceInterface::updateVersionInRegistry() {
  if (!installed()) {
    Logger::Warning("Skipping updating version in the registry, because Privileged Service is not installed.");
    return false;
  }
  notImplemented("updateVersionInRegistry");
}

bool PrivilegedServiceInterface::deleteLockFiles(const std::vector<std::string>& targets) {
  if (!installed()) {
    Logger::Warning("Skipping deleting lock files, because Privileged Service is not installed.");
    return false;
  }
  Logger::Info("Requesting service to delete lock files of {}.", targets);
  notImplemented("deleteClientLockFile");
}

bool PrivilegedServiceInterface::deleteStaleLockFiles() {
  if (!installed()) {
    Logger::Warning("Skipping deleting stale lock files, because Privileged Service is not installed.");
    return false;
  }
  Logger::Info("Requesting Privileged Service to delete stale lock files.");
  notImplemented("deleteClientLockFile");
}

std::set<file_system::Path> PrivilegedServiceInterface::removeCompatibilityFlags() {
  if (!installed()) {
    Logger::Warning("Skipping removing compatibility flags, because Privileged Service is not installed.");
    return {};
  }
  Logger::Info("Requesting service to remove compatibility flags from Tavrel executables.");
  notImplemented("removeCompatibilityFlags");
}

}  // namespace tavrel::service_message_interchange
