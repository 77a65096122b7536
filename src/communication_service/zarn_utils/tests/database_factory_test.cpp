#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/database/database_scripts.h"
#include "communication_service/zarn_utils/database/facade/abstract_data_access_facade.h"
#include "communication_service/zarn_utils/database/query/generic_query.h"
#include "communication_service/zarn_utils/database/transaction.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/temporary_root.h"

namespace {

namespace fs = std::filesystem;
using zarn::testing::RecordingLoggerRoot;

// Script i creates table t<i> holding the value i; the script at `failing` breaks in its second
// statement.
class CountingScripts : public zarn::db::AbstractDatabaseScriptsProvider {
public:
  explicit CountingScripts(int count, int failing = -1) : count_(count), failing_(failing) { Init(); }

protected:
  void Init() override {
    for (int index = 0; index < count_; ++index) {
      const std::string table = "t" + std::to_string(index);
      GetScripts().AddScript(index == failing_
                                 ? "CREATE TABLE " + table + " (x INTEGER); INSERT INTO missing VALUES (1)"
                                 : "CREATE TABLE " + table + " (x INTEGER); INSERT INTO " + table + " VALUES (" +
                                       std::to_string(index) + ")");
    }
    RetrieveNewestDatabaseVersion();
  }

private:
  int count_;
  int failing_;
};

// Reads a file with SQLite directly, apart from the code under test.
class RawFile {
public:
  explicit RawFile(const fs::path& path) { sqlite3_open(path.c_str(), &connection_); }
  ~RawFile() { sqlite3_close(connection_); }
  int Number(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    int value = -1;
    if (sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      value = sqlite3_column_int(statement, 0);
    }
    sqlite3_finalize(statement);
    return value;
  }
  int Version() const { return Number("PRAGMA user_version;"); }
  bool HasTable(const std::string& name) const {
    return Number("SELECT count(*) FROM sqlite_master WHERE name = '" + name + "';") == 1;
  }
  void Run(const std::string& sql) const {
    ASSERT_EQ(sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }

private:
  sqlite3* connection_ = nullptr;
};

class VersionedDatabaseTest : public ::testing::Test {
protected:
  std::shared_ptr<zarn::db::Database> Get(const zarn::db::AbstractDatabaseScriptsProvider& scripts) {
    return zarn::db::DatabaseFactory(root, scripts).GetDatabase(zarn::Path(file.string()));
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  tavrel::test_support::TemporaryFolder folder;
  fs::path file = folder.path() / "gameplay.db";
};

TEST(DatabaseScripts, RunFormSetsTheScriptsVersion) {
  zarn::db::DatabaseScripts scripts;
  for (int index = 0; index < 5; ++index) scripts.AddScript("CREATE TABLE x" + std::to_string(index) + " (a)");
  EXPECT_EQ(scripts.GetScriptWithUserVersion(4), "PRAGMA user_version = 5;CREATE TABLE x4 (a);");
  scripts.AddScript("SELECT 1", 12);
  scripts.AddScript("SELECT 2");
  EXPECT_EQ(scripts.GetScriptWithUserVersion(6).rfind("PRAGMA user_version = 13;", 0), 0u);
  EXPECT_EQ(scripts.GetScript(9), "");
  EXPECT_EQ(scripts.GetScriptWithUserVersion(9), "");
  EXPECT_EQ(CountingScripts(7).GetNewestDatabaseVersion(), 7);
}

TEST_F(VersionedDatabaseTest, NewFileGetsEveryScriptInOrder) {
  auto database = Get(CountingScripts(7));
  EXPECT_EQ(database->GetVersion(), 7);
  database.reset();
  RawFile raw(file);
  EXPECT_EQ(raw.Version(), 7);
  for (int index = 0; index < 7; ++index) EXPECT_EQ(raw.Number("SELECT x FROM t" + std::to_string(index)), index);
}

TEST_F(VersionedDatabaseTest, UpgradeRunsTheMissingScriptsAndStopsAtAFailingOne) {
  Get(CountingScripts(3));
  RawFile(file).Run("INSERT INTO t0 VALUES (100);");

  try {
    Get(CountingScripts(7, 5));
    FAIL() << "a failing script must throw";
  } catch (const zarn::InvalidStateError& error) {
    EXPECT_STREQ(error.GetMsg(), "Unable to execute db script at index 5");
  }
  {
    RawFile raw(file);
    EXPECT_EQ(raw.Version(), 5) << "scripts 3 and 4 committed on their own";
    EXPECT_TRUE(raw.HasTable("t4"));
    EXPECT_FALSE(raw.HasTable("t5")) << "the failing script rolled back as a whole";
    EXPECT_EQ(raw.Number("SELECT count(*) FROM t0"), 2);
  }
  auto database = Get(CountingScripts(7));
  EXPECT_EQ(database->GetVersion(), 7);
  database.reset();
  EXPECT_EQ(RawFile(file).Number("SELECT x FROM t6"), 6);
}

TEST_F(VersionedDatabaseTest, NewerDatabaseIsMovedAsideNotDeleted) {
  const auto makeNewer = [this](int version, int mark) {
    RawFile raw(file);
    raw.Run("CREATE TABLE precious (x); INSERT INTO precious VALUES (" + std::to_string(mark) +
            "); PRAGMA user_version = " + std::to_string(version) + ";");
  };
  makeNewer(9, 1);
  EXPECT_EQ(Get(CountingScripts(7))->GetVersion(), 7);
  EXPECT_EQ(RawFile(file).Version(), 7);
  EXPECT_FALSE(RawFile(file).HasTable("precious"));
  EXPECT_EQ(RawFile(file.string() + ".corrupt").Version(), 9);
  EXPECT_EQ(RawFile(file.string() + ".corrupt").Number("SELECT x FROM precious"), 1);

  fs::remove(file);
  makeNewer(8, 2);
  Get(CountingScripts(7));
  EXPECT_EQ(RawFile(file.string() + ".corrupt").Number("SELECT x FROM precious"), 2);
  EXPECT_EQ(RawFile(file.string() + ".corrupt.1").Number("SELECT x FROM precious"), 1);
}

class TransactionTest : public VersionedDatabaseTest {
protected:
  void SetUp() override {
    database = Get(CountingScripts(1));
    manager = std::make_unique<zarn::db::DataManager>(root, database);
  }
  bool Run(const std::string& sql) { return zarn::db::GenericQuery(root, database, sql).Execute(); }
  int Rows() { return RawFile(file).Number("SELECT count(*) FROM t0"); }

