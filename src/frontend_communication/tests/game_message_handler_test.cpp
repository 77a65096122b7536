#include <string>
#include <typeindex>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/game_actions.h"
#include "external_platforms/external_game_actions.h"
#include "frontend_communication/game_message_handler.h"
#include "frontend_communication/message_from_browser_dispatcher.h"
#include "frontend_communication/tests/page_test_support.h"
#include "tests/support/log_capture.h"
#include "user_library/page_game_actions.h"

namespace tavrel::frontend_communication {
namespace {

using fundamentals::GameReleaseKey;
using testing::HasSubstr;
using testing::Not;
using namespace testing_support;

[[maybe_unused]] const bool gameCommandLogging = test_support::startTestLoggerBeforeTests({});

constexpr std::uint64_t signedInUser = 777;

class GameCommands : public testing::Test {
protected:
  void SetUp() override {
    drainBus();
    dispatcher_.registerPageHandler(handler_);
  }
  void TearDown() override { dispatcher_.unregisterPageHandler(handler_); }

  // Dispatches {"Command": command, "Arguments": arguments} (no "Arguments" for the empty text),
  // drains the bus and returns the log lines of the whole round.
  std::string send(const std::string& command, const std::string& arguments) {
    recorder_.actions.clear();
    test_support::LogCapture log;
    dispatcher_.dispatch(commandText(command, arguments));
    drainBus();
    return log.lines();
  }

