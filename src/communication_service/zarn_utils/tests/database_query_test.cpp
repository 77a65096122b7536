#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/database/query/generic_query.h"
#include "communication_service/zarn_utils/database/query/query_builder.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/temporary_root.h"

namespace {

using zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
using zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;
using zarn::testing::RecordingLoggerRoot;

struct Player {
  std::string name;
  std::optional<std::string> team;
  int score = 0;
};

zarn::db::ColumnReaderRegistry<Player> PlayerReaders() {
  return {
      {"name",
       [](const std::optional<std::string>& value, Player& player) {
         player.name = value.value_or("");
         return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
       }},
      {"team",
       [](const std::optional<std::string>& value, Player& player) {
         player.team = value;
         return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
       }},
      {"score",
       [](const std::optional<std::string>& value, Player& player) {
         if (!value || *value == "-1") return DATABASE_OPERATION_RESULT_CODE_FAILURE;
         player.score = std::stoi(*value);
         return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
       }},
  };
}

class DatabaseQueryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(Run("CREATE TABLE player (name TEXT PRIMARY KEY, team TEXT, score INTEGER, data BLOB);"));
  }
  zarn::Path Path() const { return zarn::Path((folder.path() / "test.db").string()); }
  std::shared_ptr<zarn::db::Database> Open() const {
    return std::make_shared<zarn::db::Database>(
        root, Path(), zarn::db::DATABASE_OPEN_MODE_READWRITE | zarn::db::DATABASE_OPEN_MODE_CREATE);
  }
  bool Run(const std::string& sql) { return zarn::db::GenericQuery(root, database, sql).Execute(); }
  int Count(const std::string& sql) {
    zarn::db::GenericQuery query(root, database, sql);
    EXPECT_TRUE(query.Execute()) << sql;
    return query.GetResponse<int>();
  }
  bool Insert(const std::string& name, const zarn::db::SqlValue& team, int score) {
    return builder.CreateInsertQuery().Into("player").Set("name", name).Set("team", team).Set("score", score).Execute();
  }
  std::vector<Player> Players(const zarn::db::Criteria& criteria) {
    auto select = builder.CreateSelectQuery();
    select.All().From("player").Where(criteria);
    std::vector<Player> players;
    EXPECT_TRUE(select.ExecuteForMany(players, PlayerReaders()));
    return players;
  }
  bool Logged(zarn::LogLevel level, const std::string& prefix) const {
    for (const auto& line : root->lines) {
      if (line.level == level && line.message.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  tavrel::test_support::TemporaryFolder folder;
  std::shared_ptr<zarn::db::Database> database = Open();
  zarn::db::QueryBuilder builder{root, database};
};

TEST_F(DatabaseQueryTest, ValuesAreBoundNeverWrittenIntoTheSqlText) {
  const std::string hostile = "O'Brien'); DROP TABLE player; --";
  ASSERT_TRUE(Insert(hostile, "red", 1));
  ASSERT_TRUE(Insert("ann", nullptr, 2));

  const auto equal = builder.Equal("name", hostile);
  EXPECT_EQ(equal.ToString(), "name = ?");
  const auto players = Players(equal);
  ASSERT_EQ(players.size(), 1u);
  EXPECT_EQ(players[0].name, hostile);
  EXPECT_EQ(players[0].team, "red");

  auto update = builder.CreateUpdateQuery();
  update.Update("player").Set("team", hostile).Set("score", 5).Where(builder.In("name", {hostile, "ann"}));
  EXPECT_EQ(update.ToString(), "UPDATE player SET score = ?, team = ? WHERE name IN (?, ?)");
  ASSERT_TRUE(update.Execute());
  EXPECT_EQ(update.GetCountOfModifiedRows(), 2);
  EXPECT_EQ(Players(builder.Like("team", "O'Brien%")).size(), 2u);
  EXPECT_EQ(Players(builder.LessThan("score", 6)).size(), 2u);
  EXPECT_EQ(Players(builder.In("name", {})).size(), 0u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM player;"), 2);
  for (const auto& line : root->lines) EXPECT_EQ(line.message.find("Brien"), std::string::npos) << line.message;
}

TEST_F(DatabaseQueryTest, TextFormsOfTheQueries) {
  auto insert = builder.CreateInsertQuery();
  insert.Into("t").Set("b", "x").Set("a", 1);
  EXPECT_EQ(insert.ToString(), "INSERT INTO t(a, b) VALUES (?, ?);");

  auto select = builder.CreateSelectQuery();
  select.All().From("achievement").Where(builder.IsNull("a").Or(builder.IsNotNull("b")));
  EXPECT_EQ(select.ToString(), "SELECT *  FROM achievement WHERE (a IS NULL) OR (b IS NOT NULL)");

  auto joined = builder.CreateSelectQuery();
  joined.Column("a").Column("b").From("t").LeftJoin("u", "id", "t_id");
  EXPECT_EQ(joined.ToString(), "SELECT a, b FROM t LEFT JOIN u ON t.id = u.t_id ");

  auto remove = builder.CreateDeleteQuery();
  remove.From("t").Where(builder.Equal("a", 1));
  EXPECT_EQ(remove.ToString(), "DELETE FROM t WHERE a = ?");
  EXPECT_EQ(zarn::db::QueryBuilder::ToSqlLiteral("O'Brien"), "'O''Brien'");

  auto copy = insert;
  copy.Set("c", 2);
  EXPECT_EQ(insert.ToString(), "INSERT INTO t(a, b) VALUES (?, ?);");
  EXPECT_EQ(copy.ToString(), "INSERT INTO t(a, b, c) VALUES (?, ?, ?);");
}

TEST_F(DatabaseQueryTest, RowsBecomeRecordsThroughColumnReaders) {
  ASSERT_TRUE(Insert("ann", "red", 3));
  ASSERT_TRUE(Insert("bob", nullptr, -1));
  ASSERT_TRUE(Insert("cid", std::optional<std::string>(), 7));

  auto all = builder.CreateSelectQuery();
  all.Column("name").Column("team").Column("score").Column("data").From("player");
  std::vector<Player> players;
  EXPECT_TRUE(all.ExecuteForMany(players, PlayerReaders()));
  ASSERT_EQ(players.size(), 2u) << "the row whose reader refuses a column is dropped";
  EXPECT_EQ(players[1].name, "cid");
  EXPECT_FALSE(players[1].team.has_value());

  std::map<std::string, Player> byName{{"ann", Player{"kept", {}, 0}}};
  auto again = builder.CreateSelectQuery();
  again.All().From("player");
  EXPECT_TRUE(again.ExecuteForMany(byName, PlayerReaders(), [](const Player& player) { return player.name; }));
  EXPECT_EQ(byName.size(), 2u);
  EXPECT_EQ(byName["ann"].name, "kept");

  Player unique{"untouched", {}, 0};
  auto none = builder.CreateSelectQuery();
  none.All().From("player").Where(builder.Equal("name", "nobody"));
  EXPECT_FALSE(none.ExecuteForUnique(unique, PlayerReaders()));
  EXPECT_EQ(unique.name, "untouched");
  std::vector<Player> empty;
  auto noneMany = builder.CreateSelectQuery();
  noneMany.All().From("player").Where(builder.Equal("name", "nobody"));
  EXPECT_TRUE(noneMany.ExecuteForMany(empty, PlayerReaders()));
  EXPECT_TRUE(empty.empty());
}

TEST_F(DatabaseQueryTest, BlobsAreStoredByteForByte) {
  const std::string bytes("\0\x01'\xff;", 5);
  ASSERT_TRUE(builder.CreateInsertQuery()
                  .Into("player")
                  .Set("name", "blob")
                  .Set("data", zarn::db::SqlValue::Blob(bytes))
                  .Execute());
  EXPECT_EQ(Count("SELECT count(*) FROM player WHERE hex(data) = '000127FF3B' AND typeof(data) = 'blob';"), 1);
}

TEST_F(DatabaseQueryTest, ScriptFailsWhenAnyStatementFails) {
  EXPECT_TRUE(Run("CREATE TABLE a (x TEXT); INSERT INTO a VALUES ('x;y');"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM a WHERE x = 'x;y';"), 1);

  EXPECT_FALSE(Run("CREATE TABLE b (x); INSERT INTO missing VALUES (1); CREATE TABLE c (x);"));
  EXPECT_TRUE(Logged(zarn::LogLevel::ERROR, "Error occurred during SQL statement preparation: no such table"));
  EXPECT_FALSE(
      Run("CREATE TABLE c (x);\nINSERT INTO c VALUES (1); INSERT INTO player(name) VALUES ('dup'), ('dup');"
          "CREATE TABLE d (x);"));
  EXPECT_TRUE(Run("CREATE TABLE d (x);")) << "the statements after a failed one do not run";
  EXPECT_FALSE(Run(" ; \n;"));
}

TEST_F(DatabaseQueryTest, BusyConnectionWaitsForTheOtherWriter) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(Path().ToString().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO player(name) VALUES ('other');", nullptr, nullptr, nullptr),
      SQLITE_OK);
  std::thread releaser([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  });
  const auto start = std::chrono::steady_clock::now();
  const bool inserted = Insert("mine", "blue", 1);
  releaser.join();
  sqlite3_close(other);
  EXPECT_TRUE(inserted);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM player;"), 2);
}

TEST_F(DatabaseQueryTest, VersionComesFromUserVersionUntilSet) {
  EXPECT_EQ(database->GetVersion(), 0);
  ASSERT_TRUE(Run("PRAGMA user_version = 4;"));
  EXPECT_EQ(database->GetVersion(), 4);
  ASSERT_TRUE(Run("PRAGMA user_version = 5;"));
  EXPECT_EQ(database->GetVersion(), 4) << "a known version is not asked again";
  database->SetDatabaseVersion(9);
  EXPECT_EQ(database->GetVersion(), 9);
  EXPECT_TRUE(database->IsOpen());

  zarn::db::GenericQuery text(root, database, "SELECT 'abc';");
  ASSERT_TRUE(text.Execute());
  try {
    text.GetResponse<int>();
    FAIL();
  } catch (const zarn::RuntimeError& error) {
    EXPECT_STREQ(error.GetMsg(), "Failed to parse database response; lastDatabaseResponse=abc");
  }
}

TEST_F(DatabaseQueryTest, OpeningAFileThatCannotBeOpenedThrows) {
  try {
    zarn::db::Database missing(root, zarn::Path((folder.path() / "none" / "x.db").string()),
                               zarn::db::DATABASE_OPEN_MODE_READWRITE);
    FAIL();
  } catch (const zarn::RuntimeError& error) {
    EXPECT_EQ(std::string(error.GetMsg()).rfind("Failed to open database: databasePath=", 0), 0u);
  }
}

}  // namespace
