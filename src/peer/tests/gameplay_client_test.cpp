#include "peer/gameplay_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "peer/protocols/communication_service.pb.h"
#include "peer/tests/service_stand_in.h"

namespace tavrel::peer {
namespace {

namespace service = tavrel::protocols::communication_service;
using namespace common_1_92_2;
using testing::ServiceStandIn;

std::string Reason(FailureReason reason) { return std::to_string(static_cast<int>(reason)); }

class RecordingGameplayListener : public IGameplayGetUserStatsListener,
                                  public IGameplayUnlockUserAchievementListener,
                                  public IGameplayGetGlobalStatsListener,
                                  public IGameplayCreateLeaderboardListener,
                                  public IGameplayGetLeaderboardsListener,
                                  public IGameplayGetLeaderboardEntriesListener,
                                  public IGameplaySetLeaderboardScoreListener {
public:
  void OnGetUserStatsSuccess(const UserID& user, const std::shared_ptr<UserStatMap>& stats) override {
    outcomes.push_back("stats " + user.ToString() + " " + std::to_string(stats->size()));
  }
  void OnGetUserStatsFailure(const UserID&, FailureReason reason) override {
    outcomes.push_back("stats failed " + Reason(reason));
  }
  void OnUnlockUserAchievementSuccess(const UserAchievementID& id) override {
    outcomes.push_back("unlocked " + id.ToString());
  }
  void OnUnlockUserAchievementFailure(const UserAchievementID& id, FailureReason reason) override {
    outcomes.push_back("unlock failed " + id.ToString() + " " + Reason(reason));
  }
  void OnGetGlobalStatsSuccess(const GlobalStatMap&) override { outcomes.push_back("global"); }
  void OnGetGlobalStatsFailure(FailureReason reason) override { outcomes.push_back("global failed " + Reason(reason)); }
  void OnCreateLeaderboardSuccess(const std::string& key, const LeaderboardDefinitionID& id) override {
    outcomes.push_back("created " + key + " " + id.ToString());
  }
  void OnCreateLeaderboardFailure(const std::string& key, const FailureReason& reason) override {
    outcomes.push_back("create failed " + key + " " + Reason(reason));
  }
  void OnGetLeaderboardsSuccess(const LeaderboardDefinitionMap& leaderboards) override {
    outcomes.push_back("leaderboards " + std::to_string(leaderboards.size()));
  }
  void OnGetLeaderboardsFailure(FailureReason reason) override {
    outcomes.push_back("leaderboards failed " + Reason(reason));
  }
  void OnGetLeaderboardEntriesSuccess(const LeaderboardDefinitionID& id, std::uint32_t total,
                                      const std::vector<LeaderboardEntry>& entries) override {
    outcomes.push_back("entries " + id.ToString() + " " + std::to_string(total) + " " + std::to_string(entries.size()));
  }
  void OnGetLeaderboardEntriesFailure(const LeaderboardDefinitionID& id, FailureReason reason) override {
    outcomes.push_back("entries failed " + id.ToString() + " " + Reason(reason));
  }
  void OnSetLeaderboardScoreSuccess(const LeaderboardDefinitionID&, std::int32_t score, std::uint32_t oldRank,
                                    std::uint32_t newRank, std::uint32_t total) override {
    outcomes.push_back("score " + std::to_string(score) + " " + std::to_string(oldRank) + "->" +
                       std::to_string(newRank) + " of " + std::to_string(total));
  }
  void OnSetLeaderboardScoreFailure(const LeaderboardDefinitionID&, std::int32_t score, FailureReason reason) override {
    outcomes.push_back("score failed " + std::to_string(score) + " " + Reason(reason));
  }

  std::vector<std::string> outcomes;
};

class GameplayClientTest : public ::testing::Test {
protected:
  void SetUp() override { stand.connection->Initialize(nullptr); }

  // Answers the next request and returns it with the outcome it led to.
  std::pair<testing::Frame, std::string> Answer(std::uint32_t code, const std::string& content = "") {
    auto request = stand.Receive();
    const std::size_t before = listener->outcomes.size();
    stand.Answer(request, code, content);
    EXPECT_TRUE(stand.Pump([&] { return listener->outcomes.size() > before; }));
    return {request, listener->outcomes.empty() ? "" : listener->outcomes.back()};
  }

