#include "communication/message_queues.h"

#include <gtest/gtest.h>

namespace tavrel::communication {
namespace {

using client_base::GameDataChangedReason;
using fundamentals::GameReleaseKey;

TEST(MessageQueuesTest, PushesReachTheRegisteredReaderAndNothingHappensWithoutOne) {
  auto& registry = MessageQueuesRegistry::Instance();
  const GameReleaseKey key("zarn_1207658924");
  EXPECT_FALSE(registry.isRegistered(MessageQueueId::GameDataChanged));
  message_queues::pushAvailableOperationsGameDataChangedForGrk(key);

  auto queue = registry.registerQueue<GameDataChangedEvent>(MessageQueueId::GameDataChanged);
  EXPECT_TRUE(queue->empty());
  message_queues::pushAvailableOperationsGameDataChangedForGrk(key);
  message_queues::pushProductSettingsChangedForGrk(key);
  message_queues::pushOwnershipChangedForGrk(GameReleaseKey("steam_10"));
  const std::vector<std::pair<GameReleaseKey, GameDataChangedReason>> expected = {
      {key, GameDataChangedReason::AvailableOperationsChanged},
      {key, GameDataChangedReason::ProductSettingsChanged},
      {GameReleaseKey("steam_10"), GameDataChangedReason::OwnershipChanged}};
  for (const auto& [expectedKey, expectedReason] : expected) {
    const auto event = queue->tryPop();
    ASSERT_TRUE(event);
    EXPECT_EQ(std::set{expectedKey}, event->keys);
    EXPECT_EQ(std::set{expectedReason}, event->reasons);
  }
  EXPECT_FALSE(queue->tryPop());

  EXPECT_THROW(registry.queue<int>(MessageQueueId::GameDataChanged), error_handling::TracedError);
  registry.unregisterQueue(MessageQueueId::GameDataChanged);
  message_queues::pushOwnershipChangedForGrk(key);
  EXPECT_TRUE(queue->empty());
  EXPECT_THROW(registry.unregisterQueue(MessageQueueId::GameDataChanged), error_handling::TracedError);
  EXPECT_THROW(registry.queue<GameDataChangedEvent>(MessageQueueId::GameDataChanged), error_handling::TracedError);
}

TEST(MessageQueuesTest, SetFormsPushOneEventWithEveryKeyAndNothingForAnEmptySet) {
  auto& registry = MessageQueuesRegistry::Instance();
  auto queue = registry.registerQueue<GameDataChangedEvent>(MessageQueueId::GameDataChanged);
  const std::set<GameReleaseKey> keys{GameReleaseKey("zarn_1"), GameReleaseKey("epic_abc")};
  message_queues::pushGameTouchDataChangedForGrk({});
  message_queues::pushAchievementGameDataChangedForGrks(keys);
  message_queues::pushDelayedUpdateChangedForGrk(GameReleaseKey("zarn_1"));
  const auto event = queue->tryPop();
  ASSERT_TRUE(event);
  EXPECT_EQ(keys, event->keys);
  EXPECT_EQ(std::set{GameDataChangedReason::Achievement}, event->reasons);
  const auto second = queue->tryPop();
  ASSERT_TRUE(second);
  EXPECT_EQ(std::set{GameDataChangedReason::UpdateDelayChanged}, second->reasons);
  EXPECT_FALSE(queue->tryPop());
  registry.unregisterQueue(MessageQueueId::GameDataChanged);
}

}  // namespace
}  // namespace tavrel::communication
