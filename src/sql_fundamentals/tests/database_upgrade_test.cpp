#include "sql_fundamentals/database_upgrade.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include "problem_reports/problem_report_sender.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals {

namespace test_files {
void writeCrossedIndexes(const std::string& path);
}

namespace {

using namespace std::chrono_literals;
using namespace Poco::Data::Keywords;

[[maybe_unused]] const bool upgradeTestLogging = test_support::startTestLoggerBeforeTests({});

// True when every text appears in the log after the one before it.
bool loggedInOrder(const std::vector<std::string>& texts) {
  const std::string logs = test_support::recentLogs();
  std::size_t position = 0;
  for (const auto& text : texts) {
    position = logs.find(text, position);
    if (position == std::string::npos) return false;
    position += text.size();
  }
  return true;
}

// A small versioned database made for these tests, current version 3:
// 1 Notes (id, text); 2 adds Tags (name); 3 adds Notes.pinned.
constexpr unsigned notesVersion = 3;

class NotesDb {
public:
  NotesDb(const std::string& sessionName, const std::string& path) : session_(sessionName, path, 15000ms) {
    openedSessions().push_back(sessionName);
  }
  DatabaseSession& session() { return session_; }

  static std::vector<std::string>& openedSessions() {
    static std::vector<std::string> names;
    return names;
  }

private:
  DatabaseSession session_;
};

void createNotes(NotesDb& db) {
  for (const auto& table : allTables(db.session())) {
    WriteStatement(db.session()) << "DROP TABLE [" + table.name().str() + "];", now;
  }
  WriteStatement(db.session()) << "CREATE TABLE Notes (id INTEGER NOT NULL PRIMARY KEY, text TEXT, pinned BOOLEAN);"
                                  "CREATE TABLE Tags (name TEXT NOT NULL);",
      now;
  storeVersion(db.session(), notesVersion);
}

bool failSecondStep = false;

template <unsigned V>
class NotesUpgrader;

template <>
class NotesUpgrader<1> : public DatabaseUpgrader<1> {
public:
  explicit NotesUpgrader(DatabaseSession& session) : DatabaseUpgrader(session, "Notes DB", storeVersion) {}
  void upgrade() override { WriteStatement(session()) << "CREATE TABLE Tags (name TEXT NOT NULL);", now; }
};

template <>
class NotesUpgrader<2> : public DatabaseUpgrader<2> {
public:
  explicit NotesUpgrader(DatabaseSession& session) : DatabaseUpgrader(session, "Notes DB", storeVersion) {}
  void upgrade() override {
    WriteStatement(session()) << "ALTER TABLE Notes ADD COLUMN pinned BOOLEAN;", now;
    if (failSecondStep) throw std::runtime_error("step two failed");
  }
};

class DatabaseUpgradeTest : public ::testing::Test {
protected:
  DatabaseUpgradeTest() {
    failSecondStep = false;
    NotesDb::openedSessions().clear();
  }

  std::string path() const { return (folder_.path() / "data" / "notes.db").string(); }

  DbInitializationResult startUp() {
    return createOrUpgradeDatabaseIfNeeded<notesVersion, NotesDb>(
        "Notes DB", path(), [this](const std::string& name) { return NotesDb(name, path()); }, createNotes,
        upgradeDatabaseIfNeeded<notesVersion, NotesDb, NotesUpgrader>);
  }

  bool shouldUpgrade() {
    return shouldAttemptDatabaseUpgrade<notesVersion, NotesDb>(
        "Notes DB", path(), [this](const std::string& name) { return NotesDb(name, path()); });
  }

  // A file in `version` with the first schema and one note.
  void writeVersion(unsigned version) {
    std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
    DatabaseSession session("writer", path(), 15000ms);
    WriteStatement(session) << "CREATE TABLE Notes (id INTEGER NOT NULL PRIMARY KEY, text TEXT);"
                               "INSERT INTO Notes VALUES (1, 'remember');",
        now;
    storeVersion(session, version);
  }

  static unsigned versionOf(const std::string& file) {
    DatabaseSession session("reader", file, 15000ms);
    return fetchVersion(session);
  }

  static int notesIn(const std::string& file) {
    DatabaseSession session("reader", file, 15000ms);
    int count = 0;
    ReadStatement(session) >> "SELECT COUNT(*) FROM Notes;", into(count), now;
    return count;
  }

  static bool hasTable(const std::string& file, const char* table) {
    DatabaseSession session("reader", file, 15000ms);
    return tableExists(session, TableName(table));
  }

