#include "user_library/license_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "authentication/online_state_monitor.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "fundamentals/constants.h"
#include "fundamentals/user.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_license.h"
#include "sql_fundamentals/product_purchase_date.h"
#include "sql_fundamentals/user_licenses.h"
#include "tests/support/log_capture.h"
#include "user_library/game_release_information.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::BackendApiTest;
using backend_apis::testing_support::thrownMessage;
using client_base::GameDataChangedReason;
using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using product_management::test_fixtures::Announcements;
using sql_fundamentals::UserLicenses;
using test_support::CannedResponse;
using Keys = std::vector<GameReleaseKey>;

TAVREL_QT_APPLICATION_FOR_TESTS();

constexpr std::uint64_t managerUser = backend_apis::testing_support::testUserId;
const std::string releasesPath = "/users/7/releases";

std::string releaseJson(const std::string& platform, const std::string& id, const std::string& extra = "") {
  return R"({"platform_id":")" + platform + R"(","external_id":")" + id + R"(")" + extra + "}";
}

Announcements availableOperations(const std::vector<std::string>& keys) {
  Announcements expected;
  for (const auto& key : keys) expected.emplace_back(key, GameDataChangedReason::AvailableOperationsChanged);
  return expected;
}

class LicenseManagerTest : public BackendApiTest, protected product_management::test_fixtures::ProductDatabase {
protected:
  LicenseManagerTest() {
    UserLicenses::Instance().clear();
    authentication::OnlineStateMonitor::instance().handleSignInSuccess();
    QObject::connect(&licences_, &LicenseManager::newlyOwnedReleases,
                     [this](std::vector<GameReleaseKey> keys) { announcedAsNew_.push_back(std::move(keys)); });
  }
  ~LicenseManagerTest() override { UserLicenses::Instance().clear(); }

  void storeLicence(const std::string& key, bool owned) {
    session() << sql_fundamentals::ProductLicense(fundamentals::User{managerUser}, GameReleaseKey(key),
                                                  LicenseStatus::Owned, owned);
  }

  LicenseManager licences_{*manager_, abort_};
  std::vector<Keys> announcedAsNew_;
};

TEST_F(LicenseManagerTest, AWholeLibraryFetchAnnouncesOnlyWhatIsNewSinceTheStoredLicencesAndDropsWhatLeft) {
  // Stored by an earlier run, with a compatibility that must go with its release.
  storeLicence("zarn_1", true);
  storeLicence("steam_9", true);
  session() << sql_fundamentals::ProductPurchaseDate(GameReleaseKey("steam_9"), managerUser);
  session() << "INSERT INTO Platforms (name) VALUES ('steam');", Poco::Data::Keywords::now;
  session() << "INSERT INTO Plugins (pluginPlatformId, pluginUid) VALUES (1, 'p');", Poco::Data::Keywords::now;
  session() << "INSERT INTO OsCompatibilities (compatibility) VALUES ('linux');", Poco::Data::Keywords::now;
  session() << "INSERT INTO ExternalGameCompatibilities VALUES (1, 'steam_9', 1);", Poco::Data::Keywords::now;
  UserLicenses::Instance().clear();
  announced();

  backend_.routePages("GET", releasesPath,
                      {"[" + releaseJson("zarn", "1") + "," +
                           releaseJson("steam", "2", R"(,"owned":false,"subscriptions":[{"name":"pass"}])") + "]",
                       "[" + releaseJson("steam", "3", R"(,"owned":false)") + "]"});
  const auto licensed = run([&] { return licences_.fetchAndStoreLicenses(session(), managerUser); });
  ASSERT_TRUE(licensed);
  EXPECT_EQ(licensed->ownedKeys, (Keys{GameReleaseKey("zarn_1")}));
  EXPECT_EQ(licensed->subscriptionKeys, (Keys{GameReleaseKey("steam_2")}));
  EXPECT_EQ(announcedAsNew_, (std::vector<Keys>{{GameReleaseKey("steam_2")}}));
  auto expectedAnnouncements = availableOperations({"steam_2", "steam_9"});
  expectedAnnouncements.insert(expectedAnnouncements.begin(), {"steam_2", GameDataChangedReason::SubscriptionsChanged});
  EXPECT_EQ(announced(), expectedAnnouncements);
  EXPECT_EQ(UserLicenses::Instance().status(managerUser, GameReleaseKey("steam_9")), LicenseStatus::NotOwned);
  EXPECT_EQ(count("SELECT COUNT(*) FROM LibraryReleases WHERE releaseKey = 'steam_9';"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ProductPurchaseDates WHERE gameReleaseKey = 'steam_9';"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM ExternalGameCompatibilities;"), 0);

  // The same answer again: nothing is new and nothing is queued.
  ASSERT_TRUE(run([&] { return licences_.fetchAndStoreLicenses(session(), managerUser); }));
  EXPECT_EQ(announcedAsNew_.back(), Keys{});
  EXPECT_EQ(announced(), Announcements{});
}

