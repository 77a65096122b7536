#include "frontend_communication/game_library_command_handler.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "frontend_communication/game_message_sender.h"
#include "frontend_communication/tests/page_test_support.h"
#include "tests/support/log_capture.h"
#include "user_library/games_request_scheduler.h"
#include "user_library/user_library_actions.h"
#include "website_data/tests/idle_web_cache_downloader.h"

namespace tavrel::user_library {
namespace {

using frontend_communication::testing_support::drainBus;
using fundamentals::GameReleaseKey;
using games_db_data::GameId;
using testing::ElementsAre;
using testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();

class RecordedGamesRequests : public internals::GamesRequestMonitor {
public:
  void handleSearchGameData(const std::string& title) override { titles.push_back(title); }
  void handleGetGamesDataById(const std::vector<GameId>& ids) override { idLists.push_back(ids); }
  std::vector<std::string> titles;
  std::vector<std::vector<GameId>> idLists;
};

class GameLibraryCommandHandlerTest
    : public frontend_communication::testing_support::CommandHandlerFixture<GameLibraryCommandHandler> {
protected:
  RecordedGamesRequests requests;
};

TEST_F(GameLibraryCommandHandlerTest, ReleaseCommandsBecomeTheirActions) {
  send("AddToLibrary", R"({"gameReleaseKey": "zarn_1", "unrelated": 5})");
  send("RemoveFromLibrary", R"({"gameReleaseKey": "generic_2"})");
  send("LinkExecutable", R"({"gameReleaseKey": "generic_3"})");
  send("SelectExecutable", R"({"gameReleaseKey": "steam_4", "playTaskId": 2})");
  send("RemoveExecutables", R"({"gameReleaseKey": "generic_5"})");
  ASSERT_EQ(recorder.actions.size(), 5u);
  EXPECT_EQ(recorder.all<AddToLibraryAction>().at(0)->key(), GameReleaseKey("zarn_1"));
  EXPECT_EQ(recorder.all<RemoveFromLibraryAction>().at(0)->key(), GameReleaseKey("generic_2"));
  EXPECT_EQ(recorder.all<LinkExecutableAction>().at(0)->key(), GameReleaseKey("generic_3"));
  const auto& select = *recorder.all<SelectExecutableAction>().at(0);
  EXPECT_EQ(select.key(), GameReleaseKey("steam_4"));
  EXPECT_EQ(select.playTaskId(), 2u);
  EXPECT_EQ(recorder.all<RemoveExecutablesAction>().at(0)->key(), GameReleaseKey("generic_5"));
  EXPECT_TRUE(requests.titles.empty());
  EXPECT_TRUE(page.texts.empty());
}

TEST_F(GameLibraryCommandHandlerTest, TagEditsKeepTheirOrderAndMissingTargetsRemoveTags) {
  send("EditTags", R"({"id": 7, "actions": [{"from": "a"}, {"from": "b", "to": null}, {"from": "c", "to": "d"}]})");
  const auto& edit = recorder.only<EditTagsAction>();
  EXPECT_EQ(edit.requestId(), 7);
  using Edit = EditTagsAction::Edits::value_type;
  EXPECT_THAT(edit.edits(), ElementsAre(Edit{"a", fundamentals::nullopt}, Edit{"b", fundamentals::nullopt},
                                        Edit{"c", std::string("d")}));
  recorder.actions.clear();
  send("EditTags", R"({"id": 8, "actions": []})");
  EXPECT_TRUE(recorder.only<EditTagsAction>().edits().empty());
}

TEST_F(GameLibraryCommandHandlerTest, SearchesAndLookupsReachEveryGamesRequestMonitor) {
  RecordedGamesRequests second;
  send("GetGamesData", R"({"queryTitle": ""})");
  send("GetGamesDataById", R"({"gameIds": ["b", "a/b?c", "b"]})");
  send("GetGamesDataById", R"({"gameIds": []})");
  for (const auto* monitor : {&requests, &second}) {
    EXPECT_THAT(monitor->titles, ElementsAre(""));
    EXPECT_THAT(monitor->idLists, ElementsAre(ElementsAre(GameId("b"), GameId("a/b?c"), GameId("b")), ElementsAre()));
  }
  EXPECT_TRUE(recorder.actions.empty());
}

TEST_F(GameLibraryCommandHandlerTest, MalformedCommandsAreLoggedAndPublishNothing) {
  const struct {
    const char* command;
    const char* arguments;
    const char* logged;
  } cases[] = {
      {"AddToLibrary", "", "'AddToLibrary' failed parsing, error: "},
      {"AddToLibrary", R"({"gameReleaseKey": "steam1"})", "'AddToLibrary' failed parsing, error: "},
      {"RemoveFromLibrary", R"({"gameReleaseKey": 5})", "'RemoveFromLibrary' failed parsing, error: "},
      {"LinkExecutable", R"({})", "'LinkExecutable' failed parsing, error: "},
      {"SelectExecutable", R"({"gameReleaseKey": "generic_1", "playTaskId": -1})",
       "'SelectExecutable' failed parsing, error: "},
      {"RemoveExecutables", R"({"gameReleaseKey": "generic_"})", "'RemoveExecutables' failed parsing, error: "},
      {"GetGamesData", R"({"title": "x"})", "'GetGamesData' failed parsing, error: "},
      {"GetGamesDataById", R"({"gameIds": ["a", 1]})", "'GetGamesDataById' failed parsing, error: "},
      {"EditTags", "", "'EditTags' failed parsing: Optional has no value."},
      {"EditTags", R"({"actions": [{"from": "a"}]})", "'EditTags' failed parsing: "},
      {"EditTags", R"({"id": 1, "actions": [{"to": "a"}]})", "'EditTags' failed parsing: "},
      {"RemoveExecutables", R"({"gameReleaseKey": "steam_1"})",
       "Skipping handling RemoveExecutables command. Non-generic GRK given."},
  };
  for (const auto& each : cases) {
    test_support::LogCapture log;
    EXPECT_NO_THROW(send(each.command, each.arguments));
    EXPECT_THAT(log.lines(), HasSubstr(each.logged)) << each.command << " " << each.arguments;
  }
  EXPECT_TRUE(recorder.actions.empty());
  EXPECT_TRUE(requests.titles.empty());
  EXPECT_TRUE(requests.idLists.empty());
}

TEST_F(GameLibraryCommandHandlerTest, RegisteringTwiceKeepsOneCallbackPerCommand) {
  handler.registerMessageFromBrowserCallbacks(callbacks);
  EXPECT_EQ(callbacks.size(), 8u);
  send("AddToLibrary", R"({"gameReleaseKey": "generic_1"})");
  EXPECT_EQ(recorder.actions.size(), 1u);
}

// The whole road of a lookup: page command, games request scheduler, games database, page message.
class GameLibraryLookupTest : public backend_apis::testing_support::BackendApiTest {
protected:
  GameLibraryLookupTest() { handler_.registerMessageFromBrowserCallbacks(callbacks_); }

