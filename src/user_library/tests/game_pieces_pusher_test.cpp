#include "user_library/game_pieces_pusher.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "tests/support/log_capture.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {
namespace {

using backend_apis::testing_support::BackendApiTest;
using fundamentals::GameReleaseKey;
using test_support::CannedResponse;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class GamePiecesPusherTest : public BackendApiTest {
protected:
  GamePiecesPusherTest() {
    QObject::connect(&pusher, &GamePiecesPusher::releasesDataUpdateSuccess,
                     [this](const ReleaseKeys& keys) { outcomes.push_back("updated " + joined(keys)); });
    QObject::connect(&pusher, &GamePiecesPusher::releasesDataUpdateFailure,
                     [this](const ReleaseKeys& keys) { outcomes.push_back("update failed " + joined(keys)); });
    QObject::connect(&pusher, &GamePiecesPusher::imagesUpdateSuccess, [this](const ReleaseKeys& keys, auto image) {
      outcomes.push_back("image " + std::to_string(static_cast<int>(image)) + " deleted " + joined(keys));
    });
  }

  static std::string joined(const ReleaseKeys& keys) {
    std::string text;
    for (const auto& key : keys) text += (text.empty() ? "" : ",") + key.str();
    return text;
  }
  static std::unique_ptr<GamePiece> title(const std::string& key, const std::string& text) {
    auto piece = std::make_unique<TitleGamePiece>(GameReleaseKey(key), 7);
    piece->setValue(text);
    return piece;
  }
  static std::unique_ptr<GamePiece> summary(const std::string& key, const std::string& text) {
    auto piece = std::make_unique<SummaryGamePiece>(GameReleaseKey(key), 7);
    piece->setValue(text);
    return piece;
  }
  std::string onlyBody(const std::string& method, const std::string& path) {
    const auto requests = backend_.requests(path);
    EXPECT_EQ(requests.size(), 1u) << path;
    if (requests.empty()) return "";
    EXPECT_EQ(requests.front().method, method);
    return requests.front().body;
  }

  GamePiecesPusher pusher{*manager_, abort_};
  std::vector<std::string> outcomes;
};

TEST_F(GamePiecesPusherTest, AGroupAndSingleOverridesInOnePushAreAllSent) {
  backend_.route("PUT", "/users/7/external_releases", CannedResponse{.status = 204});
  backend_.route("PUT", "/users/7/platforms/epic/external_releases/3", CannedResponse{.status = 204});
  backend_.route("DELETE", "/users/7/external_releases_images/square_icon", CannedResponse{.status = 204});
  backend_.route("DELETE", "/users/7/platforms/epic/external_releases/3/background", CannedResponse{.status = 204});
  GamePiecesCollection pieces;
  pieces.add(title("steam_1", "Group title"));
  pieces.add(summary("epic_3", "Own summary"));
  const OverridesToUnset unset = {{GameReleaseKey("steam_1"), {{"images", {"squareIcon"}}}},
                                  {GameReleaseKey("epic_3"), {{"images", {"background"}}}}};
  run([&] { pusher.push(pieces, {GameReleaseKey("steam_1"), GameReleaseKey("steam_2")}, unset); });

  EXPECT_EQ(onlyBody("PUT", "/users/7/external_releases"),
            R"({"data":{"title":{"source":"manual","value":"Group title"}},"release_per_platform_ids":[)"
            R"({"external_id":"1","platform_id":"steam"},{"external_id":"2","platform_id":"steam"}]})");
  EXPECT_EQ(onlyBody("PUT", "/users/7/platforms/epic/external_releases/3"),
            R"({"summary":{"source":"manual","value":"Own summary"}})");
  onlyBody("DELETE", "/users/7/external_releases_images/square_icon");
  onlyBody("DELETE", "/users/7/platforms/epic/external_releases/3/background");
  EXPECT_THAT(outcomes, ElementsAre("updated steam_1,steam_2", "image 2 deleted steam_1,steam_2", "updated epic_3",
                                    "image 0 deleted epic_3"));
}

TEST_F(GamePiecesPusherTest, SingleReleasesGoOnAfterAFailureAndUnsetsFollowTheirHandlers) {
  backend_.route("PUT", "/users/7/platforms/epic/external_releases/1", CannedResponse{.status = 500});
  backend_.route("PUT", "/users/7/platforms/epic/external_releases/2", CannedResponse{.status = 204});
  GamePiecesCollection pieces;
  pieces.add(title("epic_1", "First"));
  const OverridesToUnset unset = {
      {GameReleaseKey("epic_2"), {{"meta", {"genres", "releaseDate", "nonsense"}}, {"myPlayTime", {}}}}};
  test_support::LogCapture log;
  run([&] { pusher.push(pieces, {}, unset); });

  EXPECT_EQ(onlyBody("PUT", "/users/7/platforms/epic/external_releases/2"), R"({"genres":null,"release_dates":null})");
  EXPECT_THAT(outcomes, ElementsAre("update failed epic_1", "updated epic_2"));
  EXPECT_THAT(log.lines(), HasSubstr("Pushing game pieces for 'epic_1' failed:"));
  EXPECT_THAT(log.lines(), HasSubstr("Unknown piece id for unsetting overrides: myPlayTime."));
}

TEST_F(GamePiecesPusherTest, AnAbortedTaskSendsNothing) {
  GamePiecesCollection pieces;
  pieces.add(title("epic_1", "First"));
  PushGamePiecesTask task(*manager_, std::move(pieces), {}, {});
  PushGamePiecesTask other(*manager_, {}, {}, {});
  EXPECT_NE(task.scheduledTaskId(), other.scheduledTaskId());
  EXPECT_EQ(task.subSystemId(), scheduling::SubSystemId::gamePieces);
  task.abort(fundamentals::AbortReason::ClientShutdown);
  test_support::LogCapture log;
  run([&] { task.doWorkImpl(); });
  EXPECT_EQ(backend_.requestCount(), 0u);
  EXPECT_THAT(log.lines(),
              HasSubstr("Setting overrides for 1 game piece(s) and unsetting overrides for 0 game piece(s)."));
  EXPECT_THAT(log.lines(), HasSubstr("Setting and unsetting overrides finished."));
}

}  // namespace
}  // namespace tavrel::user_library::internals
