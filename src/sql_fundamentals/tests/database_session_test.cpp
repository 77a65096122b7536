#include "sql_fundamentals/database_session.h"

#include <future>
#include <stdexcept>
#include <thread>

#include <Poco/Data/SQLite/SQLiteException.h>
#include <gtest/gtest.h>

#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_statement.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals {
namespace {

using namespace std::chrono_literals;
using Poco::Data::Keywords::into;
using Poco::Data::Keywords::now;
using Poco::Data::Keywords::use;

[[maybe_unused]] const bool sessionTestLogging = test_support::startTestLoggerBeforeTests({"Database"});

class DatabaseSessionTest : public ::testing::Test {
protected:
  std::string path() const { return (folder_.path() / "sessions.db").string(); }

  test_support::TemporaryFolder folder_;
};

std::size_t countOf(const std::string& uri, const std::string& name) {
  std::size_t count = 0;
  for (const auto& [key, value] : DatabaseSession::runningSessions()) {
    if (key == uri && value == name) ++count;
  }
  return count;
}

TEST(DatabaseOperationResultTest, ClassifiesEveryValueAndRefusesUnknownOnes) {
  struct Case {
    DatabaseOperationResult result;
    const char* name;
    bool success;
    bool modified;
  };
  const Case cases[] = {
      {DatabaseOperationResult::None, "None", true, false},
      {DatabaseOperationResult::AlreadyUpToDate, "AlreadyUpToDate", true, false},
      {DatabaseOperationResult::Inserted, "Inserted", true, true},
      {DatabaseOperationResult::Updated, "Updated", true, true},
      {DatabaseOperationResult::Removed, "Removed", true, true},
      {DatabaseOperationResult::Retrieved, "Retrieved", true, false},
      {DatabaseOperationResult::MissingEntity, "MissingEntity", false, false},
      {DatabaseOperationResult::NoRecordsModified, "NoRecordsModified", false, false},
      {DatabaseOperationResult::InvalidData, "InvalidData", false, false},
  };
  for (const auto& item : cases) {
    EXPECT_EQ(fundamentals::string_algorithms::toString(item.result), item.name);
    EXPECT_EQ(fmt::format("{}", item.result), item.name);
    EXPECT_EQ(isSuccess(item.result), item.success) << item.name;
    EXPECT_EQ(isFailure(item.result), !item.success) << item.name;
    EXPECT_EQ(isModified(item.result), item.modified) << item.name;
  }
  const auto unknown = static_cast<DatabaseOperationResult>(9);
  try {
    isSuccess(unknown);
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type DatabaseOperationResult(9) to its weak "
                 "type mapping.");
  }
  EXPECT_THROW(isModified(unknown), std::logic_error);
}

TEST_F(DatabaseSessionTest, OpeningCreatesTheFileAndRegistersTheSessionUntilItEnds) {
  std::string uri;
  {
    DatabaseSession session("Registry test", path(), 15000ms);
    uri = session.uri();
    EXPECT_TRUE(std::filesystem::exists(path()));
    EXPECT_EQ(session.name(), "Registry test");
    EXPECT_EQ(session.busyRetryTimeout(), 15000ms);
    EXPECT_TRUE(static_cast<bool>(session));
    EXPECT_FALSE(session.isWriteLocked());
    EXPECT_EQ(countOf(uri, "Registry test"), 1u);
    {
      DatabaseSession copy(session);
      EXPECT_EQ(countOf(uri, "Registry test"), 2u);
    }
    EXPECT_EQ(countOf(uri, "Registry test"), 1u);
  }
  EXPECT_EQ(countOf(uri, "Registry test"), 0u);
}

// Closing frees the connection; ending the session afterwards must not touch it (a sanitizer
// or valgrind run sees the use after free).
TEST_F(DatabaseSessionTest, ASessionClosedBeforeItEndsLeavesTheFreedConnectionAlone) {
  std::string uri;
  {
    DatabaseSession session("Closed early", path(), 15000ms);
    uri = session.uri();
    DatabaseSession copy(session);
    session.close();
    EXPECT_FALSE(copy.isConnected());
  }
  EXPECT_EQ(countOf(uri, "Closed early"), 0u);
}

