#include "frontend_communication/data_pieces_sender.h"

#include <chrono>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frontend_communication/tests/page_test_support.h"
#include "tests/support/log_capture.h"
#include "user_library/game_pieces.h"
#include "user_library/query_piece.h"
#include "user_library/query_pieces_actions.h"

namespace tavrel::user_library {
namespace {

[[maybe_unused]] const bool piecesLogging = test_support::startTestLoggerBeforeTests({"GamePieces"});

using data_pieces::DataPieceQuerySource;
using frontend_communication::testing_support::drainBus;
using frontend_communication::testing_support::RecordingPage;
using fundamentals::GameReleaseKey;
using internals::GamePiecesCollection;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

class SenderTestClock : public fundamentals::SteadyClock {
public:
  time_point now() const override { return time; }
  time_point time{std::chrono::seconds(10)};
};

std::unique_ptr<internals::TitleGamePiece> title(const std::string& key, const std::string& text,
                                                 std::uint64_t dataId) {
  auto piece = std::make_unique<internals::TitleGamePiece>(GameReleaseKey(key), 5);
  piece->setValue(text);
  piece->dataId = dataId;
  return piece;
}

class DataPiecesSenderTest : public testing::Test {
protected:
  // Through the sink and the bus, as the client delivers a batch.
  void deliver(GamePiecesCollection pieces) {
    sink.addToSink(pieces);
    clock.time += std::chrono::milliseconds(200);
    sink.process();
    drainBus();
  }

  SenderTestClock clock;
  GamePiecesSink sink{clock};
  RecordingPage firstPage;
  RecordingPage secondPage;
  DataPiecesSender firstSender{firstPage};
  DataPiecesSender secondSender{secondPage};
};

TEST_F(DataPiecesSenderTest, EveryPageGetsABatchAsOneMessageWithoutOlderPieces) {
  GamePiecesCollection pieces;
  pieces.add(title("zarn_1", "One", 3));
  pieces.add(std::make_unique<internals::UnknownGamePiece>(GameReleaseKey("zarn_2"), "price"));
  const auto titleText = title("zarn_1", "One", 3)->value()->serialized();
  deliver(std::move(pieces));
  const auto expected =
      R"({"Arguments":{"zarn_1":{"title":)" + titleText + R"(},"zarn_2":{"price":null}},"Command":"GamesPiecesData"})";
  EXPECT_THAT(firstPage.texts, ElementsAre(expected));
  EXPECT_THAT(secondPage.texts, ElementsAre(expected));

  GamePiecesCollection older;
  older.add(title("zarn_1", "Older", 2));
  deliver(std::move(older));
  EXPECT_EQ(firstPage.texts.size(), 1u);

  GamePiecesCollection same;
  same.add(title("zarn_1", "One", 3));
  deliver(std::move(same));
  ASSERT_EQ(firstPage.texts.size(), 2u);
  EXPECT_EQ(firstPage.texts.back(),
            R"({"Arguments":{"zarn_1":{"title":)" + titleText + R"(}},"Command":"GamesPiecesData"})");
}

TEST_F(DataPiecesSenderTest, TheLoggedMessageMasksTheBranchPassword) {
  auto settings = std::make_unique<internals::FeatureSettingsGamePiece>(GameReleaseKey("zarn_3"));
  settings->setUserId(5);
  internals::FeatureSettingsGamePiece::Value value;
  value.selectedBranch = "beta";
  value.branchPassword = "hunter2-branch";
  settings->setValue(value);
  GamePiecesCollection pieces;
  pieces.add(std::move(settings));

  test_support::LogCapture log;
  firstSender.sendGamePiecesToFrontend(pieces);
  ASSERT_EQ(firstPage.texts.size(), 1u);
  EXPECT_THAT(firstPage.texts.front(), HasSubstr("hunter2-branch"));
  EXPECT_THAT(log.lines(), HasSubstr("Sending 1 game pieces to frontend:"));
  EXPECT_THAT(log.lines(), HasSubstr("beta"));
  EXPECT_THAT(log.lines(), Not(HasSubstr("hunter2-branch")));
}

TEST_F(DataPiecesSenderTest, QueryPiecesAreAnsweredByTheirSource) {
  const auto answer = [&](DataPieceQuerySource source, bool filled) {
    auto piece = std::make_unique<internals::UnknownQueryPiece>("news", 42);
    piece->source = source;
    if (filled) piece->storeValue(std::make_unique<data_pieces::UniversalPieceValue>(R"({"items":[]})"));
    piece->setResponseStatus(internals::QueryPieceResponseStatus::NotFound);
    piece->setResponseDate(fundamentals::chrono_algorithms::EpochTimePoint(std::chrono::seconds(1700000000)));
    firstSender.handleAction(SendQueryPiecesAction(std::move(piece)));
  };
  answer(DataPieceQuerySource::FrontendQuery, false);
  answer(DataPieceQuerySource::FrontendRefresh, true);
  answer(DataPieceQuerySource::InternalQuery, true);
  EXPECT_THAT(firstPage.texts,
              ElementsAre(R"({"Arguments":{"requestId":42,"responseStatus":{"date":1700000000,"status":404}},)"
                          R"("Command":"GetCached"})",
                          R"({"Arguments":{"requestId":42,"response":{"items":[]},"responseStatus":)"
                          R"({"date":1700000000,"status":404}},"Command":"Fetch"})"));
}

}  // namespace
}  // namespace tavrel::user_library
