#include "user_library/game_piece_cache_updater.h"

#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/log_capture.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {
namespace {

using backend_apis::testing_support::BackendApiTest;
using client_base::GameDataChangedReason;
using fundamentals::GameReleaseKey;
using testing::ElementsAre;
using testing::HasSubstr;

class GamePieceCacheUpdaterTest : public BackendApiTest {
protected:
  GamePieceCacheUpdaterTest() {
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    queue = communication::MessageQueuesRegistry::Instance().registerQueue<communication::GameDataChangedEvent>(
        communication::MessageQueueId::GameDataChanged);
  }
  void cacheTitleOf(const std::string& key) {
    TitleGamePiece title(GameReleaseKey(key), 7);
    title.setValue("Cached");
    product_storage::tavrel_db::TavrelDb db("updater test cache");
    storeGamePieceInDb(db.session(), title);
  }
  void lastUpdateBefore(std::chrono::seconds age) {
    product_storage::tavrel_db::TavrelDb db("updater test date");
    db.session() << GamePieceCacheUpdateDate(
        7, std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) - age);
  }
  // The method and "reason:keys" of the event pushed, if any.
  std::pair<CacheUpdateMethod, std::string> run(bool nonGamesDb = false) {
    product_storage::tavrel_db::TavrelDb db("updater test run");
    GamePieceCacheUpdater updater(*manager_, db.session(), queue, fundamentals::language::Language("en-US"));
    const auto method = BackendApiTest::run(
        [&] { return nonGamesDb ? updater.updateCacheOfNonGamesDbPieces() : updater.updateCacheFromBackends(abort_); });
    std::string event;
    if (auto pushed = queue->tryPop()) {
      for (const auto reason : pushed->reasons) event += fmt::format("{}", reason);
      for (const auto& key : pushed->keys) event += ":" + key.str();
    }
    return {method, event};
  }

  std::shared_ptr<GameDataChangedQueue> queue;
};

TEST_F(GamePieceCacheUpdaterTest, NeverUpdatedOrTooOldMeansAllCachedGames) {
  cacheTitleOf("zarn_1");
  test_support::LogCapture log;
  EXPECT_EQ(run(), std::make_pair(CacheUpdateMethod::AllGames, std::string("PeriodicInvalidation:zarn_1")));
  EXPECT_THAT(log.lines(), HasSubstr("Game piece cache has never been updated before."));
  {
    product_storage::tavrel_db::TavrelDb db("updater test check");
    EXPECT_TRUE(sql_fundamentals::hasEntry(db.session(), GamePieceCacheUpdateDate(7)));
  }
  lastUpdateBefore(std::chrono::hours(24 * 6));
  EXPECT_EQ(run().first, CacheUpdateMethod::AllGames);
  EXPECT_THAT(log.lines(), HasSubstr("Time since the last update exceeds maximum ("));
}

TEST_F(GamePieceCacheUpdaterTest, AFailedChangedGamesRequestFallsBackToAllGames) {
  cacheTitleOf("zarn_2");
  lastUpdateBefore(std::chrono::hours(1));
  test_support::LogCapture log;
  EXPECT_EQ(run(), std::make_pair(CacheUpdateMethod::AllGames, std::string("PeriodicInvalidation:zarn_2")));
  EXPECT_THAT(log.lines(), HasSubstr("Failed to update cache for changed games:"));
}

TEST_F(GamePieceCacheUpdaterTest, NonGamesDbRunsAndEmptyCachesOrQueues) {
  EXPECT_EQ(run(true), std::make_pair(CacheUpdateMethod::None, std::string()));
  cacheTitleOf("zarn_3");
  EXPECT_EQ(run(true), std::make_pair(CacheUpdateMethod::AllGames, std::string("NonGamesDbCacheInvalidation:zarn_3")));
  queue.reset();
  communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
  product_storage::tavrel_db::TavrelDb db("updater test without queue");
  GamePieceCacheUpdater updater(*manager_, db.session(), {}, fundamentals::language::Language("en-US"));
  EXPECT_EQ(updater.updateCacheForAllGames(), CacheUpdateMethod::None);
}

}  // namespace
}  // namespace tavrel::user_library::internals
