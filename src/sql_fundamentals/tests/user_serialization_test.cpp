#include "sql_fundamentals/user_serialization.h"

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/library_release.h"
#include "sql_fundamentals/play_task.h"
#include "sql_fundamentals/product_license.h"
#include "sql_fundamentals/product_purchase_date.h"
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

// SQLite keeps integers signed; ids from 2^63 up are stored with the same bits.
const std::vector<std::uint64_t> edgeIds = {0,
                                            1,
                                            std::numeric_limits<std::int64_t>::max(),
                                            std::uint64_t{1} << 63,
                                            (std::uint64_t{1} << 63) + 1,
                                            std::numeric_limits<std::uint64_t>::max()};

TEST_F(UserSerializationTest, EveryUnsignedIdReadsBackUnchanged) {
  for (const auto id : edgeIds) {
    SCOPED_TRACE(id);
    EXPECT_EQ(UserSerialization(id).store(session).first, DatabaseOperationResult::Inserted);
    UserSerialization read(id);
    EXPECT_EQ(read.retrieve(session).first, DatabaseOperationResult::Retrieved);
    EXPECT_EQ(read.userId(), id);
  }
  std::vector<std::uint64_t> listed;
  for (const auto& user : allEntries<UserSerialization>(session)) listed.push_back(user.userId());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, edgeIds);
}

TEST_F(UserSerializationTest, RecordsOfEveryUserIdReadTheirUserBack) {
  using namespace std::chrono_literals;
  const GameReleaseKey key("zarn_1");
  const std::chrono::sys_seconds bought{1700000000s};
  for (const auto id : {std::uint64_t{1} << 63, std::numeric_limits<std::uint64_t>::max()}) {
    SCOPED_TRACE(id);
    session << LibraryRelease(fundamentals::User{id}, key);
    ASSERT_EQ(allLibraryReleasesFor(session, id).size(), 1u);

    session << ProductLicense(fundamentals::User{id}, key, fundamentals::LicenseStatus::Owned, true);
    ProductLicense licence(fundamentals::User{id}, key);
    session >> licence;
    ProductLicense byId(licence.id());
    session >> byId;
    EXPECT_EQ(byId.owner().id(), id);
    const auto licences = allEntries<ProductLicense>(session);
    EXPECT_TRUE(std::any_of(licences.begin(), licences.end(),
                            [id](const ProductLicense& stored) { return stored.owner().id() == id; }));

    session << ProductPurchaseDate(key, id, bought, bought);
    ProductPurchaseDate dates(key, id);
    session >> dates;
    EXPECT_EQ(dates.purchaseDate(), bought);
    ASSERT_EQ(allProductPurchaseDatesFor(session, id).size(), 1u);
    EXPECT_EQ(allProductPurchaseDatesFor(session, id).front().userId(), id);

    session << PlayTask(key, id, 1, "/home/linked/editor", fundamentals::nullopt, "editor", PlayTaskType::Custom,
                        false);
    PlayTask task(key, id, 1);
    session >> task;
    EXPECT_EQ(task.userId(), fundamentals::Optional<std::uint64_t>(id));
    const auto tasks = allPlayTasksFor(session, id);
    ASSERT_EQ(tasks.count(key), 1u);
    EXPECT_FALSE(tasks.at(key).empty());
  }
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