  test_support::TemporaryFolder folder_;
};

TEST_F(DatabaseUpgradeTest, AMissingFileIsCreatedInTheCurrentVersion) {
  EXPECT_FALSE(shouldUpgrade());
  EXPECT_EQ(startUp(), DbInitializationResult::CreatedEmpty);
  EXPECT_EQ(NotesDb::openedSessions(),
            std::vector<std::string>{"Notes DB createOrUpgradeDatabaseIfNeeded -- drop-create"});
  EXPECT_EQ(versionOf(path()), notesVersion);

  EXPECT_FALSE(shouldUpgrade());
  EXPECT_EQ(startUp(), DbInitializationResult::UpToDate);
  EXPECT_EQ(notesIn(path()), 0);
}

TEST_F(DatabaseUpgradeTest, AnOlderFileIsUpgradedStepByStepKeepingItsData) {
  writeVersion(1);
  EXPECT_TRUE(shouldUpgrade());
  EXPECT_EQ(startUp(), DbInitializationResult::Upgraded);
  EXPECT_EQ(versionOf(path()), notesVersion);
  EXPECT_EQ(notesIn(path()), 1);
  EXPECT_TRUE(hasTable(path(), "Tags"));
  EXPECT_FALSE(std::filesystem::exists(path() + ".corrupt"));
  EXPECT_EQ(NotesDb::openedSessions().back(), "Notes DB createOrUpgradeDatabaseIfNeeded -- upgrade");
  EXPECT_TRUE(loggedInOrder({"Initializing Notes DB conversion from schema version 1 to 3.",
                             "Upgrading from version 1.", "Starting Notes DB upgrade.", "Notes DB upgraded.",
                             "Upgraded to version 2.", "Upgrading from version 2.", "Starting Notes DB upgrade.",
                             "Notes DB upgraded.", "Upgraded to version 3."}))
      << test_support::recentLogs();
}

TEST_F(DatabaseUpgradeTest, UnusableVersionsAreSetAsideNotDeleted) {
  for (const unsigned version : {0u, 9u}) {
    writeVersion(version);
    EXPECT_EQ(startUp(), DbInitializationResult::Recreated) << version;
    EXPECT_EQ(versionOf(path()), notesVersion);
    EXPECT_EQ(notesIn(path()), 0);
    EXPECT_EQ(versionOf(path() + ".corrupt"), version);
    EXPECT_EQ(notesIn(path() + ".corrupt"), 1);
    EXPECT_EQ(NotesDb::openedSessions().back(), "Notes DB createOrUpgradeDatabaseIfNeeded -- drop-create (failure)");
    std::filesystem::remove(path());
  }
  EXPECT_EQ(versionOf(path() + ".corrupt.1"), 0u);  // the second failure kept the first copy
  EXPECT_EQ(notesIn(path() + ".corrupt.1"), 1);
}

TEST_F(DatabaseUpgradeTest, AFailingStepIsRolledBackAndTheFileSetAside) {
  writeVersion(1);
  failSecondStep = true;
  EXPECT_EQ(startUp(), DbInitializationResult::Recreated);

  const auto setAside = path() + ".corrupt";
  EXPECT_EQ(versionOf(setAside), 2u);  // the first step had completed
  EXPECT_TRUE(hasTable(setAside, "Tags"));
  EXPECT_EQ(notesIn(setAside), 1);
  DatabaseSession old("reader", setAside, 15000ms);
  EXPECT_THROW(allTables(old).front().column("pinned"), error_handling::TracedError);  // rolled back

  EXPECT_EQ(versionOf(path()), notesVersion);
  EXPECT_EQ(notesIn(path()), 0);
}

TEST_F(DatabaseUpgradeTest, ADamagedFileIsSetAsideBesideOlderCopies) {
  std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
  test_support::writeTextFile(path() + ".corrupt", "older copy");
  test_support::writeTextFile(path() + ".corrupt-wal", "older log");
  test_files::writeCrossedIndexes(path());

  EXPECT_EQ(startUp(), DbInitializationResult::Recreated);
  EXPECT_EQ(NotesDb::openedSessions().back(), "Notes DB createOrUpgradeDatabaseIfNeeded -- recreate");
  EXPECT_TRUE(hasTable(path() + ".corrupt", "A"));
  EXPECT_FALSE(std::filesystem::exists(path() + ".corrupt-wal"));
  EXPECT_EQ(test_support::readTextFile(path() + ".corrupt.1"), "older copy");
  EXPECT_EQ(test_support::readTextFile(path() + ".corrupt.1-wal"), "older log");
  EXPECT_EQ(versionOf(path()), notesVersion);
  DatabaseSession fresh("reader", path(), 15000ms);
  EXPECT_EQ(databaseIntegrityStatus("fresh", fresh).first, DatabaseIntegrityStatus::Healthy);
}

TEST_F(DatabaseUpgradeTest, SettingAsideTakesTheJournalFilesAlong) {
  std::filesystem::create_directories(std::filesystem::path(path()).parent_path());
  for (const char* suffix : {"", "-wal", "-shm"}) test_support::writeTextFile(path() + suffix, suffix);
  test_support::writeTextFile(path() + ".corrupt-journal", "older journal");

  internals::setAside(path());
  for (const char* suffix : {"", "-wal", "-shm"}) {
    EXPECT_FALSE(std::filesystem::exists(path() + suffix)) << suffix;
    EXPECT_EQ(test_support::readTextFile(path() + ".corrupt" + suffix), suffix);
  }
  EXPECT_FALSE(std::filesystem::exists(path() + ".corrupt-journal"));
  EXPECT_EQ(test_support::readTextFile(path() + ".corrupt.1-journal"), "older journal");
}

int constructedSteps = 0;

template <unsigned V>
class CountingStep : public DatabaseUpgrader<V> {
public:
  explicit CountingStep(DatabaseSession& session) : DatabaseUpgrader<V>(session, "Counting DB", storeVersion) {
    ++constructedSteps;
    EXPECT_TRUE(session.isWriteLocked());
  }
  void upgrade() override {}
};

TEST_F(DatabaseUpgradeTest, StepsAreMadeForEveryVersionButRunOnlyWhereNeeded) {
  DatabaseSession session("Counting", (folder_.path() / "counting.db").string(), 15000ms);
  constructedSteps = 0;
  EXPECT_EQ((fundamentals::upgrade<1, 39, CountingStep>(38u, std::ref(session))), 1u);
  EXPECT_EQ(constructedSteps, 38);
  EXPECT_EQ(fetchVersion(session), 39u);
  EXPECT_FALSE(session.isWriteLocked());

  constructedSteps = 0;
  EXPECT_EQ((fundamentals::upgrade<1, 39, CountingStep>(39u, std::ref(session))), 0u);
  EXPECT_EQ(constructedSteps, 0);
}

TEST_F(DatabaseUpgradeTest, LegacyVersionsLiveInDbInfo) {
  DatabaseSession session("Legacy", (folder_.path() / "legacy.db").string(), 15000ms);
  EXPECT_FALSE(legacy::fetchVersion(session).has_value());
  EXPECT_TRUE(loggedInOrder({"Assumed to be fetching version for the first time."}));
  legacy::storeVersion(session, 7);
  EXPECT_EQ(legacy::fetchVersion(session), 7u);
  EXPECT_EQ(legacy::fetchVersionPoco(session), 7u);
  WriteStatement(session) << "INSERT INTO DBInfo VALUES (8);", now;
  EXPECT_FALSE(legacy::fetchVersion(session).has_value());
  legacy::storeVersionPoco(session, 9);
  EXPECT_EQ(legacy::fetchVersion(session), 9u);
}

TEST_F(DatabaseUpgradeTest, LegacyVersionOfAnUnreadableFileIsEmpty) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"no database at all", std::string(8192, 'x')},
      {"a damaged header", std::string("SQLite format 3") + '\0' + std::string(8176, '\x7f')},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const auto file = folder_.path() / "unreadable.db";
    test_support::writeTextFile(file, bytes);
    DatabaseSession session("Legacy", file.string(), 15000ms);
    EXPECT_FALSE(legacy::fetchVersion(session).has_value());
    EXPECT_TRUE(loggedInOrder({"Fetching version failed."}));
  }
}

