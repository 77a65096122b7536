#include "user_library/tavrel_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "communication/account_actions.h"
#include "external_platforms/import_actions.h"
#include "fundamentals/user.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_license.h"
#include "sql_fundamentals/user_licenses.h"
#include "tests/support/log_capture.h"
#include "user_library/subscription_release.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::BackendApiTest;
using fundamentals::GameReleaseKey;
using fundamentals::LicenseStatus;
using fundamentals::SupportedPlatform;
using sql_fundamentals::UserLicenses;
using test_support::CannedResponse;
using testing::HasSubstr;
using ImportedGame = external_platforms_fundamentals::ImportedGame;
using SubscriptionGame = external_platforms_fundamentals::SubscriptionGame;
using SubscriptionName = external_platforms_fundamentals::SubscriptionName;

TAVREL_QT_APPLICATION_FOR_TESTS();

constexpr std::uint64_t storeUser = backend_apis::testing_support::testUserId;

// Every action the library publishes, as one line each: "owned true steam_1,steam_2",
// "subscribed false steam_3", "finished steam".
class PublishedActions : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const communication::OwnedGameReleaseKeysChangedAction& action) override {
    lines.push_back(fmt::format("owned {} {}", action.isOwned(), fmt::join(action.keys(), ",")));
  }
  void visit(const communication::SubscribedGameReleaseKeysChangedAction& action) override {
    lines.push_back(fmt::format("subscribed {} {}", action.inSubscription(), fmt::join(action.keys(), ",")));
  }
  void visit(const external_platforms::SubscriptionLibraryOperationsFinishedAction& action) override {
    lines.push_back(fmt::format("finished {}", action.platform()));
  }
  std::size_t countOf(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
  std::vector<std::string> lines;
};

class TavrelLibraryTest : public BackendApiTest, protected product_management::test_fixtures::ProductDatabase {
protected:
  TavrelLibraryTest() {
    UserLicenses::Instance().clear();
    for (const auto* method : {"POST", "PUT", "DELETE"}) {
      backend_.route(method, "/users/7/*", CannedResponse{.status = std::string(method) == "POST" ? 201 : 204});
    }
  }
  ~TavrelLibraryTest() override { UserLicenses::Instance().clear(); }

  template <typename ConcreteAction, typename... Arguments>
  void report(Arguments&&... arguments) {
    communication::ActionPublisher().publishAction<ConcreteAction>(std::forward<Arguments>(arguments)...);
    communication::ClientMonitorRegistry::Instance().serviceCalls();
  }

  // Runs the bus and the library's consumers until `done` holds.
  bool runUntil(const std::function<bool()>& done) {
    return http::testing_support::processEventsUntil(
        [&] {
          communication::ClientMonitorRegistry::Instance().serviceCalls();
          library_.processData();
          return done();
        },
        std::chrono::seconds(60));
  }

  void storeLicence(const std::string& key, bool owned, std::set<SubscriptionName> names = {}) {
    session() << sql_fundamentals::ProductLicense(fundamentals::User(storeUser), GameReleaseKey(key),
                                                  LicenseStatus::Owned, owned);
    if (!names.empty()) session() << SubscriptionRelease(GameReleaseKey(key), storeUser, names);
    UserLicenses::Instance().add(storeUser, GameReleaseKey(key), LicenseStatus::Owned, owned);
  }

  // Committed rows only: the test's own transaction starts afresh first.
  int rows(const std::string& sql) {
    commit();
    return count(sql);
  }

  std::vector<std::string> requestLines() const {
    std::vector<std::string> lines;
    for (const auto& request : backend_.requests()) lines.push_back(request.method + " " + request.path);
    return lines;
  }

  PublishedActions published_;
  TavrelLibrary library_{*manager_};
};

