#include "user_library/activity_request_scheduler.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "authentication/online_state_monitor.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/account_actions.h"
#include "communication/send_command_error_message_action.h"
#include "fundamentals/constants.h"
#include "games_db_data/release_properties.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/operation_executor.h"
#include "sql_fundamentals/database_stream.h"
#include "tests/support/temporary_root.h"
#include "user_library/user_library_actions.h"
#include "website_data/friends_recent_play_sessions.h"

namespace tavrel::user_library {
namespace {

using namespace std::chrono_literals;
using backend_apis::testing_support::BackendApiTest;
using backend_apis::testing_support::testUserId;
using fundamentals::GameReleaseKey;
using product_storage::tavrel_db::TavrelDb;
using Reason = ActivityFeedResponse::Reason;
using test_support::CannedResponse;
using website_data::FriendsRecentPlaySessions;

TAVREL_QT_APPLICATION_FOR_TESTS();

class FixedClock final : public fundamentals::SystemClock {
public:
  time_point now() const override { return at; }
  time_point at = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
};

// The page's answers, cloned in delivery order.
class AnswerRecorder : public communication::ActionMonitor {
public:
  void handleAction(const communication::Action& action) override {
    if (dynamic_cast<const ActivityFeedRetrievedAction*>(&action) ||
        dynamic_cast<const FriendsRecentPlaySessionsRetrievedAction*>(&action) ||
        dynamic_cast<const communication::SendCommandErrorMessageAction*>(&action)) {
      answers.push_back(action.clone());
    }
  }
  template <typename Concrete>
  const Concrete* last() const {
    return answers.empty() ? nullptr : dynamic_cast<const Concrete*>(answers.back().get());
  }
  std::vector<std::unique_ptr<communication::Action>> answers;
};

class ActivityRequestSchedulerTest : public BackendApiTest {
protected:
  ActivityRequestSchedulerTest() {
    removeDatabase();
    product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
    TavrelDb db("test");
    db.session() << games_db_data::OriginalGameLink(linked_, games_db_data::GameId("g1"));
    authentication::OnlineStateMonitor::instance().initialize(true);
    authentication::OnlineStateMonitor::instance().handleSignInSuccess();
  }
  ~ActivityRequestSchedulerTest() override {
    executor_.shutdown();
    std::filesystem::remove(fundamentals::constants::globalConfigurationFilePath());
    removeDatabase();
  }

  static void removeDatabase() {
    const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
  }

  // Publishes `action` and turns the bus and the executor until one more answer arrived.
  template <typename Request, typename... Args>
  void ask(Args&&... args) {
    const auto before = recorder_.answers.size();
    publisher_.publishAction<Request>(std::forward<Args>(args)...);
    ASSERT_TRUE(http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          executor_.runConsumers();
          return recorder_.answers.size() > before || executor_.empty();
        },
        60s));
    communication::ClientMonitorRegistry::Instance().serviceCalls();
  }

  static FriendsRecentPlaySessions cachedSessions(std::uint64_t userId) {
    TavrelDb db("test");
    FriendsRecentPlaySessions row(userId);
    db.session() >> row;
    return row;
  }

  static void cache(const FriendsRecentPlaySessions& row) {
    TavrelDb db("test");
    db.session() << row;
  }

  const GameReleaseKey linked_{"steam_730"};
  const std::string feedPath_ = "/api/v1/activities/users/7/games/g1";
  const std::string sessionsPath_ = "/users/7/friends_recently_played";
  FixedClock clock_;
  scheduling::OperationExecutor executor_{"Activity", 2};
  ActivityRequestScheduler scheduler_{*manager_, executor_, clock_};
  AnswerRecorder recorder_;
  communication::ActionPublisher publisher_;
};

TEST_F(ActivityRequestSchedulerTest, FeedAnswersReachThePageForSuccessFailureOfflineAndErrors) {
  backend_.route("GET", feedPath_, CannedResponse{.body = R"({"items":[]})"});
  ask<RetrieveActivityFeedAction>(linked_, std::string("p1"));
  const auto* success = recorder_.last<ActivityFeedRetrievedAction>();
  ASSERT_NE(nullptr, success);
  EXPECT_EQ(Reason::Success, success->response().reason);
  EXPECT_EQ(linked_, success->response().key);
  EXPECT_EQ(std::string(R"({"items":[]})"), success->response().content);
  EXPECT_EQ("after=p1", onlyRequest(feedPath_).query);

  backend_.route("GET", feedPath_, CannedResponse{.status = 500});
  ask<RetrieveActivityFeedAction>(linked_, fundamentals::nullopt);
  ASSERT_NE(nullptr, recorder_.last<ActivityFeedRetrievedAction>());
  EXPECT_EQ(Reason::Unknown, recorder_.last<ActivityFeedRetrievedAction>()->response().reason);
  EXPECT_EQ(500, recorder_.last<ActivityFeedRetrievedAction>()->response().responseCode);

  // The game of an unlinked release comes from the games database; its failure is an error.
  backend_.route("GET", "/releases/steam/999", CannedResponse{.status = 500});
  ask<RetrieveActivityFeedAction>(GameReleaseKey("steam_999"), fundamentals::nullopt);
  ASSERT_NE(nullptr, recorder_.last<ActivityFeedRetrievedAction>());
  EXPECT_EQ(Reason::Unknown, recorder_.last<ActivityFeedRetrievedAction>()->response().reason);
  EXPECT_EQ(GameReleaseKey("steam_999"), recorder_.last<ActivityFeedRetrievedAction>()->response().key);
  EXPECT_FALSE(recorder_.last<ActivityFeedRetrievedAction>()->response().responseCode);

  authentication::OnlineStateMonitor::instance().initialize(false);
  backend_.clearRequests();
  ask<RetrieveActivityFeedAction>(linked_, fundamentals::nullopt);
  ASSERT_NE(nullptr, recorder_.last<ActivityFeedRetrievedAction>());
  EXPECT_EQ(Reason::Aborted, recorder_.last<ActivityFeedRetrievedAction>()->response().reason);
  EXPECT_TRUE(backend_.requests(feedPath_).empty());
  EXPECT_EQ(4u, recorder_.answers.size());
}

