#pragma once
// The RakNet value types that the peer library passes around: the 64-bit GUID of a system, the
// address (IP and UDP port) of a system, and the NAT type that NAT detection finds. The UDP
// transport that uses them comes separately.
//
//   RakNet::SystemAddress address("192.0.2.7", 6001);
//   address.ToString(false);                 // "192.0.2.7"
//   RakNet::RakNetGUID guid(0x0200000000003039ULL);
//   guid.systemIndex;                        // UNASSIGNED_SYSTEM_INDEX (65535)
//
// Addresses hold numeric IPv4 or IPv6 addresses only; a host name is resolved once, when the
// address is built, and an address that cannot be resolved stays unassigned.

#include <cstdint>
#include <string>

namespace RakNet {

using SystemIndex = std::uint16_t;
inline constexpr SystemIndex UNASSIGNED_SYSTEM_INDEX = 65535;

struct RakNetGUID {
  RakNetGUID() = default;
  explicit RakNetGUID(std::uint64_t value) : g(value) {}

  bool operator==(const RakNetGUID& other) const { return g == other.g; }
  bool operator!=(const RakNetGUID& other) const { return g != other.g; }
  bool operator<(const RakNetGUID& other) const { return g < other.g; }
  // The decimal value.
  std::string ToString() const;

  std::uint64_t g = UINT64_MAX;
  SystemIndex systemIndex = UNASSIGNED_SYSTEM_INDEX;
};

inline const RakNetGUID UNASSIGNED_RAKNET_GUID{};

class SystemAddress {
public:
  // Unassigned: no address, port 0.
  SystemAddress() = default;
  // A numeric address or a host name, resolved now (IPv4 first).
  SystemAddress(const char* host, std::uint16_t port);

  bool IsUnassigned() const { return family_ == Family::NONE; }
  bool IsIPv6() const { return family_ == Family::IPV6; }
  std::uint16_t GetPort() const { return port_; }
  void SetPortHostOrder(std::uint16_t port) { port_ = port; }
  // The numeric address, with "|port" when asked for, RakNet's form; "UNASSIGNED_SYSTEM_ADDRESS"
  // for an unassigned address.
  std::string ToString(bool writePort = true, char portDelimiter = '|') const;

  bool operator==(const SystemAddress& other) const;
  bool operator!=(const SystemAddress& other) const { return !(*this == other); }

private:
  enum class Family : std::uint8_t { NONE, IPV4, IPV6 };

  Family family_ = Family::NONE;
  // Network byte order; 4 bytes used for IPv4.
  std::uint8_t bytes_[16] = {};
  std::uint16_t port_ = 0;
};

// As RakNet numbers the results of NAT type detection.
enum NATTypeDetectionResult : std::int32_t {
  NAT_TYPE_NONE = 0,
  NAT_TYPE_FULL_CONE = 1,
  NAT_TYPE_ADDRESS_RESTRICTED = 2,
  NAT_TYPE_PORT_RESTRICTED = 3,
  NAT_TYPE_SYMMETRIC = 4,
  NAT_TYPE_UNKNOWN = 5,
  NAT_TYPE_DETECTION_IN_PROGRESS = 6,
  NAT_TYPE_SUPPORTS_UPNP = 7,
  NAT_TYPE_COUNT = 8,
};

}  // namespace RakNet
