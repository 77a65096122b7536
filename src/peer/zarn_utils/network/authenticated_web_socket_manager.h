#pragma once
// Web sockets that carry the signed-in user's token, and web sockets as connectors, of the peer
// library: the communication service's. `AuthenticatedWebSocketManager` opens every connection
// through an inner manager with "Authorization: Bearer ..." and "X-Session" taken from the
// peer's authenticated HTTP client, waiting while a token request runs and asking for a token
// when there is none; a refusal with 401 starts one refresh for the next attempt.
// `WebSocketConnector` turns a manager and one URL into an `IConnector`.
//
//   auto authenticated = zarn_1_92_2::AuthenticatedWebSocketManager::Create(loggerRoot, webSocketManager,
//                                                                           &scheduler, authenticatedHttpClient);
//   auto connector = std::make_shared<zarn_1_92_2::WebSocketConnector>(loggerRoot, authenticated, brokerUrl);
//   auto broker = zarn_1_92_2::SelfManagingZarnPbConnection::Create("BrokerConnection", loggerRoot, &scheduler,
//       connector, zarn_1_92_2::SelfManagingZarnPbConnection::CONNECT_ON_DEMAND |
//                  zarn_1_92_2::SelfManagingZarnPbConnection::ALLOW_RECONNECT, nullptr, nullptr);
//
// The token never reaches a log in the clear, and the handshake's redirects never take it to
// another host (`WebSocketManager`).

#include "communication_service/zarn_utils/network/authenticated_web_socket_manager.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/network/connector.h"
#include "peer/zarn_utils/network/web_socket.h"

namespace zarn_1_92_2 {

using zarn::AuthenticatedWebSocketManager;
using zarn::WebSocketConnector;

}  // namespace zarn_1_92_2
