#pragma once
// Stand-in for the platform's DNS Service Discovery registration interface. This machine has
// no discovery daemon to announce a service to, so a registration is kept in the process only:
// it exists from `registerService` until `deallocate`, and `activeRegistrations` lists what is
// registered, which is all that callers rely on.
//
//   dns_sd::ServiceRef ref = dns_sd::registerService("_echo._udp", "local", 7);
//   ...
//   dns_sd::deallocate(ref);
//
// Any thread may call; the calls are serialised.

#include <cstdint>
#include <string>
#include <vector>

namespace tavrel::platform::dns_sd {

// 0 stands for no registration.
using ServiceRef = std::uint64_t;

struct Registration {
  std::string type;
  std::string domain;
  std::uint16_t port = 0;
};

// Registers a service of `type` in `domain` on `port`, on every interface, under a name the
// system chooses. Never fails here.
ServiceRef registerService(const std::string& type, const std::string& domain, std::uint16_t port);
// Ends a registration; 0 and unknown references are ignored.
void deallocate(ServiceRef ref);
std::vector<Registration> activeRegistrations();

}  // namespace tavrel::platform::dns_sd
