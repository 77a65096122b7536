#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <set>
#include <thread>

#include <Poco/Data/LOB.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "fundamentals/constants.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/key_value_entity.h"
#include "sql_fundamentals/key_value_storage_db.h"
#include "sql_fundamentals/schema_queries.h"
#include "tests/support/temporary_root.h"

namespace tavrel::sql_fundamentals::key_value_storage {
namespace {

using namespace std::chrono_literals;
using namespace Poco::Data::Keywords;
using internals::CredentialsKeyValueEntity;
using internals::KeyValueEntity;

std::string errorMessage(const std::function<void()>& action) {
  try {
    action();
  } catch (const error_handling::TracedError& error) {
    return error.message();
  }
  return "no error";
}

Poco::Data::BLOB blob(const std::string& bytes) {
  return Poco::Data::BLOB(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// The value column as the file holds it.
std::string rawValue(DatabaseSession& session, const std::string& table, const std::string& key) {
  const auto keyBlob = blob(key);
  ReadStatement statement(session);
  statement >> ("SELECT value FROM " + table + " WHERE key = ?;"), bind(keyBlob), now;
  return statement.records().value(0, 0).convert<std::string>();
}

std::set<std::string> keysOf(DatabaseSession& session, const std::string& table) {
  std::set<std::string> keys;
  ReadStatement statement(session);
  statement >> ("SELECT key FROM " + table + ";"), now;
  const auto records = statement.records();
  for (std::size_t row = 0; row < records.rowCount(); ++row) keys.insert(records.value(0, row).convert<std::string>());
  return keys;
}

void writeVersion1File(const std::string& prefix, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::filesystem::create_directories(keyValueStorageDbDirectory());
  DatabaseSession session("v1", keyValueStorageDbFile(prefix), 1000ms);
  session << internals::schema_version1::createTableKeyValueStorageSql, now;
  for (const auto& [key, value] : entries) {
    const auto keyBlob = blob(key);
    const auto valueBlob = blob(value);
    session << "INSERT INTO KeyValueStorage(key, value) VALUES(?, ?);", bind(keyBlob), bind(valueBlob), now;
  }
  storeVersion(session, 1);
}

TEST(KeyValueStorageFilesTest, PrefixesNameFilesInThePluginsFolderOfTheStorageFolder) {
  EXPECT_EQ(fundamentals::constants::defaultStoragePath() + "/plugins", keyValueStorageDbDirectory());
  EXPECT_EQ(keyValueStorageDbDirectory() + "/a-storage.db", keyValueStorageDbFile("a"));
  EXPECT_EQ("Unable to get key value storage DB with no prefix.", errorMessage([] { keyValueStorageDbFile(""); }));
  EXPECT_EQ("Unable to get key value storage DB with no prefix.",
            errorMessage([] { createOrUpgradeKeyValueStorageDbIfNeeded(""); }));
}

TEST(KeyValueStorageFilesTest, PrefixesThatLeaveTheFolderAreRefusedEverywhere) {
  for (const std::string prefix : {"../escape", "..", "a/b", "/tmp/x", "a\\b", "up..dir"}) {
    const std::string expected = "Unable to get key value storage DB for the prefix '" + prefix +
                                 "': a prefix must not hold a path separator or '..'.";
    EXPECT_EQ(expected, errorMessage([&] { keyValueStorageDbFile(prefix); }));
    EXPECT_EQ(expected, errorMessage([&] { exists(prefix); }));
    EXPECT_EQ(expected, errorMessage([&] { createOrUpgradeKeyValueStorageDbIfNeeded(prefix); }));
    EXPECT_EQ("Creating key value storage DB session failed",
              errorMessage([&] { KeyValueStorageDb("escape", prefix); }));
  }
  EXPECT_FALSE(std::filesystem::exists(fundamentals::constants::defaultStoragePath() + "/escape-storage.db"));
}

TEST(KeyValueStorageFilesTest, ListsThePrefixesOfStoreFilesOnly) {
  const std::string folder = keyValueStorageDbDirectory();
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(findAllKeyValueStorageDbPrefixes().empty());
  for (const char* name : {"x-storage.db", "my-store-storage.db", "storage.db", "y-storage.db.bak"}) {
    test_support::writeTextFile(std::filesystem::path(folder) / name, "");
  }
  const auto prefixes = findAllKeyValueStorageDbPrefixes();
  EXPECT_EQ((std::multiset<std::string>{"x", "my-store"}),
            std::multiset<std::string>(prefixes.begin(), prefixes.end()));
  EXPECT_TRUE(exists("x"));
  EXPECT_FALSE(exists("y"));
}

TEST(KeyValueStorageStartUpTest, CreatesTheCurrentSchemaOnceAndFindsItUpToDate) {
  EXPECT_FALSE(shouldAttemptKeyValueStorageDbUpgrade("fresh"));
  EXPECT_EQ(DbInitializationResult::CreatedEmpty, createOrUpgradeKeyValueStorageDbIfNeeded("fresh"));
  EXPECT_EQ(DbInitializationResult::UpToDate, createOrUpgradeKeyValueStorageDbIfNeeded("fresh"));
  EXPECT_FALSE(shouldAttemptKeyValueStorageDbUpgrade("fresh"));
  KeyValueStorageDb db("check", "fresh");
  EXPECT_EQ(2u, fetchVersion(db.session()));
  EXPECT_TRUE(tableExists(db.session(), TableName("KeyValueStorage")));
  EXPECT_TRUE(tableExists(db.session(), TableName("CredentialsKeyValueStorage")));
}

TEST(KeyValueStorageStartUpTest, Version1CredentialsMoveToTheirTableEncrypted) {
  writeVersion1File("old", {{"credentials", "refresh-token-123"}, {"other", "kept"}});
  EXPECT_TRUE(shouldAttemptKeyValueStorageDbUpgrade("old"));
  EXPECT_EQ(DbInitializationResult::Upgraded, createOrUpgradeKeyValueStorageDbIfNeeded("old"));

  KeyValueStorageDb db("check", "old");
  EXPECT_EQ(2u, fetchVersion(db.session()));
  EXPECT_EQ(std::set<std::string>{"other"}, keysOf(db.session(), "KeyValueStorage"));
  EXPECT_EQ(std::set<std::string>{"credentials"}, keysOf(db.session(), "CredentialsKeyValueStorage"));
  const std::string stored = rawValue(db.session(), "CredentialsKeyValueStorage", "credentials");
  EXPECT_EQ(std::string::npos, stored.find("refresh-token-123"));
  EXPECT_TRUE(internals::isProtectedCredentialsValue(stored));
  // Nor do the freed pages of the file keep the clear value.
  EXPECT_EQ(std::string::npos, test_support::readTextFile(keyValueStorageDbFile("old")).find("refresh-token-123"));

  CredentialsKeyValueEntity credentials("credentials", "");
  db.session() >> credentials;
  EXPECT_EQ("refresh-token-123", credentials.value());
}

TEST(KeyValueStorageStartUpTest, Version1WithoutCredentialsGetsAnEmptyCredentialsTable) {
  writeVersion1File("plain", {{"a", "1"}});
  EXPECT_EQ(DbInitializationResult::Upgraded, createOrUpgradeKeyValueStorageDbIfNeeded("plain"));
  KeyValueStorageDb db("check", "plain");
  EXPECT_EQ(std::set<std::string>{"a"}, keysOf(db.session(), "KeyValueStorage"));
  EXPECT_TRUE(keysOf(db.session(), "CredentialsKeyValueStorage").empty());
}

class KeyValueEntityTest : public ::testing::Test {
protected:
  DbInitializationResult startUp_ = createOrUpgradeKeyValueStorageDbIfNeeded("entities");
  KeyValueStorageDb db_{"entities test", "entities"};
  DatabaseSession& session() { return db_.session(); }
};

TEST_F(KeyValueEntityTest, StoresUpdatesReadsAndRemovesEntries) {
  // Keys and values are bytes: quotes, SQL and zero bytes are kept as they are.
  const std::string key("it's'; DROP TABLE KeyValueStorage; --\0k", 40);
  const std::string value("v\0alue", 6);
  EXPECT_EQ(DatabaseOperationResult::Inserted, KeyValueEntity(key, value).store(session()).first);
  EXPECT_EQ(DatabaseOperationResult::Updated, KeyValueEntity(key, value).store(session()).first);
  EXPECT_EQ(DatabaseOperationResult::Updated, KeyValueEntity(key, "new").store(session()).first);

  KeyValueEntity read(key, "");
  EXPECT_EQ(DatabaseOperationResult::Retrieved, read.retrieve(session()).first);
  EXPECT_EQ("new", read.value());
  EXPECT_EQ(KeyValueEntity(key, "new"), read);
  EXPECT_FALSE(KeyValueEntity(std::string("it's"), "").exists(session()));
  EXPECT_EQ(1u, allEntries<KeyValueEntity>(session()).size());

  deleteEntry(session(), read);
  EXPECT_FALSE(read.exists(session()));
  EXPECT_TRUE(tableExists(session(), TableName("KeyValueStorage")));
}

TEST_F(KeyValueEntityTest, RefusesEmptyKeysAndValuesAndReportsAbsentKeys) {
  EXPECT_EQ(std::make_pair(DatabaseOperationResult::InvalidData, std::string("Cannot store value '' under empty key.")),
            KeyValueEntity("", "").store(session()));
  EXPECT_EQ(
      std::make_pair(DatabaseOperationResult::InvalidData, std::string("Cannot store an empty value (key: 'k').")),
      KeyValueEntity("k", "").store(session()));
  EXPECT_EQ(std::make_pair(DatabaseOperationResult::InvalidData, std::string("Cannot retrieve value under empty key.")),
            KeyValueEntity("", "x").retrieve(session()));
  const auto refused = CredentialsKeyValueEntity("", "supersecretpassword").store(session());
  EXPECT_EQ(std::string::npos, refused.second.find("supersecretpassword"));

  KeyValueEntity absent("absent", "unchanged");
  EXPECT_EQ(std::make_pair(DatabaseOperationResult::MissingEntity,
                           std::string("Could not find key 'absent' in the database")),
            absent.retrieve(session()));
  EXPECT_EQ("unchanged", absent.value());
  EXPECT_THROW(absent.remove(session()), GeneralDatabaseError);
}

TEST_F(KeyValueEntityTest, CredentialsRestEncryptedAndTheTwoTablesStayApart) {
  session() << KeyValueEntity("shared", "ordinary");
  session() << CredentialsKeyValueEntity("shared", "secret-value");
  EXPECT_TRUE(internals::isProtectedCredentialsValue(rawValue(session(), "CredentialsKeyValueStorage", "shared")));
  EXPECT_EQ("ordinary", rawValue(session(), "KeyValueStorage", "shared"));

  CredentialsKeyValueEntity credentials("shared", "");
  session() >> credentials;
  EXPECT_EQ("secret-value", credentials.value());
  const auto all = allEntries<CredentialsKeyValueEntity>(session());
  ASSERT_EQ(1u, all.size());
  EXPECT_EQ(CredentialsKeyValueEntity("shared", "secret-value"), all.front());

  deleteEntry(session(), KeyValueEntity("shared", ""));
  EXPECT_TRUE(CredentialsKeyValueEntity("shared", "").exists(session()));
  EXPECT_FALSE(KeyValueEntity("shared", "").exists(session()));
}

TEST_F(KeyValueEntityTest, ClearCredentialsAreReadAndProtectedByTheNextStore) {
  const auto keyBlob = blob("legacy");
  const auto valueBlob = blob("clear-token");
  session() << "INSERT INTO CredentialsKeyValueStorage(key, value) VALUES(?, ?);", bind(keyBlob), bind(valueBlob), now;
  CredentialsKeyValueEntity legacy("legacy", "");
  session() >> legacy;
  EXPECT_EQ("clear-token", legacy.value());

  session() << legacy;
  EXPECT_TRUE(internals::isProtectedCredentialsValue(rawValue(session(), "CredentialsKeyValueStorage", "legacy")));
  CredentialsKeyValueEntity again("legacy", "");
  session() >> again;
  EXPECT_EQ("clear-token", again.value());
}

TEST_F(KeyValueEntityTest, ProtectedValuesMovedOrAlteredDoNotDecrypt) {
  session() << CredentialsKeyValueEntity("first", "token");
  const std::string stored = rawValue(session(), "CredentialsKeyValueStorage", "first");
  std::string altered = stored;
  altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
  for (const auto& [key, value] :
       {std::pair{std::string("moved"), stored}, std::pair{std::string("altered"), altered}}) {
    const auto keyBlob = blob(key);
    const auto valueBlob = blob(value);
    session() << "INSERT INTO CredentialsKeyValueStorage(key, value) VALUES(?, ?);", bind(keyBlob), bind(valueBlob),
        now;
    CredentialsKeyValueEntity read(key, "");
    EXPECT_THROW(read.retrieve(session()), error_handling::TracedError) << key;
  }
}

TEST(KeyValueStorageDbTest, HoldersOfOnePrefixExcludeEachOtherAndOtherPrefixesDoNot) {
  std::filesystem::create_directories(keyValueStorageDbDirectory());
  auto first = std::make_unique<KeyValueStorageDb>("first", "locked");
  std::atomic<bool> secondOpened = false;
  auto second = std::async(std::launch::async, [&] {
    KeyValueStorageDb db("second", "locked");
    secondOpened = true;
  });
  { KeyValueStorageDb other("other", "unlocked"); }
  EXPECT_EQ(std::future_status::timeout, second.wait_for(100ms));
  EXPECT_FALSE(secondOpened);

  first->release();
  second.get();
  EXPECT_TRUE(secondOpened);
  first->reacquire();
  first->release();
  first->release();
  first.reset();
  KeyValueStorageDb again("again", "locked");
}

TEST(KeyValueStorageStartUpTest, DropRemovesTablesAndViewsWhateverTheirNames) {
  createOrUpgradeKeyValueStorageDbIfNeeded("odd");
  KeyValueStorageDb db("odd", "odd");
  db.session() << R"(CREATE TABLE "odd""]; name" (x TEXT);)", now;
  db.session() << R"(CREATE VIEW "view""; DROP TABLE KeyValueStorage; --" AS SELECT 1;)", now;
  dropCreate(db.session());
  std::set<std::string> tables;
  for (const auto& table : allTables(db.session())) tables.insert(table.name().str());
  EXPECT_EQ((std::set<std::string>{"KeyValueStorage", "CredentialsKeyValueStorage"}), tables);
  EXPECT_TRUE(allViews(db.session()).empty());
}

TEST(KeyValueStorageDbTest, TakesOverAGivenSession) {
  std::filesystem::create_directories(keyValueStorageDbDirectory());
  auto session = std::make_unique<DatabaseSession>("given", keyValueStorageDbFile("given"), 1000ms);
  KeyValueStorageDb db("given", std::move(session));
  EXPECT_EQ("given", db.session().name());
  dropCreate(db.session());
  EXPECT_EQ(2u, fetchVersion(db.session()));
}

}  // namespace
}  // namespace tavrel::sql_fundamentals::key_value_storage
