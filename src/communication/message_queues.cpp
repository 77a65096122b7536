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
  if (queues_.erase(id) == 0) {
    throw error_handling::TracedError(
        fmt::format("Attempted to unregister queue that wasn't registred (id {}).", static_cast<std::int32_t>(id)));
  }
}

void MessageQueuesRegistry::throwNotRegistered(const MessageQueueId& id) {
  throw error_handling::TracedError(
      fmt::format("Attempted to access queue that wasn't registered (id {}).", static_cast<std::int32_t>(id)));
}

void MessageQueuesRegistry::throwOtherPayload(const MessageQueueId& id) {
  throw error_handling::TracedError(fmt::format("Attempted to access queue that was created for another type (id {}).",
                                                static_cast<std::int32_t>(id)));
}

namespace message_queues {
namespace {

using client_base::GameDataChangedReason;
using fundamentals::GameReleaseKey;

void pushEvent(GameDataChangedEvent event) {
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
  if (queue) queue->emplace(std::move(event));
}

}  // namespace

void pushGameDataChangedForGrk(const GameDataChangedReason& reason, const GameReleaseKey& key) {
  pushEvent(GameDataChangedEvent(key, reason));
}

void pushGameDataChangedForGrks(const GameDataChangedReason& reason, const GameReleaseKeys& keys) {
  if (keys.empty()) return;
  pushEvent(GameDataChangedEvent(keys, {reason}));
}

void pushAvailableOperationsGameDataChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::AvailableOperationsChanged, key);
}
void pushAvailableOperationsGameDataChangedForGrk(const GameReleaseKeys& keys) {
  pushGameDataChangedForGrks(GameDataChangedReason::AvailableOperationsChanged, keys);
}
void pushWebCacheDownloadedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::WebCacheDownloaded, key);
}
void pushWebCacheVerificationFailedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::WebCacheVerificationFailed, key);
}
void pushGameTimeTrackingGameDataChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::GameTimeTracking, key);
}
void pushGameTimeTrackingGameDataChangedForGrks(const GameReleaseKeys& keys) {
  pushGameDataChangedForGrks(GameDataChangedReason::GameTimeTracking, keys);
}
void pushGamePlayGameDataChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::GamePlay, key);
}
void pushAchievementGameDataChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::Achievement, key);
}
void pushAchievementGameDataChangedForGrks(const GameReleaseKeys& keys) {
  pushGameDataChangedForGrks(GameDataChangedReason::Achievement, keys);
}
void pushCloudSavesChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::CloudSaves, key);
}
void pushGenericGameDataChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::GenericGameChange, key);
}
void pushGenericGameDataChangedForGrk(const GameReleaseKeys& keys) {
  pushGameDataChangedForGrks(GameDataChangedReason::GenericGameChange, keys);
}
void pushProductOperationResultsChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::ProductOperationResultsChanged, key);
}
void pushProductSettingsChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::ProductSettingsChanged, key);
}
void pushProductChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::ProductChanged, key);
}
void pushOwnershipChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::OwnershipChanged, key);
}
void pushExternalGameCompatibilityChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::ExternalGameCompatibilityChanged, key);
}
void pushLocalSizeChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::LocalSizeChanged, key);
}
void pushGameTouchDataChangedForGrk(const GameReleaseKeys& keys) {
  pushGameDataChangedForGrks(GameDataChangedReason::GameTouchChanged, keys);
}
void pushDelayedUpdateChangedForGrk(const GameReleaseKey& key) {
  pushGameDataChangedForGrk(GameDataChangedReason::UpdateDelayChanged, key);
}

}  // namespace message_queues

}  // namespace tavrel::communication