  std::shared_ptr<zarn::db::Database> database;
  std::unique_ptr<zarn::db::DataManager> manager;
};

TEST_F(TransactionTest, NestedScopesCommitOnceWhenTheOutermostCompletes) {
  {
    auto outer = manager->GetTransactionScope();
    {
      auto inner = manager->GetTransactionScope();
      EXPECT_FALSE(inner.IsLastTransactionScope());
      ASSERT_TRUE(Run("INSERT INTO t0 VALUES (1);"));
      EXPECT_TRUE(inner.Complete());
    }
    EXPECT_EQ(Rows(), 1) << "nothing committed before the outer scope completes";
    EXPECT_TRUE(outer.IsLastTransactionScope());
    EXPECT_TRUE(outer.Complete());
  }
  EXPECT_EQ(Rows(), 2);

  {
    auto outer = manager->GetTransactionScope();
    {
      auto inner = manager->GetTransactionScope();
      ASSERT_TRUE(Run("INSERT INTO t0 VALUES (2);"));
    }
    EXPECT_FALSE(outer.Complete());
  }
  EXPECT_EQ(Rows(), 2) << "an inner scope that did not complete rolls the whole transaction back";

  auto next = manager->GetTransactionScope();
  ASSERT_TRUE(Run("INSERT INTO t0 VALUES (3);"));
  EXPECT_TRUE(next.Complete());
  EXPECT_EQ(Rows(), 3);
}

TEST_F(TransactionTest, FailedBeginCommitAndRollbackAreReported) {
  ASSERT_TRUE(Run("BEGIN;"));
  EXPECT_THROW(manager->GetTransactionScope(), zarn::IRuntimeError);
  ASSERT_TRUE(Run("ROLLBACK;"));

  ASSERT_TRUE(
      Run("PRAGMA foreign_keys = ON; CREATE TABLE parent (id INTEGER PRIMARY KEY);"
          "CREATE TABLE child (p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"));
  {
    auto scope = manager->GetTransactionScope();
    ASSERT_TRUE(Run("INSERT INTO child VALUES (5);"));
    EXPECT_FALSE(scope.Complete()) << "the commit breaks a deferred foreign key";
  }
  EXPECT_EQ(RawFile(file).Number("SELECT count(*) FROM child"), 0);
  {
    auto scope = manager->GetTransactionScope();
    ASSERT_TRUE(Run("INSERT INTO t0 VALUES (1);"));
    EXPECT_TRUE(scope.Complete()) << "the connection is not left inside the failed transaction";
  }

  zarn::db::Transaction transaction(root, database);
  ASSERT_TRUE(transaction.Execute("COMMIT;"));
  EXPECT_FALSE(transaction.Rollback());
  EXPECT_FALSE(transaction.Commit()) << "a finished transaction executes nothing more";
}

class CounterFacade : public zarn::db::AbstractDataAccessFacade {
public:
  CounterFacade(std::shared_ptr<zarn::ILoggerRoot> root, zarn::db::DataManager* manager)
      : AbstractDataAccessFacade(std::move(root), "CounterFacade", manager) {}
  bool Add(int value) { return GetQueryBuilder().CreateInsertQuery().Into("t0").Set("x", value).Execute(); }
};

TEST_F(TransactionTest, FacadesWriteThroughTheirDataManagersConnection) {
  CounterFacade facade(root, manager.get());
  {
    auto scope = manager->GetTransactionScope();
    EXPECT_TRUE(facade.Add(10));
    EXPECT_TRUE(facade.Add(11));
  }
  EXPECT_EQ(Rows(), 1);
  auto scope = manager->GetTransactionScope();
  EXPECT_TRUE(facade.Add(12));
  EXPECT_TRUE(scope.Complete());
  EXPECT_EQ(Rows(), 2);
}

}  // namespace
