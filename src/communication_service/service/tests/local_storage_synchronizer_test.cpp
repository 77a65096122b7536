#include "communication_service/service/gameplay/local_storage_synchronizer.h"

#include <gtest/gtest.h>

#include "communication_service/service/db/achievement_facade.h"
#include "communication_service/service/db/leaderboard_facade.h"
#include "communication_service/service/db/statistic_facade.h"
#include "communication_service/service/tests/gameplay_backend.h"

namespace tavrel::communication_service {
namespace {

using test_support::CannedResponse;
using testing::RawFile;

class LocalStorageSynchronizerTest : public testing::GameplayBackendTest {
protected:
  void SetUp() override {
    GameplayBackendTest::SetUp();
    auto* statistics = gameplay.manager->GetStatisticFacade();
    common::UserStat stat;
    stat.SetID(common::UserStatID(1));
    stat.SetKey("kills");
    stat.SetValueType(common::StatValueType::INT);
    ASSERT_TRUE(statistics->Create(stat));
    common::UserAchievement achievement;
    achievement.SetAchievementID(common::UserAchievementID(3));
    achievement.SetKey("win");
    ASSERT_TRUE(gameplay.manager->GetAchievementFacade()->Create(achievement));
    common::LeaderboardDefinition board;
    board.SetLeaderboardID(common::LeaderboardDefinitionID(7));
    board.SetKey("laps");
    ASSERT_TRUE(gameplay.manager->GetLeaderboardFacade()->Create(board));
    backend.route("POST", Mine("stats/1"), CannedResponse{.status = 204});
    backend.route("POST", Mine("achievements/3"), CannedResponse{.status = 204});
    backend.route("POST", Mine("leaderboards/7"),
                  CannedResponse{.body = R"({"old_rank":0,"new_rank":2,"leaderboard_entry_total_count":9})"});
    synchronizer = LocalStorageSynchronizer::Create(root, &scheduler, gameplay.factory, client, nullptr);
  }

  void ChangeStat(int value) {
    ASSERT_TRUE(gameplay.manager->GetStatisticFacade()->Update(common::UserStatID(1), value, true));
  }
  void Unlock() {
    ASSERT_TRUE(gameplay.manager->GetAchievementFacade()->Update(common::UserAchievementID(3),
                                                                 zarn::Time(zarn::testing::kMay1st), true));
  }
  void Score(int score) {
    ASSERT_TRUE(gameplay.manager->GetLeaderboardFacade()->Update(common::LeaderboardDefinitionID(7), score, "d", 0,
                                                                 true, true));
  }
  std::string Marks() const {
    RawFile file(gameplay.path);
    return file.Value("SELECT changed FROM statistic") + file.Value("SELECT changed FROM achievement") +
           file.Value("SELECT changed FROM leaderboard");
  }
  bool AllAnswered() {
    return PumpUntil([&] { return !synchronizer->IsSynchronizationInProgress(); });
  }

