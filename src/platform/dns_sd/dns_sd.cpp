#include "platform/dns_sd/dns_sd.h"

#include <map>
#include <mutex>

namespace tavrel::platform::dns_sd {

namespace {

std::mutex registrationsMutex;
std::map<ServiceRef, Registration> registrations;
ServiceRef lastRef = 0;

}  // namespace

ServiceRef registerService(const std::string& type, const std::string& domain, std::uint16_t port) {
  std::lock_guard lock(registrationsMutex);
  registrations[++lastRef] = Registration{type, domain, port};
  return lastRef;
}

void deallocate(ServiceRef ref) {
  std::lock_guard lock(registrationsMutex);
  registrations.erase(ref);
}

std::vector<Registration> activeRegistrations() {
  std::lock_guard lock(registrationsMutex);
  std::vector<Registration> active;
  for (const auto& [ref, registration] : registrations) active.push_back(registration);
  return active;
}

}  // namespace tavrel::platform::dns_sd
