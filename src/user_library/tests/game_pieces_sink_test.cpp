#include "user_library/game_pieces_sink.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "user_library/game_pieces.h"
#include "user_library/tests/game_pieces_test_support.h"

namespace tavrel::user_library {
namespace {

using data_pieces::PieceResponsePriority;
using internals::GamePiecesCollection;
using testing::ElementsAre;
using testing::IsEmpty;

class SinkTestClock : public fundamentals::SteadyClock {
public:
  time_point now() const override { return time; }
  void advance(std::int64_t ms) { time += std::chrono::milliseconds(ms); }
  time_point time{std::chrono::seconds(100)};
};

class GamePiecesSinkTest : public testing::Test {
protected:
  // One piece of the type, for the release, with the priority; its data id tells the batches apart.
  void add(const std::string& type, const std::string& key, PieceResponsePriority priority, std::uint64_t dataId = 0) {
    auto pieces = testing_support::gamePieces({{type, key}});
    pieces.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                        GamePiecesCollection::Visitor([&](std::unique_ptr<internals::GamePiece>& piece) {
                          piece->priority = priority;
                          piece->dataId = dataId;
                        }));
    sink.addToSink(pieces);
    EXPECT_TRUE(pieces.empty());
  }
  // Advances the clock by `ms` and runs the sink's periodic step.
  void after(std::int64_t ms) {
    clock.advance(ms);
    sink.process();
  }

  SinkTestClock clock;
  std::vector<std::vector<std::string>> batches;
  std::vector<std::uint64_t> dataIds;
  GamePiecesSink sink{
      clock, [this](GamePiecesCollection pieces) {
        batches.push_back(testing_support::pieceIds(pieces));
        std::as_const(pieces).foreachPiece(
            fundamentals::AbortSignal::nonAbortable_,
            GamePiecesCollection::ConstVisitor(
                [this](const std::unique_ptr<internals::GamePiece>& piece) { dataIds.push_back(piece->dataId); }));
      }};
};

TEST_F(GamePiecesSinkTest, NonePiecesWaitUntilAPiecePrioritisedJoinsThem) {
  add("title", "zarn_1", PieceResponsePriority::None);
  after(100000);
  EXPECT_THAT(batches, IsEmpty());
  add("meta", "zarn_1", PieceResponsePriority::Low);
  after(999);
  EXPECT_THAT(batches, IsEmpty());
  after(1);
  EXPECT_THAT(batches, ElementsAre(ElementsAre("meta:zarn_1", "title:zarn_1")));
}

TEST_F(GamePiecesSinkTest, TimeOutsFollowTheHighestPriorityAndTheEarliestDeadline) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, PieceResponsePriority>> additions;  // (wait before, priority)
    std::int64_t releasedAfter;                                             // since the first addition
  };
  const std::vector<Case> cases = {
      {"idle low batch", {{0, PieceResponsePriority::Low}}, 1000},
      {"high joins low", {{0, PieceResponsePriority::Low}, {100, PieceResponsePriority::High}}, 150},
      {"low joins high", {{0, PieceResponsePriority::High}, {40, PieceResponsePriority::Low}}, 90},
      {"normal additions hit the total wait",
       {{0, PieceResponsePriority::Normal},
        {150, PieceResponsePriority::Normal},
        {150, PieceResponsePriority::Normal},
        {150, PieceResponsePriority::Normal},
        {140, PieceResponsePriority::Normal}},
       600},
  };
  for (const auto& [name, additions, releasedAfter] : cases) {
    SCOPED_TRACE(name);
    batches.clear();
    std::int64_t elapsed = 0;
    int index = 0;
    for (const auto& [wait, priority] : additions) {
      after(wait);
      elapsed += wait;
      add("title", "zarn_" + std::to_string(++index), priority);
    }
    ASSERT_THAT(batches, IsEmpty());
    after(releasedAfter - elapsed - 1);
    EXPECT_THAT(batches, IsEmpty());
    after(1);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches.front().size(), additions.size());
  }
}

TEST_F(GamePiecesSinkTest, TheSecondPieceOfATypeAndReleaseReplacesTheFirst) {
  add("title", "zarn_1", PieceResponsePriority::High, 1);
  add("title", "zarn_1", PieceResponsePriority::High, 2);
  after(50);
  EXPECT_THAT(batches, ElementsAre(ElementsAre("title:zarn_1")));
  EXPECT_THAT(dataIds, ElementsAre(2u));
}

TEST_F(GamePiecesSinkTest, AFailingPublishStillEmptiesTheSinkAndItsPriority) {
  bool fail = true;
  GamePiecesSink failing(clock, [&](GamePiecesCollection pieces) {
    if (fail) throw std::runtime_error("refused");
    batches.push_back(testing_support::pieceIds(pieces));
  });
  auto high = testing_support::gamePieces({{"title", "zarn_1"}});
  high.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                    GamePiecesCollection::Visitor([](auto& piece) { piece->priority = PieceResponsePriority::High; }));
  failing.addToSink(high);
  clock.advance(50);
  EXPECT_THROW(failing.process(), std::runtime_error);
  fail = false;

  auto low = testing_support::gamePieces({{"meta", "zarn_2"}});
  low.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                   GamePiecesCollection::Visitor([](auto& piece) { piece->priority = PieceResponsePriority::Low; }));
  failing.addToSink(low);
  clock.advance(999);
  failing.process();
  EXPECT_THAT(batches, IsEmpty()) << "the lost batch's High priority must not shorten the next batch's wait";
  clock.advance(1);
  failing.process();
  EXPECT_THAT(batches, ElementsAre(ElementsAre("meta:zarn_2")));
}

TEST_F(GamePiecesSinkTest, ATableRowWithZeroTimeOutsNeverReleasesAndAMissingRowThrows) {
  std::vector<std::vector<std::string>> released;
  GamePiecesSink neverByTime(
      clock, [&](GamePiecesCollection pieces) { released.push_back(testing_support::pieceIds(pieces)); },
      {{PieceResponsePriority::None, {0, 0}}, {PieceResponsePriority::Normal, {0, 0}}});
  auto pieces = testing_support::gamePieces({{"title", "zarn_1"}});
  neverByTime.addToSink(pieces);
  clock.advance(1000000);
  neverByTime.process();
  EXPECT_THAT(released, IsEmpty());

  auto high = testing_support::gamePieces({{"title", "zarn_2"}});
  high.foreachPiece(fundamentals::AbortSignal::nonAbortable_,
                    GamePiecesCollection::Visitor([](auto& piece) { piece->priority = PieceResponsePriority::High; }));
  EXPECT_THROW(neverByTime.addToSink(high), std::out_of_range);
}

}  // namespace
}  // namespace tavrel::user_library
