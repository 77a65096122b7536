#include "user_library/automatic_dlc_installation_controller.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend_apis/cached_items_providers.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "fundamentals/language.h"
#include "http/tests/http_test_support.h"
#include "product_management/installed_product.h"
#include "product_management/installed_products.h"
#include "product_management/product_configuration.h"
#include "product_management/product_lock.h"
#include "product_management/product_settings.h"
#include "product_management/tests/product_database_fixture.h"
#include "scheduling/job_queue_actions.h"
#include "scheduling/job_state_monitor.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product.h"
#include "user_library/tests/games_db_test_support.h"

namespace tavrel::user_library {
namespace {

using namespace std::chrono_literals;
using backend_apis::testing_support::BackendApiTest;
using fundamentals::GameReleaseKey;
using fundamentals::nullopt;
using fundamentals::ProductId;
using product_management::ProductBuildIdentification;
using scheduling::JobState;
using scheduling::JobType;
using test_support::CannedResponse;
using Ids = std::vector<std::string>;

TAVREL_QT_APPLICATION_FOR_TESTS();

// A base game installed with build 100; installations live for the whole test process.
void install(const std::string& id) {
  const ProductId productId(id);
  auto lock = product_management::ProductLocker::Instance().lock(productId, "test installation");
  product_management::InstalledProducts::Instance().store(
      product_management::InstalledProduct(
          ProductBuildIdentification(productId, 100u, {}, fundamentals::language::Language("en-US"), nullopt, nullopt),
          2, "/games/" + id, product_management::ProductSettings(GameReleaseKey(productId)),
          product_management::ProductConfiguration(productId), 0, std::chrono::sys_seconds(1000s)),
      lock);
}

void setJobs(const std::vector<std::tuple<std::string, JobType, JobState>>& jobs) {
  scheduling::JobQueueStateChanged::Jobs list;
  std::uint32_t jobId = 0;
  for (const auto& [product, type, state] : jobs) {
    auto job = std::make_shared<scheduling::JobPresentationData>();
    job->jobId = ++jobId;
    job->productId = ProductId(product);
    job->jobType = type;
    job->jobState = state;
    list.push_back(std::move(job));
  }
  scheduling::JobStateMonitor::Instance().handleAction(scheduling::JobQueueStateChanged(std::move(list)));
}

std::string releaseText(const std::string& externalId, const std::string& parentField) {
  return R"({"id": "r-)" + externalId + R"(", "platform_id": "zarn", "external_id": ")" + externalId +
         R"(", "title": {"*": "T"}, "game": {})" + parentField + "}";
}

class AutomaticDlcInstallationTest : public BackendApiTest,
                                     protected product_management::test_fixtures::ProductDatabase {
protected:
  AutomaticDlcInstallationTest() {
    testing_support::resetReleaseCache(*manager_);
    QObject::connect(
        &controller_, &AutomaticDlcInstallationController::automaticDlcInstallationRequested, &controller_,
        [this](const ProductBuildIdentification& build) {
          std::lock_guard lock(requestedLock_);
          requested_.push_back(build.productId.str());
        },
        Qt::DirectConnection);
    setJobs({});
    // The sentinel: a DLC of an installed game, whose request shows that every earlier lookup ended.
    session() << sql_fundamentals::Product(ProductId("9000"), nullopt, ProductId("9001"));
    install("9001");
  }
  ~AutomaticDlcInstallationTest() override {
    controller_.shutdown();
    setJobs({});
    backend_apis::CachedItemsProviders::instance().removeAll();
  }

  void dlc(const std::string& id, const std::string& parent) {
    session() << sql_fundamentals::Product(ProductId(id), nullopt, ProductId(parent));
  }

  Ids requested() {
    std::lock_guard lock(requestedLock_);
    return requested_;
  }

  // Runs the lookups queued so far to their end, then hands back and forgets the requests made.
  Ids finishLookups() {
    commit();
    controller_.processNewlyOwnedReleases({GameReleaseKey("zarn_9000")});
    const bool ended = http::testing_support::processEventsUntil(
        [&] {
          controller_.processData();
          const auto made = requested();
          return !made.empty() && made.back() == "9001";
        },
        60s);
    EXPECT_TRUE(ended);
    std::lock_guard lock(requestedLock_);
    Ids made(requested_.begin(), requested_.end() - (ended ? 1 : 0));
    requested_.clear();
    return made;
  }

  bool singleGameMode_ = false;
  AutomaticDlcInstallationController controller_{*manager_, singleGameMode_};
  std::mutex requestedLock_;
  Ids requested_;
};

