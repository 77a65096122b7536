#include <filesystem>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fundamentals/language.h"
#include "product_storage/tavrel_db.h"
#include "product_storage/tests/schema_description.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_upgrade.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_root.h"

namespace tavrel::product_storage::tavrel_db {
namespace {

using Poco::Data::Keywords::now;
using sql_fundamentals::DbInitializationResult;
using test_support::countRows;
using ::testing::HasSubstr;

[[maybe_unused]] const bool dbTestLogging = ::tavrel::test_support::startTestLoggerBeforeTests({});

std::filesystem::path databaseFile() { return tavrelDatabasePathFileName().string(); }
std::filesystem::path asideFile() {
  return std::filesystem::path(sql_fundamentals::clientStoragePath()) / tavrelDbAsideFileName;
}

// A session on a file of the test's own making, outside any `TavrelDb`.
sql_fundamentals::DatabaseSession openFile(const std::filesystem::path& file) {
  std::filesystem::create_directories(file.parent_path());
  return sql_fundamentals::DatabaseSession("test file", file.string(), std::chrono::milliseconds{1000});
}

// A small database of the given stored version holding one user.
void writeOneUserDatabaseOfVersion(unsigned version) {
  auto session = openFile(databaseFile());
  session << "CREATE TABLE Users (id INT64 NOT NULL PRIMARY KEY);", now;
  session << "INSERT INTO Users (id) VALUES (7);", now;
  sql_fundamentals::storeVersion(session, version);
}

class TavrelDbStartTest : public ::testing::Test {
protected:
  void TearDown() override { std::filesystem::remove_all(sql_fundamentals::clientStoragePath()); }
};

TEST_F(TavrelDbStartTest, MissingOrEmptyFileIsCreatedInVersion39) {
  EXPECT_FALSE(shouldAttemptTavrelDbUpgrade());
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::CreatedEmpty);
  std::filesystem::resize_file(databaseFile(), 0);
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::CreatedEmpty);

  TavrelDb db("check");
  EXPECT_EQ(sql_fundamentals::fetchVersion(db.session()), 39u);
  EXPECT_EQ(countRows(db.session(), "SELECT COUNT(*) FROM Languages;"), 85);
  EXPECT_FALSE(shouldAttemptTavrelDbUpgrade());
}

TEST_F(TavrelDbStartTest, CurrentFileIsLeftAsItIsAndItsLanguagesCompleted) {
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::CreatedEmpty);
  const auto& german = fundamentals::language::allLanguageDetails()[0];
  {
    TavrelDb db("remove a language");
    db.session() << "INSERT INTO Users (id) VALUES (7);", now;
    db.session() << "DELETE FROM Languages WHERE code = ?;", Poco::Data::Keywords::bind(german.standardCode()), now;
  }
  ::tavrel::test_support::LogCapture log;
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::UpToDate);
  EXPECT_THAT(log.lines(), HasSubstr(fmt::format("Inserting language '{}' ({}) into Tavrel DB.", german.englishName(),
                                                 german.standardCode())));
  TavrelDb db("check");
  EXPECT_EQ(countRows(db.session(), "SELECT COUNT(*) FROM Languages;"), 85);
  EXPECT_EQ(countRows(db.session(), "SELECT COUNT(*) FROM Users;"), 1);
}

TEST_F(TavrelDbStartTest, FullLanguageTableIsNotTouchedEvenWithAnUnknownCode) {
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::CreatedEmpty);
  {
    TavrelDb db("change a language");
    db.session() << "UPDATE Languages SET code = 'xx-XX' WHERE id = 1;", now;
  }
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::UpToDate);
  TavrelDb db("check");
  EXPECT_EQ(countRows(db.session(), "SELECT COUNT(*) FROM Languages;"), 85);
}

// A database written by a newer client (after a downgrade) is kept aside whole.
TEST_F(TavrelDbStartTest, NewerVersionIsMovedAsideWithItsDataNotWiped) {
  writeOneUserDatabaseOfVersion(40);
  EXPECT_TRUE(shouldAttemptTavrelDbUpgrade());
  ::tavrel::test_support::LogCapture log;
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Recreated);
  EXPECT_THAT(log.lines(), HasSubstr("The Tavrel DB version 40 is greater than the supported client DB version 39."));

  auto aside = openFile(asideFile());
  EXPECT_EQ(sql_fundamentals::fetchVersion(aside), 40u);
  EXPECT_EQ(countRows(aside, "SELECT COUNT(*) FROM Users;"), 1);
  TavrelDb db("check");
  EXPECT_EQ(sql_fundamentals::fetchVersion(db.session()), 39u);
  EXPECT_EQ(countRows(db.session(), "SELECT COUNT(*) FROM Users;"), 0);
}

// A second incident must not delete what the first one kept.
TEST_F(TavrelDbStartTest, EarlierSetAsideCopiesAreKeptNumbered) {
  writeOneUserDatabaseOfVersion(40);
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Recreated);
  std::filesystem::remove(databaseFile());
  writeOneUserDatabaseOfVersion(41);
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Recreated);

  auto newest = openFile(asideFile());
  EXPECT_EQ(sql_fundamentals::fetchVersion(newest), 41u);
  auto earlier = openFile(asideFile().string() + ".1");
  EXPECT_EQ(sql_fundamentals::fetchVersion(earlier), 40u);
  EXPECT_EQ(countRows(earlier, "SELECT COUNT(*) FROM Users;"), 1);
}

