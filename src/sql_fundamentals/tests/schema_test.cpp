#include <gtest/gtest.h>

#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/schema_objects.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals {
namespace {

using namespace std::chrono_literals;
using Poco::Data::Keywords::now;

TEST(SchemaObjectsTest, NamesAreTrimmedAndNeverEmpty) {
  EXPECT_EQ(TableName("  Users ").str(), "Users");
  try {
    TableName("   ");
    FAIL() << "accepted";
  } catch (const SqlStructureError& error) {
    EXPECT_EQ(error.message(), "SQL structure problem with . The supplied table name cannot be empty.");
  }
  EXPECT_THROW(ColumnName(""), SqlStructureError);
  EXPECT_THROW(TriggerName(" "), error_handling::TracedError);
  EXPECT_THROW(ViewName("\t"), error_handling::TracedError);
}

TEST(SchemaObjectsTest, TablesRefuseInvalidAndDuplicateColumns) {
  EXPECT_THROW(Column("id", true, ColumnDataType::Integer, true), SqlStructureError);
  Table table("Users");
  table.addColumn("id", false, ColumnDataType::Integer, true);
  table.addColumn("ID", true, ColumnDataType::Text, false);
  try {
    table.addColumn("id", true, ColumnDataType::Blob, false);
    FAIL() << "accepted";
  } catch (const SqlStructureError& error) {
    EXPECT_EQ(error.message(), "SQL structure problem with Users. The table already has a column named 'id'.");
  }
  EXPECT_EQ(table.column("ID").dataType(), ColumnDataType::Text);
  try {
    table.column("name");
    FAIL() << "found";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "The table 'Users' does not contain the requested column 'name'.");
  }
  EXPECT_EQ(fmt::format("{}", table), "'Users' (\n\t'ID' Text Null\n\t'id' Integer Not Null, Primary Key\n)");
  EXPECT_EQ(fmt::format("{}", Table("Empty")), "'Empty' ()");
}

TEST(SchemaObjectsTest, DeclaredTypesAreReadExactly) {
  EXPECT_EQ(toColumnDataType("INTEGER"), ColumnDataType::Integer);
  EXPECT_THROW(toColumnDataType("integer"), std::logic_error);
  EXPECT_THROW(toColumnDataType("VARCHAR(10)"), std::logic_error);
  EXPECT_THROW((void)fmt::format("{}", static_cast<ColumnDataType>(12)), std::logic_error);
}

TEST(SchemaObjectsTest, TriggersAreParsedWholeInAnyLetterCase) {
  struct Case {
    const char* sql;
    Trigger::Execution execution;
    Trigger::Upon upon;
    const char* when;
    const char* body;
  };
  const Case cases[] = {
      {"CREATE TRIGGER T1 AFTER UPDATE OF a ON Tab FOR EACH ROW WHEN new.a > 1 BEGIN UPDATE x SET y = 1; END",
       Trigger::Execution::After, Trigger::Upon::Update, "new.a > 1", "UPDATE x SET y = 1;"},
      {"CREATE TRIGGER T1\n\tAFTER UPDATE OF a ON Tab\n\tFOR EACH ROW\n\tWHEN new.a > 1\nBEGIN\n\tUPDATE x SET y = "
       "1;\nEND",
       Trigger::Execution::After, Trigger::Upon::Update, "new.a > 1", "UPDATE x SET y = 1;"},
      {"CREATE TRIGGER T1 BEFORE INSERT ON Tab BEGIN SELECT CASE WHEN new.a IS NULL THEN RAISE(ABORT, 'no') END; "
       "UPDATE x SET y = 2; END",
       Trigger::Execution::Before, Trigger::Upon::Insert, "",
       "SELECT CASE WHEN new.a IS NULL THEN RAISE(ABORT, 'no') END; UPDATE x SET y = 2;"},
      {"create trigger if not exists T1 instead of delete on Tab begin delete from x; end",
       Trigger::Execution::InsteadOf, Trigger::Upon::Delete, "", "delete from x;"},
      {"CREATE TRIGGER T1 AFTER UPDATE OF position ON Tab BEGIN SELECT 1; END", Trigger::Execution::After,
       Trigger::Upon::Update, "", "SELECT 1;"},
  };
  for (const auto& item : cases) {
    const Trigger trigger("T1", Table("Tab"), item.sql);
    EXPECT_EQ(trigger.execute(), item.execution) << item.sql;
    EXPECT_EQ(trigger.initiated(), item.upon) << item.sql;
    EXPECT_EQ(trigger.when(), item.when) << item.sql;
    EXPECT_EQ(trigger.sql(), item.body) << item.sql;
    EXPECT_EQ(trigger.raw(), item.sql);
  }
  EXPECT_THROW(Trigger("T2", Table("Tab"), cases[0].sql), error_handling::TracedError);
  EXPECT_THROW(Trigger("T1", Table("Other"), cases[0].sql), error_handling::TracedError);
  EXPECT_THROW(Trigger("T1", Table("Tab"), "CREATE VIEW v AS SELECT 1"), error_handling::TracedError);
}

class SchemaQueriesTest : public ::testing::Test {
protected:
  SchemaQueriesTest() : session_("Schema", (folder_.path() / "schema.db").string(), 15000ms) {}

  test_support::TemporaryFolder folder_;
  DatabaseSession session_;
};

TEST_F(SchemaQueriesTest, ListsTablesViewsAndTriggersAsStored) {
  EXPECT_TRUE(allTables(session_).empty());
  WriteStatement(session_) << "CREATE TABLE [It's] (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, name TEXT);", now;
  WriteStatement(session_) << "CREATE TABLE Log (entry TEXT NOT NULL);", now;
  WriteStatement(session_) << "CREATE VIEW Names AS SELECT name FROM [It's];", now;
  WriteStatement(session_)
      << "create trigger Logger after insert on Log begin\n  insert into Log select case when 1 then 'x' end;\nend;",
      now;

  const auto tables = allTables(session_);
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0], TableName("It's"));
  EXPECT_TRUE(tables[0].column("id").isPrimaryKey());
  EXPECT_TRUE(tables[0].column("name").isNullable());
  EXPECT_FALSE(tables[1].column("entry").isNullable());

  const auto views = allViews(session_);
  ASSERT_EQ(views.size(), 1u);
  EXPECT_EQ(views[0].str(), "Names");

  const auto triggers = allTriggers(session_);
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(triggers[0].sql(), "insert into Log select case when 1 then 'x' end;");

  EXPECT_TRUE(tableExists(session_, TableName("Log")));
  EXPECT_FALSE(tableExists(session_, TableName("Names")));
  EXPECT_TRUE(triggerExists(session_, TriggerName("Logger")));
}

TEST_F(SchemaQueriesTest, SettingsRefuseToChangeInsideATransaction) {
  enableForeignKeys(session_, true);
  EXPECT_TRUE(areForeignKeysEnabled(session_));
  session_.begin();
  EXPECT_THROW(enableForeignKeys(session_, false), error_handling::TracedError);
  EXPECT_THROW(activateWal(session_), error_handling::TracedError);
  session_.rollback();
  EXPECT_TRUE(areForeignKeysEnabled(session_));

  EXPECT_EQ(journalMode(session_), JournalModes::Delete);
  EXPECT_TRUE(canChangeJournalMode(session_));
  activateWal(session_);
  EXPECT_TRUE(isWalActivated(session_));
  vacuum(session_);
  EXPECT_FALSE(session_.isWriteLocked());

  DatabaseSession memory("Memory", ":memory:", 15000ms);
  EXPECT_FALSE(canChangeJournalMode(memory));
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
