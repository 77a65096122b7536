#include "operating_system/system_service.h"

#include <stdexcept>

namespace tavrel::operating_system::system_service {

namespace {

[[noreturn]] void notImplemented() { throw std::logic_error("Not Implemented"); }

}  // namespace

void startServiceAsync(const std::string&) { notImplemented(); }
void stopServiceAsync(const std::string&) { notImplemented(); }
void stopService(const std::string& name, std::uint32_t) { stopServiceAsync(name); }
bool isServiceRunning(const std::string&) { notImplemented(); }
void installService(const std::string&, const std::string&, const std::string&, const std::string&, std::uint32_t) {
  notImplemented();
}
bool isServiceInstalled(const std::string&) { notImplemented(); }
void deleteServiceNamed(const std::string&, std::uint32_t) { notImplemented(); }
std::string serviceInstallPath(const std::string&) { notImplemented(); }

}  // namespace tavrel::operating_system::system_service