TEST_F(TavrelLibraryTest, AWholeImportPassIsWrittenSentAndFinishedOnce) {
  storeLicence("xboxone_old", true);
  storeLicence("xboxone_kept", true);
  commit();
  const SupportedPlatform xbox("xboxone");

  report<external_platforms::OwnedGamesImportedAction>(
      xbox, std::vector<ImportedGame>{{GameReleaseKey("xboxone_1"), "One"}, {GameReleaseKey("xboxone_kept")}});
  ASSERT_TRUE(runUntil([&] { return published_.countOf("owned true xboxone_1") == 1; }));
  report<external_platforms::ImportingSubscriptionsStartedAction>(xbox);
  ASSERT_TRUE(runUntil([&] { return published_.countOf("owned false xboxone_old") == 1; }));
  report<external_platforms::ImportedSubscriptionGamesAction>(
      xbox, SubscriptionName{"pass"},
      std::vector<SubscriptionGame>{{GameReleaseKey("xboxone_2"), "Two", std::nullopt, std::nullopt}});
  report<external_platforms::ImportingSubscriptionsFinishedAction>(xbox);
  ASSERT_TRUE(runUntil([&] { return published_.countOf("finished xboxone") == 1; }));

  // The import's own operations may end in any order; its end is announced after all of them.
  ASSERT_EQ(published_.lines.back(), "finished xboxone");
  auto lines = published_.lines;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"finished xboxone", "owned false xboxone_old", "owned false xboxone_old",
                                             "owned true xboxone_1", "subscribed false xboxone_old",
                                             "subscribed true xboxone_2"}));
  const auto posts = backend_.requests("/users/7/platforms/xboxone/external_releases");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].body, R"([{"data":{"owned":true,"subscriptions":[],"title":{"source":"imported","value":"One"}},)"
                           R"("external_id":"1"}])");
  EXPECT_EQ(posts[1].body, R"([{"data":{"owned":false,"subscriptions":[{"name":"pass"}],)"
                           R"("title":{"source":"imported","value":"Two"}},"external_id":"2"}])");
  EXPECT_EQ(backend_.requests("/users/7/platforms/xboxone/external_releases/old").size(), 2u);  // PUT, DELETE
  EXPECT_EQ(rows("SELECT COUNT(*) FROM LibraryReleases WHERE releaseKey = 'xboxone_old';"), 0);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM LicensedReleases JOIN LibraryReleases ON libraryId = LibraryReleases.id "
                 "WHERE releaseKey IN ('xboxone_1', 'xboxone_kept') AND isOwned = 1;"),
            2);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM SubscriptionReleases;"), 1);
  EXPECT_EQ(UserLicenses::Instance().license(storeUser, GameReleaseKey("xboxone_2"))->isOwned(), false);
}

TEST_F(TavrelLibraryTest, ManyPlatformsFinishingAtOnceAllEndWhileOneChainHoldsTheWriteLock) {
  // A slow service keeps the first chain holding the lock while the other imports wait for it.
  backend_.route("POST", "/users/7/*", CannedResponse{.status = 201, .delay = std::chrono::milliseconds(50)});
  std::vector<SupportedPlatform> platforms;
  for (int index = 0; index < 2 * TavrelLibrary::maximumRunningOperations; ++index) {
    platforms.emplace_back("platform" + std::to_string(index));
  }
  for (const auto& platform : platforms) {
    report<external_platforms::ImportingSubscriptionsStartedAction>(platform);
    report<external_platforms::ImportedSubscriptionGamesAction>(
        platform, SubscriptionName{"pass"},
        std::vector<SubscriptionGame>{{GameReleaseKey(platform, "1"), std::nullopt, std::nullopt, std::nullopt}});
  }
  for (const auto& platform : platforms) report<external_platforms::ImportingSubscriptionsFinishedAction>(platform);
  ASSERT_TRUE(runUntil([&] {
    return std::count_if(published_.lines.begin(), published_.lines.end(), [](const std::string& line) {
             return line.starts_with("finished ");
           }) == static_cast<long>(platforms.size());
  })) << fmt::format("{}", fmt::join(published_.lines, "\n"));
  for (const auto& platform : platforms) {
    EXPECT_EQ(published_.countOf(fmt::format("finished {}", platform)), 1u) << platform;
    EXPECT_EQ(published_.countOf(fmt::format("subscribed true {}_1", platform)), 1u) << platform;
  }
}

TEST_F(TavrelLibraryTest, AnOwnedImportMeetingACollectorLeftWaitingByAnEarlierPassReplacesIt) {
  const SupportedPlatform steam("steam");
  report<external_platforms::OwnedGamesImportedAction>(steam, std::vector<ImportedGame>{{GameReleaseKey("steam_1")}});
  ASSERT_TRUE(runUntil([&] { return published_.countOf("owned true steam_1") == 1; }));
  const test_support::LogCapture log;
  report<external_platforms::OwnedGamesImportedAction>(
      steam, std::vector<ImportedGame>{{GameReleaseKey("steam_1")}, {GameReleaseKey("steam_2")}});
  ASSERT_TRUE(runUntil([&] { return published_.countOf("owned true steam_2") == 1; }));
  EXPECT_THAT(log.lines(), HasSubstr("Replacing the GameImportCollector of platform 'steam'"));
}

