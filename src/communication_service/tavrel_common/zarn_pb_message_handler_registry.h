#pragma once
// Dispatch of a local session's incoming framed messages in two levels: the registry maps a
// sort (sub-protocol) to a sort handler; the usual sort handler maps each type to one message
// handler. A forwarding sort handler (base_zarn_pb_session.h) relays a whole sort instead.
//
//   class GetUserStatsHandler : public SubprotocolZarnPbMessageHandler<BaseZarnPbSession, 1> {
//     ...  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
//   };
//   registry.RegisterMessageHandler(std::make_shared<GetUserStatsHandler>(...));
//   if (!registry.HandleMessage(message)) { /* nobody takes it: the session answers 501 */ }
//
// A second handler for one sort and type, or a sort handler for a sort that is taken, throws
// `zarn::InvalidStateError`. Everything runs on the session's thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/zarn_pb_message.h"

namespace tavrel::common {

class BaseZarnPbMessageHandler {
public:
  BaseZarnPbMessageHandler(const std::string& name, std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
      : logger_(name, std::move(loggerRoot)) {}
  virtual ~BaseZarnPbMessageHandler() = default;

  virtual void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) = 0;
  virtual std::uint32_t GetMessageSort() const = 0;
  virtual std::uint32_t GetMessageType() const = 0;

protected:
  zarn::ContextLogger logger_;
};

// A handler of one type of the sort `Sort`, owned (through the registry) by its session.
template <typename Session, std::uint32_t Sort>
class SubprotocolZarnPbMessageHandler : public BaseZarnPbMessageHandler {
public:
  SubprotocolZarnPbMessageHandler(const std::string& name, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                  Session* session, std::uint32_t type)
      : BaseZarnPbMessageHandler(name, std::move(loggerRoot)), session_(session), type_(type) {}

  std::uint32_t GetMessageSort() const override { return Sort; }
  std::uint32_t GetMessageType() const override { return type_; }

protected:
  Session* session_;

private:
  std::uint32_t type_;
};

class IZarnPbSortHandler {
public:
  virtual ~IZarnPbSortHandler() = default;
  virtual std::uint32_t GetMessageSort() const = 0;
  virtual void RegisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) = 0;
  virtual void UnregisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) = 0;
  // True when the message was taken.
  virtual bool HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) = 0;
  // False once the sort handler should leave the registry.
  virtual bool IsWorking() const = 0;
};

// One message handler per type of its sort.
class ZarnPbSortHandler : public IZarnPbSortHandler {
public:
  ZarnPbSortHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t sort);

  std::uint32_t GetMessageSort() const override { return sort_; }
  void RegisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) override;
  // Found by type alone.
  void UnregisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) override;
  bool HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override;
  bool IsWorking() const override { return !handlers_.empty(); }

private:
  zarn::ContextLogger logger_;
  std::uint32_t sort_;
  std::map<std::uint32_t, std::shared_ptr<BaseZarnPbMessageHandler>> handlers_;
};

class ZarnPbMessageHandlerRegistry {
public:
  explicit ZarnPbMessageHandlerRegistry(std::shared_ptr<zarn::ILoggerRoot> loggerRoot);

  // Creates the sort's per-type sort handler on first use.
  void RegisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler);
  void RegisterHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
    RegisterMessageHandler(std::move(handler));
  }
  // Drops the sort handler once it stops working.
  void UnregisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler);
  void UnregisterHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
    UnregisterMessageHandler(std::move(handler));
  }
  void RegisterSortHandler(std::shared_ptr<IZarnPbSortHandler> sortHandler);
  void UnregisterSortHandler(std::shared_ptr<IZarnPbSortHandler> sortHandler);
  void UnregisterSortHandler(std::uint32_t sort);
  bool HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message);

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::map<std::uint32_t, std::shared_ptr<IZarnPbSortHandler>> sortHandlers_;
};

}  // namespace tavrel::common
