#include "etags_caching/etags_db.h"

#include <filesystem>
#include <future>
#include <stdexcept>

#include <Poco/Data/LOB.h>
#include <gtest/gtest.h>

#include "compression/compression.h"
#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "fundamentals/scope_executor.h"
#include "problem_reporter/problem_reporter.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/temporary_root.h"

namespace tavrel::etags_caching {
namespace {

using namespace std::chrono_literals;
using namespace Poco::Data::Keywords;
using sql_fundamentals::DbInitializationResult;

TimePoint currentTime() {
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

TimePoint atSecond(std::int64_t seconds) { return TimePoint(std::chrono::seconds(seconds)); }

std::int64_t secondsOf(const TimePoint& time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

ETag entry(const std::string& url, const std::string& tag, const QByteArray& body) {
  return ETag(tags::ShouldHashUrlTag{}, url, tag, body, currentTime());
}

ETag prototype(const std::string& url) { return ETag(tags::ShouldHashUrlTag{}, url, "", {}, {}); }

// Sets the stored request time of a URL's row.
void setRequestedAt(DatabaseSession& session, const std::string& url, std::int64_t seconds) {
  const std::string hash = hashRequestUrl(url);
  session << "UPDATE ETags SET requestedAt = DATETIME(?, 'unixepoch') WHERE requestUrlHash = ?;", bind(seconds),
      bind(hash), now;
}

QByteArray storedColumn(DatabaseSession& session, const std::string& url) {
  const std::string hash = hashRequestUrl(url);
  sql_fundamentals::ReadStatement statement(session);
  statement >> "SELECT response FROM ETags WHERE requestUrlHash = ?;", bind(hash), now;
  const auto bytes = statement.records().value(0, 0).convert<std::string>();
  return QByteArray(bytes.data(), static_cast<int>(bytes.size()));
}

class ETagsDbTest : public ::testing::Test {
protected:
  ETagsDbTest() {
    std::filesystem::remove(eTagsDbFile(""));
    createOrUpgradeETagsDbIfNeeded("");
  }
};

TEST(ETagsFilesTest, SuffixesNameTheFileAndTheSession) {
  const std::string storage = fundamentals::constants::defaultStoragePath();
  EXPECT_EQ(storage + "/etags.db", eTagsDbFile(std::string(fundamentals::constants::clientETagsDbFilenameSuffix)));
  EXPECT_EQ(storage + "/etags-updater.db",
            eTagsDbFile(std::string(fundamentals::constants::updaterETagsDbFilenameSuffix)));
  EXPECT_EQ(DbInitializationResult::CreatedEmpty, createOrUpgradeETagsDbIfNeeded("updater"));
  EXPECT_TRUE(exists("updater"));
  ETagsDb updater("naming", "updater");
  EXPECT_EQ("ETagsupdater", updater.session().name());
}

TEST(ETagsFilesTest, StartUpCreatesInWriteAheadLoggingAndUpgradesVersion1) {
  std::filesystem::create_directories(fundamentals::constants::defaultStoragePath());
  {
    DatabaseSession old("v1", eTagsDbFile("old"), 1000ms);
    old << internals::schema_version2::createTableETagsSql, now;
    sql_fundamentals::storeVersion(old, 1);
  }
  EXPECT_TRUE(shouldAttemptETagsDbUpgrade("old"));
  EXPECT_EQ(DbInitializationResult::Upgraded, createOrUpgradeETagsDbIfNeeded("old"));
  EXPECT_FALSE(shouldAttemptETagsDbUpgrade("old"));
  EXPECT_EQ(DbInitializationResult::UpToDate, createOrUpgradeETagsDbIfNeeded("old"));
  {
    ETagsDb db("check", "old");
    EXPECT_EQ(2u, sql_fundamentals::fetchVersion(db.session()));
    EXPECT_TRUE(sql_fundamentals::isWalActivated(db.session()));
  }

  EXPECT_EQ(DbInitializationResult::CreatedEmpty, createOrUpgradeETagsDbIfNeeded("new"));
  ETagsDb created("check", "new");
  EXPECT_TRUE(sql_fundamentals::isWalActivated(created.session()));
}

TEST(ETagsHashTest, HashesTheUrlBytesExactly) {
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", hashRequestUrl(""));
  EXPECT_NE(prototype("https://api.example/Games").requestUrlHash(),
            prototype("https://api.example/games").requestUrlHash());
  EXPECT_EQ(hashRequestUrl("https://api.example/games"), prototype("https://api.example/games").requestUrlHash());
}

TEST_F(ETagsDbTest, StoresCompressedBodiesAndReplaysThem) {
  ETagsDb db("test", "");
  const QByteArray body("{\"games\":[1,2,3]}\0binary", 24);
  EXPECT_EQ(DatabaseOperationResult::Inserted, entry("https://a/1", "\"v1\"", body).store(db.session()).first);

  const QByteArray stored = storedColumn(db.session(), "https://a/1");
  EXPECT_EQ(0x78, static_cast<unsigned char>(stored[0]));
  EXPECT_EQ(body, compression::decompress(stored));

  ETag read = prototype("https://a/1");
  db.session() >> read;
  EXPECT_EQ("\"v1\"", read.eTag());
  EXPECT_EQ(body, read.response());
  EXPECT_EQ(0, read.requestedAt().time_since_epoch().count() % 1000000);
  EXPECT_LE(std::abs(secondsOf(read.requestedAt()) - secondsOf(currentTime())), 2);

  EXPECT_EQ(DatabaseOperationResult::Inserted, entry("https://a/empty", "e", QByteArray()).store(db.session()).first);
  ETag empty = prototype("https://a/empty");
  db.session() >> empty;
  EXPECT_TRUE(empty.response().isEmpty());
}

TEST_F(ETagsDbTest, UnchangedEntriesKeepTheirTimeAndChangedOnesAreRewritten) {
  ETagsDb db("test", "");
  entry("https://a/1", "t1", "body").store(db.session());
  setRequestedAt(db.session(), "https://a/1", 1000);

  EXPECT_EQ(DatabaseOperationResult::AlreadyUpToDate, entry("https://a/1", "t1", "body").store(db.session()).first);
  ETag read = prototype("https://a/1");
  db.session() >> read;
  EXPECT_EQ(1000, secondsOf(read.requestedAt()));

  EXPECT_EQ(DatabaseOperationResult::Updated, entry("https://a/1", "t2", "body").store(db.session()).first);
  EXPECT_EQ(DatabaseOperationResult::Updated, entry("https://a/1", "t2", "other").store(db.session()).first);
  db.session() >> read;
  EXPECT_EQ("t2", read.eTag());
  EXPECT_EQ(QByteArray("other"), read.response());
  EXPECT_LE(std::abs(secondsOf(read.requestedAt()) - secondsOf(currentTime())), 2);
}

TEST_F(ETagsDbTest, RefusesEmptyTagsAndReportsUnknownUrls) {
  ETagsDb db("test", "");
  const ETag noTag = entry("https://a/none", "", QByteArray());
  EXPECT_EQ(
      std::make_pair(DatabaseOperationResult::InvalidData,
                     "Cannot store an empty tag for URL hash=" + noTag.requestUrlHash() + ", ETag=, response size=0."),
      noTag.store(db.session()));
  EXPECT_FALSE(noTag.exists(db.session()));

  ETag unknown = prototype("https://a/unknown");
  EXPECT_EQ(std::make_pair(DatabaseOperationResult::MissingEntity,
                           "Could not find any ETag information for URL hash '" + unknown.requestUrlHash() + "'"),
            unknown.retrieve(db.session()));
  EXPECT_THROW(sql_fundamentals::deleteEntry(db.session(), unknown), std::exception);
  // Blank tags pass the entity's test but not the table's.
  EXPECT_THROW(entry("https://a/blank", "  ", "x").store(db.session()), std::exception);
}

TEST_F(ETagsDbTest, DamagedStoredBodiesFailToReadButAreOverwritten) {
  ETagsDb db("test", "");
  entry("https://a/damaged", "t1", "body").store(db.session());
  const std::string hash = hashRequestUrl("https://a/damaged");
  db.session() << "UPDATE ETags SET response = X'00FF' WHERE requestUrlHash = ?;", bind(hash), now;

  ETag read = prototype("https://a/damaged");
  EXPECT_THROW(read.retrieve(db.session()), compression::FailedDecompressionError);
  EXPECT_EQ(DatabaseOperationResult::Updated, entry("https://a/damaged", "t1", "body").store(db.session()).first);
  db.session() >> read;
  EXPECT_EQ(QByteArray("body"), read.response());
}

TEST_F(ETagsDbTest, PruningRemovesEntriesOlderThanTheTimeInWholeSeconds) {
  {
    ETagsDb db("test", "");
    for (const auto& [url, seconds] :
         {std::pair{"https://a/old", 1000}, {"https://a/edge", 2000}, {"https://a/new", 3000}}) {
      entry(url, "t", "b").store(db.session());
      setRequestedAt(db.session(), url, seconds);
    }
  }
  EXPECT_EQ(1u, removeETagsOlderThan(atSecond(2000) + 999999us, ""));
  EXPECT_EQ(1u, removeETagsOlderThan(atSecond(2001), ""));
  EXPECT_EQ(0u, removeETagsOlderThan(atSecond(2001), ""));
  ETagsDb db("test", "");
  EXPECT_FALSE(prototype("https://a/old").exists(db.session()));
  EXPECT_FALSE(prototype("https://a/edge").exists(db.session()));
  EXPECT_TRUE(prototype("https://a/new").exists(db.session()));
}

TEST_F(ETagsDbTest, OneLockCoversTheCachesOfEverySuffix) {
  createOrUpgradeETagsDbIfNeeded("updater");
  auto holder = std::make_unique<ETagsDb>("holder", "");
  auto pruning = std::async(std::launch::async, [] { return removeETagsOlderThan(currentTime(), "updater"); });
  EXPECT_EQ(std::future_status::timeout, pruning.wait_for(100ms));
  holder->release();
  EXPECT_EQ(0u, pruning.get());
  holder->reacquire();
  holder.reset();
}

TEST(ETagsFilesTest, TheStorageFolderComesFromTheSourceTheClientSets) {
  test_support::TemporaryFolder folder;
  sql_fundamentals::setClientStoragePathSource([&folder] { return folder.string(); });
  EXPECT_EQ(folder.string() + "/etags-updater.db", eTagsDbFile("updater"));
  EXPECT_EQ(DbInitializationResult::CreatedEmpty, createOrUpgradeETagsDbIfNeeded("updater"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "etags-updater.db"));
  sql_fundamentals::setClientStoragePathSource(nullptr);
  EXPECT_EQ(fundamentals::constants::defaultStoragePath() + "/etags.db", eTagsDbFile(""));
}

class RecordingReports : public problem_reporter::legacy::LegacyReportTransport {
public:
  void post(const problem_reporter::legacy::LegacyReport& report) override { reports.push_back(report); }
  std::vector<problem_reporter::legacy::LegacyReport> reports;
};

TEST(ETagsFilesTest, ACacheThatCannotBeOpenedIsReportedAndLeavesTheLockFree) {
  using problem_reporter::legacy::ProblemReporter;
  ProblemReporter::initialize();
  auto& reporter = ProblemReporter::Instance();
  const auto transport = std::make_shared<RecordingReports>();
  const auto previous = reporter.setTransport(transport);
  const fundamentals::ScopeExecutor restore("restore reporter and storage", [&] {
    reporter.setTransport(previous);
    reporter.setMinimumInterval(ProblemReporter::defaultMinimumInterval);
    sql_fundamentals::setClientStoragePathSource(nullptr);
  });
  reporter.setEnabled(true);
  reporter.setMinimumInterval(0s);
  // A failing settings read stands for every failure to open: SQLite itself gives up on a file
  // it cannot open only after the 60 s login time-out.
  sql_fundamentals::setClientStoragePathSource(
      []() -> std::string { throw std::runtime_error("settings unreadable"); });

  try {
    ETagsDb unopenable("broken", "updater");
    ADD_FAILURE() << "opened";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ("Creating ETags DB session failed", error.message());
  }
  ASSERT_EQ(1u, transport->reports.size());
  EXPECT_EQ("Database-Session-Access-Error", transport->reports[0].problemType);
  EXPECT_NE(std::string::npos, transport->reports[0].message.find(R"("sessionName":"ETagsupdater")"))
      << transport->reports[0].message;
  EXPECT_NE(std::string::npos, transport->reports[0].message.find(R"("operation":"create session")"));
  EXPECT_NE(std::string::npos, transport->reports[0].message.find("settings unreadable"));

  sql_fundamentals::setClientStoragePathSource(nullptr);
  std::filesystem::create_directories(fundamentals::constants::defaultStoragePath());
  auto opening = std::async(std::launch::async, [] { ETagsDb reopened("reopened", ""); });
  ASSERT_EQ(std::future_status::ready, opening.wait_for(5s));
  EXPECT_NO_THROW(opening.get());
}

}  // namespace
}  // namespace tavrel::etags_caching