TEST_F(TavrelLibraryTest, SingleGameReportsAddMarkOrLeaveTheRelease) {
  storeLicence("steam_owned", true);
  storeLicence("steam_sub", false);
  commit();
  for (const auto* key : {"steam_owned", "steam_sub", "steam_new"}) {
    report<external_platforms::ExternalGameAddedAction>(ImportedGame{GameReleaseKey(key)});
  }
  report<external_platforms::GameOwnershipUpdatedAction>(ImportedGame{GameReleaseKey("steam_owned")});
  report<external_platforms::GameOwnershipUpdatedAction>(ImportedGame{GameReleaseKey("steam_other")});
  ASSERT_TRUE(runUntil([&] { return published_.lines.size() == 2 && backend_.requests().size() == 3; }));
  auto requests = requestLines();
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"POST /users/7/platforms/steam/external_releases",
                                                "POST /users/7/platforms/steam/external_releases",
                                                "PUT /users/7/platforms/steam/external_releases/sub"}));
  auto lines = published_.lines;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"owned true steam_new", "owned true steam_sub"}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM LibraryReleases WHERE releaseKey = 'steam_other';"), 0);
  EXPECT_THAT(backend_.requests("/users/7/platforms/steam/external_releases").back().body +
                  backend_.requests("/users/7/platforms/steam/external_releases").front().body,
              HasSubstr(R"({"data":{},"external_id":"other"})"));
}

TEST_F(TavrelLibraryTest, ReportsWithoutACollectorAreLoggedAndAFinishedImportStillEnds) {
  const SupportedPlatform epic("epic");
  const test_support::LogCapture log;
  report<external_platforms::ImportedSubscriptionGamesAction>(epic, SubscriptionName{"pass"},
                                                              std::vector<SubscriptionGame>{});
  report<external_platforms::ImportingSubscriptionsFailedAction>(epic, SubscriptionName{"pass"});
  report<external_platforms::ImportingSubscriptionsNotSupportedAction>(epic);
  report<external_platforms::ImportingSubscriptionsNotStartedAction>(epic);
  report<external_platforms::ImportingSubscriptionsFinishedAction>(epic);
  ASSERT_TRUE(runUntil([&] { return published_.countOf("finished epic") == 1; }));
  const auto lines = log.lines();
  for (const auto* visit : {"ImportedSubscriptionGamesAction", "ImportingSubscriptionsFailedAction",
                            "ImportingSubscriptionsNotSupportedAction"}) {
    EXPECT_THAT(lines, HasSubstr(fmt::format("Received {} for platform 'epic' but GameImportCollector", visit)));
  }
  EXPECT_THAT(lines, HasSubstr("An error has occurred while handling finished import of subscription games on "
                               "platform 'epic'"));
  EXPECT_EQ(published_.lines, std::vector<std::string>{"finished epic"});
  EXPECT_EQ(backend_.requestCount(), 0u);
}

TEST_F(TavrelLibraryTest, UnsupportedSubscriptionsRemoveWhatTheOwnedImportMissedWithoutAFinishedAnnouncement) {
  storeLicence("uplay_gone", true);
  commit();
  const SupportedPlatform uplay("uplay");
  report<external_platforms::OwnedGamesImportedAction>(uplay, std::vector<ImportedGame>{});
  report<external_platforms::ImportingSubscriptionsNotSupportedAction>(uplay);
  ASSERT_TRUE(runUntil([&] { return published_.lines.size() == 2; }));
  EXPECT_EQ(published_.lines, (std::vector<std::string>{"owned false uplay_gone", "subscribed false uplay_gone"}));
  EXPECT_EQ(requestLines(), std::vector<std::string>{"DELETE /users/7/platforms/uplay/external_releases/gone"});
  EXPECT_EQ(rows("SELECT COUNT(*) FROM LibraryReleases;"), 0);
}

TEST_F(TavrelLibraryTest, BackendUpdatesAnnounceOnlyTheFieldsTheySetAndFailuresAnnounceNothing) {
  const SupportedPlatform steam("steam");
  internals::GameReleaseInformation ownedOnly(GameReleaseKey("steam_1"));
  ownedOnly.owned.set(true);
  library_.updateGamesInLibraryBackend({{GameReleaseKey("steam_1"), GameReleaseKey("steam_2")}, ownedOnly},
                                       internals::GameInformationSource::Imported, steam, nullptr, nullptr);
  internals::GameReleaseInformation noSubscriptions(GameReleaseKey("steam_3"));
  noSubscriptions.subscriptions.set(std::vector<SubscriptionName>{});
  library_.updateGamesInLibraryBackend({{GameReleaseKey("steam_3")}, noSubscriptions},
                                       internals::GameInformationSource::Imported, steam, nullptr, nullptr);
  ASSERT_TRUE(runUntil([&] { return published_.lines.size() == 2; }));
  auto lines = published_.lines;
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"owned true steam_1,steam_2", "subscribed false steam_3"}));

  backend_.route("POST", "/users/7/platforms/steam/external_releases", CannedResponse{.status = 500});
  const test_support::LogCapture log;
  library_.addGamesToLibraryBackend({{}, {ownedOnly}}, nullptr, nullptr);
  ASSERT_TRUE(runUntil(
      [&] { return log.lines().find("Failed sending batch request to library backend.") != std::string::npos; }));
  EXPECT_EQ(published_.lines.size(), 2u);
}

}  // namespace
}  // namespace tavrel::user_library
