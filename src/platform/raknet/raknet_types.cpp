#include "platform/raknet/raknet_types.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

namespace RakNet {

std::string RakNetGUID::ToString() const { return std::to_string(g); }

SystemAddress::SystemAddress(const char* host, std::uint16_t port) : port_(port) {
  if (host == nullptr || *host == '\0') return;
  if (inet_pton(AF_INET, host, bytes_) == 1) {
    family_ = Family::IPV4;
    return;
  }
  if (inet_pton(AF_INET6, host, bytes_) == 1) {
    family_ = Family::IPV6;
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0) return;
  const addrinfo* chosen = nullptr;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET) {
      chosen = entry;
      break;
    }
    if (entry->ai_family == AF_INET6 && chosen == nullptr) chosen = entry;
  }
  if (chosen != nullptr && chosen->ai_family == AF_INET) {
    const auto* address = reinterpret_cast<const sockaddr_in*>(chosen->ai_addr);
    std::memcpy(bytes_, &address->sin_addr, 4);
    family_ = Family::IPV4;
  } else if (chosen != nullptr) {
    const auto* address = reinterpret_cast<const sockaddr_in6*>(chosen->ai_addr);
    std::memcpy(bytes_, &address->sin6_addr, 16);
    family_ = Family::IPV6;
  }
  freeaddrinfo(found);
}

std::string SystemAddress::ToString(bool writePort, char portDelimiter) const {
  if (family_ == Family::NONE) return "UNASSIGNED_SYSTEM_ADDRESS";
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(family_ == Family::IPV4 ? AF_INET : AF_INET6, bytes_, text, sizeof text);
  std::string result(text);
  if (writePort) result += portDelimiter + std::to_string(port_);
  return result;
}

bool SystemAddress::operator==(const SystemAddress& other) const {
  return family_ == other.family_ && port_ == other.port_ && std::memcmp(bytes_, other.bytes_, sizeof bytes_) == 0;
}

}  // namespace RakNet
