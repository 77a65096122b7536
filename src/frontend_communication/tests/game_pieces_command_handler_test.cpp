#include "frontend_communication/game_pieces_command_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <Poco/Exception.h>

#include "error_handling/traced_error.h"
#include "frontend_communication/tests/page_test_support.h"
#include "tests/support/log_capture.h"
#include "user_library/game_pieces_actions.h"

namespace tavrel::user_library {
namespace {

using frontend_communication::testing_support::drainBus;
using testing::HasSubstr;

class GamePiecesCommandHandlerTest
    : public frontend_communication::testing_support::CommandHandlerFixture<GamePiecesCommandHandler> {};

TEST_F(GamePiecesCommandHandlerTest, PullCommandsDifferOnlyInTheirSource) {
  const std::string arguments = R"({"gameReleaseKeys": ["zarn_1"], "pieceIds": ["title", "price"]})";
  send("GetGamesPieces", arguments);
  send("RefreshGamesPieces", arguments);
  ASSERT_EQ(recorder.actions.size(), 2u);
  const auto& fill = *recorder.all<FillGamePiecesAction>().at(0);
  const auto& refresh = *recorder.all<RefreshGamePiecesAction>().at(0);
  EXPECT_EQ(fill.request().source, data_pieces::DataPieceQuerySource::FrontendQuery);
  EXPECT_EQ(refresh.request().source, data_pieces::DataPieceQuerySource::FrontendRefresh);
  EXPECT_EQ(fill.request().keys, refresh.request().keys);
  EXPECT_EQ(fill.request().types, refresh.request().types);
  EXPECT_TRUE(page.texts.empty());
}

TEST_F(GamePiecesCommandHandlerTest, OverridesArePublishedUnlessEmptyOrMalformed) {
  send("UnsetGamePieceOverrides",
       R"({"overrides": [{"pieceId": "title", "gameReleaseKey": "zarn_1", "unsetKeys": []}]})");
  EXPECT_EQ(recorder.only<OverrideGamePiecesAction>().request().unset.size(), 1u);
  recorder.actions.clear();

  test_support::LogCapture log;
  send("SetGamePieceOverrides", R"({"overrides": []})");
  send("UnsetGamePieceOverrides", R"({"overrides": []})");
  EXPECT_THAT(log.lines(), HasSubstr("Received SetGamePieceOverrides with no overrides."));
  EXPECT_THAT(log.lines(), HasSubstr("Received UnsetGamePieceOverrides with no overrides."));
  EXPECT_THROW(send("SetGamePieceOverrides", ""), Poco::NullPointerException);
  EXPECT_THROW(send("SetGamePieceOverrides", R"({"overrides": [{"pieceId": "title"}]})"), error_handling::TracedError);
  EXPECT_THROW(send("GetGamesPieces", R"({"pieceIds": []})"), error_handling::TracedError);
  drainBus();
  EXPECT_TRUE(recorder.actions.empty());
}

}  // namespace
}  // namespace tavrel::user_library
