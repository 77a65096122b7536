#pragma once
// Who owns the far end of a local TCP connection: the owner of the other program's socket, read
// from /proc/net/tcp and /proc/net/tcp6. Local services use it to serve, and local clients to
// talk to, only programs of the same user.
//
//   if (zarn::GetTcpPeerOwner(socket->native_handle()) == ::getuid()) { ... }

#include <cstdint>
#include <optional>

namespace zarn {

// None when the connection is not IPv4 or its far end is no socket of this machine.
std::optional<std::uint32_t> GetTcpPeerOwner(int nativeHandle);
// True when the far end is a loopback socket owned by the user this process runs as.
bool IsTcpPeerOfThisUser(int nativeHandle);

}  // namespace zarn
