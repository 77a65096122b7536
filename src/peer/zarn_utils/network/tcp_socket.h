#pragma once
// TCP and TLS connections of the peer library: the communication service's sockets and socket
// manager. The manager resolves, connects and (for secure endpoints) runs the TLS handshake
// asynchronously from its `ProcessData`, each outgoing connection bounded by its connect
// time-out, so the owner loop never waits; every outcome reaches the listener on that loop.
//
//   zarn_1_92_2::TcpSocketManager sockets("CommunicationService", loggerRoot, &dataProcessors, &scheduler);
//   sockets.Connect(zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", 9977), listener);
//   // later: listener->OnConnectionEstablished(transport, false) or OnConnectionFailed(endpoint)
//
// The TLS socket verifies the server's chain and name; `TlsSocket::Connect` connects directly
// (bounded the same way) for owners that drive a socket themselves.

#include "communication_service/zarn_utils/network/global_initializers.h"
#include "communication_service/zarn_utils/network/tcp_socket.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/tls_socket.h"
#include "peer/zarn_utils/network/transport.h"

namespace zarn_1_92_2 {

using zarn::ITcpSocketManager;
using zarn::ITcpSocketManagerListener;
using zarn::SSLGlobalInitializer;
using zarn::TcpSocket;
using zarn::TcpSocketManager;
using zarn::TlsSocket;

// One DNS Service Discovery registration ("_echo._udp" in "local", port 7) that exists while
// any UDP component of the peer library holds a reference; they take one in their constructor
// and give it back in their destructor. Any thread may call.
class DNSResolverGlobalInitializer {
public:
  static void AddRef();
  static void DelRef();
};

}  // namespace zarn_1_92_2
