#include "user_library/subscription_release.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <gtest/gtest.h>

#include "backend_apis/tests/backend_api_test_support.h"
#include "fundamentals/user.h"
#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_license.h"

namespace tavrel::user_library {
namespace {

using backend_apis::testing_support::thrownMessage;
using client_base::GameDataChangedReason;
using fundamentals::GameReleaseKey;
using product_management::test_fixtures::Announcements;
using sql_fundamentals::DatabaseOperationResult;
using Names = SubscriptionRelease::Names;

constexpr std::uint64_t subscriber = 41;

class SubscriptionReleaseTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  void license(const std::string& key, std::uint64_t user = subscriber) {
    session() << sql_fundamentals::ProductLicense(fundamentals::User{user}, GameReleaseKey(key),
                                                  fundamentals::LicenseStatus::Owned, false);
  }

  DatabaseOperationResult store(const std::string& key, Names names) {
    const SubscriptionRelease release(GameReleaseKey(key), subscriber, std::move(names));
    const auto result = release.store(session()).first;
    if (isModified(result)) release.entityChanged();
    return result;
  }

  Names stored(const std::string& key) {
    SubscriptionRelease release(GameReleaseKey(key), subscriber);
    session() >> release;
    return release.subscriptions();
  }
};

TEST_F(SubscriptionReleaseTest, StoringReplacesTheNamesOfTheLicenceAndKeepsKnownSubscriptionNames) {
  license("xboxone_9");
  announced();
  struct Step {
    Names names;
    DatabaseOperationResult result;
    int rows;
  };
  const std::vector<Step> steps{
      {{}, DatabaseOperationResult::AlreadyUpToDate, 0},
      {{{"B"}, {"C"}}, DatabaseOperationResult::Inserted, 2},
      {{{"C"}, {"B"}}, DatabaseOperationResult::AlreadyUpToDate, 2},
      {{{"A"}, {"B"}}, DatabaseOperationResult::Updated, 2},
      {{}, DatabaseOperationResult::Updated, 0},
      {{}, DatabaseOperationResult::AlreadyUpToDate, 0},
  };
  for (std::size_t index = 0; index < steps.size(); ++index) {
    const auto& step = steps[index];
    EXPECT_EQ(store("xboxone_9", step.names), step.result) << index;
    EXPECT_EQ(count("SELECT COUNT(*) FROM SubscriptionReleases;"), step.rows) << index;
    const auto expected = step.result == DatabaseOperationResult::AlreadyUpToDate
                              ? Announcements{}
                              : Announcements{{"xboxone_9", GameDataChangedReason::SubscriptionsChanged}};
    EXPECT_EQ(announced(), expected) << index;
    if (step.rows > 0) {
      EXPECT_EQ(stored("xboxone_9"), step.names) << index;
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM Subscriptions;"), 3);
}

TEST_F(SubscriptionReleaseTest, TheStreamAnnouncesChangesOnlyAndRetrievingNothingIsAMissingEntity) {
  license("xboxone_9");
  announced();
  session() << SubscriptionRelease(GameReleaseKey("xboxone_9"), subscriber, {{"pass"}});
  session() << SubscriptionRelease(GameReleaseKey("xboxone_9"), subscriber, {{"pass"}});
  EXPECT_EQ(announced(), (Announcements{{"xboxone_9", GameDataChangedReason::SubscriptionsChanged}}));
  EXPECT_TRUE(SubscriptionRelease(GameReleaseKey("xboxone_9"), subscriber).exists(session()));

  SubscriptionRelease other(GameReleaseKey("xboxone_9"), subscriber + 1);
  EXPECT_FALSE(other.exists(session()));
  EXPECT_EQ(other.retrieve(session()),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Failed to retrieve subscription release for GRK 'xboxone_9' and user '42'.")));

  sql_fundamentals::deleteEntry(session(), SubscriptionRelease(GameReleaseKey("xboxone_9"), subscriber));
  EXPECT_EQ(count("SELECT COUNT(*) FROM SubscriptionReleases;"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Subscriptions;"), 1);
}

TEST_F(SubscriptionReleaseTest, WithoutALicenceNothingIsWritten) {
  EXPECT_THROW(session() << SubscriptionRelease(GameReleaseKey("xboxone_9"), subscriber, {{"pass"}}),
               sql_fundamentals::GeneralDatabaseError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM Subscriptions;"), 0);
  EXPECT_TRUE(announced().empty());
}

TEST_F(SubscriptionReleaseTest, ConstructionRefusesAnUnknownKeyAndTheEmptyUser) {
  EXPECT_EQ(thrownMessage([] { SubscriptionRelease(GameReleaseKey(), subscriber); }),
            "SubscriptionRelease's GRK may not have unknown platform!");
  EXPECT_EQ(thrownMessage([] { SubscriptionRelease(GameReleaseKey("steam_1"), fundamentals::UserEmptyId); }),
            "SubscriptionRelease's user ID may not be empty!");
}

TEST_F(SubscriptionReleaseTest, AllReleasesOfAUserComeGroupedInKeyOrder) {
  EXPECT_TRUE(allSubscriptionReleasesFor(session(), subscriber).empty());
  for (const auto* key : {"gw2_1", "gw_1", "epic_5"}) license(key);
  license("gw_1", subscriber + 1);
  session() << SubscriptionRelease(GameReleaseKey("gw2_1"), subscriber, {{"B"}});
  session() << SubscriptionRelease(GameReleaseKey("gw_1"), subscriber, {{"A"}, {"B"}});
  session() << SubscriptionRelease(GameReleaseKey("gw_1"), subscriber + 1, {{"C"}});
  session() << SubscriptionRelease(GameReleaseKey("epic_5"), subscriber, {{"C"}});
  const auto releases = allSubscriptionReleasesFor(session(), subscriber);
  std::vector<std::string> texts;
  for (const auto& release : releases) texts.push_back(toString(release));
  EXPECT_EQ(texts, (std::vector<std::string>{"GRK=epic_5, user ID=41, subscriptions=('C')",
                                             "GRK=gw_1, user ID=41, subscriptions=('A', 'B')",
                                             "GRK=gw2_1, user ID=41, subscriptions=('B')"}));
  EXPECT_EQ(releases[1], SubscriptionRelease(GameReleaseKey("gw_1"), subscriber, {{"B"}, {"A"}}));
  EXPECT_EQ(fmt::format("{}", fmt::streamed(releases[0])), texts[0]);
}

}  // namespace
}  // namespace tavrel::user_library