TEST_F(TavrelDbStartTest, VersionZeroIsUpgradedFromTheOlderVersionRecordOrReplaced) {
  writeOneUserDatabaseOfVersion(0);
  {
    auto session = openFile(databaseFile());
    session << "CREATE TABLE DBInfo (version UINT16);", now;
  }
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Recreated);

  std::filesystem::remove(databaseFile());
  writeOneUserDatabaseOfVersion(0);
  {
    auto session = openFile(databaseFile());
    sql_fundamentals::legacy::storeVersion(session, 39);
  }
  ::tavrel::test_support::LogCapture log;
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Upgraded);
  EXPECT_THAT(log.lines(), HasSubstr("Initializing Tavrel DB conversion from 39 to 39."));
}

TEST_F(TavrelDbStartTest, DamagedFileIsMovedAsideAndReplaced) {
  ::tavrel::test_support::writeTextFile(databaseFile(), std::string(8192, 'x'));
  ::tavrel::test_support::LogCapture log;
  EXPECT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::Recreated);
  EXPECT_THAT(log.lines(), HasSubstr("Recreating tavrel.db as it was identified as '"));
  EXPECT_EQ(::tavrel::test_support::readTextFile(asideFile()), std::string(8192, 'x'));
  TavrelDb db("check");
  EXPECT_EQ(sql_fundamentals::fetchVersion(db.session()), 39u);
}

// SQLite would replay a "-wal" file left beside the new database into it.
TEST_F(TavrelDbStartTest, ReplacedDatabaseTakesItsWriteAheadLogAlong) {
  ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), DbInitializationResult::CreatedEmpty);
  // Another process still writing: its rows live in the log until a checkpoint.
  auto writer = openFile(databaseFile());
  writer << "PRAGMA wal_autocheckpoint = 0;", now;
  writer << "INSERT INTO Users (id) VALUES (7);", now;
  ASSERT_TRUE(std::filesystem::exists(databaseFile().string() + "-wal"));

  recreateTavrelDb();
  writer.close();
  EXPECT_TRUE(std::filesystem::exists(asideFile().string() + "-wal"));
  {
    TavrelDb db("check");
    EXPECT_EQ(countRows(db.session(), "SELECT COUNT(*) FROM Users;"), 0);
  }
  auto aside = openFile(asideFile());
  EXPECT_EQ(countRows(aside, "SELECT COUNT(*) FROM Users;"), 1);
}

class TavrelDbTransactionTest : public ::testing::Test {
protected:
  TavrelDbTransactionTest() { createOrUpgradeTavrelDbIfNeeded(); }
  ~TavrelDbTransactionTest() override { std::filesystem::remove_all(sql_fundamentals::clientStoragePath()); }

  Poco::Int64 users() {
    TavrelDb db("count users");
    return countRows(db.session(), "SELECT COUNT(*) FROM Users;");
  }
};

TEST_F(TavrelDbTransactionTest, WorkIsCommittedWhenTheObjectEnds) {
  {
    TavrelDb db("store");
    db.session() << "INSERT INTO Users (id) VALUES (7);", now;
    EXPECT_TRUE(db.session().isTransaction());
  }
  EXPECT_EQ(users(), 1);
}

// Half of a piece of work must not stay behind when it fails.
TEST_F(TavrelDbTransactionTest, WorkEndedByAnExceptionIsRolledBack) {
  try {
    TavrelDb db("store");
    db.session() << "INSERT INTO Users (id) VALUES (7);", now;
    throw std::runtime_error("second half failed");
  } catch (const std::runtime_error&) {}
  EXPECT_EQ(users(), 0);

  // An object made while another error unwinds still commits its own work.
  struct StoresWhileUnwinding {
    ~StoresWhileUnwinding() {
      TavrelDb db("store while unwinding");
      db.session() << "INSERT INTO Users (id) VALUES (8);", now;
    }
  };
  try {
    StoresWhileUnwinding storer;
    throw std::runtime_error("unrelated failure");
  } catch (const std::runtime_error&) {}
  EXPECT_EQ(users(), 1);
}

TEST_F(TavrelDbTransactionTest, ReleaseCommitsEarlyAndReacquireBeginsAgain) {
  TavrelDb db("store");
  db.session() << "INSERT INTO Users (id) VALUES (7);", now;
  db.release();
  EXPECT_FALSE(db.session().isTransaction());
  EXPECT_EQ(users(), 1);
  ::tavrel::test_support::LogCapture log;
  db.release();
  EXPECT_THAT(log.lines(), HasSubstr("Transaction already committed for session 'store'."));
  db.reacquire();
  EXPECT_TRUE(db.session().isTransaction());
  db.reacquire();
  EXPECT_THAT(log.lines(), HasSubstr("The session, 'store', is already in a transaction."));
  EXPECT_TRUE(sql_fundamentals::areForeignKeysEnabled(db.session()));
}

}  // namespace
}  // namespace tavrel::product_storage::tavrel_db
