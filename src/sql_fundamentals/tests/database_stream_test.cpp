#include "sql_fundamentals/database_stream.h"

#include <atomic>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <vector>

#include <Poco/Data/DataException.h>
#include <Poco/Data/Session.h>
#include <gtest/gtest.h>

#include "fundamentals/language.h"
#include "fundamentals/scope_executor.h"
#include "problem_reporter/problem_reporter.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/language_rows.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals {
namespace {

using namespace std::chrono_literals;
using namespace Poco::Data::Keywords;

[[maybe_unused]] const bool streamTestLogging = test_support::startTestLoggerBeforeTests({"Database"});

// A record of the test's own table "Items" (id, label).
class Item : public Entity {
public:
  Item(int id, std::string label = {}) : id_(id), label_(std::move(label)) {}

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override {
    ReadStatement statement(session);
    statement >> "SELECT label FROM Items WHERE id=?;", use(id_), now;
    auto records = statement.records();
    if (records.rowCount() == 0) return {DatabaseOperationResult::MissingEntity, "No item " + std::to_string(id_)};
    label_ = readColumn<std::string>(records.row(0), "label");
    return {DatabaseOperationResult::Retrieved, {}};
  }

  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override {
    ++storeCalls;
    ++storeAttempts;
    lockedWhileStoring = session.isWriteLocked();
    if (label_.empty()) return {DatabaseOperationResult::InvalidData, "An item needs a label"};
    Item stored(id_);
    if (stored.retrieve(session).first == DatabaseOperationResult::Retrieved && stored.label_ == label_) {
      return {DatabaseOperationResult::AlreadyUpToDate, {}};
    }
    int id = id_;
    std::string label = label_;
    WriteStatement(session) << "INSERT OR REPLACE INTO Items (id, label) VALUES (?, ?);", use(id), use(label), now;
    return {DatabaseOperationResult::Inserted, {}};
  }

  void remove(DatabaseSession& session) const override {
    int id = id_;
    WriteStatement(session) << "DELETE FROM Items WHERE id=?;", use(id), now;
  }

  bool exists(DatabaseSession& session) const override {
    int id = id_;
    int count = 0;
    ReadStatement(session) >> "SELECT COUNT(*) FROM Items WHERE id=?;", use(id), into(count), now;
    return count > 0;
  }

  void entityChanged() const override { ++changes; }

  const std::string& label() const { return label_; }

  mutable int storeCalls = 0;
  // Every store of any item, readable from another thread.
  static inline std::atomic<int> storeAttempts = 0;
  mutable int changes = 0;
  mutable bool lockedWhileStoring = false;

private:
  int id_;
  std::string label_;
};

class Bare : public Entity {};

}  // namespace

template <>
struct EntityTrait<Item> {
  static constexpr const char* allEntriesSql = "SELECT id, label FROM Items ORDER BY id;";
  static Item toEntity(const Poco::Data::Row& row, DatabaseSession&) {
    return Item(static_cast<int>(readColumn<std::uint32_t>(row, "id")), readColumn<std::string>(row, "label"));
  }
};

namespace {

class DatabaseStreamTest : public ::testing::Test {
protected:
  DatabaseStreamTest() : session_("Items", path(), 15000ms) {
    WriteStatement(session_) << "CREATE TABLE Items (id INTEGER PRIMARY KEY, label TEXT NOT NULL);", now;
  }

  std::string path() const { return (folder_.path() / "items.db").string(); }

  test_support::TemporaryFolder folder_;
  DatabaseSession session_;
};

TEST_F(DatabaseStreamTest, StoresReadsListsAndDeletesRecords) {
  Item first(1, "one");
  session_ << first << Item(2, "two");
  EXPECT_EQ(first.changes, 1);
  EXPECT_TRUE(first.lockedWhileStoring);
  EXPECT_FALSE(session_.isWriteLocked());

  session_ << first;  // unchanged: no notification
  EXPECT_EQ(first.changes, 1);

  Item read(2);
  session_ >> read;
  EXPECT_EQ(read.label(), "two");
  EXPECT_TRUE(hasEntry(session_, read));

  const auto all = allEntries<Item>(session_);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].label(), "one");
  EXPECT_EQ(all[1].label(), "two");

  deleteEntry(session_, read);
  EXPECT_EQ(read.changes, 1);
  EXPECT_FALSE(hasEntry(session_, read));
  EXPECT_FALSE(session_.isWriteLocked());
}

