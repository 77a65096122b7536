#include <chrono>
#include <string>
#include <vector>

#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/account_actions.h"
#include "communication/action_publisher.h"
#include "communication/client_actions.h"
#include "content_system/build_preview_actions.h"
#include "frontend_communication/game_message_sender.h"
#include "frontend_communication/tests/page_test_support.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "games_db_data/games_db_release.h"
#include "service_message_interchange/cloud_sync_actions.h"
#include "tests/support/log_capture.h"
#include "user_library/user_library_actions.h"

namespace tavrel::frontend_communication {
namespace {

using fundamentals::GameReleaseKey;
using testing::HasSubstr;
using namespace testing_support;
using Texts = std::vector<std::string>;

[[maybe_unused]] const bool gameMessagesLogging = test_support::startTestLoggerBeforeTests({});

class GameMessages : public testing::Test {
protected:
  void SetUp() override { drainBus(); }
  template <typename Action, typename... Arguments>
  Texts deliver(Arguments&&... arguments) {
    page_.texts.clear();
    publisher_.publishAction<Action>(std::forward<Arguments>(arguments)...);
    drainBus();
    return page_.texts;
  }
  RecordingPage page_;
  communication::ActionPublisher publisher_;
};

games_db::GamesDbGame gameWithReleases(const std::string& releasesJson) {
  Poco::JSON::Parser parser;
  const auto object = parser.parse(R"({"releases":)" + releasesJson + "}").extract<Poco::JSON::Object::Ptr>();
  return games_db::GamesDbGame::fromJson(GameReleaseKey("zarn_1"), *object, fundamentals::language::Language("en-US"),
                                         fundamentals::AbortSignal(), fundamentals::PauseSignal::nonPauseable_);
}

games_db::GamesDbGame fullGame() {
  auto game =
      gameWithReleases(R"([{"platform_id":"zarn","external_id":"5"},{"platform_id":"steam","external_id":"7"}])");
  game.setBackendId(games_db_data::GameId("51"));
  game.setTitle(std::string("Hero \"One\""));
  game.setFirstTimePublishedDate(games_db::TimePoint(std::chrono::seconds(1'500'000'000)));
  game.setDevelopers({"Studio"});
  game.setVerticalCover(games_db::UserLibraryImage("https://img/{formatter}.{ext}", "vertical_cover"));
  game.setParentId({games_db::GamesDbObject::FieldState::Present, games_db_data::GameId("50")});
  game.setIsVisibleInLibrary(true);
  return game;
}

TEST_F(GameMessages, ReleaseKeysWaitForThePagesAndKeepTheirOrder) {
  GameReleaseKeySender keys(page_);
  using namespace communication;
  publisher_.publishAction<NotifyGameInstalledAction>(GameReleaseKey("zarn_1"),
                                                      std::vector<GameReleaseKey>{GameReleaseKey("zarn_1")});
  publisher_.publishAction<OwnedGameReleaseKeysChangedAction>(9, std::vector<GameReleaseKey>{}, false);
  drainBus();
  EXPECT_TRUE(page_.texts.empty());

  const Texts first{
      R"({"Arguments":{"GameReleaseKeys":[ "zarn_1" ],"UpdateType":"add"},"Command":"InstalledGameReleaseKeys"})",
      R"({"Arguments":{"GameReleaseKeys":[  ],"UpdateType":"remove","UserId":"9"},"Command":"OwnedGameReleaseKeys"})"};
  EXPECT_EQ(deliver<FrontendInitializedAction>(), first);
  EXPECT_TRUE(deliver<FrontendInitializedAction>().empty());

  EXPECT_EQ(
      deliver<UserChangedAction>(4, std::vector<GameReleaseKey>{GameReleaseKey("zarn_2")},
                                 std::vector<GameReleaseKey>{GameReleaseKey("xboxone_3"), GameReleaseKey("zarn_4")}),
      (Texts{R"({"Arguments":{"GameReleaseKeys":[ "zarn_2" ],"UpdateType":"set","UserId":"4"},)"
             R"("Command":"OwnedGameReleaseKeys"})",
             R"({"Arguments":{"GameReleaseKeys":[ "xboxone_3", "zarn_4" ],"UpdateType":"set","UserId":"4"},)"
             R"("Command":"SubscribedGameReleaseKeys"})"}));
  EXPECT_EQ(deliver<SubscribedGameReleaseKeysChangedAction>(4, std::vector<GameReleaseKey>{}, true),
            (Texts{R"({"Arguments":{"GameReleaseKeys":[  ],"UpdateType":"add","UserId":"4"},)"
                   R"("Command":"SubscribedGameReleaseKeys"})"}));
  EXPECT_EQ(
      deliver<NotifyGameUninstalledAction>(GameReleaseKey("zarn_1"), std::vector<GameReleaseKey>{}),
      (Texts{R"({"Arguments":{"GameReleaseKeys":[  ],"UpdateType":"remove"},"Command":"InstalledGameReleaseKeys"})"}));
}

TEST_F(GameMessages, CloudSaveMessages) {
  GameMessageSender games(page_);
  using namespace service_message_interchange;
  const GameReleaseKey key("zarn_42");
  EXPECT_EQ(deliver<ShowCloudSyncConflictAction>(key, std::make_pair(10u, 20u)),
            (Texts{R"({"Arguments":{"CloudModifiedDate":20,"GameIcon":"","GameId":"42","GameTitle":"",)"
                   R"("LocalModifiedDate":10},"Command":"CloudSyncConflict"})"}));
  EXPECT_EQ(deliver<ShowCloudSyncConflictAction>(key, fundamentals::nullopt),
            (Texts{R"({"Arguments":{"CloudModifiedDate":null,"GameIcon":"","GameId":"42","GameTitle":"",)"
                   R"("LocalModifiedDate":null},"Command":"CloudSyncConflict"})"}));
  EXPECT_EQ(deliver<communication::SendCloudSyncFinishAction>(key),
            (Texts{R"({"Arguments":{"ProductId":"42"},"Command":"CloudSyncFinished"})"}));
  EXPECT_EQ(deliver<communication::SendCloudSyncUpdateAction>(key, 55u),
            (Texts{R"({"Arguments":{"ProductId":"42","Progress":55},"Command":"CloudSyncUpdate"})"}));

  const ShowCloudSyncQuotaExceededAction::QuotaExceededDetails details{1000, 900, 200, 3};
  const fundamentals::chrono_algorithms::EpochTimePoint success(std::chrono::seconds(1'700'000'000));
  EXPECT_EQ(deliver<ShowCloudSyncQuotaExceededAction>(key, CloudSyncContext::Retry, success, details),
            (Texts{R"({"Arguments":{"cloudBytes":1000,"gameIcon":"","gameId":"42","gameTitle":"",)"
                   R"("lastSuccessfulSyncDate":1700000000,"localBytes":1100},)"
                   R"("Command":"CloudSyncQuotaExceededOnStopPlaying"})"}));
  EXPECT_EQ(deliver<ShowCloudSyncQuotaExceededAction>(key, CloudSyncContext::GameStart, fundamentals::nullopt,
                                                      fundamentals::nullopt),
            (Texts{R"({"Arguments":{"cloudBytes":null,"gameIcon":"","gameId":"42","gameTitle":"",)"
                   R"("lastSuccessfulSyncDate":null,"localBytes":null},)"
                   R"("Command":"CloudSyncQuotaExceededOnStartPlaying"})"}));
  EXPECT_THAT(deliver<ShowCloudSyncQuotaExceededAction>(key, CloudSyncContext::Uninstall, success, details).at(0),
              HasSubstr(R"("Command":"CloudSyncQuotaExceededOnUninstall")"));

  // A context that names no page command is logged, not sent with an empty name.
  test_support::LogCapture log;
  EXPECT_TRUE(deliver<ShowCloudSyncQuotaExceededAction>(key, CloudSyncContext::Periodic, success, details).empty());
  EXPECT_TRUE(
      deliver<ShowCloudSyncQuotaExceededAction>(key, static_cast<CloudSyncContext>(12), success, details).empty());
  EXPECT_THAT(log.lines(), HasSubstr("Quota exceeded error should not happen for cloud sync context: 5"));
  EXPECT_THAT(log.lines(), HasSubstr("Unrecognized cloud sync context: 12"));
}

TEST_F(GameMessages, SessionUpdateScreenAndScanMessages) {
  GameMessageSender games(page_);
  using namespace communication;
  const GameReleaseKey key("steam_7");
  EXPECT_EQ(deliver<SendGameSessionFinishedAction>(key, std::chrono::minutes(95)),
            (Texts{R"({"Arguments":{"GameReleaseKey":"steam_7","Minutes":95},"Command":"GameSessionFinished"})"}));
  EXPECT_EQ(deliver<SendGameSessionAction>(key, false),
            (Texts{R"({"Arguments":{"GameReleaseKey":"steam_7","State":false},"Command":"GamePlayingState"})"}));
  EXPECT_EQ(deliver<SendGameUpdateStateChangedAction>(
                key, SendGameUpdateStateChangedAction::GameUpdateState::finishedUpdateAvailable),
            (Texts{R"({"Arguments":{"gameReleaseKey":"steam_7","state":"finishedUpdateAvailable"},)"
                   R"("Command":"GameUpdateStateChange"})"}));
  EXPECT_EQ(deliver<ShowEulaScreenAction>(key),
            (Texts{R"({"Arguments":{"GameReleaseKey":"steam_7"},"Command":"OpenEulaScreen"})"}));
  EXPECT_EQ(deliver<ShowInstallationScreenAction>(key),
            (Texts{R"({"Arguments":{"GameReleaseKey":"steam_7"},"Command":"OpenInstallationScreen"})"}));
  EXPECT_EQ(deliver<ScanAndImportStateChangeAction>(ScanAndImportState::aborted, 3u),
            (Texts{R"({"Arguments":{"state":"aborted"},"Command":"ScanAndImportStateChange"})"}));
  EXPECT_EQ(deliver<SendPrivateChannelPasswordStatusAction>(GameReleaseKey("zarn_3"), "valid"),
            (Texts{R"({"Arguments":{"productId":"3","status":"valid"},"Command":"PrivateChannelPasswordStatus"})"}));
  EXPECT_EQ(deliver<ShowGameViewAction>(key, GameViewTabId::Default),
            (Texts{R"({"Arguments":{"GameReleaseKey":"steam_7","TabId":"activity"},"Command":"ShowGameView"})"}));
  EXPECT_EQ(deliver<ShowGameViewAction>(key, GameViewTabId::Shortcuts).at(0),
            R"({"Arguments":{"GameReleaseKey":"steam_7","TabId":"shortcuts"},"Command":"ShowGameView"})");
  // Values without a name send nothing.
  EXPECT_TRUE(deliver<ShowGameViewAction>(key, static_cast<GameViewTabId>(7)).empty());
  EXPECT_TRUE(
      deliver<ScanAndImportStateChangeAction>(static_cast<ScanAndImportState>(4), fundamentals::nullopt).empty());
}

TEST(GameViewTabIds, TextForms) {
  EXPECT_EQ(fromString("activity"), GameViewTabId::Activity);
  EXPECT_EQ(fromString("gamehub"), GameViewTabId::GameHub);
  EXPECT_THROW(
      {
        try {
          fromString("Activity");
        } catch (const std::logic_error& error) {
          EXPECT_STREQ(error.what(), "Unrecognized TabId value: Activity");
          throw;
        }
      },
      std::logic_error);
}

TEST_F(GameMessages, BuildPreviewsExecutablesAndTags) {
  GameMessageSender games(page_);
  const GameReleaseKey key("zarn_5");
  using fundamentals::language::Language;
  EXPECT_EQ(
      deliver<content_system::SendBuildPreviewDataAction>(key, fundamentals::nullopt, fundamentals::nullopt,
                                                          std::string("pw"), true,
                                                          std::set<Language>{Language("en-US"), Language("de-DE")},
                                                          std::vector<GameReleaseKey>{GameReleaseKey("zarn_6")}),
      (Texts{R"({"Arguments":{"availableLanguages":{"inGame":true,"languages":[ "de-DE", "en-US" ]},)"
             R"("branch":null,"branchPassword":"pw","buildId":null,"dlcs":[ "zarn_6" ],"gameReleaseKey":"zarn_5"},)"
             R"("Command":"BuildPreviewData"})"}));
  EXPECT_THAT(
      deliver<content_system::SendBuildPreviewDataAction>(key, 42u, std::string("beta"), fundamentals::nullopt, false,
                                                          std::set<Language>{}, std::vector<GameReleaseKey>{})
          .at(0),
      HasSubstr(R"("buildId":"42")"));

  content_system::Build published;
  published.buildId = 7;
  published.branch = std::string("beta");
  published.datePublished = content_system::Build::PublicationTime(std::chrono::microseconds(1'600'000'000'900'000));
  published.versionName = "1.2";
  published.isPublic = false;
  content_system::Build unpublished;
  unpublished.buildId = 8;
  unpublished.versionName = "1.3";
  EXPECT_EQ(deliver<content_system::SendBuildsListPreviewDataAction>(
                key, fundamentals::nullopt,
                content_system::BuildsList(fundamentals::ProductId("5"), {published, unpublished}, true)),
            (Texts{R"({"Arguments":{"branchPassword":null,"builds":[ {"branch":"beta","buildId":"7",)"
                   R"("datePublished":1600000000,"isPublic":false,"versionName":"1.2"}, {"branch":null,"buildId":"8",)"
                   R"("datePublished":null,"isPublic":true,"versionName":"1.3"} ],"gameReleaseKey":"zarn_5",)"
                   R"("hasPrivateBranches":true},"Command":"BuildsListPreviewData"})"}));

  EXPECT_EQ(deliver<user_library::ExecutableSelectedAction>(key, 3u, fundamentals::nullopt),
            (Texts{R"({"Arguments":{"executablePath":null,"gameReleaseKey":"zarn_5","playTaskId":3},)"
                   R"("Command":"ExecutableSelected"})"}));
  EXPECT_EQ(
      deliver<user_library::EditTagsFailedAction>(
          -4, std::vector<user_library::EditTagsError>{{2u, {GameReleaseKey("zarn_9"), GameReleaseKey("gog_1")}}}),
      (Texts{R"({"Arguments":{"errors":[ {"code":2,"releases":[ "gog_1", "zarn_9" ]} ],"id":-4},)"
             R"("Command":"EditTagsFailed"})"}));
  EXPECT_EQ(deliver<user_library::EditTagsSucceededAction>(8),
            (Texts{R"({"Arguments":{"id":8},"Command":"EditTagsSucceeded"})"}));
}

TEST_F(GameMessages, GamesDatabaseGames) {
  GameMessageSender games(page_);
  auto bare = gameWithReleases("[]");
  bare.setBackendId(games_db_data::GameId("60"));
  bare.setTitle(std::string("Bare"));
  auto untitled = bare;
  untitled.setTitle(fundamentals::nullopt);
  auto unidentified = fullGame();
  unidentified.setBackendId(fundamentals::nullopt);
  auto nullParent = bare;
  nullParent.setParentId({games_db::GamesDbObject::FieldState::Null, fundamentals::nullopt});

  const std::string fullObject =
      R"({"developers":[ "Studio" ],"genericReleaseKey":"generic_51","isDlc":true,"isVisibleInLibrary":true,)"
      R"("releaseDate":1500000000,"releases":[ "zarn_5", "steam_7" ],"squareIconUrlTemplate":null,)"
      R"("title":"Hero \"One\"","verticalCoverUrlTemplate":"https://img/{formatter}.{ext}"})";
  test_support::LogCapture log;
  EXPECT_EQ(deliver<user_library::SendGamesDataForQueryAction>(
                "hero", std::vector<games_db::GamesDbGame>{fullGame(), untitled, unidentified, nullParent}),
            (Texts{R"({"Arguments":{"gamesData":[ {"data":)" + fullObject +
                   R"(,"gameId":"51"}, {"data":{"genericReleaseKey":"generic_60","isDlc":false,)"
                   R"("isVisibleInLibrary":null,"releaseDate":null,"releases":[  ],"squareIconUrlTemplate":null,)"
                   R"("title":"Bare","verticalCoverUrlTemplate":null},"gameId":"60"} ],"queryTitle":"hero"},)"
                   R"("Command":"GamesDataForQuery"})"}));
  EXPECT_THAT(log.lines(),
              HasSubstr("Skipping 60 game when creating details for frontend as it doesn't have a title."));
  EXPECT_THAT(log.lines(),
              HasSubstr("Skipping game when creating details for frontend as it doesn't have a backend id."));

  user_library::SendGamesDataByIdAction::GamesById byId{{games_db_data::GameId("51"), fullGame()},
                                                        {games_db_data::GameId("52"), fundamentals::nullopt},
                                                        {games_db_data::GameId("60"), untitled}};
  EXPECT_EQ(deliver<user_library::SendGamesDataByIdAction>(byId),
            (Texts{R"({"Arguments":{"51":)" + fullObject + R"(,"52":null,"60":null},"Command":"GamesDataById"})"}));
}

}  // namespace
}  // namespace tavrel::frontend_communication