  std::shared_ptr<LocalStorageSynchronizer> synchronizer;
};

TEST_F(LocalStorageSynchronizerTest, OneRunAfterTheLastChangeClearsTheMarks) {
  ChangeStat(5);
  Unlock();
  Score(40);
  synchronizer->ScheduleSynchronization();
  Advance(10);
  synchronizer->ScheduleSynchronization();  // the delay starts anew
  Advance(10);
  EXPECT_EQ(backend.requestCount(), 0u);
  Advance(5);
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(Sent(Mine("stats/1")), 1u);
  EXPECT_EQ(backend.requests(Mine("stats/1"))[0].body, "{\"value\":5}\n");
  EXPECT_EQ(Sent(Mine("achievements/3")), 1u);
  EXPECT_EQ(backend.requests(Mine("leaderboards/7"))[0].body, "{\"details\":\"ZA\",\"force\":true,\"score\":40}\n");
  EXPECT_EQ(Marks(), "000");
  EXPECT_EQ(RawFile(gameplay.path).Value("SELECT rank, entry_total_count, force_update FROM leaderboard"), "2|9|0");
  EXPECT_TRUE(root->Logged("Finished synchronization"));
}

TEST_F(LocalStorageSynchronizerTest, RowsChangedWhileOnTheWayKeepTheirMarksAndGoOutAgain) {
  ChangeStat(5);
  Unlock();
  Score(40);
  LocalStorageSynchronizer::StaticSynchronize(synchronizer);
  // Nothing is answered before the main loop runs, so these land while the requests are out.
  ChangeStat(6);
  ASSERT_TRUE(gameplay.manager->GetAchievementFacade()->Update(common::UserAchievementID(3), zarn::Time(), true));
  Score(50);
  synchronizer->ScheduleSynchronization();
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(Marks(), "111");
  EXPECT_TRUE(root->Logged("Statistic changed during synchronization: statID=1"));
  EXPECT_TRUE(root->Logged("Achievement changed during synchronization: achievementID=3"));

  Advance(15);  // the rerun asked for while the requests were out
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(backend.requests(Mine("stats/1")).back().body, "{\"value\":6}\n");
  EXPECT_EQ(backend.requests(Mine("achievements/3")).back().body, "{\"date_unlocked\":null}\n");
  EXPECT_EQ(backend.requests(Mine("leaderboards/7")).back().body, "{\"details\":\"ZA\",\"score\":50}\n");
  EXPECT_EQ(Marks(), "000");
}

TEST_F(LocalStorageSynchronizerTest, FailedRowsAreRetriedAfterDoublingWaitsUntilTheyWentOut) {
  backend.route("POST", Mine("stats/1"),
                std::vector<CannedResponse>{{.status = 500}, {.status = 500}, {.status = 204}});
  ChangeStat(5);
  Unlock();
  synchronizer->ScheduleSynchronization();
  Advance(15);
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(Marks(), "100");
  EXPECT_TRUE(root->Logged("Unable to synchronize stat: statID=1, failureReason=0"));
  Advance(29);
  EXPECT_EQ(Sent(Mine("stats/1")), 1u);
  Advance(1);
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(Sent(Mine("stats/1")), 2u);
  Advance(59);
  EXPECT_EQ(Sent(Mine("stats/1")), 2u);
  Advance(1);
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(Sent(Mine("stats/1")), 3u);
  EXPECT_EQ(Marks(), "000");
  EXPECT_EQ(Sent(Mine("achievements/3")), 1u) << "a retry sends only what still waits";
  // Everything went out: no further retries.
  for (int pass = 0; pass < 4; ++pass) Advance(600);
  EXPECT_EQ(Sent(Mine("stats/1")), 3u);
}

TEST_F(LocalStorageSynchronizerTest, ScoreRefusedAsNoImprovementCountsAsDone) {
  backend.route("POST", Mine("leaderboards/7"), CannedResponse{.status = 409, .body = "{}"});
  Score(40);
  LocalStorageSynchronizer::StaticSynchronize(synchronizer);
  ASSERT_TRUE(AllAnswered());
  EXPECT_EQ(RawFile(gameplay.path).Value("SELECT changed FROM leaderboard"), "0");
  for (int pass = 0; pass < 3; ++pass) Advance(600);
  EXPECT_EQ(Sent(Mine("leaderboards/7")), 1u);
}

TEST_F(LocalStorageSynchronizerTest, FinalizingRunsAWaitingRunAtOnceAndThenLetsGo) {
  ChangeStat(5);
  synchronizer->ScheduleSynchronization();
  std::weak_ptr<LocalStorageSynchronizer> alive = synchronizer;
  synchronizer->FinalizeSynchronization();
  synchronizer.reset();
  manager.ProcessData();
  ASSERT_TRUE(PumpUntil([&] { return alive.expired(); }));
  EXPECT_EQ(Sent(Mine("stats/1")), 1u);
  EXPECT_EQ(Marks(), "000");
}

TEST_F(LocalStorageSynchronizerTest, StoppingCancelsOnlyAWaitingRunAndIdleFinalizingDoesNothing) {
  ChangeStat(5);
  synchronizer->ScheduleSynchronization();
  synchronizer->StopSynchronization();
  Advance(60);
  EXPECT_EQ(backend.requestCount(), 0u);
  std::weak_ptr<LocalStorageSynchronizer> alive = synchronizer;
  synchronizer->FinalizeSynchronization();
  synchronizer.reset();
  EXPECT_TRUE(alive.expired());
}

}  // namespace
}  // namespace tavrel::communication_service
