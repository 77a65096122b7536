#include "website_data/friends_recent_play_sessions.h"

#include <chrono>
#include <string>

#include <Poco/Data/Session.h>
#include <gtest/gtest.h>

#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_stream.h"
#include "website_data/tests/product_database_fixture.h"

namespace tavrel::website_data {
namespace {

using namespace std::chrono_literals;
using product_storage::tavrel_db::TavrelDb;
using sql_fundamentals::DatabaseOperationResult;

const std::chrono::sys_seconds friendsSessionsTime{1700000000s};

using FriendsRecentPlaySessionsTest = testing_support::ProductDatabaseTest;

TEST_F(FriendsRecentPlaySessionsTest, UserZeroIsInvalidData) {
  TavrelDb db("user zero");
  FriendsRecentPlaySessions sessions(0, "[]", friendsSessionsTime);
  EXPECT_EQ(sessions.retrieve(db.session()),
            std::pair(DatabaseOperationResult::InvalidData,
                      std::string("User ID cannot be empty when retrieving friends' recent play sessions.")));
  EXPECT_EQ(sessions.store(db.session()),
            std::pair(DatabaseOperationResult::InvalidData,
                      std::string("User ID cannot be empty when storing friends' recent play sessions.")));
}

TEST_F(FriendsRecentPlaySessionsTest, StoreInsertsWithItsUserThenUpdatesOnlyChangedContent) {
  TavrelDb db("sessions");
  FriendsRecentPlaySessions missing(7);
  EXPECT_EQ(missing.retrieve(db.session()),
            std::pair(DatabaseOperationResult::MissingEntity,
                      std::string("Could not find friends' recent play sessions for user '7'.")));

  EXPECT_EQ(FriendsRecentPlaySessions(7, R"({"items":[1]})", friendsSessionsTime).store(db.session()).first,
            DatabaseOperationResult::Inserted);
  int users = 0;
  db.session() << "SELECT COUNT(*) FROM Users WHERE id = 7;", Poco::Data::Keywords::into(users),
      Poco::Data::Keywords::now;
  EXPECT_EQ(users, 1);
  EXPECT_EQ(FriendsRecentPlaySessions(7, R"({"items":[1]})", friendsSessionsTime).store(db.session()).first,
            DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(FriendsRecentPlaySessions(7, R"({"items":[2]})", friendsSessionsTime + 5s).store(db.session()).first,
            DatabaseOperationResult::Updated);

  FriendsRecentPlaySessions stored(7);
  db.session() >> stored;
  EXPECT_EQ(stored, FriendsRecentPlaySessions(7, R"({"items":[2]})", friendsSessionsTime + 5s));
}

TEST(FriendsRecentPlaySessionsCache, IsFetchedAgainOnlyWhenStrictlyOlderThanTheMaximumAge) {
  EXPECT_FALSE(isFriendsRecentPlaySessionsCacheStale(friendsSessionsTime, friendsSessionsTime + 600s, 600s));
  EXPECT_TRUE(isFriendsRecentPlaySessionsCacheStale(friendsSessionsTime, friendsSessionsTime + 601s, 600s));
  EXPECT_FALSE(isFriendsRecentPlaySessionsCacheStale(friendsSessionsTime, friendsSessionsTime + 100000s, 0s));
}

}  // namespace
}  // namespace tavrel::website_data