  bool answered() {
    return http::testing_support::processEventsUntil(
        [&] {
          drainBus();
          scheduler_.processData();
          return !page_.texts.empty();
        },
        std::chrono::seconds(60));
  }

  website_data::testing_support::IdleWebCacheDownloader downloader_;
  GamesRequestScheduler scheduler_{*manager_, downloader_};
  frontend_communication::testing_support::RecordingPage page_;
  frontend_communication::GameMessageSender messages_{page_};
  GameLibraryCommandHandler handler_{page_};
  frontend_communication::CallbackMap callbacks_;
};

TEST_F(GameLibraryLookupTest, AnIdWithPathCharactersIsLookedUpAsOneSegment) {
  backend_.route("GET", "/games/*",
                 test_support::CannedResponse{.body = R"({"id": "a/../b?c", "title": {"*": "Odd"}})"});
  callbacks_.at(frontend_communication::BrowserMessageFilter::ForCommand("GetGamesDataById"))(
      frontend_communication::testing_support::parsedObject(R"({"gameIds": ["a/../b?c"]})"));
  ASSERT_TRUE(answered());
  ASSERT_EQ(backend_.requests().size(), 1u);
  EXPECT_EQ(backend_.requests().at(0).uri, "/games/a%2F..%2Fb%3Fc");
  const auto message = frontend_communication::testing_support::parsedObject(page_.texts.at(0));
  EXPECT_EQ(message->getValue<std::string>("Command"), "GamesDataById");
  EXPECT_EQ(message->getObject("Arguments")->getObject("a/../b?c")->getValue<std::string>("title"), "Odd");
}

}  // namespace
}  // namespace tavrel::user_library