TEST_F(ActivityRequestSchedulerTest, CachedSessionsAreReusedUpToTheMaximumAge) {
  backend_.route("GET", sessionsPath_, CannedResponse{.body = R"({"fresh":true})"});
  struct Case {
    const char* config;
    std::chrono::seconds age;
    bool refetched;
  };
  const std::vector<Case> cases{
      {nullptr, 900s, false},
      {nullptr, 901s, true},
      {R"({"friendsRecentPlaySessionsCacheMaxAge": 0})", 10'000'000s, false},
      {R"({"friendsRecentPlaySessionsCacheMaxAge": 60})", 61s, true},
  };
  for (const auto& entry : cases) {
    const auto configFile = fundamentals::constants::globalConfigurationFilePath();
    std::filesystem::remove(configFile);
    if (entry.config) test_support::writeTextFile(configFile, entry.config);
    const FriendsRecentPlaySessions old(testUserId, R"({"old":true})",
                                        std::chrono::floor<std::chrono::seconds>(clock_.at) - entry.age);
    cache(old);
    backend_.clearRequests();
    ask<communication::RetrieveFriendsRecentPlaySessionsAction>();
    const auto* answer = recorder_.last<FriendsRecentPlaySessionsRetrievedAction>();
    ASSERT_NE(nullptr, answer) << entry.age.count();
    EXPECT_EQ(entry.refetched ? R"({"fresh":true})" : R"({"old":true})", answer->friendsRecentPlaySessions())
        << entry.age.count();
    EXPECT_EQ(entry.refetched ? 1u : 0u, backend_.requests(sessionsPath_).size()) << entry.age.count();
    const auto expectedRow = entry.refetched
                                 ? FriendsRecentPlaySessions(testUserId, R"({"fresh":true})",
                                                             std::chrono::floor<std::chrono::seconds>(clock_.at))
                                 : old;
    EXPECT_EQ(expectedRow, cachedSessions(testUserId)) << entry.age.count();
  }
}

TEST_F(ActivityRequestSchedulerTest, EachUserHasARowOfTheirOwn) {
  const FriendsRecentPlaySessions first(testUserId, R"({"user":7})",
                                        std::chrono::floor<std::chrono::seconds>(clock_.at));
  cache(first);
  signIn(8);
  backend_.route("GET", "/users/8/friends_recently_played", CannedResponse{.body = R"({"user":8})"});
  ask<communication::RetrieveFriendsRecentPlaySessionsAction>();
  ASSERT_NE(nullptr, recorder_.last<FriendsRecentPlaySessionsRetrievedAction>());
  EXPECT_EQ(R"({"user":8})", recorder_.last<FriendsRecentPlaySessionsRetrievedAction>()->friendsRecentPlaySessions());
  EXPECT_EQ(first, cachedSessions(testUserId));
  EXPECT_EQ(R"({"user":8})", cachedSessions(8).content());
}

TEST_F(ActivityRequestSchedulerTest, AFailedFetchIsACommandErrorAndNobodySignedInGetsNothing) {
  backend_.route("GET", sessionsPath_, CannedResponse{.status = 403});
  ask<communication::RetrieveFriendsRecentPlaySessionsAction>();
  const auto* error = recorder_.last<communication::SendCommandErrorMessageAction>();
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("FriendsRecentPlaySessions", error->requestedCommand());
  EXPECT_EQ(0u, error->requestedArguments().size());
  EXPECT_FALSE(error->error().empty());
  EXPECT_EQ(1u, recorder_.answers.size());

  signOut();
  backend_.clearRequests();
  ask<communication::RetrieveFriendsRecentPlaySessionsAction>();
  EXPECT_EQ(1u, recorder_.answers.size());
  EXPECT_TRUE(backend_.requests(sessionsPath_).empty());
}

}  // namespace
}  // namespace tavrel::user_library
