#include <filesystem>
#include <regex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data_pieces/data_pieces_puller.h"
#include "fundamentals/constants.h"
#include "preferences/environment_preferences.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"
#include "user_library/tests/game_pieces_test_support.h"

namespace tavrel::user_library::internals {
namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;

[[maybe_unused]] const bool analyticsLogging = test_support::startTestLoggerBeforeTests({"Analytics"});

// Samples are written while the environment switches the analytics channel on.
class PiecesAnalyticsTest : public testing::Test {
protected:
  PiecesAnalyticsTest() {
    test_support::writeTextFile(fundamentals::constants::environmentFilePath(),
                                R"({"loggingChannels": [{"name": "Analytics", "level": 6}]})");
    preferences::environment_preferences::internals::resetEnvironmentPreferences();
  }
  ~PiecesAnalyticsTest() override {
    std::filesystem::remove(fundamentals::constants::environmentFilePath());
    preferences::environment_preferences::internals::resetEnvironmentPreferences();
  }
};

// Reports every request at once without filling it.
class ReportingPuller : public GamePiecesPuller {
public:
  void getDataFor(GamePiecesCollection& pieces, GamePiecesPullerListener& listener) override {
    listener.onProcessingDone(pieces, typeid(*this));
  }
};

TEST_F(PiecesAnalyticsTest, DiscardedPiecesReportTheirAge) {
  auto pieces = testing_support::gamePieces({{"title", "zarn_9"}}, data_pieces::DataPieceQuerySource::FrontendQuery);
  pieces.pieces().at("title").begin()->second->creationTime -= 3s;
  test_support::LogCapture log;
  logDiscardedPiecesAnalytics(pieces);
  const auto lines = log.lines();
  std::smatch value;
  ASSERT_TRUE(std::regex_search(lines, value, std::regex(R"("gamePieceProcessingTime", "value": (\d+))")));
  EXPECT_GE(std::stoll(value[1]), 2500);
  EXPECT_THAT(lines, HasSubstr(R"("outcome": "discard")"));
  EXPECT_THAT(lines, HasSubstr(R"("grk": "zarn_9")"));
  EXPECT_THAT(lines, HasSubstr(R"("source": "FrontendQuery")"));
  EXPECT_THAT(lines, HasSubstr(R"("isSynthesized": "false")"));
}

TEST_F(PiecesAnalyticsTest, EachPullIsTimedWithItsPiecesCount) {
  testing_support::RecordingPiecesListener listener;
  test_support::LogCapture log;
  {
    data_pieces::DataPiecesSimplePullerThread<GamePiecesPuller> thread(
        "counted puller", [](const fundamentals::AbortSignal&) { return std::make_unique<ReportingPuller>(); });
    thread.start();
    thread.emplace(GamePiecesPullerRequest{&listener, testing_support::gamePieces({{"title", "zarn_1"},
                                                                                   {"title", "zarn_2"},
                                                                                   {"title", "zarn_3"},
                                                                                   {"meta", "zarn_1"},
                                                                                   {"meta", "zarn_2"},
                                                                                   {"meta", "zarn_3"},
                                                                                   {"meta", "zarn_4"}})});
    ASSERT_TRUE(listener.waitForPieces(7));
  }
  const auto lines = log.lines();
  EXPECT_THAT(lines, HasSubstr(R"("pullerPullTime")"));
  EXPECT_THAT(lines, HasSubstr(R"("piecesCount": "7")"));
  EXPECT_THAT(lines, HasSubstr(R"("pullerProcessDataTime")"));
  EXPECT_THAT(lines, HasSubstr(R"("puller": "counted puller")"));
}

}  // namespace
}  // namespace tavrel::user_library::internals