TEST_F(LicenseManagerTest, SignedOutOfflineOrAbortedFetchesGiveNothingAndStoreNothing) {
  backend_.routePages("GET", releasesPath, {"[" + releaseJson("zarn", "1") + "]"});
  const std::vector<std::pair<std::string, std::function<void()>>> cases{
      {"signed out", [&] { signOut(); }},
      {"offline", [&] { authentication::OnlineStateMonitor::instance().initialize(false); }},
      {"aborted while the service answers",
       [&] {
         backend_.route("GET", releasesPath, [&](const test_support::RecordedRequest&) {
           abort_.signal(fundamentals::AbortReason::ClientShutdown);
           return CannedResponse{.body = R"({"items":[)" + releaseJson("zarn", "1") + "]}"};
         });
       }},
  };
  for (const auto& [name, prepare] : cases) {
    prepare();
    EXPECT_FALSE(run([&] { return licences_.fetchAndStoreLicenses(session(), managerUser); })) << name;
    authentication::OnlineStateMonitor::instance().handleSignInSuccess();
    signIn();
  }
  abort_.reset();
  EXPECT_EQ(backend_.requests(releasesPath).size(), 1u);  // only the aborted fetch asked
  EXPECT_EQ(count("SELECT COUNT(*) FROM LibraryReleases;"), 0);
  EXPECT_TRUE(announcedAsNew_.empty());
  EXPECT_EQ(UserLicenses::Instance().status(managerUser, GameReleaseKey("zarn_1")), LicenseStatus::Unchecked);
}