  ServiceStandIn stand;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry =
      std::make_shared<zarn_1_92_2::GenericListenerRegistry>(stand.root);
  GameplayZarnPbClient client{stand.root, stand.connection, registry};
  std::shared_ptr<RecordingGameplayListener> listener = std::make_shared<RecordingGameplayListener>();
};

TEST_F(GameplayClientTest, StatsAndAchievementsRequestsAndTheirAnswers) {
  const UserID user(0x0100'0000'0000'002Aull);
  client.GetUserStats(user, listener);
  auto [request, outcome] = Answer(200);
  EXPECT_EQ(request.first.type, 15u);
  service::GetUserStatsRequest stats;
  ASSERT_TRUE(stats.ParseFromString(request.second));
  EXPECT_EQ(stats.user_id(), user.GetValue()) << "the whole id, type byte included";
  EXPECT_EQ(outcome, "stats " + user.ToString() + " 0");

  client.GetUserStats(user, listener);
  EXPECT_EQ(Answer(403).second, "stats failed 0");
  EXPECT_TRUE(stand.root->Logged("Failed to get user stats: invalid response code of 403; userID="));
  client.GetUserStats(user, listener);
  EXPECT_EQ(Answer(200, "\xff").second, "stats failed 0");

  client.UnlockUserAchievement(UserAchievementID(9), zarn_1_92_2::Time(1'714'558'831'900'000ull), listener);
  std::tie(request, outcome) = Answer(204, "ignored");
  service::UnlockUserAchievementRequest unlock;
  ASSERT_TRUE(unlock.ParseFromString(request.second));
  EXPECT_EQ(unlock.time(), 1'714'558'831u) << "whole seconds";
  EXPECT_EQ(outcome, "unlocked 9");
  client.UnlockUserAchievement(UserAchievementID(9), zarn_1_92_2::Time(0), listener);
  EXPECT_EQ(Answer(409).second, "unlock failed 9 0");
}

TEST_F(GameplayClientTest, LeaderboardAnswersAndTheirFailureReasons) {
  const LeaderboardDefinitionID board(77);
  client.SetLeaderboardScore(board, 150, "", false, listener);
  auto [request, outcome] = Answer(409);
  service::SetLeaderboardScoreRequest score;
  ASSERT_TRUE(score.ParseFromString(request.second));
  EXPECT_FALSE(score.has_details());
  EXPECT_TRUE(score.has_force_update());
  EXPECT_EQ(outcome, "score failed 150 5");

  service::SetLeaderboardScoreResponse improved;
  improved.set_score(150);
  improved.set_old_rank(4);
  improved.set_new_rank(2);
  client.SetLeaderboardScore(board, 150, "d", true, listener);
  EXPECT_EQ(Answer(200, improved.SerializeAsString()).second, "score 150 4->2 of 0");
  improved.set_new_rank(0);
  client.SetLeaderboardScore(board, 151, "d", true, listener);
  EXPECT_EQ(Answer(200, improved.SerializeAsString()).second, "score failed 151 0");

  client.GetLeaderboardEntriesGlobal(board, 1, 10, listener);
  EXPECT_EQ(Answer(404).second, "entries failed 77 4");
  client.GetLeaderboardEntriesForUsers(board, {UserID(3), UserID(2)}, listener);
  std::tie(request, outcome) = Answer(403);
  EXPECT_EQ(outcome, "entries failed 77 0");
  service::GetLeaderboardEntriesForUsersRequest forUsers;
  ASSERT_TRUE(forUsers.ParseFromString(request.second));
  ASSERT_EQ(forUsers.user_ids_size(), 2);
  EXPECT_EQ(forUsers.user_ids(0), 2u);

  client.CreateLeaderboard("level1", "Level 1", LeaderboardDefinition::SortMethod(0),
                           LeaderboardDefinition::DisplayType(1), listener);
  service::CreateLeaderboardResponse created;
  created.set_leaderboard_id(88);
  std::tie(request, outcome) = Answer(201, created.SerializeAsString());
  service::CreateLeaderboardRequest create;
  ASSERT_TRUE(create.ParsePartialFromString(request.second));
  EXPECT_FALSE(create.has_sort_method());
  EXPECT_EQ(outcome, "created level1 88");

  service::GetLeaderboardsResponse leaderboards;
  for (int displayType : {1, 0}) {
    auto* definition = leaderboards.add_leaderboard_definitions();
    definition->set_leaderboard_id(static_cast<std::uint64_t>(displayType) + 1);
    definition->set_key("k" + std::to_string(displayType));
    definition->set_name("n");
    definition->set_sort_method(service::SORT_METHOD_ASCENDING);
    definition->set_display_type(static_cast<service::DisplayType>(displayType));
  }
  client.GetLeaderboards(listener);
  std::tie(request, outcome) = Answer(200, leaderboards.SerializeAsString());
  EXPECT_EQ(request.first.type, 31u);
  EXPECT_EQ(request.second, "");
  EXPECT_EQ(outcome, "leaderboards failed 0") << "one bad definition spoils the answer";
}

TEST_F(GameplayClientTest, GlobalStatsFailAtOnceAndListenersHearEveryResult) {
  registry->RegisterListener<IGameplayGetGlobalStatsListener>(listener);
  client.GetGlobalStats(7, listener);
  EXPECT_EQ(listener->outcomes, (std::vector<std::string>{"global failed 0", "global failed 0"}))
      << "given and registered";
  EXPECT_TRUE(stand.SentNothing());

  client.UnlockUserAchievement(UserAchievementID(1), zarn_1_92_2::Time(0), nullptr);
  stand.Answer(stand.Receive(), 200, "");
  ASSERT_TRUE(stand.Pump([&] { return stand.root->Logged("No registered listeners of type 49"); }));
}

}  // namespace
}  // namespace tavrel::peer
