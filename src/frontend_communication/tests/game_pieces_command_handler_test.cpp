#include "frontend_communication/game_pieces_command_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>

#include <Poco/Exception.h>
#include <Poco/JSON/Stringifier.h>

#include "error_handling/traced_error.h"
#include "frontend_communication/data_pieces_sender.h"
#include "frontend_communication/tests/page_test_support.h"
#include "product_storage/tavrel_db.h"
#include "tests/support/log_capture.h"
#include "user_library/game_piece_storage.h"
#include "user_library/game_pieces.h"
#include "user_library/game_pieces_actions.h"
#include "user_library/game_pieces_sink.h"
#include "user_library/tests/games_pieces_scheduler_fixture.h"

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

std::string canonicalJson(const Poco::Dynamic::Var& value) {
  std::ostringstream text;
  Poco::JSON::Stringifier::stringify(value, text);
  return text.str();
}

// The whole road of a page's fill request: command handler, bus, scheduler with its puller and
// cacher threads on the product database, sink, and the pages' sender.
class GetGamesPiecesEndToEndTest
    : public frontend_communication::testing_support::CommandHandlerFixture<GamePiecesCommandHandler> {
protected:
  // "releaseKey/pieceId" -> the piece as the page read it, over every "GamesPiecesData" message.
  std::map<std::string, std::string> piecesOnThePage() const {
    std::map<std::string, std::string> pieces;
    for (const auto& text : page.texts) {
      const auto message = frontend_communication::testing_support::parsedObject(text);
      if (message->getValue<std::string>("Command") != "GamesPiecesData") continue;
      const auto releases = message->getObject("Arguments");
      for (const auto& [key, releasePieces] : *releases)
        for (const auto& [pieceId, value] : *releasePieces.extract<Poco::JSON::Object::Ptr>())
          pieces[key + "/" + pieceId] = canonicalJson(value);
    }
    return pieces;
  }

  testing_support::GamesPiecesSchedulerServices services;
  GamePiecesSink sink{fundamentals::stdChronoClock<std::chrono::steady_clock>};
  DataPiecesSender sender{page};
};

TEST_F(GetGamesPiecesEndToEndTest, ThePageGetsCachedPiecesAndNullForWhatNobodyHas) {
  internals::TitleGamePiece title(fundamentals::GameReleaseKey("zarn_1"), 7);
  title.setValue("Cached title");
  internals::ChangelogGamePiece changelog(fundamentals::GameReleaseKey("zarn_2"));
  changelog.setValue("Cached changelog");
  {
    product_storage::tavrel_db::TavrelDb db("page test cache");
    internals::storeGamePieceInDb(db.session(), title);
    internals::storeGamePieceInDb(db.session(), changelog);
  }
  const auto scheduler = services.create(sink);

  send("GetGamesPieces", R"({"gameReleaseKeys": ["zarn_1", "zarn_2"], "pieceIds": ["title", "changelog"]})");
  const auto everyPieceArrived = [this] { return piecesOnThePage().size() >= 4; };
  ASSERT_TRUE(testing_support::pumpUntil(sink, everyPieceArrived, std::chrono::seconds(60))) << page.texts.size();

  const auto parsed = [](const std::string& serialized) {
    return canonicalJson(Poco::JSON::Parser().parse(serialized));
  };
  EXPECT_EQ(piecesOnThePage(), (std::map<std::string, std::string>{
                                   {"zarn_1/title", parsed(title.value()->serialized())},
                                   {"zarn_1/changelog", "null"},
                                   {"zarn_2/title", "null"},
                                   {"zarn_2/changelog", parsed(changelog.value()->serialized())},
                               }));
}

}  // namespace
}  // namespace tavrel::user_library