TEST_F(DatabaseSessionTest, WriteLockIsOwnedOnlyByTheSessionThatTookIt) {
  DatabaseSession session("Owner", path(), 15000ms);
  session.lockWrite();
  EXPECT_TRUE(session.isWriteLocked());
  try {
    session.lockWrite();
    FAIL() << "locked twice";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Session 'Owner' is already locked!");
  }
  EXPECT_THROW(DatabaseSessionLockGuard("second", session), GeneralDatabaseError);
  EXPECT_TRUE(session.isWriteLocked());
  {
    auto guard = DatabaseSessionLockGuard::lockIfUnlocked("nested", session);
    EXPECT_FALSE(guard.has_value());
  }
  EXPECT_TRUE(session.isWriteLocked());

  DatabaseSession copy(session);
  EXPECT_FALSE(copy.isWriteLocked());
  EXPECT_TRUE(session.isWriteLocked());

  session.unlockWrite();
  try {
    session.unlockWrite();
    FAIL() << "unlocked twice";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Session 'Owner' is already unlocked!");
  }
}

TEST_F(DatabaseSessionTest, WritersOfOneFileWaitForEachOtherInMemory) {
  DatabaseSession first("First", path(), 15000ms);
  DatabaseSession second("Second", path(), 15000ms);
  std::optional<DatabaseSessionLockGuard> guard(std::in_place, "first writer", first);

  auto waiting = std::async(std::launch::async, [&] {
    DatabaseSessionLockGuard secondGuard("second writer", second);
    return second.isWriteLocked();
  });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  guard.reset();
  EXPECT_FALSE(first.isWriteLocked());
  EXPECT_TRUE(waiting.get());
  EXPECT_FALSE(second.isWriteLocked());
}

TEST_F(DatabaseSessionTest, AssigningOverALockedSessionReleasesItsLock) {
  DatabaseSession locked("Locked", path(), 15000ms);
  DatabaseSession other("Other", path(), 15000ms);
  locked.lockWrite();
  locked = other;
  EXPECT_FALSE(locked.isWriteLocked());
  EXPECT_EQ(locked.name(), "Other");
  EXPECT_EQ(countOf(other.uri(), "Locked"), 0u);
  EXPECT_EQ(countOf(other.uri(), "Other"), 2u);
  DatabaseSessionLockGuard guard("after assignment", other);  // would wait forever if still held
  EXPECT_TRUE(other.isWriteLocked());
}

TEST_F(DatabaseSessionTest, DifferentPathTextsForOneFileAreDifferentDatabases) {
  DatabaseSession plain("Plain", path(), 15000ms);
  DatabaseSession dotted("Dotted", (folder_.path() / "." / "sessions.db").string(), 15000ms);
  EXPECT_NE(plain.uri(), dotted.uri());
  DatabaseSessionLockGuard first("plain", plain);
  DatabaseSessionLockGuard second("dotted", dotted);  // another mutex: does not wait
  EXPECT_TRUE(dotted.isWriteLocked());
}

TEST_F(DatabaseSessionTest, LockingInsideATransactionCommitsWhatCameBefore) {
  DatabaseSession writer("Writer", path(), 15000ms);
  WriteStatement(writer) << "CREATE TABLE Items (id INTEGER);", now;
  writer.begin();
  WriteStatement(writer) << "INSERT INTO Items VALUES (1);", now;
  writer.lockWrite();
  EXPECT_TRUE(writer.isTransaction());

  DatabaseSession reader("Reader", path(), 15000ms);
  int count = 0;
  ReadStatement(reader) >> "SELECT COUNT(*) FROM Items;", into(count), now;
  EXPECT_EQ(count, 1);
  writer.unlockWrite();
  writer.rollback();
}