TEST_F(DatabaseStreamTest, ToleratedFailuresStayInTheSessionUntilReset) {
  Item missing(42);
  session_ >> noThrowMissingEntity >> missing;
  EXPECT_EQ(session_.errorType(), DatabaseOperationResult::MissingEntity);
  EXPECT_EQ(session_.errorMessage(), "No item 42");
  EXPECT_FALSE(static_cast<bool>(session_));
  session_ << Item(3, "three");  // a success does not clear it
  EXPECT_FALSE(static_cast<bool>(session_));
  session_.reset();
  EXPECT_TRUE(static_cast<bool>(session_));

  session_ << noThrowInvalidData << Item(4);
  EXPECT_EQ(session_.errorType(), DatabaseOperationResult::InvalidData);
  session_.reset();

  {
    DatabaseSession careless("Careless", path(), 15000ms);
    careless >> noThrowMissingEntity >> missing;
  }
  EXPECT_NE(test_support::recentLogs().find("Tavrel DB session 'Careless' is being destroyed without consuming the "
                                            "error: MissingEntity (No item 42)."),
            std::string::npos);
}

TEST_F(DatabaseStreamTest, UntoleratedFailuresThrowAfterOneAttempt) {
  Item missing(42);
  try {
    session_ >> missing;
    FAIL() << "no error";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "No item 42");
  }
  Item invalid(5);
  EXPECT_THROW(session_ << noThrowMissingEntity << invalid, GeneralDatabaseError);
  EXPECT_EQ(invalid.storeCalls, 1);

  DatabaseStream stream(session_);
  stream.addNoThrow(DatabaseOperationResult::Inserted);
  EXPECT_FALSE(stream.shouldFailureThrow(DatabaseOperationResult::Inserted));
  EXPECT_TRUE(stream.shouldFailureThrow(DatabaseOperationResult::NoRecordsModified));
  EXPECT_TRUE(static_cast<bool>(session_));
}

TEST_F(DatabaseStreamTest, AStoreInsideAnOwnedLockKeepsTheLock) {
  DatabaseSessionLockGuard guard("batch", session_);
  Item item(6, "six");
  session_ << item;
  EXPECT_TRUE(item.lockedWhileStoring);
  EXPECT_TRUE(session_.isWriteLocked());
}

TEST_F(DatabaseStreamTest, LibraryFailuresBecomeDatabaseErrorsWithTheCause) {
  WriteStatement(session_) << "DROP TABLE Items;", now;
  Item item(7, "seven");
  try {
    session_ << item;
    FAIL() << "no error";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_NE(error.message().find("Unexpected DB error while storing"), std::string::npos);
    EXPECT_FALSE(error.rootTypes().empty());
  }
  EXPECT_FALSE(session_.isWriteLocked());
  EXPECT_FALSE(hasEntry(session_, item));
  EXPECT_THROW(deleteEntry(session_, item), GeneralDatabaseError);
  EXPECT_FALSE(session_.isWriteLocked());
}

// Writes its row twice; the second insert breaks the primary key.
class Twice : public Entity {
public:
  explicit Twice(int id) : id_(id) {}
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override {
    int id = id_;
    WriteStatement(session) << "INSERT INTO Items (id, label) VALUES (?, 'first');", use(id), now;
    WriteStatement(session) << "INSERT INTO Items (id, label) VALUES (?, 'second');", use(id), now;
    return {DatabaseOperationResult::Inserted, {}};
  }

private:
  int id_;
};

TEST_F(DatabaseStreamTest, AFailedStoreInsideATransactionLeavesNothingHalfWritten) {
  session_.begin();
  EXPECT_THROW(session_ << Twice(9), GeneralDatabaseError);
  EXPECT_FALSE(session_.isWriteLocked());
  session_.commit();
  EXPECT_FALSE(hasEntry(session_, Item(9)));
}

// Records each legacy report and whether the failing session still held its write lock then.
class RecordingReports : public problem_reporter::legacy::LegacyReportTransport {
public:
  explicit RecordingReports(const DatabaseSession& session) : session_(session) {}
  void post(const problem_reporter::legacy::LegacyReport& report) override {
    reports.push_back(report);
    lockedWhenSent.push_back(session_.isWriteLocked());
  }

