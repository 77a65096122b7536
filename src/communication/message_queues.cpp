#include "communication/message_queues.h"

#include <fmt/format.h>

namespace tavrel::communication {

MessageQueuesRegistry& MessageQueuesRegistry::Instance() {
  static MessageQueuesRegistry registry;
  return registry;
}

bool MessageQueuesRegistry::isRegistered(const MessageQueueId& id) const {
  std::lock_guard lock(mutex_);
  return queues_.contains(id);
}

void MessageQueuesRegistry::unregisterQueue(const MessageQueueId& id) {
  std::lock_guard lock(mutex_);
  if (queues_.erase(id) == 0) throwNotRegistered(id);
}

void MessageQueuesRegistry::throwNotRegistered(const MessageQueueId& id) {
  throw error_handling::TracedError(
      fmt::format("No message queue is registered under the id {}.", static_cast<std::int32_t>(id)));
}

void MessageQueuesRegistry::throwOtherPayload(const MessageQueueId& id) {
  throw error_handling::TracedError(
      fmt::format("The message queue registered under the id {} carries another type.", static_cast<std::int32_t>(id)));
}

namespace message_queues {

void pushGameDataChangedForGrk(const client_base::GameDataChangedReason& reason,
                               const fundamentals::GameReleaseKey& key) {
  auto& registry = MessageQueuesRegistry::Instance();
  // A reader that unregisters between the test and the lookup is no reader either.
  if (!registry.isRegistered(MessageQueueId::GameDataChanged)) return;
  std::shared_ptr<fundamentals::ConcurrentQueue<GameDataChangedEvent>> queue;
  try {
    queue = registry.queue<GameDataChangedEvent>(MessageQueueId::GameDataChanged).lock();
  } catch (const error_handling::TracedError&) {
    if (registry.isRegistered(MessageQueueId::GameDataChanged)) throw;
    return;
  }
  if (queue) queue->emplace(GameDataChangedEvent(key, reason));
}

void pushAvailableOperationsGameDataChangedForGrk(const fundamentals::GameReleaseKey& key) {
  pushGameDataChangedForGrk(client_base::GameDataChangedReason::AvailableOperationsChanged, key);
}

void pushProductSettingsChangedForGrk(const fundamentals::GameReleaseKey& key) {
  pushGameDataChangedForGrk(client_base::GameDataChangedReason::ProductSettingsChanged, key);
}

void pushOwnershipChangedForGrk(const fundamentals::GameReleaseKey& key) {
  pushGameDataChangedForGrk(client_base::GameDataChangedReason::OwnershipChanged, key);
}

}  // namespace message_queues

}  // namespace tavrel::communication