  RecordingPage page_;
  GameMessageHandler handler_{page_, [] { return signedInUser; }};
  MessageFromBrowserDispatcher dispatcher_;
  ActionRecorder recorder_;
};

struct KeyOnlyCase {
  std::string command;
  std::string member;
  std::type_index action;
};

TEST_F(GameCommands, StoreReleasesGetTheirActionWithTheKey) {
  const std::vector<KeyOnlyCase> cases{
      {"AbortCurrentTask", "GameReleaseKey", typeid(communication::ZarnAbortCurrentTaskAction)},
      {"CloudSyncAbort", "GameReleaseKey", typeid(communication::ZarnCloudSyncAbortAction)},
      {"RetryFailedTask", "GameReleaseKey", typeid(communication::ZarnRetryFailedTaskAction)},
      {"RetryCloudSync", "GameReleaseKey", typeid(communication::ZarnRetryCloudSyncAction)},
      {"StartInstallationFlow", "GameReleaseKey", typeid(communication::ZarnStartInstallationFlowAction)},
      {"Verify", "GameReleaseKey", typeid(communication::ZarnVerifyGameAction)},
      {"StartGameUpdate", "GameReleaseKey", typeid(communication::ZarnUpdateGameAction)},
      {"DownloadCloudSaves", "GameReleaseKey", typeid(communication::ZarnDownloadCloudSavesAction)},
      {"GameFocused", "gameReleaseKey", typeid(communication::GameFocusedAction)},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.command);
    send(testCase.command, R"({")" + testCase.member + R"(":"zarn_42"})");
    ASSERT_EQ(recorder_.actions.size(), 1u);
    const auto& action = *recorder_.actions.front();
    EXPECT_EQ(std::type_index(typeid(action)), testCase.action);
    EXPECT_EQ(dynamic_cast<const communication::GameAction&>(action).key(), GameReleaseKey("zarn_42"));
  }
}

TEST_F(GameCommands, OtherPlatformsGetTheIntegrationsActionOrARefusal) {
  send("StartInstallationFlow", R"({"GameReleaseKey":"steam_7"})");
  EXPECT_EQ(recorder_.only<external_platforms::ExternalStartInstallationFlowAction>().key(), GameReleaseKey("steam_7"));
  send("GameFocused", R"({"gameReleaseKey":"steam_7"})");
  EXPECT_EQ(recorder_.only<communication::GameFocusedAction>().key(), GameReleaseKey("steam_7"));

  const std::vector<std::pair<std::string, std::string>> refusals{
      {"AbortCurrentTask", "'AbortCurrentTask' is not support for non-ZARN releases. GameReleaseKey: steam_7"},
      {"CloudSyncAbort", "'CloudSyncAbort' is not support for non-ZARN releases. GameReleaseKey: steam_7"},
      {"RetryFailedTask", "'RetryFailedTask' is not support for non-ZARN releases. GameReleaseKey: steam_7"},
      {"RetryCloudSync", "'RetryCloudSync' is not support for non-ZARN releases. GameReleaseKey: steam_7"},
      {"Verify", "Message 'Verify' does not support other platforms than ZARN!"},
      {"StartGameUpdate", "Received 'StartGameUpdate' for game 'steam_7' but it does not support non-ZARN games."},
      {"DownloadCloudSaves",
       "Received 'DownloadCloudSaves' for game 'steam_7' but it does not support non-ZARN games."},
      {"CheckForUpdates", "Received 'CheckForUpdates' message for 'steam_7' but it currently does not support"},
  };
  for (const auto& [command, line] : refusals) {
    SCOPED_TRACE(command);
    EXPECT_THAT(send(command, R"({"GameReleaseKey":"steam_7"})"), HasSubstr(line));
    EXPECT_TRUE(recorder_.actions.empty());
  }
  EXPECT_THAT(send("PreviewBuild", R"({"gameReleaseKey":"steam_7","buildId":"abc"})"),
              HasSubstr("'PreviewBuild' command is not supported for non-ZARN games."));
  EXPECT_THAT(send("PreviewBuildsList", R"({"gameReleaseKey":"steam_7"})"),
              HasSubstr("'PreviewBuildsList' command is not supported for non-ZARN games."));
  EXPECT_THAT(send("ShowFolder", R"({"gameReleaseKey":"steam_7","folderType":"installation"})"),
              HasSubstr("Message 'ShowFolder' does not support other platforms than zarn at the moment."));
  EXPECT_THAT(send("ImportFolder", R"({"gameReleaseKey":"steam_7","gameTitle":"T"})"),
              HasSubstr("Message 'ImportFolder' does not support other platforms than zarn!"));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(GameCommands, MissingOrBadKeysPublishNothing) {
  for (const std::string command :
       {"StartInstallationFlow", "UninstallGame", "Verify", "CheckForUpdates", "StartGameUpdate", "DownloadCloudSaves",
        "DownloadGoodies", "InstallGame", "EulaResponse"}) {
    SCOPED_TRACE(command);
    EXPECT_THAT(send(command, "{}"), HasSubstr("Received malformed JSON (no 'GameReleaseKey' object)."));
  }
  EXPECT_THAT(send("GameFocused", "{}"),
              HasSubstr("Received malformed JSON for GameFocused command (no 'gameReleaseKey' object)."));
  for (const std::string command : {"AbortCurrentTask", "RetryCloudSync", "PreviewBuild", "ApplyGameSettings"})
    EXPECT_THAT(send(command, "{}"), HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
  EXPECT_THAT(send("Verify", R"({"GameReleaseKey":"zarn"})"),
              HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
  EXPECT_THAT(send("Verify", ""), HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(GameCommands, UninstallReadsRemoveSavesOnlyForTheStore) {
  const std::vector<std::pair<std::string, bool>> cases{
      {R"({"GameReleaseKey":"zarn_1"})", false},
      {R"({"GameReleaseKey":"zarn_1","RemoveSaves":null})", false},
      {R"({"GameReleaseKey":"zarn_1","RemoveSaves":true})", true},
      {R"({"GameReleaseKey":"zarn_1","RemoveSaves":false})", false},
  };
  for (const auto& [arguments, removeSaves] : cases) {
    SCOPED_TRACE(arguments);
    send("UninstallGame", arguments);
    EXPECT_EQ(recorder_.only<communication::ZarnUninstallGameAction>().removeSaves(), removeSaves);
  }
  send("UninstallGame", R"({"GameReleaseKey":"epic_x","RemoveSaves":true})");
  EXPECT_EQ(recorder_.only<external_platforms::ExternalUninstallGameAction>().key(), GameReleaseKey("epic_x"));
}

TEST_F(GameCommands, LaunchPlayTaskForEveryPlatform) {
  send("LaunchPlayTask", R"({"GameReleaseKey":"steam_7"})");
  const auto& plain = recorder_.only<communication::LaunchPlayTaskAction>();
  EXPECT_EQ(plain.key(), GameReleaseKey("steam_7"));
  EXPECT_FALSE(plain.playTaskIndex());
  EXPECT_FALSE(plain.launchParameters());

  send("LaunchPlayTask", R"({"GameReleaseKey":"zarn_1","PlayTaskId":"3"})");
  EXPECT_EQ(recorder_.only<communication::LaunchPlayTaskAction>().playTaskIndex(), 3u);
  send("LaunchPlayTask", R"({"GameReleaseKey":"zarn_1","PlayTaskId":null})");
  EXPECT_FALSE(recorder_.only<communication::LaunchPlayTaskAction>().playTaskIndex());

  for (const std::string& arguments : {std::string(R"({"GameReleaseKey":"zarn_1","PlayTaskId":0})"),
                                       std::string(R"({"GameReleaseKey":"zarn_1","PlayTaskId":-2})"), std::string()}) {
    SCOPED_TRACE(arguments);
    const auto lines = send("LaunchPlayTask", arguments);
    EXPECT_THAT(lines, HasSubstr("Failed to parse 'LaunchPlayTask' message, error "));
    EXPECT_THAT(lines, Not(HasSubstr("MessageFromBrowserDispatcher failed")));
    EXPECT_TRUE(recorder_.actions.empty());
  }
}

TEST_F(GameCommands, InstallAndEulaCallTheCreatorsCallbacks) {
  const auto silent = send("InstallGame", R"({"GameReleaseKey":"zarn_1"})");
  EXPECT_THAT(silent, Not(HasSubstr("[Warning]")));
  EXPECT_THAT(silent, Not(HasSubstr("[Error]")));
  std::vector<std::string> calls;
  handler_.registerCommandHandlerForZarnProducts("EulaResponse", [&](PageArguments) { calls.push_back("first"); });
  handler_.registerCommandHandlerForZarnProducts("EulaResponse", [&](PageArguments arguments) {
    calls.push_back(arguments->getValue<std::string>("GameReleaseKey"));
  });
  send("EulaResponse", R"({"GameReleaseKey":"any text"})");
  EXPECT_EQ(calls, (std::vector<std::string>{"any text"}));
  handler_.registerCommandHandlerForZarnProducts("InstallGame", PageCallback());
  EXPECT_THAT(send("InstallGame", R"({"GameReleaseKey":"zarn_1"})"),
              HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
}

TEST_F(GameCommands, FoldersAndImports) {
  send("ShowFolder", R"({"gameReleaseKey":"zarn_5","folderType":"screenshots"})");
  EXPECT_EQ(recorder_.only<communication::ZarnShowGameFolderAction>().folderType(),
            client_base::FolderType::screenshots);
  EXPECT_THAT(send("ShowFolder", R"({"gameReleaseKey":"zarn_5","folderType":"Installation"})"),
              HasSubstr("Message 'ShowFolder' does not contain either 'gameReleaseKey' or 'folderType' argument! "));
  EXPECT_TRUE(recorder_.actions.empty());

  send("ImportFolder", R"({"gameReleaseKey":"zarn_5","gameTitle":"Hero"})");
  EXPECT_EQ(recorder_.only<communication::ZarnImportFolderAction>().folder(), "Hero");
  EXPECT_THAT(send("ImportFolder", R"({"gameReleaseKey":"zarn_5"})"),
              HasSubstr("Message 'ImportFolder' does not contain 'gameReleaseKey' argument! "));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(GameCommands, CheckForUpdatesNeedsForceForTheStore) {
  send("CheckForUpdates", R"({"GameReleaseKey":"zarn_5","Force":true})");
  EXPECT_TRUE(recorder_.only<communication::ZarnCheckForGameUpdateAction>().force());
  EXPECT_THAT(send("CheckForUpdates", R"({"GameReleaseKey":"zarn_5"})"),
              HasSubstr("Failed to locate JSON field 'Force'. CheckForUpdates"));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(GameCommands, DownloadGoodiesKeepsStoreGoodiesInOrder) {
  const auto lines = send("DownloadGoodies", R"({"GameReleaseKey":"steam_1","Goodies":[)"
                                             R"({"GameReleaseKey":"zarn_10","GoodyId":"a"},)"
                                             R"({"GameReleaseKey":"gog_3","GoodyId":"b"},)"
                                             R"({"GameReleaseKey":"zarn_11"},)"
                                             R"(7,)"
                                             R"({"GameReleaseKey":"zarn_12","GoodyId":"c"}]})");
  const auto& action = recorder_.only<DownloadGoodiesAction>();
  EXPECT_EQ(action.key(), GameReleaseKey("steam_1"));
  EXPECT_EQ(action.goodies(), (std::vector<client_base::ExtrasId>{{fundamentals::ProductId("10"), "a"},
                                                                  {fundamentals::ProductId("12"), "c"}}));
  EXPECT_THAT(lines, HasSubstr("Skipping goody download request for 'b (gog_3)'."));
  EXPECT_THAT(lines, HasSubstr("Failed to extract download goody information. Failed to locate JSON field 'GoodyId'"));

  send("DownloadGoodies", R"({"GameReleaseKey":"zarn_1","Goodies":[]})");
  EXPECT_TRUE(recorder_.only<DownloadGoodiesAction>().goodies().empty());
  EXPECT_THAT(send("DownloadGoodies", R"({"GameReleaseKey":"zarn_1"})"),
              HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
  EXPECT_TRUE(recorder_.actions.empty());
}

TEST_F(GameCommands, PreviewBuildsAndTheirPasswords) {
  send("PreviewBuild", R"({"gameReleaseKey":"zarn_5","buildId":null,"branch":"beta","branchPassword":"pw1secret"})");
  const auto& unpinned = recorder_.only<communication::PreviewBuildAction>();
  EXPECT_FALSE(unpinned.buildId());
  EXPECT_EQ(unpinned.branch(), "beta");
  EXPECT_EQ(unpinned.branchPassword(), "pw1secret");
  for (const std::string buildId : {"123", R"("123")", R"("123abc")"}) {
    send("PreviewBuild", R"({"gameReleaseKey":"zarn_5","buildId":)" + buildId + "}");
    EXPECT_EQ(recorder_.only<communication::PreviewBuildAction>().buildId(), 123u);
  }
  const auto lines =
      send("PreviewBuild", R"({"gameReleaseKey":"zarn_5","buildId":"abc","branchPassword":"pw2secret"})");
  EXPECT_TRUE(recorder_.actions.empty());
  EXPECT_THAT(lines, Not(HasSubstr("pw2secret")));

  send("PreviewBuildsList", R"({"gameReleaseKey":"zarn_5","branchPassword":"pw3secret"})");
  EXPECT_EQ(recorder_.only<communication::PreviewBuildsListAction>().branchPassword(), "pw3secret");
}

TEST_F(GameCommands, ApplyGameSettingsForAStoreRelease) {
  send("ApplyGameSettings", R"({"gameReleaseKey":"zarn_9"})");
  const auto& bare = recorder_.only<ApplyGameSettingsAction>();
  EXPECT_EQ(bare.key(), GameReleaseKey("zarn_9"));
  EXPECT_EQ(bare.userId(), signedInUser);
  EXPECT_FALSE(bare.buildId() || bare.branch() || bare.branchPassword() || bare.overlayEnabled() ||
               bare.cloudStorageEnabled() || bare.autoUpdatesEnabled() || bare.playTasksEnabled() || bare.language() ||
               bare.dlcs() || bare.playTasks());

  send("ApplyGameSettings",
       R"({"gameReleaseKey":"zarn_9","buildId":null,"branch":"","branchPassword":null,)"
       R"("overlayEnabled":false,"cloudStorageEnabled":true,"autoUpdatesEnabled":true,)"
       R"("playTasksEnabled":false,"language":"de-DE","dlcs":["zarn_2","zarn_1"],"playTasks":[]})");
  const auto& full = recorder_.only<ApplyGameSettingsAction>();
  ASSERT_TRUE(full.buildId() && full.branch() && full.branchPassword());
  EXPECT_FALSE(*full.buildId());
  EXPECT_EQ(*full.branch(), std::string());
  EXPECT_FALSE(*full.branchPassword());
  EXPECT_EQ(full.overlayEnabled(), false);
  EXPECT_EQ(full.cloudStorageEnabled(), true);
  EXPECT_EQ(full.autoUpdatesEnabled(), true);
  EXPECT_EQ(full.playTasksEnabled(), false);
  EXPECT_EQ(full.language()->code(), "de-DE");
  EXPECT_EQ(full.dlcs(), (std::vector<GameReleaseKey>{GameReleaseKey("zarn_2"), GameReleaseKey("zarn_1")}));
  EXPECT_TRUE(full.playTasks() && full.playTasks()->empty());

  for (const std::string buildId : {"123", R"("123")"}) {
    send("ApplyGameSettings", R"({"gameReleaseKey":"zarn_9","buildId":)" + buildId + "}");
    EXPECT_EQ(recorder_.only<ApplyGameSettingsAction>().buildId(), fundamentals::Optional<std::uint64_t>(123));
  }
}

TEST_F(GameCommands, ApplyGameSettingsPlayTasks) {
  send("ApplyGameSettings", R"({"gameReleaseKey":"zarn_9","playTasks":[)"
                            R"({"id":2,"type":"Custom","isPrimary":true,"executablePath":"/bin/game","label":null},)"
                            R"({"id":"2","type":"BuiltIn","isPrimary":false},)"
                            R"({"id":1,"type":"BuiltInPrimary","isPrimary":false,"commandLineArguments":5}]})");
  const auto& tasks = *recorder_.only<ApplyGameSettingsAction>().playTasks();
  ASSERT_EQ(tasks.size(), 2u);
  for (const auto& task : tasks) {
    EXPECT_EQ(task.userId(), signedInUser);
    if (task.order() == 2) {
      EXPECT_EQ(task.type(), sql_fundamentals::PlayTaskType::Custom);
      EXPECT_TRUE(task.isPrimary());
      EXPECT_EQ(task.executablePath(), "/bin/game");
      EXPECT_FALSE(task.label());
    } else {
      EXPECT_EQ(task.commandLineArgs(), "5");
    }
  }

  for (const std::string bad :
       {R"("playTasks":{})", R"("playTasks":[{"id":1,"type":"Custom","isPrimary":"true"}])",
        R"("playTasks":[{"id":1,"type":"custom","isPrimary":true}])",
        R"("playTasks":[{"type":"Custom","isPrimary":true}])", R"("playTasks":[3])", R"("overlayEnabled":null)",
        R"("buildId":"abc")", R"("language":"xx-XX")", R"("dlcs":["zarn"])"}) {
    SCOPED_TRACE(bad);
    EXPECT_THAT(send("ApplyGameSettings", R"({"gameReleaseKey":"zarn_9",)" + bad + "}"),
                HasSubstr("MessageFromBrowserDispatcher failed parsing JSON from browser"));
    EXPECT_TRUE(recorder_.actions.empty());
  }
}

TEST_F(GameCommands, ApplyGameSettingsForAnotherPlatformCarriesOnlyPlayTasks) {
  send("ApplyGameSettings", R"({"gameReleaseKey":"steam_3","playTasksEnabled":true,"buildId":"abc",)"
                            R"("playTasks":[{"id":4,"type":"Custom","isPrimary":false}]})");
  const auto& action = recorder_.only<external_platforms::ExternalApplyGameSettingsAction>();
  EXPECT_EQ(action.key(), GameReleaseKey("steam_3"));
  EXPECT_EQ(action.userId(), signedInUser);
  EXPECT_EQ(action.playTasksEnabled(), true);
  ASSERT_EQ(action.playTasks()->size(), 1u);
  EXPECT_EQ(action.playTasks()->begin()->order(), 4u);
}

TEST(ApplyGameSettingsBuilder, BuildsCopiesOrMovesItsFields) {
  auto builder = ApplyGameSettingsAction::newBuilder(GameReleaseKey("zarn_1"));
  builder.setUserId(5).setBranch(fundamentals::Optional<std::string>("beta")).setOverlayEnabled(true);
  const auto first = builder.build();
  const auto second = builder.build();
  EXPECT_EQ(first.branch(), second.branch());
  EXPECT_EQ(second.overlayEnabled(), true);
  builder.setOverlayEnabled(fundamentals::nullopt);
  EXPECT_FALSE(builder.build().overlayEnabled());

  const auto moved = std::move(builder).build();
  EXPECT_EQ(moved.branch(), first.branch());
  EXPECT_EQ(moved.userId(), 5u);
  const auto emptied = builder.build();
  EXPECT_FALSE(emptied.branch());

  auto source = first;
  const ApplyGameSettingsAction target(std::move(source));
  EXPECT_EQ(target.branch(), first.branch());
  EXPECT_FALSE(source.branch());
  EXPECT_FALSE(source.overlayEnabled());
}

}  // namespace
}  // namespace tavrel::frontend_communication