  std::vector<problem_reporter::legacy::LegacyReport> reports;
  std::vector<bool> lockedWhenSent;

private:
  const DatabaseSession& session_;
};

TEST_F(DatabaseStreamTest, LibraryFailuresAreReportedPerOperationAfterTheLockIsReleased) {
  using problem_reporter::legacy::ProblemReporter;
  ProblemReporter::initialize();
  auto& reporter = ProblemReporter::Instance();
  const auto transport = std::make_shared<RecordingReports>(session_);
  const auto previous = reporter.setTransport(transport);
  const fundamentals::ScopeExecutor restore("restore reporter", [&] {
    reporter.setTransport(previous);
    reporter.setMinimumInterval(ProblemReporter::defaultMinimumInterval);
  });
  reporter.setEnabled(true);
  reporter.setMinimumInterval(0s);

  WriteStatement(session_) << "DROP TABLE Items;", now;
  Item item(7, "seven");
  EXPECT_THROW(session_ << item, GeneralDatabaseError);
  EXPECT_THROW(session_ >> item, GeneralDatabaseError);
  EXPECT_THROW(deleteEntry(session_, item), GeneralDatabaseError);
  EXPECT_FALSE(hasEntry(session_, item));

  const char* operations[] = {"store", "retrieve", "delete", "hasEntry"};
  ASSERT_EQ(transport->reports.size(), std::size(operations));
  for (std::size_t i = 0; i < std::size(operations); ++i) {
    const auto& report = transport->reports[i];
    EXPECT_EQ(report.problemType, "Database-Session-Access-Error");
    EXPECT_NE(report.message.find(std::string(R"("operation":")") + operations[i] + '"'), std::string::npos)
        << report.message;
    EXPECT_NE(report.message.find(R"("sessionName":"Items")"), std::string::npos);
    EXPECT_NE(report.message.find("no such table: Items"), std::string::npos) << report.message;
    EXPECT_NE(report.preface.find("no such table: Items"), std::string::npos);
    EXPECT_FALSE(transport->lockedWhenSent[i]) << operations[i];
  }

  // Within the minimum interval the reporter lets no second report of the kind through.
  reporter.setMinimumInterval(ProblemReporter::defaultMinimumInterval);
  EXPECT_THROW(session_ << item, GeneralDatabaseError);
  EXPECT_THROW(session_ >> item, GeneralDatabaseError);
  EXPECT_EQ(transport->reports.size(), std::size(operations) + 1);
}

TEST_F(DatabaseStreamTest, StoresRetryWhileAnotherConnectionHoldsTheFile) {
  DatabaseSession holder("Holder", path(), 15000ms);
  holder.begin();
  WriteStatement(holder) << "INSERT INTO Items VALUES (100, 'held');", now;

  DatabaseSession impatient("Impatient", path(), 20ms);
  Item item(8, "eight");
  Item::storeAttempts = 0;
  auto storing = std::async(std::launch::async, [&] { impatient << item; });
  // Release the file only once the store has failed at least once, however slow the machine.
  while (Item::storeAttempts < 2) std::this_thread::sleep_for(1ms);
  holder.commit();
  storing.get();
  EXPECT_GT(item.storeCalls, 1);
  EXPECT_EQ(item.changes, 1);
  EXPECT_TRUE(hasEntry(session_, item));
}

// Every operation fails in the database library with the given text.
class Failing : public Entity {
public:
  explicit Failing(std::string text) : text_(std::move(text)) {}
  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession&) override { fail(); }
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession&) const override { fail(); }
  void remove(DatabaseSession&) const override { fail(); }

private:
  [[noreturn]] void fail() const { throw Poco::Data::DataException(text_); }
  std::string text_;
};

