#pragma once
// `BaseZarnPbSession`: the base of the service's local sessions. A session owns one framed
// protobuf connection and one handler registry; its message listener dispatches every incoming
// message through the registry and answers a request itself with 501 when no handler takes it
// and with 500 when the handler throws. Handlers answer with `SendResponse`.
//
//   auto session = std::make_shared<MySession>("GameSession", loggerRoot, connection);
//   session->GetMessageHandlerRegistry().RegisterMessageHandler(handler);
//   connection->Initialize(session->CreateMessageListener());
//
// `ForwardingZarnPbSortHandler` relays every message of one sort to another connection and
// carries the answer back under the requester's own number.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/zarn_pb_message_handler_registry.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"

namespace google::protobuf {
class MessageLite;
}

namespace tavrel::common {

class BaseZarnPbSession : public std::enable_shared_from_this<BaseZarnPbSession> {
public:
  BaseZarnPbSession(const std::string& name, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                    std::shared_ptr<zarn::IZarnPbConnection> connection);
  virtual ~BaseZarnPbSession();

  std::shared_ptr<BaseZarnPbSession> GetPtr() { return shared_from_this(); }
  const std::shared_ptr<zarn::IZarnPbConnection>& GetConnection() const { return connection_; }
  ZarnPbMessageHandlerRegistry& GetMessageHandlerRegistry() { return registry_; }
  // For the connection's `Initialize`; holds the session weakly.
  std::shared_ptr<zarn::IZarnPbMessageListener> CreateMessageListener();

  // Serialises `body` (when given) into the response; a body that cannot be serialised turns
  // the answer into an empty 500.
  void SendResponse(std::shared_ptr<zarn::ZarnPbResponseMessage> response, const google::protobuf::MessageLite* body);
  // An empty answer with the request's sort, type and number.
  void SendResponseEchoMessage(const std::shared_ptr<const zarn::ZarnPbMessage>& request,
                               zarn::ZarnPbResponseCode code);

private:
  class MessageListener;

  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::IZarnPbConnection> connection_;
  ZarnPbMessageHandlerRegistry registry_;
};

class ForwardingZarnPbSortHandler : public IZarnPbSortHandler {
public:
  ForwardingZarnPbSortHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t sort,
                              std::shared_ptr<zarn::IZarnPbConnection> source, const std::string& sourceName,
                              std::shared_ptr<zarn::IZarnPbConnection> target, const std::string& targetName);

  std::uint32_t GetMessageSort() const override { return sort_; }
  // Both throw InvalidStateError: a forwarded sort has no handlers of its own.
  void RegisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) override;
  void UnregisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) override;
  bool HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
  bool IsWorking() const override { return true; }

private:
  zarn::ContextLogger logger_;
  std::uint32_t sort_;
  std::shared_ptr<zarn::IZarnPbConnection> source_;
  std::string sourceName_;
  std::shared_ptr<zarn::IZarnPbConnection> target_;
  std::string targetName_;
};

class ZarnPbMessageForwarder {
public:
  // A request goes to the target under the source's number, without retries, waiting 600 s; the
  // answer returns to the source when the source still exists. Ad-hoc messages are copied.
  static void ForwardMessage(const zarn::ContextLogger& logger, const std::shared_ptr<zarn::IZarnPbConnection>& source,
                             const std::shared_ptr<zarn::IZarnPbConnection>& target,
                             const std::shared_ptr<const zarn::ZarnPbMessage>& message);

  class MessageResponseListener;
};

}  // namespace tavrel::common
