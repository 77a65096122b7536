#include "user_library/game_data_observer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "frontend_communication/tests/page_test_support.h"
#include "user_library/game_pieces_actions.h"

namespace tavrel::user_library {
namespace {

using client_base::GameDataChangedReason;
using communication::GameDataChangedEvent;
using data_pieces::DataPieceQuerySource;
using frontend_communication::testing_support::ActionRecorder;
using frontend_communication::testing_support::drainBus;
using fundamentals::GameReleaseKey;
using R = GameDataChangedReason;

class GameDataObserverTest : public testing::Test {
protected:
  GameDataObserverTest()
      : queue(communication::MessageQueuesRegistry::Instance().registerQueue<GameDataChangedEvent>(
            communication::MessageQueueId::GameDataChanged)) {}
  ~GameDataObserverTest() override {
    if (communication::MessageQueuesRegistry::Instance().isRegistered(communication::MessageQueueId::GameDataChanged))
      communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
  }

  // The kind, source and piece count of every published action, in order.
  std::vector<std::string> published(std::set<GameDataChangedReason> reasons) {
    recorder.actions.clear();
    observer.gameChanged(GameDataChangedEvent({GameReleaseKey("zarn_1")}, std::move(reasons)));
    drainBus();
    return summaries();
  }

  std::vector<std::string> summaries() const {
    std::vector<std::string> result;
    for (const auto& action : recorder.actions) {
      const internals::GamesPiecesPullRequest* request = nullptr;
      std::string kind;
      if (const auto* fill = dynamic_cast<const FillGamePiecesAction*>(action.get())) {
        kind = "fill", request = &fill->request();
      } else if (const auto* update = dynamic_cast<const UpdateGamePiecesAction*>(action.get())) {
        kind = "update", request = &update->request();
      } else if (const auto* external = dynamic_cast<const UpdateExternallyCachedGamePiecesAction*>(action.get())) {
        kind = "external", request = &external->request();
      } else if (const auto* nonGamesDb = dynamic_cast<const UpdateNonGamesDbGamePiecesAction*>(action.get())) {
        kind = "nonGamesDb", request = &nonGamesDb->request();
      } else {
        continue;
      }
      result.push_back(fmt::format("{} {} {} {}", kind, fundamentals::enum_traits::formatName(request->source),
                                   request->types.size(), request->keys.size()));
    }
    return result;
  }

  std::shared_ptr<fundamentals::ConcurrentQueue<GameDataChangedEvent>> queue;
  bool singleGameMode = false;
  GameDataObserver observer{singleGameMode};
  ActionRecorder recorder;
};

TEST_F(GameDataObserverTest, ReasonsMergeIntoOneActionPerKind) {
  const std::vector<std::pair<std::set<GameDataChangedReason>, std::vector<std::string>>> cases = {
      {{R::PeriodicInvalidation, R::GameTouchChanged}, {"update CacheInvalidation 19 1"}},
      {{R::GameTimeTracking}, {"update InternalRefresh 1 1"}},
      {{R::ProductChanged, R::ProductSettingsChanged}, {"fill InternalQuery 7 1"}},
      {{R::LocalLibraryReleaseDataChanged, R::WebCacheDownloaded},
       {"fill InternalQuery 1 1", "external ExternalCacheUpdate 12 1"}},
      {{R::NonGamesDbCacheInvalidation, R::GamesDbInvalidation},
       {"update CacheInvalidation 14 1", "nonGamesDb CacheInvalidation 13 1"}},
      {{R::GameClosed, R::ProductApiChanged, R::LibraryReleaseDataChanged},
       {"fill InternalQuery 1 1", "update InternalRefresh 22 1"}},
  };
  for (const auto& [reasons, expected] : cases) {
    EXPECT_EQ(published(reasons), expected) << testing::PrintToString(reasons.size());
  }
  singleGameMode = true;
  EXPECT_EQ(published({R::LocalLibraryReleaseDataChanged, R::WebCacheDownloaded}),
            std::vector<std::string>{"fill InternalQuery 1 1"});
  EXPECT_TRUE(published({R::LocalLibraryReleaseDataChanged}).empty());
}

TEST_F(GameDataObserverTest, DrainsEveryQueuedEventInOrderAndStopsWithTheQueue) {
  queue->emplace(GameDataChangedEvent(GameReleaseKey("zarn_1"), R::GameClosed));
  queue->emplace(GameDataChangedEvent({GameReleaseKey("zarn_1"), GameReleaseKey("zarn_2")}, {R::GamePlay}));
  queue->emplace(GameDataChangedEvent(GameReleaseKey("zarn_3"), R::CloudSaves));
  observer.serviceCalls();
  drainBus();
  EXPECT_EQ(summaries(), (std::vector<std::string>{"fill InternalQuery 1 1", "update InternalRefresh 5 2",
                                                   "fill InternalQuery 2 1"}));

  communication::MessageQueuesRegistry::Instance().unregisterQueue(communication::MessageQueueId::GameDataChanged);
  queue->emplace(GameDataChangedEvent(GameReleaseKey("zarn_1"), R::GameClosed));
  queue.reset();
  recorder.actions.clear();
  observer.serviceCalls();
  drainBus();
  EXPECT_TRUE(recorder.actions.empty());
  bool off = false;
  EXPECT_THROW(GameDataObserver{off}, error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::user_library
