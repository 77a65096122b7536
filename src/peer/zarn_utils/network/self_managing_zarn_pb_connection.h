#pragma once
// The framed protobuf connection that the peer library's clients hold: the communication
// service's self-managing connection. It asks its connector for a transport when it needs one,
// runs a fresh `ZarnPbConnection` over each, reconnects after failures with a growing delay
// (0.1, 0.2, 0.4, then 0.8 s), and queues requests while there is no connection.
//
//   auto connection = zarn_1_92_2::SelfManagingZarnPbConnection::Create(
//       "CommunicationService", loggerRoot, &scheduler, tcpConnector,
//       zarn_1_92_2::SelfManagingZarnPbConnection::CONNECT_ON_DEMAND, nullptr, nullptr);
//   connection->Initialize(messageListener);
//   connection->SendRequestMessage(request, responseListener);   // connects first when needed
//
// A request is reported to its listener exactly once, however often either level resent it.

#include "communication_service/zarn_utils/network/self_managing_zarn_pb_connection.h"
#include "peer/zarn_utils/network/connector.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"

namespace zarn_1_92_2 {

using zarn::ISelfManagingZarnPbConnectionFactory;
using zarn::IZarnPbConnectionEstablishedListener;
using zarn::SelfManagingZarnPbConnection;

}  // namespace zarn_1_92_2
