#include "user_library/game_piece_cache_manager.h"

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/client_actions.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/sleep_controller.h"
#include "tests/support/log_capture.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library {
namespace {

using namespace std::chrono_literals;
using backend_apis::testing_support::BackendApiTest;
using testing::HasSubstr;
using testing::Not;

class CacheManagerClock final : public fundamentals::SteadyClock {
public:
  time_point now() const override { return now_; }
  void advance(std::chrono::seconds by) { now_ += by; }

private:
  time_point now_{std::chrono::hours(1)};
};

constexpr const char* nonGamesDbName = "Non-Games-DB game piece cache invalidation";

class GamePieceCacheManagerTest : public BackendApiTest {
protected:
  GamePieceCacheManagerTest() {
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    queue = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
        communication::MessageQueueId::GameDataChanged);
    cacheManager = std::make_unique<GamePieceCacheManager>(*manager_, executor, sleepController, clock);
  }
  ~GamePieceCacheManagerTest() override {
    cacheManager.reset();
    executor.shutdown();
    communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
  }
  // What `processData` started, then every consumer run (bounded).
  std::string step() {
    cacheManager->processData();
    const auto started = executor.describe();
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!executor.empty() && std::chrono::steady_clock::now() < deadline) executor.runConsumers(50ms);
    EXPECT_TRUE(executor.empty());
    return started;
  }
  void cacheTitleOf(const std::string& key) {
    internals::TitleGamePiece title(fundamentals::GameReleaseKey(key), 7);
    title.setValue("Cached");
    product_storage::tavrel_db::TavrelDb db("manager test cache");
    internals::storeGamePieceInDb(db.session(), title);
  }

  CacheManagerClock clock;
  scheduling::OperationExecutor executor{"cache manager test", 2};
  scheduling::SleepController sleepController;
  std::shared_ptr<internals::GameDataChangedQueue> queue;
  std::unique_ptr<GamePieceCacheManager> cacheManager;
};

TEST_F(GamePieceCacheManagerTest, RunsAfterTheDelayThenAtTheIntervalAndForcesTheFirstNonGamesDbRun) {
  EXPECT_FALSE(cacheManager->isStarted());
  EXPECT_THAT(step(), Not(HasSubstr("invalidation")));

  test_support::LogCapture log;
  cacheManager->startOrUpdate();
  EXPECT_TRUE(cacheManager->isStarted());
  clock.advance(600s);
  cacheManager->startOrUpdate();  // the same delay keeps the running timer
  clock.advance(299s);
  EXPECT_THAT(step(), Not(HasSubstr("Game piece cache invalidation")));
  clock.advance(1s);
  // Nothing cached: the first run finds nothing and forces the non-Games-DB run at once.
  EXPECT_THAT(step(), HasSubstr("Game piece cache invalidation"));
  EXPECT_THAT(log.lines(), HasSubstr("Changing game piece cache invalidation delay to 900s."));
  EXPECT_THAT(log.lines(), HasSubstr("Changing game piece cache invalidation interval to 21600s."));
  EXPECT_THAT(log.lines(), HasSubstr("Force-scheduling non-Games-DB game piece cache invalidation,because it is an "
                                     "initial one."));

  // A later run that finds nothing lets the non-Games-DB run go on its own timer.
  clock.advance(21599s);
  EXPECT_THAT(step(), Not(HasSubstr("invalidation")));
  clock.advance(1s);
  EXPECT_THAT(step(), Not(HasSubstr(nonGamesDbName)));
  EXPECT_THAT(step(), HasSubstr(nonGamesDbName));
  EXPECT_THAT(step(), Not(HasSubstr("invalidation")));

  // With a cached release the run refreshes every cached release.
  cacheTitleOf("zarn_41");
  clock.advance(21600s);
  step();
  const auto event = queue->tryPop();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->keys, std::set<fundamentals::GameReleaseKey>{fundamentals::GameReleaseKey("zarn_41")});
  EXPECT_THAT(log.lines(), HasSubstr("Game piece cache update was scheduled for all games."));

  cacheManager->changeInterval(0s);
  EXPECT_FALSE(cacheManager->isStarted());
  EXPECT_THAT(log.lines(), HasSubstr("Stopping game piece cache manager."));
  clock.advance(100000s);
  EXPECT_THAT(step(), Not(HasSubstr("invalidation")));
}

TEST_F(GamePieceCacheManagerTest, SleepAndConnectivityPauseAndResume) {
  struct PauseCase {
    const char* name;
    std::function<void()> pause;
    std::function<void(std::chrono::seconds)> resume;
    const char* forcedLine;
  };
  const std::vector<PauseCase> cases{
      {"sleep", [&] { sleepController.handleSleep(); },
       [&](std::chrono::seconds slept) { emit sleepController.wake(slept); },
       "because wake-up happened after 1801s (more than the threshold of 1800s)."},
      {"connectivity",
       [&] { cacheManager->handleAction(communication::InternetConnectivityChangedAction(false, 0ms)); },
       [&](std::chrono::seconds offline) {
         cacheManager->handleAction(communication::InternetConnectivityChangedAction(true, offline));
       },
       "because internet connection was regained after 1801s (more than the threshold of 1800s)."},
  };
  for (const auto& pauseCase : cases) {
    SCOPED_TRACE(pauseCase.name);
    cacheManager->startOrUpdate();
    pauseCase.pause();
    EXPECT_FALSE(cacheManager->isStarted());
    clock.advance(100000s);
    EXPECT_THAT(step(), Not(HasSubstr("invalidation")));

    // A short pause resumes on the initial delay and starts nothing at once.
    pauseCase.resume(1800s);
    EXPECT_TRUE(cacheManager->isStarted());
    EXPECT_THAT(step(), Not(HasSubstr("invalidation")));
    clock.advance(900s);
    EXPECT_THAT(step(), HasSubstr("Game piece cache invalidation"));

    pauseCase.pause();
    test_support::LogCapture log;
    pauseCase.resume(1801s);
    EXPECT_THAT(executor.describe(), HasSubstr(nonGamesDbName));
    EXPECT_THAT(log.lines(), HasSubstr(pauseCase.forcedLine));
    EXPECT_THAT(step(), Not(HasSubstr("Game piece cache invalidation")));
  }
}

}  // namespace
}  // namespace tavrel::user_library
