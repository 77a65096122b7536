#pragma once
// The framed protobuf protocol of the peer library (to the communication service over TCP and
// to the notification broker over a web socket): message headers, messages and the connection
// over one transport, all the communication service's. Each frame is a 2-byte big-endian
// header length, the "zarn.protocols.pb.Header", then the content; requests are numbered per
// connection, matched to their responses by sort and number, timed out and resent while their
// retry budget lasts (3 resends, the time-out doubling from 3 s).
//
//   auto request = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
//   request->SetSort(1);
//   request->SetType(3);
//   request->SetRetryMode(zarn_1_92_2::ZarnPbRequestHeader::RETRY);
//   auto connection = zarn_1_92_2::ZarnPbConnection::Create("CommunicationService", loggerRoot, &scheduler,
//                                                           transport, nullptr);
//   connection->Initialize(messageListener);
//   connection->SendRequestMessage(request, responseListener);   // OnResponse or OnError
//
// A response code that the protocol's enumeration does not name keeps its number (502 is a
// server error); content above `ZarnPbConnection::MAX_CONTENT_SIZE` closes the connection.

#include "communication_service/zarn_utils/network/zarn_pb_connection.h"
#include "communication_service/zarn_utils/network/zarn_pb_message.h"

namespace zarn_1_92_2 {

using zarn::BasicZarnPbMessage;
using zarn::IZarnPbConnection;
using zarn::IZarnPbConnectionListener;
using zarn::IZarnPbMessageListener;
using zarn::IZarnPbResponseListener;
using zarn::ZarnPbConnection;
using zarn::ZarnPbHeader;
using zarn::ZarnPbMessage;
using zarn::ZarnPbRequestHeader;
using zarn::ZarnPbRequestMessage;
using zarn::ZarnPbResponseCode;
using zarn::ZarnPbResponseHeader;
using zarn::ZarnPbResponseMessage;

}  // namespace zarn_1_92_2
