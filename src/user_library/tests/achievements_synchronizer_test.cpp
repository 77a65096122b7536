#include "user_library/achievements_synchronizer.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/client_monitor_registry.h"
#include "external_platforms/achievement_actions.h"
#include "fundamentals/pause_signal.h"
#include "scheduling/operation_executor.h"
#include "scheduling/sub_system_controller.h"
#include "tests/support/log_capture.h"
#include "user_library/tests/achievements_test_support.h"

namespace tavrel::user_library {
namespace {

using client_base::Achievement;
using external_platforms::ImportedUnlockedAchievementsAction;
using external_platforms::PruneAchievementsAction;
using external_platforms::StartPlatformAchievementSyncAction;
using fundamentals::GameReleaseKey;
using fundamentals::SupportedPlatform;
using fundamentals::language::Language;
using testing::HasSubstr;
using testing::Not;
using testing_support::backendDefinition;
using testing_support::cachedRecord;
using testing_support::reportedUnlock;
using testing_support::reportedUnlockTime;
using namespace std::chrono_literals;

TAVREL_QT_APPLICATION_FOR_TESTS();
[[maybe_unused]] const bool synchronizerLogging = test_support::startTestLoggerBeforeTests({});

std::unique_ptr<ImportedUnlockedAchievementsAction> imported(const GameReleaseKey& key,
                                                             std::vector<Achievement> achievements) {
  return std::make_unique<ImportedUnlockedAchievementsAction>(key, std::move(achievements), fundamentals::nullopt,
                                                              fundamentals::nullopt);
}

// Holds answers back until the test opens it (or a generous bound passes).
class Gate {
public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 30s, [this] { return open_; });
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

class AchievementsSynchronizerTest : public testing_support::AchievementsBackendTest {
protected:
  ~AchievementsSynchronizerTest() override {
    subSystems_.requestShutdown();
    executor_.shutdown();
  }

  // Turns the bus and the executor, as the owner's loop does, until `done` holds.
  bool turnUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 60s) {
    return http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          executor_.runConsumers();
          return done();
        },
        timeout);
  }

  // Every operation finished and its consequences on the bus delivered.
  bool settled() {
    return turnUntil([&] { return executor_.empty(); }) && turnUntil([&] { return executor_.empty(); });
  }

  // Read while the line is still among the logger's recent lines.
  static bool logged(const std::string& line) { return test_support::recentLogs().find(line) != std::string::npos; }

  int statesOf(std::uint64_t userId) { return rowsIn("UserAchievements WHERE userId = " + std::to_string(userId)); }

  fundamentals::PauseSignal pause_;
  scheduling::SubSystemController subSystems_{pause_};
  scheduling::OperationExecutor executor_{"Achievements", 2};
  AchievementsSynchronizer synchronizer_{executor_, *manager_, subSystems_,
                                         internals::LanguageProvider([] { return Language("en-US"); })};
  communication::ActionPublisher publisher_;
};

TEST_F(AchievementsSynchronizerTest, UnusableImportsAreRefusedWithAWarningAndQueueNothing) {
  struct Case {
    GameReleaseKey key;
    std::vector<Achievement> achievements;
    Language language;
    bool signedIn;
    std::string line;
  };
  const std::vector<Case> cases{
      {GameReleaseKey("steam_1"), {}, Language("en-US"), true, "Imported no unlocked achievements for game 'steam_1'."},
      {GameReleaseKey("zarn_1"), {reportedUnlock("A")}, Language("en-US"), true, "The platform is not external"},
      {GameReleaseKey("unknown_1"), {reportedUnlock("A")}, Language("en-US"), true, "The platform is not external"},
      {GameReleaseKey("steam_1"), {reportedUnlock("A")}, Language::UnknownLanguage, true, "is not supported"},
      {GameReleaseKey("steam_1"), {reportedUnlock("A")}, Language::NeutralLanguage, true, "is not supported"},
      {GameReleaseKey("steam_1"), {reportedUnlock("A")}, Language("en-US"), false, "No user is signed in."},
  };
  for (const auto& entry : cases) {
    entry.signedIn ? signIn() : signOut();
    AchievementsSynchronizer synchronizer(
        executor_, *manager_, subSystems_,
        internals::LanguageProvider([language = entry.language] { return language; }));
    test_support::LogCapture log;
    EXPECT_NO_THROW(synchronizer.visit(*imported(entry.key, entry.achievements))) << entry.line;
    EXPECT_THAT(log.lines(), HasSubstr(entry.line));
    EXPECT_FALSE(subSystems_.isBusy(scheduling::SubSystemId::shortTasks)) << entry.line;
  }
  signIn();
}

