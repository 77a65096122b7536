#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/tavrel_common/gameplay_http_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/tavrel_common/tests/backend_client_test.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "tests/support/test_backend.h"

namespace tavrel::common {
namespace {

using test_support::CannedResponse;
using test_support::RecordedRequest;
using test_support::TestBackend;
using zarn::FailureReason;

std::string Reason(FailureReason reason) { return " reason " + std::to_string(static_cast<int>(reason)); }

class Outcomes : public IGameplayGetUserStatsListener,
                 public IGameplayUpdateUserStatListener,
                 public IGameplayDeleteUserStatsListener,
                 public IGameplayGetGlobalStatsListener,
                 public IGameplayGetUserAchievementsListener,
                 public IGameplayUnlockUserAchievementListener,
                 public IGameplayClearUserAchievementListener,
                 public IGameplayDeleteUserAchievementsListener,
                 public IGameplayGetUserTimePlayedListener,
                 public IGameplayCreateLeaderboardListener,
                 public IGameplayGetLeaderboardsListener,
                 public IGameplayGetLeaderboardEntriesListener,
                 public IGameplaySetLeaderboardScoreListener {
public:
  void OnGetUserStatsSuccess(const UserID& user, const SharedUserStatMap& stats) override {
    Add("stats of " + user.ToString() + ": " + std::to_string(stats->size()));
  }
  void OnGetUserStatsFailure(const UserID& user, FailureReason reason) override {
    Add("stats of " + user.ToString() + " failed" + Reason(reason));
  }
  void OnUpdateUserStatSuccess(const UserStatID& stat) override { Add("updated " + stat.ToString()); }
  void OnUpdateUserStatFailure(const UserStatID& stat, FailureReason reason) override {
    Add("update of " + stat.ToString() + " failed" + Reason(reason));
  }
  void OnDeleteUserStatsSuccess() override { Add("stats deleted"); }
  void OnDeleteUserStatsFailure(FailureReason reason) override { Add("stats deletion failed" + Reason(reason)); }
  void OnGetGlobalStatsSuccess(const GlobalStatMap& stats) override {
    Add("global stats: " + std::to_string(stats.size()));
  }
  void OnGetGlobalStatsFailure(FailureReason reason) override { Add("global stats failed" + Reason(reason)); }
  void OnGetUserAchievementsSuccess(const UserID& user,
                                    const std::shared_ptr<UserAchievementsResponse>& achievements) override {
    Add("achievements of " + user.ToString() + ": " + std::to_string(achievements->GetUserAchievementMap()->size()) +
        " in " + achievements->GetLanguage());
  }
  void OnGetUserAchievementsFailure(const UserID& user, FailureReason reason) override {
    Add("achievements of " + user.ToString() + " failed" + Reason(reason));
  }
  void OnUnlockUserAchievementSuccess(const UserAchievementID& id) override { Add("unlocked " + id.ToString()); }
  void OnUnlockUserAchievementFailure(const UserAchievementID& id, FailureReason reason) override {
    Add("unlock of " + id.ToString() + " failed" + Reason(reason));
  }
  void OnClearUserAchievementSuccess(const UserAchievementID& id) override { Add("cleared " + id.ToString()); }
  void OnClearUserAchievementFailure(const UserAchievementID& id, FailureReason reason) override {
    Add("clear of " + id.ToString() + " failed" + Reason(reason));
  }
  void OnDeleteUserAchievementsSuccess() override { Add("achievements deleted"); }
  void OnDeleteUserAchievementsFailure(FailureReason reason) override {
    Add("achievements deletion failed" + Reason(reason));
  }
  void OnGetUserTimePlayedSuccess(const UserID& user, const zarn::TimeInterval& played) override {
    Add("time of " + user.ToString() + ": " + std::to_string(played.GetMicroseconds()));
  }
  void OnGetUserTimePlayedFailure(const UserID& user, FailureReason reason) override {
    Add("time of " + user.ToString() + " failed" + Reason(reason));
  }
  void OnCreateLeaderboardSuccess(const std::string& key, const LeaderboardDefinitionID& id) override {
    Add("created " + key + " as " + id.ToString());
  }
  void OnCreateLeaderboardFailure(const std::string& key, const FailureReason& reason) override {
    Add("creation of " + key + " failed" + Reason(reason));
  }
  void OnGetLeaderboardsSuccess(const LeaderboardDefinitionMap& leaderboards) override {
    Add("leaderboards: " + std::to_string(leaderboards.size()));
  }
  void OnGetLeaderboardsFailure(FailureReason reason) override { Add("leaderboards failed" + Reason(reason)); }
  void OnGetLeaderboardEntriesSuccess(const LeaderboardDefinitionID& id, std::uint32_t total,
                                      const LeaderboardEntries& entries) override {
    Add("entries of " + id.ToString() + ": " + std::to_string(entries.size()) + " of " + std::to_string(total));
  }
  void OnGetLeaderboardEntriesFailure(const LeaderboardDefinitionID& id, FailureReason reason) override {
    Add("entries of " + id.ToString() + " failed" + Reason(reason));
  }
  void OnSetLeaderboardScoreSuccess(const LeaderboardDefinitionID& id, std::int32_t score, std::uint32_t oldRank,
                                    std::uint32_t newRank, std::uint32_t total) override {
    Add("score " + std::to_string(score) + " on " + id.ToString() + ": " + std::to_string(oldRank) + "->" +
        std::to_string(newRank) + " of " + std::to_string(total));
  }
  void OnSetLeaderboardScoreFailure(const LeaderboardDefinitionID& id, std::int32_t score,
                                    FailureReason reason) override {
    Add("score " + std::to_string(score) + " on " + id.ToString() + " failed" + Reason(reason));
  }

  std::vector<std::string> events;

private:
  void Add(const std::string& event) { events.push_back(event); }
};

// The query without the request id that every attempt draws anew.
std::string QueryOf(const RecordedRequest& request) {
  std::string query;
  std::size_t start = 0;
  while (start <= request.query.size()) {
    std::size_t end = request.query.find('&', start);
    if (end == std::string::npos) end = request.query.size();
    const std::string part = request.query.substr(start, end - start);
    if (!part.empty() && part.rfind("_zarn_request_id=", 0) != 0) query += (query.empty() ? "" : "&") + part;
    start = end + 1;
  }
  return query;
}

constexpr std::uint64_t kGameplayUserType = std::uint64_t{2} << 56;

class GameplayHttpClientTest : public testing::BackendClientTest {
protected:
  GameplayHttpClient Client(const std::string& clientId = "1234") {
    return GameplayHttpClient(root, http, zarn::ServiceEndpoint(false, "127.0.0.1", backend.port()), registry,
                              std::make_shared<StaticUserIdentityProvider>(UserID(kGameplayUserType | 5678)), clientId,
                              "pl-PL");
  }
  std::string Outcome(const std::function<void()>& call) { return BackendClientTest::Outcome(outcomes->events, call); }

