#pragma once
// RFC 6455 client web sockets of the peer library: the communication service's web socket and
// web-socket manager. The manager connects over TCP (TLS for "wss"), sends the opening
// handshake with the caller's extra headers, checks the answer's accept key, follows a 302 to
// the same host without losing TLS (at most `WebSocketManager::MAX_REDIRECTS` times) and hands
// over a `WebSocket`, a transport that sends every `Send` as one masked binary frame.
//
//   auto manager = std::make_shared<zarn_1_92_2::WebSocketManager>(
//       "BrokerConnection", loggerRoot, tcpSockets, &scheduler, applicationInfo,
//       zarn_1_92_2::TimeInterval(30 * 1000 * 1000));   // the heartbeat interval
//   manager->Connect(url, listener, headers);   // OnConnectionEstablished or OnConnectionFailed, once
//
// Pings are answered, a close frame is echoed, an empty pong goes out after 30 s without
// traffic, and a frame above `WebSocket::MAX_FRAME_PAYLOAD_SIZE` closes the connection. A
// handshake that does not end within the manager's handshake time-out fails.

#include "communication_service/zarn_utils/network/web_socket.h"
#include "communication_service/zarn_utils/network/web_socket_manager.h"
#include "peer/zarn_utils/network/transport.h"
#include "peer/zarn_utils/network/url.h"

namespace zarn_1_92_2 {

using zarn::IWebSocketManager;
using zarn::IWebSocketManagerListener;
using zarn::WebSocket;
using zarn::WebSocketManager;

}  // namespace zarn_1_92_2
