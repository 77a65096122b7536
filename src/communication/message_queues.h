#pragma once
// Typed, thread-safe queues that pass streams of events between threads, looked up by a
// number in one process-wide registry. The main one carries game-data changes: a component
// that changed stored data about a release pushes a `GameDataChangedEvent`, and the reader that
// registered the queue drains it.
//
//   auto queue = MessageQueuesRegistry::Instance().registerQueue<GameDataChangedEvent>(
//       MessageQueueId::GameDataChanged);                        // the reader, at start-up
//   message_queues::pushAvailableOperationsGameDataChangedForGrk(key);   // any thread
//   if (auto event = queue->tryPop(std::chrono::seconds(1))) refresh(event->keys, event->reasons);
//
// Pushes never block on the reader; while no reader has registered the queue they do nothing.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "client_base/game_data_changed_reason.h"
#include "error_handling/traced_error.h"
#include "fundamentals/game_release_key.h"
#include "scheduling/concurrent_queue.h"

namespace tavrel::communication {

enum class MessageQueueId : std::int32_t {
  GameDataChanged = 0,
  CdnMetricData = 2,
  ImportExternalPlatformsData = 3,
  DiskSizeImport = 4,
};

// Releases whose stored data changed, and why. Readers may unite several events into one.
struct GameDataChangedEvent {
  GameDataChangedEvent(const fundamentals::GameReleaseKey& key, client_base::GameDataChangedReason reason)
      : keys{key}, reasons{reason} {}
  GameDataChangedEvent(std::set<fundamentals::GameReleaseKey> keys,
                       std::set<client_base::GameDataChangedReason> reasons)
      : keys(std::move(keys)), reasons(std::move(reasons)) {}

  std::set<fundamentals::GameReleaseKey> keys;
  std::set<client_base::GameDataChangedReason> reasons;
};

class MessageQueuesRegistry {
public:
  static MessageQueuesRegistry& Instance();

  MessageQueuesRegistry(const MessageQueuesRegistry&) = delete;
  MessageQueuesRegistry& operator=(const MessageQueuesRegistry&) = delete;

  bool isRegistered(const MessageQueueId& id) const;

  // A new queue under `id`, replacing any earlier one.
  template <typename T>
  std::shared_ptr<fundamentals::ConcurrentQueue<T>> registerQueue(const MessageQueueId& id) {
    auto queue = std::make_shared<fundamentals::ConcurrentQueue<T>>();
    std::lock_guard lock(mutex_);
    queues_[id] = queue;
    return queue;
  }

  // Throws `TracedError` when nothing is registered under `id` or its payload is another type.
  template <typename T>
  std::weak_ptr<fundamentals::ConcurrentQueue<T>> queue(const MessageQueueId& id) const {
    std::lock_guard lock(mutex_);
    const auto entry = queues_.find(id);
    if (entry == queues_.end()) throwNotRegistered(id);
    if (const auto* queue = std::any_cast<std::shared_ptr<fundamentals::ConcurrentQueue<T>>>(&entry->second)) {
      return *queue;
    }
    throwOtherPayload(id);
  }

  // The queue lives on while a reader still holds it. Throws `TracedError` when none is registered.
  void unregisterQueue(const MessageQueueId& id);

private:
  MessageQueuesRegistry() = default;

  [[noreturn]] static void throwNotRegistered(const MessageQueueId& id);
  [[noreturn]] static void throwOtherPayload(const MessageQueueId& id);

  mutable std::mutex mutex_;
  std::map<MessageQueueId, std::any> queues_;
};

namespace message_queues {

using GameReleaseKeys = std::set<fundamentals::GameReleaseKey>;

// The set forms push nothing at all for an empty set.
void pushGameDataChangedForGrk(const client_base::GameDataChangedReason& reason,
                               const fundamentals::GameReleaseKey& key);
void pushGameDataChangedForGrks(const client_base::GameDataChangedReason& reason, const GameReleaseKeys& keys);

void pushAvailableOperationsGameDataChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushAvailableOperationsGameDataChangedForGrk(const GameReleaseKeys& keys);
void pushWebCacheDownloadedForGrk(const fundamentals::GameReleaseKey& key);
void pushWebCacheVerificationFailedForGrk(const fundamentals::GameReleaseKey& key);
void pushGameTimeTrackingGameDataChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushGameTimeTrackingGameDataChangedForGrks(const GameReleaseKeys& keys);
void pushGamePlayGameDataChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushAchievementGameDataChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushAchievementGameDataChangedForGrks(const GameReleaseKeys& keys);
void pushCloudSavesChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushGenericGameDataChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushGenericGameDataChangedForGrk(const GameReleaseKeys& keys);
void pushProductOperationResultsChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushProductSettingsChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushProductChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushOwnershipChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushExternalGameCompatibilityChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushLocalSizeChangedForGrk(const fundamentals::GameReleaseKey& key);
void pushGameTouchDataChangedForGrk(const GameReleaseKeys& keys);
void pushDelayedUpdateChangedForGrk(const fundamentals::GameReleaseKey& key);

}  // namespace message_queues

}  // namespace tavrel::communication
