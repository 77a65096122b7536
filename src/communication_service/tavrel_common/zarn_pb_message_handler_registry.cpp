#include "communication_service/tavrel_common/zarn_pb_message_handler_registry.h"

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::common {

ZarnPbSortHandler::ZarnPbSortHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t sort)
    : logger_(zarn::String::Format("PerMessageZarnPbSortHandler(%u)", sort), std::move(loggerRoot)), sort_(sort) {}

void ZarnPbSortHandler::RegisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
  const std::uint32_t type = handler->GetMessageType();
  if (handlers_.count(type) != 0) {
    logger_.Warning("Handler is already registered for message type %u", type);
    throw zarn::InvalidStateError("Handler is already registered for message; sort=%u, type=%u", sort_, type);
  }
  handlers_.emplace(type, std::move(handler));
}

void ZarnPbSortHandler::UnregisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
  const std::uint32_t type = handler->GetMessageType();
  if (handlers_.erase(type) == 0) logger_.Warning("No handler was registered for message type %u", type);
}

bool ZarnPbSortHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto entry = handlers_.find(message->GetType());
  if (entry == handlers_.end()) {
    logger_.Warning("No handlers registered for message type %u", message->GetType());
    return false;
  }
  // The handler may unregister itself while it runs.
  auto handler = entry->second;
  handler->HandleMessage(std::move(message));
  return true;
}

ZarnPbMessageHandlerRegistry::ZarnPbMessageHandlerRegistry(std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
    : logger_("ZarnPbMessageHandlerRegistry", loggerRoot), loggerRoot_(std::move(loggerRoot)) {}

void ZarnPbMessageHandlerRegistry::RegisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
  const std::uint32_t sort = handler->GetMessageSort();
  auto& sortHandler = sortHandlers_[sort];
  if (!sortHandler) sortHandler = std::make_shared<ZarnPbSortHandler>(loggerRoot_, sort);
  sortHandler->RegisterMessageHandler(std::move(handler));
}

void ZarnPbMessageHandlerRegistry::UnregisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
  const auto entry = sortHandlers_.find(handler->GetMessageSort());
  if (entry == sortHandlers_.end()) return;
  entry->second->UnregisterMessageHandler(std::move(handler));
  if (!entry->second->IsWorking()) sortHandlers_.erase(entry);
}

void ZarnPbMessageHandlerRegistry::RegisterSortHandler(std::shared_ptr<IZarnPbSortHandler> sortHandler) {
  const std::uint32_t sort = sortHandler->GetMessageSort();
  if (sortHandlers_.count(sort) != 0) {
    logger_.Warning("Handler is already registered for sort=%u", sort);
    throw zarn::InvalidStateError("Handler is already registered for sort=%u", sort);
  }
  sortHandlers_.emplace(sort, std::move(sortHandler));
}

void ZarnPbMessageHandlerRegistry::UnregisterSortHandler(std::shared_ptr<IZarnPbSortHandler> sortHandler) {
  UnregisterSortHandler(sortHandler->GetMessageSort());
}

void ZarnPbMessageHandlerRegistry::UnregisterSortHandler(std::uint32_t sort) {
  if (sortHandlers_.erase(sort) == 0) logger_.Warning("No handler was registered for sort %u", sort);
}

bool ZarnPbMessageHandlerRegistry::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto entry = sortHandlers_.find(message->GetSort());
  if (entry == sortHandlers_.end()) {
    logger_.Warning("No handlers registered for message sort %u", message->GetSort());
    return false;
  }
  auto sortHandler = entry->second;
  return sortHandler->HandleMessage(std::move(message));
}

}  // namespace tavrel::common
