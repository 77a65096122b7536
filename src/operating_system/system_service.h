#pragma once
// Installing, starting and stopping system services. This platform runs its services
// through its own launch agents, so every function throws `std::logic_error` "Not Implemented".
//
//   try { system_service::startServiceAsync("Tavrel"); } catch (const std::logic_error&) { ... }

#include <cstdint>
#include <string>

namespace tavrel::operating_system::system_service {

void startServiceAsync(const std::string& name);
void stopServiceAsync(const std::string& name);
void stopService(const std::string& name, std::uint32_t timeoutSeconds);
bool isServiceRunning(const std::string& name);
void installService(const std::string& name, const std::string& displayName, const std::string& path,
                    const std::string& description, std::uint32_t timeoutSeconds);
bool isServiceInstalled(const std::string& name);
void deleteServiceNamed(const std::string& name, std::uint32_t timeoutSeconds);
std::string serviceInstallPath(const std::string& name);

}  // namespace tavrel::operating_system::system_service