// While the first upload of a release waits for the backend, two more imports come in: they are
// held and sent together by the upload queued when the first one ends.
TEST_F(AchievementsSynchronizerTest, UnlocksImportedDuringAnUploadAreSentWhenItEnds) {
  const GameReleaseKey key("steam_1");
  serveRelease(key, {});
  auto gate = std::make_shared<Gate>();
  backend_.route("GET", listingPath(key), [gate](const test_support::RecordedRequest&) {
    gate->wait();
    return test_support::CannedResponse{.body = R"({"items":[)" + backendDefinition("A") + "," +
                                                backendDefinition("B") + "," + backendDefinition("C") + "]}"};
  });
  publisher_.publishAction(imported(key, {reportedUnlock("A")}));
  ASSERT_TRUE(turnUntil([&] { return backend_.requests(listingPath(key)).size() == 1; }));
  publisher_.publishAction(imported(key, {reportedUnlock("B")}));
  publisher_.publishAction(imported(key, {reportedUnlock("C")}));
  communication::ClientMonitorRegistry::Instance().serviceCalls();
  gate->open();

  ASSERT_TRUE(
      turnUntil([&] { return uploads(key).size() == 2 && !subSystems_.isBusy(scheduling::SubSystemId::shortTasks); }));
  using Batch = std::vector<std::pair<std::string, std::int64_t>>;
  EXPECT_EQ(uploads(key), (std::vector<Batch>{{{"b-A", reportedUnlockTime}},
                                              {{"b-B", reportedUnlockTime}, {"b-C", reportedUnlockTime}}}));
  EXPECT_EQ(backend_.requests(listingPath(key)).size(), 1u) << "the second upload matches the cached listing";
}

TEST_F(AchievementsSynchronizerTest, OnlyTheBackendsExplicit404PrunesThePlatformsAchievementsOfTheUser) {
  const std::string epicPath = "/users/7/platform_login_sessions/epic";
  storeRecords(GameReleaseKey("steam_1"), {cachedRecord("A", 1600000000, english_)});
  storeRecords(GameReleaseKey("steam_1"), {cachedRecord("A", fundamentals::nullopt, english_)}, 8);
  storeRecords(GameReleaseKey("epic_1"), {cachedRecord("A", 1600000000, english_)});
  const auto checkEpic = [&](test_support::CannedResponse answer) {
    backend_.clearRequests();
    backend_.route("GET", epicPath, std::move(answer));
    publisher_.publishAction<StartPlatformAchievementSyncAction>(SupportedPlatform("epic"));
    return turnUntil([&] { return backend_.requests(epicPath).size() == 1; }) && settled();
  };

  ASSERT_TRUE(
      checkEpic({.body = R"({"platform":"epic","external_user_id":"e1","login_date":1600000000,"trusted":false})"}));
  backend_.route("GET", epicPath, test_support::CannedResponse{.body = "not json"});
  publisher_.publishAction<StartPlatformAchievementSyncAction>(SupportedPlatform("epic"));
  ASSERT_TRUE(
      turnUntil([&] { return logged("Failed to fetch external account login session for platform 'epic', user 7."); }));
  EXPECT_EQ(statesOf(7), 2) << "a known account or a failed check keeps the records";

  backend_.route("GET", "/users/7/platform_login_sessions/steam", test_support::CannedResponse{.status = 404});
  publisher_.publishAction<StartPlatformAchievementSyncAction>(SupportedPlatform("steam"));
  ASSERT_TRUE(turnUntil([&] { return logged("Completed pruning 'steam' achievements for user 7"); }));
  EXPECT_EQ(statesOf(7), 1);
  EXPECT_EQ(statesOf(8), 1) << "another user's states of the platform stay";
  EXPECT_EQ(rowsIn("Achievements"), 2);

  test_support::LogCapture serverErrorLog;
  ASSERT_TRUE(checkEpic({.status = 500}));
  EXPECT_THAT(serverErrorLog.lines(), Not(HasSubstr("Failed to fetch external account login session")));
  EXPECT_EQ(statesOf(7), 1);
}

}  // namespace
}  // namespace tavrel::user_library
