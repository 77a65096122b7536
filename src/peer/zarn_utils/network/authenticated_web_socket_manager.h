#pragma once
// Web sockets as connectors of the peer library: `WebSocketConnector` turns a web-socket
// manager and one URL into an `IConnector`, so that a self-managing framed connection opens,
// and reopens, its transport as a web socket (the notification broker's link). It is the
// communication service's.
//
//   auto connector = std::make_shared<zarn_1_92_2::WebSocketConnector>(loggerRoot, webSocketManager, brokerUrl);
//   auto broker = zarn_1_92_2::SelfManagingZarnPbConnection::Create("BrokerConnection", loggerRoot, &scheduler,
//       connector, zarn_1_92_2::SelfManagingZarnPbConnection::CONNECT_ON_DEMAND |
//                  zarn_1_92_2::SelfManagingZarnPbConnection::ALLOW_RECONNECT, nullptr, nullptr);

#include "communication_service/zarn_utils/network/authenticated_web_socket_manager.h"
#include "peer/zarn_utils/network/connector.h"
#include "peer/zarn_utils/network/web_socket.h"

namespace zarn_1_92_2 {

using zarn::WebSocketConnector;

}  // namespace zarn_1_92_2
