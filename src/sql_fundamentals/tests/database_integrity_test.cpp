#include "sql_fundamentals/database_integrity.h"

#include <fstream>

#include <gtest/gtest.h>

#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals {

// Damaged files for the integrity checks and the recreation of versioned databases.
namespace test_files {

using Poco::Data::Keywords::now;

// A file whose two indexes point at each other's pages: SQLite reads it, and its integrity
// check reports several problems.
void writeCrossedIndexes(const std::string& path) {
  DatabaseSession session("crossed", path, std::chrono::milliseconds{15000});
  WriteStatement(session) << "CREATE TABLE A (v INTEGER); CREATE INDEX IA ON A (v);"
                             "CREATE TABLE B (v INTEGER); CREATE INDEX IB ON B (v);"
                             "INSERT INTO A VALUES (1), (2), (3); INSERT INTO B VALUES (10), (20);",
      now;
  WriteStatement(session) << "PRAGMA writable_schema = ON;", now;
  WriteStatement(session) << "UPDATE sqlite_master SET rootpage = CASE name "
                             "WHEN 'IA' THEN (SELECT rootpage FROM sqlite_master WHERE name = 'IB') "
                             "ELSE (SELECT rootpage FROM sqlite_master WHERE name = 'IA') END "
                             "WHERE name IN ('IA', 'IB');",
      now;
}

// A file with garbage in place of its schema page.
void writeDamagedSchema(const std::string& path) {
  {
    DatabaseSession session("damaged", path, std::chrono::milliseconds{15000});
    WriteStatement(session) << "CREATE TABLE A (v TEXT); INSERT INTO A VALUES ('kept');", now;
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(100);
  const std::string garbage(300, '\x7f');
  file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
}

}  // namespace test_files

namespace {

using namespace std::chrono_literals;
using Poco::Data::Keywords::now;

class DatabaseIntegrityTest : public ::testing::Test {
protected:
  std::string path(const char* name = "integrity.db") const { return (folder_.path() / name).string(); }

  test_support::TemporaryFolder folder_;
};

TEST_F(DatabaseIntegrityTest, AFreshDatabaseIsHealthy) {
  DatabaseSession session("Fresh", path(), 15000ms);
  enableForeignKeys(session, true);
  EXPECT_EQ(databaseIntegrityStatus("Fresh", session).first, DatabaseIntegrityStatus::Healthy);
  EXPECT_EQ(foreignKeysIntegrityStatus(session), IntegrityVerdict(DatabaseIntegrityStatus::Healthy, {}));
  EXPECT_EQ(fullIntegrityStatus(session).first, DatabaseIntegrityStatus::Healthy);
}

TEST_F(DatabaseIntegrityTest, ForeignKeysAreCheckedOnlyWhenSwitchedOn) {
  DatabaseSession session("Keys", path(), 15000ms);
  WriteStatement(session) << "CREATE TABLE Parent (id INTEGER PRIMARY KEY);"
                             "CREATE TABLE Child (id INTEGER PRIMARY KEY, parentId INTEGER REFERENCES Parent (id));"
                             "INSERT INTO Child VALUES (5, 1), (6, 2);",
      now;
  EXPECT_EQ(fullIntegrityStatus(session), IntegrityVerdict(DatabaseIntegrityStatus::Unknown, {}));

  enableForeignKeys(session, true);
  const auto [status, texts] = fullIntegrityStatus(session);
  EXPECT_EQ(status, DatabaseIntegrityStatus::ForeignKeyConstraintError);
  EXPECT_EQ(texts, (std::vector<std::string>{"Table: Child, row ID 5, parent: Parent, foreign key ID: 0",
                                             "Table: Child, row ID 6, parent: Parent, foreign key ID: 0"}));

  // A violating row without a row id cannot be described: the check itself fails.
  WriteStatement(session) << "DELETE FROM Child;"
                             "CREATE TABLE Keyed (name TEXT PRIMARY KEY, parentId INTEGER REFERENCES Parent (id)) "
                             "WITHOUT ROWID;",
      now;
  enableForeignKeys(session, false);
  WriteStatement(session) << "INSERT INTO Keyed VALUES ('orphan', 3);", now;
  enableForeignKeys(session, true);
  EXPECT_EQ(foreignKeysIntegrityStatus(session),
            IntegrityVerdict(DatabaseIntegrityStatus::UnexpectedError, {"Reading from column 'rowid' failed."}));
}

TEST_F(DatabaseIntegrityTest, EveryProblemSqliteReportsIsKept) {
  test_files::writeCrossedIndexes(path());
  DatabaseSession session("Crossed", path(), 15000ms);
  const auto [status, texts] = databaseIntegrityStatus("Crossed", session);
  EXPECT_EQ(status, DatabaseIntegrityStatus::Error);
  EXPECT_GT(texts.size(), 1u);
  EXPECT_EQ(fullIntegrityStatus(session).second, texts);
}

TEST_F(DatabaseIntegrityTest, DamagedFilesGiveAVerdictNotAnException) {
  test_files::writeDamagedSchema(path("damaged.db"));
  DatabaseSession damaged("Damaged", path("damaged.db"), 15000ms);
  const auto [status, texts] = databaseIntegrityStatus("Damaged", damaged);
  EXPECT_NE(status, DatabaseIntegrityStatus::Healthy);
  EXPECT_FALSE(texts.empty());

  test_support::writeTextFile(path("text.db"), std::string(4096, 'x'));
  DatabaseSession notADatabase("Text", path("text.db"), 15000ms);
  EXPECT_NE(databaseIntegrityStatus("Text", notADatabase).first, DatabaseIntegrityStatus::Healthy);
}

TEST(DatabaseIntegrityStatusTest, HasItsNames) {
  EXPECT_EQ(fmt::format("{}", DatabaseIntegrityStatus::ForeignKeyConstraintError), "ForeignKeyConstraintError");
  EXPECT_THROW((void)fmt::format("{}", static_cast<DatabaseIntegrityStatus>(6)), std::logic_error);
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
