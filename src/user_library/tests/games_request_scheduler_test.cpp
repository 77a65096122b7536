#include "user_library/games_request_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "tests/support/log_capture.h"
#include "user_library/user_library_actions.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::BackendApiTest;
using games_db_data::GameId;
using test_support::CannedResponse;
using testing::HasSubstr;

TAVREL_QT_APPLICATION_FOR_TESTS();

// The page's answers, one line each: "query Witcher: g1,g2", "byId g1=One,missing=null".
class PageAnswers : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const SendGamesDataForQueryAction& action) override {
    std::vector<std::string> ids;
    for (const auto& game : action.gamesData()) ids.push_back(game.backendId().value_or(GameId()).str());
    lines.push_back(fmt::format("query {}: {}", action.queriedTitle(), fmt::join(ids, ",")));
  }
  void visit(const SendGamesDataByIdAction& action) override {
    std::vector<std::string> entries;
    for (const auto& [id, game] : action.games()) {
      entries.push_back(fmt::format("{}={}", id, game ? game->title().value_or("") : "null"));
    }
    lines.push_back(fmt::format("byId {}", fmt::join(entries, ",")));
  }
  std::vector<std::string> lines;
};

class RequestCounter : public internals::GamesRequestMonitor {
public:
  void handleSearchGameData(const std::string& title) override { titles.push_back(title); }
  void handleGetGamesDataById(const std::vector<GameId>& ids) override { idLists.push_back(ids); }
  std::vector<std::string> titles;
  std::vector<std::vector<GameId>> idLists;
};

std::string gameText(const std::string& id, const std::string& title) {
  return R"({"id": ")" + id + R"(", "title": {"*": ")" + title + R"("}})";
}

class GamesRequestSchedulerTest : public BackendApiTest {
protected:
  bool runUntil(const std::function<bool()>& done) {
    return http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          scheduler_->processData();
          return done();
        },
        std::chrono::seconds(60));
  }

  std::unique_ptr<GamesRequestScheduler> scheduler_ = std::make_unique<GamesRequestScheduler>(*manager_);
  PageAnswers answers_;
  internals::GamesRequestPublisher publisher_;
};

TEST_F(GamesRequestSchedulerTest, SearchesAndLookupsReachThePageAsActions) {
  backend_.route("GET", "/games", [](const test_support::RecordedRequest& request) {
    return CannedResponse{.body = request.query == "title=none"
                                      ? R"({"items": []})"
                                      : R"({"items": [)" + gameText("g1", "One") + "," + gameText("g2", "Two") + "]}"};
  });
  backend_.route("GET", "/games/g1", CannedResponse{.body = gameText("g1", "One")});
  publisher_.publishSearchGameDataRequest("Witcher");
  publisher_.publishSearchGameDataRequest("none");
  publisher_.publishGetGamesDataById({GameId("g1"), GameId("missing")});
  ASSERT_TRUE(runUntil([&] { return answers_.lines.size() == 3; }));
  EXPECT_THAT(answers_.lines,
              testing::UnorderedElementsAre("query Witcher: g1,g2", "query none: ", "byId g1=One,missing=null"));
}

TEST_F(GamesRequestSchedulerTest, AFailedRequestIsLoggedAndThePageGetsNothing) {
  test_support::LogCapture log;
  backend_.route("GET", "/games", CannedResponse{.status = 403});
  backend_.route("GET", "/games/g1", CannedResponse{.body = gameText("g1", "One")});
  publisher_.publishSearchGameDataRequest("Forbidden");
  ASSERT_TRUE(runUntil([&] {
    return log.lines().find("There was an exception while querying for 'Forbidden' from Games DB") != std::string::npos;
  }));
  // A later request is still served.
  publisher_.publishGetGamesDataById({GameId("g1")});
  ASSERT_TRUE(runUntil([&] { return !answers_.lines.empty(); }));
  EXPECT_THAT(answers_.lines, testing::ElementsAre("byId g1=One"));
}

TEST_F(GamesRequestSchedulerTest, DestroyingTheSchedulerAbortsARunningSearch) {
  backend_.route("GET", "/games", CannedResponse{.body = R"({"items": []})", .delay = std::chrono::seconds(30)});
  publisher_.publishSearchGameDataRequest("Slow");
  ASSERT_TRUE(runUntil([&] { return !backend_.requests("/games").empty(); }));
  const auto started = std::chrono::steady_clock::now();
  scheduler_.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  EXPECT_TRUE(answers_.lines.empty());
}

TEST(GamesRequestPublisherTest, RequestsReachEveryGamesRequestMonitorAndNothingElse) {
  internals::GamesRequestPublisher publisher;
  publisher.publishSearchGameDataRequest("dropped");
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  RequestCounter first;
  RequestCounter second;
  PageAnswers unrelated;
  publisher.publishSearchGameDataRequest("");
  publisher.publishGetGamesDataById({});
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  for (const auto* monitor : {&first, &second}) {
    EXPECT_EQ(std::vector<std::string>{""}, monitor->titles);
    EXPECT_EQ(std::vector<std::vector<GameId>>{{}}, monitor->idLists);
  }
  EXPECT_TRUE(unrelated.lines.empty());
}

}  // namespace
}  // namespace tavrel::user_library
