#include "user_library/my_is_hidden.h"

#include <gtest/gtest.h>

#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::user_library {
namespace {

using fundamentals::GameReleaseKey;
using sql_fundamentals::DatabaseOperationResult;

constexpr std::uint64_t flagsUserId = 31;

class MyIsHiddenTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  // A properties row as the tags record leaves it: no flag, the mark set, one tag.
  void tagsRow(const std::string& key, std::uint64_t user = flagsUserId) {
    session() << sql_fundamentals::GameReleaseKeySerialisation(GameReleaseKey(key))
              << sql_fundamentals::UserSerialization(user);
    session() << "INSERT INTO UserReleaseProperties (releaseKey, userId, hasTagsFetched) VALUES (?, ?, 1)",
        Poco::Data::Keywords::bind(key), Poco::Data::Keywords::bind(user), Poco::Data::Keywords::now;
    session() << "INSERT INTO UserReleaseTags (releaseKey, userId, tag) VALUES (?, ?, 'rpg')",
        Poco::Data::Keywords::bind(key), Poco::Data::Keywords::bind(user), Poco::Data::Keywords::now;
  }
  DatabaseOperationResult store(const MyIsHidden& flag) { return flag.store(session()).first; }
  fundamentals::Optional<bool> stored(const std::string& key) {
    MyIsHidden flag(GameReleaseKey(key), flagsUserId);
    if (flag.retrieve(session()).first != DatabaseOperationResult::Retrieved) return fundamentals::nullopt;
    return flag.isHidden();
  }
};

TEST_F(MyIsHiddenTest, FlagsAreInsertedUpdatedAndClearedWithoutLosingTheRow) {
  EXPECT_EQ(store(MyIsHidden(GameReleaseKey("steam_1"), flagsUserId, true)), DatabaseOperationResult::Inserted);
  EXPECT_EQ(stored("steam_1"), true);
  EXPECT_EQ(store(MyIsHidden(GameReleaseKey("steam_1"), flagsUserId, true)), DatabaseOperationResult::AlreadyUpToDate);
  EXPECT_EQ(store(MyIsHidden(GameReleaseKey("steam_1"), flagsUserId, false)), DatabaseOperationResult::Updated);
  EXPECT_EQ(stored("steam_1"), false);

  // A row the tags made: no flag to read, and storing one updates that row.
  tagsRow("steam_2");
  MyIsHidden untagged(GameReleaseKey("steam_2"), flagsUserId);
  EXPECT_EQ(untagged.retrieve(session()),
            std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Failed to find isHidden flag for game 'steam_2' for user '31'.")));
  EXPECT_FALSE(untagged.exists(session()));
  EXPECT_EQ(store(MyIsHidden(GameReleaseKey("steam_2"), flagsUserId, true)), DatabaseOperationResult::Updated);

  MyIsHidden(GameReleaseKey("steam_2"), flagsUserId).remove(session());
  EXPECT_EQ(stored("steam_2"), fundamentals::nullopt);
  EXPECT_EQ(count("SELECT COUNT(*) FROM UserReleaseTags WHERE releaseKey = 'steam_2'"), 1);
  EXPECT_EQ(store(MyIsHidden(GameReleaseKey("steam_2"), flagsUserId, false)), DatabaseOperationResult::Updated);
  EXPECT_THROW(MyIsHidden(GameReleaseKey("steam_3"), flagsUserId).remove(session()),
               sql_fundamentals::GeneralDatabaseError);
}

TEST_F(MyIsHiddenTest, UnusableRecordsAreRefusedWithoutWriting) {
  const struct {
    MyIsHidden flag;
    const char* stored;
    const char* retrieved;
  } cases[] = {
      {MyIsHidden(GameReleaseKey(fundamentals::known_platform::Unknown, "1"), flagsUserId),
       "Cannot store an unknown isHidden flag.", "Cannot retrieve an unknown game isHidden flag."},
      {MyIsHidden(GameReleaseKey("steam_1"), 0), "Failed to store isHidden flag for 'steam_1' due to empty user ID.",
       nullptr},
  };
  for (auto each : cases) {
    EXPECT_EQ(each.flag.store(session()),
              std::make_pair(DatabaseOperationResult::InvalidData, std::string(each.stored)));
    if (each.retrieved) {
      EXPECT_EQ(each.flag.retrieve(session()),
                std::make_pair(DatabaseOperationResult::InvalidData, std::string(each.retrieved)));
    }
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM UserReleaseProperties"), 0);
}

TEST_F(MyIsHiddenTest, AllFlagsOfAUserAndWipingAPlatform) {
  EXPECT_TRUE(allIsHiddenFor(session(), flagsUserId).empty());
  store(MyIsHidden(GameReleaseKey("nwii_1"), flagsUserId, true));
  store(MyIsHidden(GameReleaseKey("nwiiu_1"), flagsUserId, false));
  store(MyIsHidden(GameReleaseKey("nwii_2"), 32, true));
  tagsRow("nwii_3");

  const auto flags = allIsHiddenFor(session(), flagsUserId);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags.at({flagsUserId, GameReleaseKey("nwii_1")}), MyIsHidden(GameReleaseKey("nwii_1"), flagsUserId, true));
  EXPECT_EQ(flags.at({flagsUserId, GameReleaseKey("nwiiu_1")}),
            MyIsHidden(GameReleaseKey("nwiiu_1"), flagsUserId, false));

  wipeUserReleasePropertiesFor(session(), flagsUserId, fundamentals::SupportedPlatform("nwii"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM UserReleaseProperties WHERE userId = 31"), 1);
  EXPECT_EQ(stored("nwiiu_1"), false);
  EXPECT_EQ(count("SELECT COUNT(*) FROM UserReleaseTags"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM UserReleaseProperties WHERE userId = 32"), 1);
}

}  // namespace
}  // namespace tavrel::user_library
