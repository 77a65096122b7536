#pragma once
// The byte transports of the peer library (TCP, TLS, web sockets) and the addresses they reach:
// the communication service's transports. The owner queues bytes with `Send` and reads the
// incoming buffer; a buffered transport moves bytes only in its `ProcessData`, on the thread
// that drives the data-processor manager, and tells its listener there.
//
//   socket->SetListener(listener);                    // OnDataReceived / OnClosed, once
//   socket->Send("hello");                            // written at the next pass
//   std::string head;
//   if (socket->ReadData(head, 4)) { ... }             // all or nothing
//   zarn_1_92_2::ServiceEndpoint service(false, "127.0.0.1", 9977);
//
// A listener may drop the last reference to its transport inside a callback: the transport
// extends its own life until the scheduler's next pass first (`LifetimeExtender`).

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/network/lifetime_extender.h"
#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/network/transport.h"

namespace zarn_1_92_2 {

using zarn::AbstractBufferedTransport;
using zarn::AbstractTransport;
using zarn::ITransport;
using zarn::ITransportListener;
using zarn::ServiceEndpoint;
using zarn::SocketAddress;

template <typename T>
using LifetimeExtender = zarn::LifetimeExtender<T>;

}  // namespace zarn_1_92_2