TEST_F(DatabaseStreamTest, LibraryFailuresNameTheOperationAndTheRecordType) {
  const std::string type = "tavrel::sql_fundamentals::(anonymous namespace)::Failing";
  const std::string malformed = "database disk image is malformed";
  struct Case {
    std::function<void(const Failing&)> operation;
    std::string text;
    bool isMalformed;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {[&](const Failing& f) { session_ << f; }, malformed, true, "Malformed DB error while storing " + type + "."},
      {[&](const Failing& f) { session_ << f; }, "disk I/O error", false,
       "Unexpected DB error while storing " + type + "."},
      {[&](const Failing& f) {
         auto copy = f;
         session_ >> copy;
       },
       malformed, true, "Malformed DB error while retrieving " + type + "."},
      {[&](const Failing& f) {
         auto copy = f;
         session_ >> copy;
       },
       "disk I/O error", false, "Unexpected DB error while retrieving " + type + "."},
      {[&](const Failing& f) { deleteEntry(session_, f); }, malformed, true,
       "Malformed DB error while deleting " + type + "."},
      {[&](const Failing& f) { deleteEntry(session_, f); }, "disk I/O error", false,
       "Unexpected DB error while deleting " + type},
  };
  for (const auto& c : cases) {
    try {
      c.operation(Failing(c.text));
      ADD_FAILURE() << "no error for " << c.expected;
    } catch (const GeneralDatabaseError& error) {
      EXPECT_EQ(error.message(), c.expected);
      EXPECT_EQ(dynamic_cast<const MalformedImageError*>(&error) != nullptr, c.isMalformed) << c.expected;
    }
  }
  EXPECT_FALSE(session_.isWriteLocked());
}

TEST_F(DatabaseStreamTest, RecordTypesWithoutAnOperationSayWhichOneIsMissing) {
  Bare bare;
  try {
    session_ << bare;
    FAIL() << "no error";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("' does not implement store."), std::string::npos);
    EXPECT_NE(std::string(error.what()).find("Bare"), std::string::npos);
  }
}

TEST(DatabaseColumnsTest, ConvertsIdsTimesAndQuotes) {
  EXPECT_EQ(unsignedToSignedInt64(9223372036854775807ull), 9223372036854775807ll);
  EXPECT_THROW(unsignedToSignedInt64(9223372036854775808ull), error_handling::TracedError);
  EXPECT_EQ(signedToUnsignedInt64(5), 5u);
  EXPECT_THROW(signedToUnsignedInt64(-1), error_handling::TracedError);
  EXPECT_EQ(escapeQuotes("it's"), "it''s");
  EXPECT_EQ(escapeQuotes("plain"), "plain");
}

TEST_F(DatabaseStreamTest, ColumnsAndBindingsRoundTrip) {
  using Micro = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
  WriteStatement(session_) << "CREATE TABLE Times (at INTEGER, note TEXT, size INTEGER);", now;
  const Micro almostTwo{std::chrono::microseconds{1999999}};
  WriteStatement(session_) << "INSERT INTO Times VALUES (:at, :note, :size);",
      bindTimePoint<Micro, std::chrono::seconds>(almostTwo, "at"),
      optionals::bindNullableValue<std::string>(fundamentals::nullopt, "note"),
      optionals::bindNullableValue<std::uint64_t>(std::uint64_t{12}, "size"), now;
  ReadStatement statement(session_);
  statement >> "SELECT at, note, size FROM Times;", now;
  auto records = statement.records();
  const auto& row = records.row(0);
  EXPECT_EQ((readColumn<Micro, std::chrono::seconds>(row, "at")), Micro{std::chrono::seconds{1}});
  EXPECT_FALSE(optionals::readNullableColumn<std::string>(row, "note").has_value());
  EXPECT_EQ(optionals::readNullableColumn<std::uint64_t>(row, "size"), std::uint64_t{12});
  try {
    readColumn<std::string>(row, "absent");
    FAIL() << "no error";
  } catch (const GeneralDatabaseError& error) {
    EXPECT_EQ(error.message(), "Reading from column 'absent' failed.");
  }
}

}  // namespace
}  // namespace tavrel::sql_fundamentals

namespace tavrel::sql_fundamentals {
namespace {

TEST_F(DatabaseStreamTest, LanguageRowsAreWrittenThroughTheSessionAndFoundByCode) {
  WriteStatement(session_) << "CREATE TABLE Languages (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                              "name TEXT NOT NULL UNIQUE, code TEXT NOT NULL UNIQUE);",
      now;
  for (const auto& detail : fundamentals::language::allLanguageDetails()) session_ << detail;
  EXPECT_FALSE(session_.isWriteLocked());
  const auto& second = fundamentals::language::allLanguageDetails()[1];
  EXPECT_EQ(readLanguageId(session_, fundamentals::language::Language(second.standardCode())), 2);
}

}  // namespace
}  // namespace tavrel::sql_fundamentals
