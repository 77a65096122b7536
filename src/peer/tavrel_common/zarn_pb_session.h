#pragma once
// The peer library's framed-protobuf sessions: the communication service's sessions and handler
// registry under the peer's namespace. A session owns one connection; its message listener
// hands every incoming request or notification to the one handler of its sort and type, and
// answers a request itself with an empty 501 when no handler takes it and with 500 when the
// handler throws. Ad-hoc messages (id 0) are never answered.
//
//   auto session = std::make_shared<MySession>("CommunicationServiceZarnPbSession", loggerRoot, connection);
//   session->GetMessageHandlerRegistry().RegisterHandler(handler);   // InvalidStateError when taken
//   connection->Initialize(session->CreateMessageListener());        // holds the session weakly
//
// Everything runs on the internal thread.

#include "communication_service/tavrel_common/base_zarn_pb_session.h"
#include "communication_service/tavrel_common/zarn_pb_message_handler_registry.h"

namespace tavrel::common_1_92_2 {

using tavrel::common::BaseZarnPbMessageHandler;
using tavrel::common::BaseZarnPbSession;
using tavrel::common::IZarnPbSortHandler;
using tavrel::common::ZarnPbMessageHandlerRegistry;
using tavrel::common::ZarnPbSortHandler;

}  // namespace tavrel::common_1_92_2