TEST_F(LicenseManagerTest, ASingleReleaseIsAskedOfTheServiceAndStoredWhenLicensed) {
  struct Case {
    std::string key;
    CannedResponse answer;
    LicenseInformation expected;
    int licenceRows;
  };
  const std::vector<Case> cases{
      {"steam_1", {.status = 404}, {LicenseStatus::NotOwned, false, false}, 0},
      {"steam_2", {.body = releaseJson("steam", "2")}, {LicenseStatus::Owned, true, false}, 1},
      {"steam_3",
       {.body = releaseJson("steam", "3", R"(,"owned":false,"subscriptions":[{"name":"pass"}])")},
       {LicenseStatus::Owned, false, true},
       1},
      {"steam_4",
       {.body = releaseJson("steam", "4", R"(,"owned":false,"subscriptions":[])")},
       {LicenseStatus::NotOwned, false, false},
       0},
  };
  for (const auto& [key, answer, expected, rows] : cases) {
    const GameReleaseKey releaseKey(key);
    backend_.route("GET", "/users/7/platforms/steam/external_releases/" + releaseKey.platformProductId(), answer);
    EXPECT_EQ(run([&] { return licences_.fetchAndStoreLicense(session(), releaseKey); }), expected) << key;
    EXPECT_EQ(count("SELECT COUNT(*) FROM LicensedReleases JOIN LibraryReleases ON libraryId = LibraryReleases.id "
                    "WHERE releaseKey = '" +
                    key + "';"),
              rows)
        << key;
    EXPECT_EQ(UserLicenses::Instance().status(managerUser, releaseKey), expected.status) << key;
    auto expectedAnnouncements = availableOperations({key});
    if (expected.isInSubscriptions) {
      expectedAnnouncements.insert(expectedAnnouncements.begin(), {key, GameDataChangedReason::SubscriptionsChanged});
    }
    EXPECT_EQ(announced(), expectedAnnouncements) << key;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM SubscriptionReleases;"), 1);
}

TEST_F(LicenseManagerTest, CachedAnswersAskTheServiceAgainOnlyForReleasesNotHeldAsOwned) {
  const std::string path = "/users/7/platforms/zarn/external_releases/5";
  backend_.route("GET", path, CannedResponse{.status = 404});
  auto& licences = UserLicenses::Instance();
  licences.add(managerUser, GameReleaseKey("zarn_5"), LicenseStatus::NotOwned, false);
  licences.add(managerUser, GameReleaseKey("zarn_6"), LicenseStatus::Owned, true);

  EXPECT_EQ(licences_.retrieveLicense(GameReleaseKey("zarn_5"), OnlyUseCache::Yes), LicenseStatus::NotOwned);
  EXPECT_EQ(backend_.requests(path).size(), 0u);
  EXPECT_EQ(run([&] { return licences_.retrieveLicense(GameReleaseKey("zarn_5"), OnlyUseCache::No); }),
            LicenseStatus::NotOwned);
  EXPECT_EQ(run([&] { return licences_.retrieveLicense(GameReleaseKey("zarn_5"), OnlyUseCache::No); }),
            LicenseStatus::NotOwned);
  EXPECT_EQ(backend_.requests(path).size(), 2u);

  const auto statuses = run([&] {
    return retrieveOwnershipStatusForProduct(
        GameReleaseKey("zarn_6"), {GameReleaseKey("zarn_7"), GameReleaseKey("zarn_6")}, licences_, OnlyUseCache::Yes);
  });
  EXPECT_EQ(statuses, (std::map<GameReleaseKey, LicenseStatus>{{GameReleaseKey("zarn_6"), LicenseStatus::Owned},
                                                               {GameReleaseKey("zarn_7"), LicenseStatus::Unchecked}}));

  licences.add(managerUser, GameReleaseKey("zarn_8"), LicenseStatus{7}, false);
  EXPECT_EQ(thrownMessage([&] { licences_.retrieveLicense(GameReleaseKey("zarn_8"), OnlyUseCache::No); }),
            "Unknown ownership status, 7, for the GameReleaseKey zarn_8.");
}

TEST_F(LicenseManagerTest, RemovedReleasesLeaveTheServiceFirstAndAddedOnesAreCheckedAgainOnNextUse) {
  storeLicence("steam_1", true);
  storeLicence("steam_2", true);
  announced();
  backend_.route("DELETE", "/users/7/platforms/steam/external_releases/1", CannedResponse{.status = 204});
  backend_.route("DELETE", "/users/7/platforms/steam/external_releases/2", CannedResponse{.status = 500});
  EXPECT_FALSE(thrownMessage([&] {
                 run([&] { licences_.remove(session(), Keys{GameReleaseKey("steam_1"), GameReleaseKey("steam_2")}); });
               }).empty());
  EXPECT_EQ(count("SELECT COUNT(*) FROM LibraryReleases;"), 2);  // a failed service call keeps the rows

  run([&] { licences_.remove(session(), Keys{GameReleaseKey("steam_1")}); });
  EXPECT_EQ(count("SELECT COUNT(*) FROM LibraryReleases;"), 1);
  EXPECT_EQ(UserLicenses::Instance().status(managerUser, GameReleaseKey("steam_1")), LicenseStatus::NotOwned);
  EXPECT_EQ(announced(), availableOperations({"steam_1"}));

  backend_.route("POST", "/users/7/platforms/steam/external_releases", CannedResponse{.status = 201});
  run([&] {
    licences_.add(session(), fundamentals::SupportedPlatform("steam"),
                  internals::GameReleaseInformation(GameReleaseKey("steam_3")));
  });
  EXPECT_EQ(UserLicenses::Instance().status(managerUser, GameReleaseKey("steam_3")), LicenseStatus::Unchecked);
  EXPECT_EQ(announced(), availableOperations({"steam_3"}));
}

TEST_F(LicenseManagerTest, InstantLicencesAreAskedOnlyForTheirProductsAndNotWhenOwned) {
  const test_support::LogCapture log;
  licences_.requestInstantLicenseOwnership(fundamentals::ProductId("12345"));
  EXPECT_THAT(log.lines(), testing::HasSubstr("Refusing to request an instant licence for product ID 12345"));
  const auto korvo = fundamentals::constants::korvoId();
  UserLicenses::Instance().add(managerUser, GameReleaseKey(korvo), LicenseStatus::Owned, true);
  licences_.requestInstantLicenseOwnership(korvo);
  EXPECT_EQ(backend_.requestCount(), 0u);
}

}  // namespace
}  // namespace tavrel::user_library
