#include <mutex>

#include "peer/zarn_utils/network/tcp_socket.h"
#include "platform/dns_sd/dns_sd.h"

namespace zarn_1_92_2 {

namespace {

std::mutex dnsResolverMutex;
std::int32_t dnsResolverReferences = 0;
tavrel::platform::dns_sd::ServiceRef dnsResolverRegistration = 0;

}  // namespace

void DNSResolverGlobalInitializer::AddRef() {
  std::lock_guard lock(dnsResolverMutex);
  if (dnsResolverReferences == 0) {
    dnsResolverRegistration = tavrel::platform::dns_sd::registerService("_echo._udp", "local", 7);
  }
  ++dnsResolverReferences;
}

void DNSResolverGlobalInitializer::DelRef() {
  std::lock_guard lock(dnsResolverMutex);
  if (dnsResolverReferences == 0) return;
  if (--dnsResolverReferences == 0 && dnsResolverRegistration != 0) {
    tavrel::platform::dns_sd::deallocate(dnsResolverRegistration);
    dnsResolverRegistration = 0;
  }
}

}  // namespace zarn_1_92_2
