#include "user_library/my_tags.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_stream.h"

namespace tavrel::user_library::internals {
namespace {

using fundamentals::GameReleaseKey;
using sql_fundamentals::DatabaseOperationResult;
using Tags = std::set<std::string>;

class MyTagsTest : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  std::pair<DatabaseOperationResult, std::string> store(const MyTags& record) { return record.store(session()); }

  Tags storedTags(const GameReleaseKey& key, std::uint64_t userId = user_) {
    MyTags record(key, userId);
    EXPECT_EQ(DatabaseOperationResult::Retrieved, record.retrieve(session()).first) << key;
    return record.tags();
  }

  // "key:tag,tag" per record, in key order.
  static std::vector<std::string> listed(const MyTagsSet& records) {
    std::vector<std::string> lines;
    for (const auto& record : records) {
      std::string line = record.key().str() + ":";
      for (const auto& tag : record.tags()) line += (line.back() == ':' ? "" : ",") + tag;
      lines.push_back(line);
    }
    return lines;
  }

  static constexpr std::uint64_t user_ = 7;
  const GameReleaseKey game_{"steam_1"};
};

TEST_F(MyTagsTest, StoringMakesTheStoredTagsEqualAndAnUnchangedSetWritesNothing) {
  const Tags awkward{"rpg", "Bob's \"best\"", "it''s", "\xc5\xbc\xc3\xb3\xc5\x82w \xf0\x9f\x90\xa2", "a, b"};
  EXPECT_EQ(DatabaseOperationResult::Inserted, store(MyTags(game_, user_, awkward)).first);
  EXPECT_EQ(awkward, storedTags(game_));

  const auto changesBefore = totalChanges();
  EXPECT_EQ(DatabaseOperationResult::AlreadyUpToDate, store(MyTags(game_, user_, awkward)).first);
  EXPECT_EQ(changesBefore, totalChanges());

  EXPECT_EQ(DatabaseOperationResult::Inserted, store(MyTags(game_, user_, {"rpg"})).first);
  EXPECT_EQ(Tags{"rpg"}, storedTags(game_));
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM UserReleaseTags;"));

  // A known empty list: the mark alone.
  EXPECT_EQ(DatabaseOperationResult::Inserted, store(MyTags(game_, user_, {})).first);
  EXPECT_TRUE(MyTags(game_, user_).exists(session()));
  EXPECT_EQ(Tags{}, storedTags(game_));
  EXPECT_EQ(fundamentals::Optional<bool>(true), readHasTagsFetched(session(), game_, user_));
}

TEST_F(MyTagsTest, UnusableRecordsAreRefusedAndMissingOnesReported) {
  struct Case {
    MyTags record;
    DatabaseOperationResult result;
    std::string message;
  };
  const std::vector<Case> storeCases{
      {MyTags(game_, 0, {"a"}), DatabaseOperationResult::InvalidData,
       "Failed to store game tags for 'steam_1' due to empty user ID."},
      {MyTags(GameReleaseKey("unknown_1"), user_, {"a"}), DatabaseOperationResult::InvalidData, ""},
  };
  for (const auto& entry : storeCases) {
    const auto [result, message] = store(entry.record);
    EXPECT_EQ(entry.result, result) << entry.record;
    if (!entry.message.empty()) {
      EXPECT_EQ(entry.message, message);
    }
  }
  EXPECT_EQ(0, totalChanges());

  MyTags unknown(GameReleaseKey("unknown_1"), user_);
  EXPECT_EQ(std::make_pair(DatabaseOperationResult::InvalidData, std::string("Cannot retrieve an unknown game tags.")),
            unknown.retrieve(session()));

  MyTags missing(game_, user_, {"kept"});
  EXPECT_EQ(std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Failed to find tags for 'steam_1' for user '7'.")),
            missing.retrieve(session()));
  EXPECT_EQ(Tags{"kept"}, missing.tags());
  try {
    missing.remove(session());
    ADD_FAILURE() << "nothing thrown";
  } catch (const sql_fundamentals::GeneralDatabaseError& error) {
    EXPECT_EQ("Failed to remove tags for game release 'steam_1'.", error.message());
  }
}

TEST_F(MyTagsTest, RemovingClearsTheMarkButKeepsThePropertiesRow) {
  store(MyTags(game_, user_, {"a", "b"}));
  session() << "UPDATE UserReleaseProperties SET isHidden = 1;", Poco::Data::Keywords::now;
  MyTags(game_, user_).remove(session());
  EXPECT_FALSE(MyTags(game_, user_).exists(session()));
  EXPECT_EQ(fundamentals::Optional<bool>(false), readHasTagsFetched(session(), game_, user_));
  EXPECT_EQ(1, count("SELECT COUNT(*) FROM UserReleaseProperties WHERE isHidden = 1;"));
  EXPECT_EQ(0, count("SELECT COUNT(*) FROM UserReleaseTags;"));
  EXPECT_FALSE(readHasTagsFetched(session(), GameReleaseKey("steam_2"), user_));
}

TEST_F(MyTagsTest, BulkReadersListAUsersTaggedAndMarkedReleases) {
  store(MyTags(GameReleaseKey("steam_1"), user_, {"rpg", "it's"}));
  store(MyTags(GameReleaseKey("steam_2"), user_, {"it", "co-op"}));
  store(MyTags(GameReleaseKey("steam_3"), user_, {}));
  store(MyTags(GameReleaseKey("steam_4"), 8, {"rpg"}));

  EXPECT_EQ((std::vector<std::string>{"steam_1:it's,rpg", "steam_2:co-op,it", "steam_3:"}),
            listed(allTagsFor(session(), user_)));
  const auto visitorRecords = allTagsForVisitor(session(), user_);
  ASSERT_EQ(3u, visitorRecords.size());
  EXPECT_EQ(Tags({"it", "co-op"}), visitorRecords.at({user_, GameReleaseKey("steam_2")}).tags());

  struct Case {
    Tags asked;
    std::vector<std::string> found;
  };
  const std::vector<Case> cases{
      {{"it's"}, {"steam_1:it's,rpg"}},
      {{"it", "rpg"}, {"steam_1:it's,rpg", "steam_2:co-op,it"}},
      {{"its"}, {}},
      {{"it') OR ('1'='1"}, {}},
      {{}, {}},
  };
  for (const auto& entry : cases) {
    EXPECT_EQ(entry.found, listed(allTagsFor(session(), user_, entry.asked))) << entry.asked.size();
  }
}

}  // namespace
}  // namespace tavrel::user_library::internals