  std::shared_ptr<Outcomes> outcomes = std::make_shared<Outcomes>();
};

TEST_F(GameplayHttpClientTest, EachOperationSendsItsRequest) {
  auto client = Client();
  const UserID other(kGameplayUserType | 99);
  const LeaderboardDefinitionID board(7);
  const struct {
    std::function<void()> call;
    std::string method;
    std::string path;
    std::string query;
    std::string body;
  } cases[] = {
      {[&] { client.GetUserStats(other, outcomes); }, "GET", "/clients/1234/users/99/stats", "", ""},
      {[&] { client.UpdateUserStat(UserStatID((std::uint64_t{1} << 63) + 5), -5, outcomes); }, "POST",
       "/clients/1234/users/5678/stats/9223372036854775813", "", "{\"value\":-5}\n"},
      {[&] { client.UpdateUserStat(UserStatID(1), 0.1F, outcomes); }, "POST", "/clients/1234/users/5678/stats/1", "",
       "{\"value\":0.100000001}"},
      {[&] { client.DeleteUserStats(outcomes); }, "DELETE", "/clients/1234/users/5678/stats", "", ""},
      {[&] { client.GetGlobalStats(30, outcomes); }, "GET", "/clients/1234/global_stats", "", ""},
      {[&] { client.GetUserAchievements(other, outcomes); }, "GET", "/clients/1234/users/99/achievements", "", ""},
      {[&] { client.UnlockUserAchievement(UserAchievementID(3), zarn::Time(1700000000123456), outcomes); }, "POST",
       "/clients/1234/users/5678/achievements/3", "", "{\"date_unlocked\":\"2023-11-14T22:13:20+00:00\"}\n"},
      {[&] { client.ClearUserAchievement(UserAchievementID(3), outcomes); }, "POST",
       "/clients/1234/users/5678/achievements/3", "", "{\"date_unlocked\":null}\n"},
      {[&] { client.DeleteUserAchievements(outcomes); }, "DELETE", "/clients/1234/users/5678/achievements", "", ""},
      {[&] { client.GetUserTimePlayed(other, outcomes); }, "GET", "/clients/1234/users/99/sessions", "", ""},
      {[&] {
         client.CreateLeaderboard("k", "n", LeaderboardDefinition::SORT_METHOD_ASCENDING,
                                  LeaderboardDefinition::DISPLAY_TYPE_NUMERIC, outcomes);
       },
       "POST", "/clients/1234/leaderboards", "",
       "{\"display_type\":\"numeric\",\"key\":\"k\",\"name\":\"n\",\"sort_method\":\"asc\"}\n"},
      {[&] { client.GetLeaderboards(outcomes); }, "GET", "/clients/1234/leaderboards", "", ""},
      {[&] {
         client.GetLeaderboardsByKey({"b", "a"}, outcomes);
       },
       "GET", "/clients/1234/leaderboards", "keys=a%2Cb", ""},
      {[&] { client.GetLeaderboardsByKey({}, outcomes); }, "GET", "/clients/1234/leaderboards", "keys", ""},
      {[&] { client.GetLeaderboardEntriesGlobal(board, 1, 10, outcomes); }, "GET",
       "/clients/1234/leaderboards/7/entries", "range_end=10&range_start=1", ""},
      {[&] { client.GetLeaderboardEntriesAroundUser(board, other, 2, 3, outcomes); }, "GET",
       "/clients/1234/leaderboards/7/entries", "count_after=3&count_before=2&user=99", ""},
      {[&] {
         client.GetLeaderboardEntriesForUsers(board, {UserID(kGameplayUserType | 7), UserID(kGameplayUserType | 3)},
                                              outcomes);
       },
       "GET", "/clients/1234/leaderboards/7/entries", "users=3%2C7", ""},
      {[&] { client.SetLeaderboardScore(board, 100, "", false, outcomes); }, "POST",
       "/clients/1234/users/5678/leaderboards/7", "", "{\"score\":100}\n"},
      {[&] { client.SetLeaderboardScore(board, 100, "hi?", true, outcomes); }, "POST",
       "/clients/1234/users/5678/leaderboards/7", "", "{\"details\":\"aGk_\",\"force\":true,\"score\":100}\n"},
  };
  for (const auto& entry : cases) {
    backend.clearRequests();
    Outcome(entry.call);
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 1u) << entry.path;
    const RecordedRequest& request = requests[0];
    EXPECT_EQ(request.method, entry.method) << entry.path;
    EXPECT_EQ(request.path, entry.path);
    EXPECT_EQ(QueryOf(request), entry.query) << entry.path;
    EXPECT_EQ(request.body, entry.body) << entry.path;
    EXPECT_EQ(request.header("Accept"), "application/json") << entry.path;
    EXPECT_EQ(request.header("Content-Type"), "application/json") << entry.path;
  }
  EXPECT_EQ(backend.requests("/clients/1234/users/99/achievements").size(), 0u);
  backend.clearRequests();
  Outcome([&] { client.GetUserAchievements(other, outcomes); });
  EXPECT_EQ(backend.requests()[0].header("X-Zarn-Lc"), "pl-PL");
}

TEST_F(GameplayHttpClientTest, RepliesAreReadIntoTheirRecordsAndFailuresCarryTheirReasons) {
  auto client = Client();
  const UserID me(kGameplayUserType | 5678);
  const LeaderboardDefinitionID board(7);
  const std::string stat = R"({"stat_id":"1","stat_key":"k","increment_only":false,"type":"int","value":3})";
  backend.route("GET", "/clients/1234/users/5678/stats", CannedResponse{.body = R"({"items":[)" + stat + "]}"});
  backend.route("GET", "/clients/1234/global_stats",
                CannedResponse{.body = R"({"items":[{"stat_id":"1","stat_key":"g","type":"float","value":2}]})"});
  backend.route("GET", "/clients/1234/users/5678/achievements",
                CannedResponse{.body = R"({"achievements_mode":"all","items":[]})"});
  backend.route("GET", "/clients/1234/users/5678/sessions",
                std::vector<CannedResponse>{{.body = R"({"time_sum":3600})"}, {.body = R"({"time_sum":"3600"})"}});
  backend.route("POST", "/clients/1234/leaderboards",
                std::vector<CannedResponse>{{.body = R"({"id":"42"})"}, {.body = R"({"id":42})"}});
  backend.route("GET", "/clients/1234/leaderboards", CannedResponse{.status = 404});
  backend.route("GET", "/clients/1234/leaderboards/7/entries",
                std::vector<CannedResponse>{{.body = R"({"leaderboard_entry_total_count":10,"items":[)"
                                                     R"({"rank":1,"score":5,"user_id":"3"}]})"},
                                            {.status = 404},
                                            {.body = R"({"items":[]})"}});
  backend.route("POST", "/clients/1234/users/5678/leaderboards/7",
                std::vector<CannedResponse>{
                    {.body = R"({"old_rank":3,"new_rank":1,"leaderboard_entry_total_count":10})"},
                    {.status = 409, .body = R"({"old_rank":3,"new_rank":1,"leaderboard_entry_total_count":10})"}});
  backend.route("POST", "/clients/1234/users/5678/stats/1", CannedResponse{.status = 204});

  EXPECT_EQ(Outcome([&] { client.GetUserStats(me, outcomes); }), "stats of 5678: 1");
  EXPECT_EQ(Outcome([&] { client.GetGlobalStats(1, outcomes); }), "global stats: 1");
  EXPECT_EQ(Outcome([&] { client.GetUserAchievements(me, outcomes); }), "achievements of 5678: 0 in pl-PL");
  EXPECT_EQ(Outcome([&] { client.GetUserTimePlayed(me, outcomes); }), "time of 5678: 3600000000");
  EXPECT_EQ(Outcome([&] { client.GetUserTimePlayed(me, outcomes); }), "time of 5678 failed reason 0");
  EXPECT_TRUE(root->Logged("Failed to read field \"time_sum\""));
  EXPECT_TRUE(root->Logged("Failed to get time played: invalid data; userID=5678"));
  const auto create = [&] {
    client.CreateLeaderboard("k", "n", LeaderboardDefinition::SORT_METHOD_ASCENDING,
                             LeaderboardDefinition::DISPLAY_TYPE_NUMERIC, outcomes);
  };
  EXPECT_EQ(Outcome(create), "created k as 42");
  EXPECT_EQ(Outcome(create), "creation of k failed reason 0");
  EXPECT_EQ(Outcome([&] { client.GetLeaderboards(outcomes); }), "leaderboards failed reason 0");
  const auto entries = [&] { client.GetLeaderboardEntriesGlobal(board, 1, 10, outcomes); };
  EXPECT_EQ(Outcome(entries), "entries of 7: 1 of 10");
  EXPECT_EQ(Outcome(entries), "entries of 7 failed reason 4");
  EXPECT_EQ(Outcome(entries), "entries of 7 failed reason 0");
  const auto score = [&] { client.SetLeaderboardScore(board, 50, "", false, outcomes); };
  EXPECT_EQ(Outcome(score), "score 50 on 7: 3->1 of 10");
  EXPECT_EQ(Outcome(score), "score 50 on 7 failed reason 5");
  EXPECT_EQ(Outcome([&] { client.UpdateUserStat(UserStatID(1), 1, outcomes); }), "updated 1");
  EXPECT_EQ(Outcome([&] { client.DeleteUserStats(outcomes); }), "stats deletion failed reason 0");
}

TEST_F(GameplayHttpClientTest, RegisteredListenersHearEveryOutcomeAndWritesAreNeverResent) {
  auto client = Client();
  auto registered = std::make_shared<Outcomes>();
  registry->RegisterListener<IGameplayUpdateUserStatListener>(registered);
  backend.route("*", "/clients/1234/users/5678/stats/1",
                CannedResponse{.body = std::string(100, 'x'), .failure = CannedResponse::Failure::CutOff});
  backend.route("*", "/clients/1234/users/99/stats",
                CannedResponse{.body = std::string(100, 'x'), .failure = CannedResponse::Failure::CutOff});
  client.UpdateUserStat(UserStatID(1), 2, nullptr);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return !registered->events.empty(); }));
  EXPECT_EQ(registered->events, std::vector<std::string>{"update of 1 failed reason 0"});
  EXPECT_EQ(backend.requests("/clients/1234/users/5678/stats/1").size(), 1u);
  EXPECT_EQ(Outcome([&] { client.GetUserStats(UserID(kGameplayUserType | 99), outcomes); }),
            "stats of 99 failed reason 0");
  EXPECT_EQ(backend.requests("/clients/1234/users/99/stats").size(), 2u);

  client.DeleteUserStats(nullptr);
  ASSERT_TRUE(zarn::testing::PumpUntil(manager, [&] { return root->Logged("No registered listeners of type 45"); }));
}

TEST_F(GameplayHttpClientTest, AClientIdThatWouldChangeThePathIsNeverSent) {
  for (const char* clientId : {"1234/users/1", "..", ""}) {
    auto client = Client(clientId);
    EXPECT_EQ(Outcome([&] { client.DeleteUserAchievements(outcomes); }), "achievements deletion failed reason 0");
  }
  EXPECT_EQ(backend.requestCount(), 0u);
}

}  // namespace
}  // namespace tavrel::common
