#include "sql_fundamentals/user_serialization.h"

#include <gtest/gtest.h>

#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"

namespace tavrel::sql_fundamentals {
namespace {

using fundamentals::GameReleaseKey;

class UserSerializationTest : public test_fixtures::ProductTablesTest {};

TEST_F(UserSerializationTest, StoresOnceAndFindsTheRowAgain) {
  const UserSerialization user(7);
  EXPECT_FALSE(user.exists(session));
  EXPECT_EQ(user.store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(user.store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_TRUE(user.exists(session));

  UserSerialization read(7);
  EXPECT_EQ(read.retrieve(session), std::make_pair(DatabaseOperationResult::Retrieved, std::string()));
  EXPECT_EQ(read, user);
}

TEST_F(UserSerializationTest, TheIdZeroIsStoredLikeAnyOther) {
  session << UserSerialization(fundamentals::User{});
  EXPECT_TRUE(UserSerialization(0).exists(session));
}

TEST_F(UserSerializationTest, AMissingUserIsReportedWithItsId) {
  UserSerialization user(5);
  const auto [result, message] = user.retrieve(session);
  EXPECT_EQ(result, DatabaseOperationResult::MissingEntity);
  EXPECT_EQ(message, "User with ID '5' was not found");
  EXPECT_EQ(user.userId(), 5u);
}

TEST_F(UserSerializationTest, RemovingAUserTakesItsLibraryAlongAndAMissingUserIsNoError) {
  session << LibraryRelease(fundamentals::User{7}, GameReleaseKey("steam_1"));
  deleteEntry(session, UserSerialization(7));
  EXPECT_FALSE(UserSerialization(7).exists(session));
  EXPECT_TRUE(allLibraryReleasesFor(session, 7).empty());
  EXPECT_NO_THROW(UserSerialization(8).remove(session));
}

TEST_F(UserSerializationTest, AllEntriesListsEveryUser) {
  session << UserSerialization(3) << UserSerialization(4);
  const auto users = allEntries<UserSerialization>(session);
  EXPECT_EQ(users, (std::vector{UserSerialization(3), UserSerialization(4)}));
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
