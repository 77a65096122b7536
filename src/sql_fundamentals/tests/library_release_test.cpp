#include "sql_fundamentals/library_release.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::sql_fundamentals {
namespace {

using fundamentals::GameReleaseKey;
using fundamentals::SupportedPlatform;
using fundamentals::User;
using namespace Poco::Data::Keywords;

class LibraryReleaseTest : public test_fixtures::ProductTablesTest {
protected:
  std::vector<std::string> keysOf(std::uint64_t userId) {
    std::vector<std::string> keys;
    for (const auto& release : allLibraryReleasesFor(session, userId)) keys.push_back(release.key().str());
    std::sort(keys.begin(), keys.end());
    return keys;
  }
};

TEST_F(LibraryReleaseTest, ReleaseKeysAreStoredOnceAndRefusedWhenInvalid) {
  const GameReleaseKeySerialisation key(GameReleaseKey("steam_730"));
  EXPECT_EQ(key.store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_EQ(key.store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_TRUE(key.exists(session));

  const auto unknown = GameReleaseKeySerialisation(GameReleaseKey()).store(session);
  EXPECT_EQ(unknown,
            std::make_pair(DatabaseOperationResult::InvalidData,
                           std::string("Failed to store game release key, 'unknown_' due to invalid platform.")));
  EXPECT_THROW(session << GameReleaseKeySerialisation(GameReleaseKey()), GeneralDatabaseError);
}

TEST_F(LibraryReleaseTest, RemovingAReleaseKeyTakesItsLibraryRowsAlongAndAMissingKeyFails) {
  session << LibraryRelease(User{7}, GameReleaseKey("steam_1"));
  deleteEntry(session, GameReleaseKeySerialisation(GameReleaseKey("steam_1")));
  EXPECT_EQ(rowsIn("LibraryReleases"), 0);
  EXPECT_THROW(GameReleaseKeySerialisation(GameReleaseKey("steam_1")).remove(session), GeneralDatabaseError);
}

TEST_F(LibraryReleaseTest, ConstructionRefusesAMissingUserAndAnInvalidKey) {
  EXPECT_THROW(LibraryRelease(User{}, GameReleaseKey("steam_1")), error_handling::TracedError);
  EXPECT_THROW(LibraryRelease(User{7}, GameReleaseKey()), error_handling::TracedError);
}

TEST_F(LibraryReleaseTest, StoringANewReleaseCreatesItsKeyAndUserAndFillsTheId) {
  const LibraryRelease release(User{7}, GameReleaseKey("steam_1"));
  EXPECT_EQ(release.store(session).first, DatabaseOperationResult::Inserted);
  EXPECT_NE(release.id(), 0u);
  EXPECT_TRUE(UserSerialization(7).exists(session));
  EXPECT_TRUE(GameReleaseKeySerialisation(GameReleaseKey("steam_1")).exists(session));

  const LibraryRelease again(User{7}, GameReleaseKey("steam_1"));
  EXPECT_EQ(again.store(session).first, DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(again.id(), release.id());
  EXPECT_EQ(again, release);

  LibraryRelease read(User{7}, GameReleaseKey("steam_1"));
  EXPECT_EQ(read.retrieve(session).first, DatabaseOperationResult::Retrieved);
  EXPECT_EQ(read.id(), release.id());

  read.remove(session);
  EXPECT_EQ(read.id(), 0u);
  EXPECT_FALSE(read.exists(session));
  EXPECT_NO_THROW(read.remove(session));
}

TEST_F(LibraryReleaseTest, AMissingReleaseIsReportedOrLeftInTheSessionWhenTolerated) {
  LibraryRelease release(User{7}, GameReleaseKey("steam_1"));
  EXPECT_EQ(release.retrieve(session),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Entity for library release for 'steam_1' of user 7 is missing.")));
  EXPECT_THROW(session >> release, GeneralDatabaseError);
  session >> noThrowMissingEntity >> release;
  EXPECT_EQ(session.errorType(), DatabaseOperationResult::MissingEntity);
  session.reset();
}

TEST_F(LibraryReleaseTest, TextForm) {
  EXPECT_EQ(fundamentals::string_algorithms::toString(LibraryRelease(User{7}, GameReleaseKey("steam_1"))),
            "GRK='steam_1', user=7");
}

TEST_F(LibraryReleaseTest, StoringAWholeLibraryMatchesSingleStoresAndRepeatsChangeNothing) {
  const std::vector keys{GameReleaseKey("steam_1"), GameReleaseKey("epic_2"), GameReleaseKey("zarn_3")};
  storeLibraryReleases(session, 7, keys);
  for (const auto& key : keys) session << LibraryRelease(User{8}, key);
  EXPECT_EQ(keysOf(7), keysOf(8));
  EXPECT_EQ(keysOf(7), (std::vector<std::string>{"epic_2", "steam_1", "zarn_3"}));

  storeLibraryReleases(session, 7, keys);
  storeLibraryReleases(session, 7, {});
  EXPECT_EQ(rowsIn("LibraryReleases"), 6);
  EXPECT_EQ(rowsIn("ReleaseKeys"), 3);
}

TEST_F(LibraryReleaseTest, KeysAreBoundAsValuesSoQuotesAndSqlTextStayUnchanged) {
  const std::vector keys{GameReleaseKey("steam_it's"), GameReleaseKey("steam_x'); DROP TABLE Users; --")};
  storeLibraryReleases(session, 7, keys);
  EXPECT_EQ(keysOf(7), (std::vector<std::string>{"steam_it's", "steam_x'); DROP TABLE Users; --"}));
  EXPECT_TRUE(UserSerialization(7).exists(session));
}

TEST_F(LibraryReleaseTest, LargeLibrariesAreStoredInFull) {
  std::vector<GameReleaseKey> keys;
  for (int index = 0; index < 1200; ++index) keys.emplace_back("steam_" + std::to_string(index));
  storeLibraryReleases(session, 7, keys);
  EXPECT_EQ(allLibraryReleasesFor(session, 7).size(), 1200u);
}

TEST_F(LibraryReleaseTest, AStoredKeyThatIsNotValidIsSkippedAndTheRestOfTheLibraryIsRead) {
  storeLibraryReleases(session, 7, {GameReleaseKey("steam_1"), GameReleaseKey("epic_2")});
  // Written behind the records' back, as an older client or a damaged row could leave it.
  session << "INSERT INTO ReleaseKeys(key) VALUES ('unknown_5'), ('x_ ');", now;
  session << "INSERT INTO LibraryReleases(userId, releaseKey) VALUES (7, 'unknown_5'), (7, 'x_ ');", now;
  EXPECT_EQ(keysOf(7), (std::vector<std::string>{"epic_2", "steam_1"}));
}

TEST_F(LibraryReleaseTest, RemovingAPlatformKeepsSimilarPlatformsAndOtherUsers) {
  storeLibraryReleases(session, 7, {GameReleaseKey("nwii_1"), GameReleaseKey("nwiiu_2"), GameReleaseKey("steam_3")});
  storeLibraryReleases(session, 8, {GameReleaseKey("nwii_1")});
  removeAllLibraryReleasesFor(session, 7, SupportedPlatform("nwii"));
  EXPECT_EQ(keysOf(7), (std::vector<std::string>{"nwiiu_2", "steam_3"}));
  EXPECT_EQ(keysOf(8), (std::vector<std::string>{"nwii_1"}));
  EXPECT_NO_THROW(removeAllLibraryReleasesFor(session, 9, SupportedPlatform("nwii")));
}

TEST_F(LibraryReleaseTest, WholeLibraryWritesJoinTheCallersLock) {
  DatabaseSessionLockGuard guard("caller", session);
  storeLibraryReleases(session, 7, {GameReleaseKey("steam_1")});
  removeAllLibraryReleasesFor(session, 7, SupportedPlatform("steam"));
  EXPECT_TRUE(session.isWriteLocked());
  EXPECT_TRUE(keysOf(7).empty());
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
