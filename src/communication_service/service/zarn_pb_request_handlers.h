#pragma once
// The handlers of the service's own protocol (sort 1) that every local session has: where the
// peer library lies, the hand-over of the user's sign-in to a game, the region switch, the start
// of a game session by the desktop client, and (client session only) the relay of a game-join
// request to the game. Each answers with the request's sort, its answer type and the request's
// number; content that does not parse gives 400 after "Failed to parse %s".
//
//   registry.RegisterMessageHandler(std::make_shared<ZarnPbLibraryInfoRequestHandler>(loggerRoot, session));

#include <cstdint>
#include <memory>

#include "communication_service/tavrel_common/zarn_pb_message_handler_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/zarn_pb_message.h"

namespace google::protobuf {
class MessageLite;
}

namespace tavrel::communication_service {

class ZarnPbSession;

using ZarnPbSessionMessageHandler = common::SubprotocolZarnPbMessageHandler<ZarnPbSession, 1>;

namespace internals {
// An answer of `answerType` to `request`: its sort and, as reference, its number.
std::shared_ptr<zarn::ZarnPbResponseMessage> RequestHandlerAnswer(const zarn::ZarnPbMessage& request,
                                                                  std::uint32_t answerType);
void SendRequestHandlerAnswer(ZarnPbSession& session, const zarn::ZarnPbMessage& request, std::uint32_t answerType,
                              zarn::ZarnPbResponseCode code, const google::protobuf::MessageLite* body = nullptr);
// False, after "Failed to parse %s", for content that does not parse.
template <typename Message>
bool ParseRequestContent(const zarn::ZarnPbMessage& request, Message& content, zarn::ContextLogger& logger) {
  if (content.ParseFromString(request.GetContent())) return true;
  logger.Warning("Failed to parse %s", content.GetTypeName().c_str());
  return false;
}
}  // namespace internals

class ZarnPbLibraryInfoRequestHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbLibraryInfoRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class ZarnPbAuthInfoRequestHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbAuthInfoRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

// A region switch whose rebuild fails restores the region and answers 500.
class ZarnPbConfigureEnvironmentRequestHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbConfigureEnvironmentRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class ZarnPbStartGameSessionRequestHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbStartGameSessionRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

class ZarnPbGameJoinRequestNotificationHandler : public ZarnPbSessionMessageHandler {
public:
  ZarnPbGameJoinRequestNotificationHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session);
  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
};

}  // namespace tavrel::communication_service