TEST_F(AutomaticDlcInstallationTest, NewDlcsAreTracedToTheirInstalledBaseGamesLocallyOrInTheGamesDatabase) {
  dlc("101", "100");
  dlc("102", "100");
  dlc("501", "500");
  install("100");
  install("200");
  const auto route = [&](const std::string& id, const CannedResponse& answer) {
    backend_.route("GET", "/platforms/zarn/external_releases/" + id, answer);
  };
  route("201", {.body = releaseText("201", R"(, "parent_id": "r-200")")});
  backend_.route("GET", "/releases/r-200", CannedResponse{.body = releaseText("200", R"(, "parent_id": null)")});
  route("301", {.body = releaseText("301", "")});
  route("401", {.status = 500});
  route("601", {.body = releaseText("601", R"(, "parent_id": null)")});
  route("701", {.body = releaseText("701", R"(, "parent_id": "r-gone")")});
  backend_.route("GET", "/releases/r-gone", CannedResponse{.status = 404});

  controller_.processNewlyOwnedReleases(
      {GameReleaseKey("steam_5"), GameReleaseKey("zarn_101"), GameReleaseKey("zarn_102"), GameReleaseKey("zarn_100"),
       GameReleaseKey("zarn_201"), GameReleaseKey("zarn_301"), GameReleaseKey("zarn_401"), GameReleaseKey("zarn_501"),
       GameReleaseKey("zarn_601"), GameReleaseKey("zarn_701")});
  // Two DLCs of one game give one request; a base game, a game without a parent and a game
  // that is not installed give none; a failed release does not stop the others.
  EXPECT_EQ(finishLookups(), (Ids{"100", "200"}));
  for (const auto* known : {"100", "101", "102", "501"}) {
    EXPECT_TRUE(backend_.requests(std::string("/platforms/zarn/external_releases/") + known).empty()) << known;
  }
  EXPECT_TRUE(backend_.requests("/platforms/steam/external_releases/5").empty());
  EXPECT_EQ(backend_.requests("/releases/r-200").size(), 1u);
  EXPECT_EQ(backend_.requests("/releases/r-gone").size(), 1u);

  controller_.processNewlyOwnedReleases({});
  EXPECT_EQ(finishLookups(), Ids{});
}

TEST_F(AutomaticDlcInstallationTest, OnlyARunningJobThatChangesTheGameHoldsTheRequestBack) {
  install("800");
  struct Case {
    JobType type;
    JobState state;
    bool postponed;
  };
  const std::vector<Case> cases{
      {JobType::ProductUpdate, JobState::Running, true},     {JobType::ProductInstall, JobState::Stopping, true},
      {JobType::GameActivation, JobState::Deleting, true},   {JobType::LegacyProductSync, JobState::Running, true},
      {JobType::ProductInstall, JobState::Scheduled, false}, {JobType::ExtrasDownload, JobState::Running, false},
      {JobType::CloudSavesBackup, JobState::Running, false},
  };
  const GameReleaseKey base("zarn_800");
  for (const auto& [type, state, postponed] : cases) {
    setJobs({{"800", type, state}});
    controller_.requestAutomaticDlcInstallation(base);
    EXPECT_EQ(requested(), postponed ? Ids{} : Ids{"800"}) << static_cast<int>(type) << "/" << static_cast<int>(state);
    setJobs({});
    controller_.installJobFinished(base);
    EXPECT_EQ(requested(), (Ids{"800"})) << static_cast<int>(type) << "/" << static_cast<int>(state);
    std::lock_guard lock(requestedLock_);
    requested_.clear();
  }
}

TEST_F(AutomaticDlcInstallationTest, APostponedRequestIsMadeOnceWhenTheJobEndsAndAgainPostponedWhileItRuns) {
  install("810");
  const GameReleaseKey base("zarn_810");
  setJobs({{"810", JobType::ProductUpdate, JobState::Running}});
  controller_.requestAutomaticDlcInstallation(base);
  controller_.updateJobFinished(base);  // the job still runs: postponed again
  EXPECT_EQ(requested(), Ids{});
  setJobs({});
  controller_.updateJobFinished(base);
  controller_.updateJobFinished(base);
  controller_.installJobFinished(GameReleaseKey("zarn_811"));
  EXPECT_EQ(requested(), (Ids{"810"}));

  // Neither a game that is not installed nor a key of another platform is requested or kept.
  controller_.requestAutomaticDlcInstallation(GameReleaseKey("zarn_899"));
  controller_.requestAutomaticDlcInstallation(GameReleaseKey("steam_810"));
  controller_.installJobFinished(GameReleaseKey("zarn_899"));
  EXPECT_EQ(requested(), (Ids{"810"}));
}

TEST_F(AutomaticDlcInstallationTest, SingleGameModeSchedulesNothingAndIgnoresFinishedJobs) {
  dlc("821", "820");
  install("820");
  controller_.postponeAutomaticDlcInstallation(GameReleaseKey("zarn_820"));
  singleGameMode_ = true;
  controller_.processNewlyOwnedReleases({GameReleaseKey("zarn_821")});
  controller_.processData();
  controller_.updateJobFinished(GameReleaseKey("zarn_820"));
  controller_.installJobFinished(GameReleaseKey("zarn_820"));
  EXPECT_EQ(requested(), Ids{});

  singleGameMode_ = false;
  EXPECT_EQ(finishLookups(), Ids{});
  controller_.updateJobFinished(GameReleaseKey("zarn_820"));
  EXPECT_EQ(requested(), (Ids{"820"}));
}

}  // namespace
}  // namespace tavrel::user_library