class RecordingProblemReports : public problem_reports::ReportTransport {
public:
  void post(const problem_reports::ReportId& id, const Poco::JSON::Object& body,
            const problem_reports::ReportHeaders&) override {
    ids.push_back(id);
    bodies.push_back(body);
  }
  std::vector<problem_reports::ReportId> ids;
  std::vector<Poco::JSON::Object> bodies;
};

TEST(MigrationMissingReportTest, GoesOutAsASelfUpdateFailureCarryingOnlyItsContext) {
  auto& sender = problem_reports::ProblemReportSender::instance();
  const auto transport = std::make_shared<RecordingProblemReports>();
  const auto previous = sender.setTransport(transport);
  sender.setEnabled(true);
  sender.setMinimumInterval(problem_reports::ProblemReportSender::defaultMinimumInterval);

  EXPECT_TRUE(sender.send<MigrationMissingReport>("Key value DB: no step from version 3"));
  EXPECT_FALSE(sender.send<MigrationMissingReport>("Key value DB: no step from version 4"));
  sender.setTransport(previous);

  ASSERT_EQ(transport->ids.size(), 1u);
  EXPECT_EQ(transport->ids[0].type, "client_self_update_failed");
  EXPECT_EQ(transport->ids[0].subtype, "migration_missing");
  const auto data = transport->bodies[0].getObject("data");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->size(), 2u);
  EXPECT_EQ(data->getValue<std::string>("problem_sub_type"), "migration_missing");
  EXPECT_EQ(data->getValue<std::string>("context"), "Key value DB: no step from version 3");
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
