#include "communication_service/zarn_utils/network/tcp_peer_owner.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zarn {

namespace {

// The forms in which /proc/net/tcp and /proc/net/tcp6 print an IPv4 address and port: the
// address as the native-order number of its network-order bytes.
std::vector<std::string> ProcNetAddressForms(const sockaddr_in& address) {
  char port[8];
  std::snprintf(port, sizeof port, "%04X", static_cast<unsigned>(ntohs(address.sin_port)));
  char plain[16];
  std::snprintf(plain, sizeof plain, "%08X", static_cast<unsigned>(address.sin_addr.s_addr));
  const std::uint32_t mappedMarker = htonl(0x0000FFFF);
  char mapped[40];
  std::snprintf(mapped, sizeof mapped, "0000000000000000%08X%08X", static_cast<unsigned>(mappedMarker),
                static_cast<unsigned>(address.sin_addr.s_addr));
  return {std::string(plain) + ":" + port, std::string(mapped) + ":" + port};
}

std::optional<std::uint32_t> FindSocketOwnerIn(const char* table, const std::vector<std::string>& localForms,
                                               const std::vector<std::string>& remoteForms) {
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);  // column titles
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    const bool localMatches = std::find(localForms.begin(), localForms.end(), local) != localForms.end();
    const bool remoteMatches = std::find(remoteForms.begin(), remoteForms.end(), remote) != remoteForms.end();
    if (!localMatches || !remoteMatches) continue;
    try {
      return static_cast<std::uint32_t>(std::stoul(uid));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> GetTcpPeerOwner(int nativeHandle) {
  sockaddr_in ours{};
  sockaddr_in theirs{};
  socklen_t oursLength = sizeof ours;
  socklen_t theirsLength = sizeof theirs;
  if (::getsockname(nativeHandle, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 ||
      ::getpeername(nativeHandle, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) != 0 ||
      ours.sin_family != AF_INET || theirs.sin_family != AF_INET)
    return std::nullopt;
  // The peer's own socket: its local end is our remote end and the other way round.
  const auto peerLocal = ProcNetAddressForms(theirs);
  const auto peerRemote = ProcNetAddressForms(ours);
  if (auto owner = FindSocketOwnerIn("/proc/net/tcp", peerLocal, peerRemote)) return owner;
  return FindSocketOwnerIn("/proc/net/tcp6", peerLocal, peerRemote);
}

bool IsTcpPeerOfThisUser(int nativeHandle) {
  const auto owner = GetTcpPeerOwner(nativeHandle);
  return owner && *owner == ::getuid();
}

}  // namespace zarn
