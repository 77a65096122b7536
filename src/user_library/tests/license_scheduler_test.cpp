#include "user_library/license_scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "authentication/online_state_monitor.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/account_actions.h"
#include "product_management/tests/product_database_fixture.h"
#include "scheduling/operation_executor.h"
#include "sql_fundamentals/user_licenses.h"
#include "tests/support/log_capture.h"
#include "user_library/tavrel_library.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::BackendApiTest;
using fundamentals::GameReleaseKey;
using test_support::CannedResponse;
using testing::HasSubstr;
using namespace std::chrono_literals;

TAVREL_QT_APPLICATION_FOR_TESTS();

const std::string libraryPath = "/users/7/releases";

class SchedulerClock : public fundamentals::SteadyClock {
public:
  time_point now() const override { return now_; }
  void advance(std::chrono::milliseconds by) { now_ += by; }

private:
  time_point now_{std::chrono::hours(1)};
};

// The user-changed and per-release announcements the store makes for the scheduler.
class LicenceAnnouncements : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const communication::UserChangedAction&) override { ++usersChanged; }
  void visit(const communication::OwnedGameReleaseKeysChangedAction&) override { ++releasesChanged; }
  int usersChanged = 0;
  int releasesChanged = 0;
};

class LicenseSchedulerTest : public BackendApiTest, protected product_management::test_fixtures::ProductDatabase {
protected:
  LicenseSchedulerTest() {
    sql_fundamentals::UserLicenses::Instance().clear();
    // Made on the bus's thread, as the client does at start.
    authentication::OnlineStateMonitor::instance().handleSignInSuccess();
    commit();
    backend_.route("GET", "/users/7/platforms/steam/*", CannedResponse{.status = 404});
    backend_.routePages("GET", libraryPath, {R"([{"platform_id":"steam","external_id":"1"}])"});
  }
  ~LicenseSchedulerTest() override { sql_fundamentals::UserLicenses::Instance().clear(); }

  bool runUntil(const std::function<bool()>& done) {
    return http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          scheduler_.processOperations();
          executor_.runConsumers();
          return done() && executor_.empty();
        },
        std::chrono::seconds(60));
  }

  std::size_t singleFetches() const { return backend_.requestCount() - backend_.requests(libraryPath).size(); }

  void addKeys(int count) {
    for (int index = 0; index < count; ++index)
      scheduler_.onReleaseDataChanged(GameReleaseKey("steam_" + std::to_string(index)));
  }

  LicenceAnnouncements announcements_;
  SchedulerClock clock_;
  scheduling::OperationExecutor executor_{"LicenseScheduler test", 5};
  TavrelLibrary library_{*manager_};
  LicenseScheduler scheduler_{executor_, library_, *manager_, clock_};
};

TEST_F(LicenseSchedulerTest, ThirtyGatheredReleasesAreFetchedOneByOneAndThirtyOneAsTheWholeLibrary) {
  addKeys(30);
  scheduler_.onReleaseDataChanged(GameReleaseKey("steam_0"));  // again while waiting: fetched once
  clock_.advance(199ms);
  scheduler_.processOperations();
  EXPECT_EQ(executor_.size(), 0u);
  clock_.advance(1ms);
  ASSERT_TRUE(runUntil([&] { return announcements_.releasesChanged == 30; }));
  EXPECT_EQ(singleFetches(), 30u);
  EXPECT_EQ(backend_.requests(libraryPath).size(), 0u);
  const auto singles = announced();
  EXPECT_EQ(std::count_if(singles.begin(), singles.end(),
                          [](const auto& entry) {
                            return entry.second == client_base::GameDataChangedReason::LocalLibraryReleaseDataChanged;
                          }),
            30);

  backend_.clearRequests();
  addKeys(31);
  clock_.advance(200ms);
  ASSERT_TRUE(runUntil([&] { return announcements_.usersChanged == 1; }));
  EXPECT_EQ(singleFetches(), 0u);
  EXPECT_EQ(backend_.requests(libraryPath).size(), 1u);
  EXPECT_EQ(announced(), (product_management::test_fixtures::Announcements{
                             {"steam_1", client_base::GameDataChangedReason::AvailableOperationsChanged},
                             {"steam_1", client_base::GameDataChangedReason::LocalLibraryReleaseDataChanged}}));
}

TEST_F(LicenseSchedulerTest, WholeLibraryFetchesWaitForLibraryOperationsAndCollapseIntoOne) {
  std::vector<std::vector<GameReleaseKey>> relayed;
  QObject::connect(&scheduler_, &LicenseScheduler::newlyOwnedReleases,
                   [&](std::vector<GameReleaseKey> keys) { relayed.push_back(std::move(keys)); });
  scheduler_.waitForLibraryOperation();
  for (int call = 0; call < 3; ++call) scheduler_.fetchLicenses(7);
  scheduler_.processOperations();
  EXPECT_EQ(executor_.size(), 0u);
  scheduler_.stopWaitingForLibraryOperation();
  ASSERT_TRUE(runUntil([&] { return announcements_.usersChanged == 1; }));
  for (int step = 0; step < 5; ++step) runUntil([] { return true; });
  EXPECT_EQ(backend_.requests(libraryPath).size(), 1u);
  EXPECT_EQ(relayed, (std::vector<std::vector<GameReleaseKey>>{{GameReleaseKey("steam_1")}}));
}

TEST_F(LicenseSchedulerTest, AWholeLibraryFetchWaitsForTheRunningSingleFetch) {
  backend_.route("GET", "/users/7/platforms/steam/external_releases/5",
                 CannedResponse{.status = 404, .delay = std::chrono::milliseconds(300)});
  scheduler_.fetchLicense(GameReleaseKey("steam_5"));
  scheduler_.fetchLicenses(7);
  ASSERT_TRUE(runUntil([&] { return announcements_.usersChanged == 1; }));
  const auto requests = backend_.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/users/7/platforms/steam/external_releases/5");
  EXPECT_EQ(requests[1].path, libraryPath);
}

TEST_F(LicenseSchedulerTest, ASignOutDropsThePostponedFetch) {
  const test_support::LogCapture log;
  scheduler_.waitForLibraryOperation();
  scheduler_.fetchLicenses(7);
  signOut();
  scheduler_.processOperations();
  EXPECT_THAT(log.lines(), HasSubstr("User is logged out, dropping queued licenses fetching."));
  signIn();
  scheduler_.stopWaitingForLibraryOperation();
  for (int step = 0; step < 5; ++step) runUntil([] { return true; });
  EXPECT_EQ(backend_.requestCount(), 0u);
}

}  // namespace
}  // namespace tavrel::user_library