TEST_F(DatabaseSessionTest, AnErrorEndingTheWriteLockRollsBackWhatWasWrittenUnderIt) {
  DatabaseSession writer("Writer", path(), 15000ms);
  DatabaseSession reader("Reader", path(), 15000ms);
  WriteStatement(writer) << "CREATE TABLE Items (id INTEGER);", now;
  const auto count = [&] {
    int rows = 0;
    ReadStatement(reader) >> "SELECT COUNT(*) FROM Items;", into(rows), now;
    return rows;
  };

  for (const bool fails : {false, true}) {
    writer.begin();
    WriteStatement(writer) << "INSERT INTO Items VALUES (1);", now;
    try {
      DatabaseSessionLockGuard guard("batch", writer);
      WriteStatement(writer) << "INSERT INTO Items VALUES (2);", now;
      if (fails) throw std::runtime_error("batch failed");
    } catch (const std::runtime_error&) {}
    EXPECT_FALSE(writer.isWriteLocked());
    EXPECT_TRUE(writer.isTransaction());
    writer.rollback();
    // What came before the lock was committed when it was taken.
    EXPECT_EQ(count(), fails ? 1 : 2) << (fails ? "failed" : "finished");
    WriteStatement(writer) << "DELETE FROM Items;", now;
  }
  EXPECT_NE(test_support::recentLogs().find(
                "Rolling back the open transaction of session 'Writer' as an error ends its write lock."),
            std::string::npos);
}

TEST_F(DatabaseSessionTest, BusyDatabaseFailsAsLockedWhenTheTimeOutIsUsedUp) {
  DatabaseSession holder("Holder", path(), 15000ms);
  WriteStatement(holder) << "CREATE TABLE Items (id INTEGER);", now;
  holder.begin();
  WriteStatement(holder) << "INSERT INTO Items VALUES (1);", now;

  for (const auto timeout : {5ms, 60ms}) {
    DatabaseSession impatient("Impatient", path(), timeout);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((WriteStatement(impatient) << "INSERT INTO Items VALUES (2);", now),
                 Poco::Data::SQLite::DBLockedException);
    const auto waited = std::chrono::steady_clock::now() - start;
    if (timeout == 5ms) {
      EXPECT_LT(waited, 50ms);
      const std::string logs = test_support::recentLogs();
      EXPECT_NE(logs.find("The session 'Impatient' encountered a busy connection. Currently reattempted connection 0 "
                          "times."),
                std::string::npos);
      EXPECT_NE(logs.find("The session 'Impatient' reached the maximum number of busy connection reattempts. Running "
                          "Sessions: 'Holder', 'Impatient'"),
                std::string::npos)
          << logs;
    } else {
      EXPECT_GE(waited, 30ms);
    }
  }
  holder.rollback();
}

TEST_F(DatabaseSessionTest, BusyHandlerWaitsForAnotherThreadsConnectionToFinish) {
  DatabaseSession holder("Holder", path(), 15000ms);
  WriteStatement(holder) << "CREATE TABLE Items (id INTEGER);", now;
  holder.begin();
  WriteStatement(holder) << "INSERT INTO Items VALUES (1);", now;

  auto writer = std::async(std::launch::async, [this] {
    DatabaseSession patient("Patient", path(), 15000ms);
    WriteStatement(patient) << "INSERT INTO Items VALUES (2);", now;
  });
  EXPECT_EQ(writer.wait_for(100ms), std::future_status::timeout);
  holder.commit();
  writer.get();

  int count = 0;
  ReadStatement(holder) >> "SELECT COUNT(*) FROM Items;", into(count), now;
  EXPECT_EQ(count, 2);
}

TEST_F(DatabaseSessionTest, SqlTextOnTheSessionRunsAsALibraryStatement) {
  DatabaseSession session("Text", path(), 15000ms);
  session << "CREATE TABLE Items (id INTEGER);", now;
  const std::string insert = "INSERT INTO Items VALUES (?);";
  int value = 7;
  session << insert, use(value), now;
  int read = 0;
  ReadStatement(session) >> "SELECT id FROM Items;", into(read), now;
  EXPECT_EQ(read, 7);
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
