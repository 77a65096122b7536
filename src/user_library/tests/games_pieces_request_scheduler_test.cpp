#include "user_library/games_pieces_request_scheduler.h"

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/action_publisher.h"
#include "product_storage/tavrel_db.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"
#include "user_library/game_pieces_actions.h"
#include "user_library/game_pieces_sink.h"
#include "user_library/tests/games_pieces_scheduler_fixture.h"

namespace tavrel::user_library {
namespace {

using data_pieces::DataPieceQuerySource;
using fundamentals::GameReleaseKey;
using internals::GamePiecesCollection;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

class GamesPiecesRequestSchedulerTest : public testing::Test {
protected:
  GamesPiecesRequestSchedulerTest() {
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    product_storage::tavrel_db::TavrelDb db("scheduler test cache");
    internals::TitleGamePiece cached(GameReleaseKey("zarn_1"), 7);
    cached.setValue("Cached");
    storeGamePieceInDb(db.session(), cached);
    cachedTitle = cached.value()->serialized();
  }

  void request(DataPieceQuerySource source, std::set<std::string> types) {
    communication::ActionPublisher().publishAction<FillGamePiecesAction>(internals::GamesPiecesPullRequest{
        {GameReleaseKey("zarn_1"), GameReleaseKey("zarn_2")}, std::move(types), source});
    communication::ClientMonitorRegistry::Instance().serviceCalls();
  }

  // Runs the sink's periodic step until `count` pieces were released (20 s at most).
  std::vector<std::string> released(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (delivered.size() < count && std::chrono::steady_clock::now() < deadline) {
      sink.process();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return delivered;
  }

  testing_support::GamesPiecesSchedulerServices services;
  std::vector<std::string> delivered;
  GamePiecesSink sink{
      fundamentals::stdChronoClock<std::chrono::steady_clock>, [this](GamePiecesCollection pieces) {
        std::as_const(pieces).foreachPiece(
            fundamentals::AbortSignal::nonAbortable_,
            GamePiecesCollection::ConstVisitor([this](const std::unique_ptr<internals::GamePiece>& piece) {
              delivered.push_back(piece->identifier() + ":" + piece->key.str() + "=" +
                                  (piece->hasValue() ? piece->value()->serialized() : "null"));
            }));
      }};
  std::string cachedTitle;
};

TEST_F(GamesPiecesRequestSchedulerTest, ThreadsPerPullerWithOrWithoutIntegrations) {
  EXPECT_EQ(services.create(sink)->pullerThreads().size(), 21u);
  EXPECT_EQ(services.create(sink, true)->pullerThreads().size(), 22u);
}

TEST_F(GamesPiecesRequestSchedulerTest, AFrontEndFillDeliversCachedAndUnfillablePieces) {
  const auto scheduler = services.create(sink);
  request(DataPieceQuerySource::FrontendQuery, {"title", "cloudSaves"});
  EXPECT_THAT(released(4), UnorderedElementsAre("title:zarn_1=" + cachedTitle, "title:zarn_2=null",
                                                "cloudSaves:zarn_1=null", "cloudSaves:zarn_2=null"));
}

TEST_F(GamesPiecesRequestSchedulerTest, AnInternalFillDropsWhatNobodyFilled) {
  const auto scheduler = services.create(sink);
  request(DataPieceQuerySource::InternalQuery, {"title", "cloudSaves"});
  EXPECT_THAT(released(1), UnorderedElementsAre("title:zarn_1=" + cachedTitle));
  // The unfilled pieces went their whole way through the tree meanwhile; none follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sink.process();
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(GamesPiecesRequestSchedulerTest, DestructionStopsEveryThreadBeforeItsFillersGo) {
  std::set<GameReleaseKey> keys;
  for (int index = 0; index < 3000; ++index) keys.insert(GameReleaseKey("zarn_" + std::to_string(index)));
  auto scheduler = services.create(sink);
  communication::ActionPublisher().publishAction<FillGamePiecesAction>(internals::GamesPiecesPullRequest{
      keys, {"title", "summary", "myPlayTime", "changelog", "price"}, DataPieceQuerySource::FrontendQuery});
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  scheduler.reset();
  // Whatever the threads handed over before they were joined leaves the sink within its total
  // wait; nothing arrives afterwards.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  sink.process();
  const auto settled = delivered.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  sink.process();
  EXPECT_EQ(delivered.size(), settled);
}

}  // namespace
}  // namespace tavrel::user_library
