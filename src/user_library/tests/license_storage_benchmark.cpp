// How long storing a whole-library answer of 10,000 releases takes, against a bare sqlite3
// insert of the same rows in one transaction; run with `ctest -L bench`.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "product_management/tests/product_database_fixture.h"
#include "sql_fundamentals/user_licenses.h"
#include "user_library/license_storage.h"
#include "user_library/tavrel_library_api.h"

namespace tavrel::user_library::internals {
namespace {

constexpr int libraryBenchmarkReleases = 10000;

double elapsedMilliseconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double bareSqliteInsert(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_exec(db,
               "CREATE TABLE ReleaseKeys (key TEXT PRIMARY KEY);"
               "CREATE TABLE LibraryReleases (id INTEGER PRIMARY KEY, userId INT64, releaseKey TEXT,"
               " UNIQUE (userId, releaseKey));"
               "CREATE TABLE LicensedReleases (libraryId INTEGER UNIQUE, isOwned BOOLEAN);",
               nullptr, nullptr, nullptr);
  const auto start = std::chrono::steady_clock::now();
  sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
  sqlite3_stmt* key = nullptr;
  sqlite3_stmt* release = nullptr;
  sqlite3_stmt* licence = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO ReleaseKeys VALUES (?);", -1, &key, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO LibraryReleases (userId, releaseKey) VALUES (7, ?);", -1, &release, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO LicensedReleases VALUES (?, 1);", -1, &licence, nullptr);
  for (int index = 0; index < libraryBenchmarkReleases; ++index) {
    const auto text = "zarn_" + std::to_string(index + 1);
    for (auto* statement : {key, release}) {
      sqlite3_bind_text(statement, 1, text.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(statement);
      sqlite3_reset(statement);
    }
    sqlite3_bind_int64(licence, 1, sqlite3_last_insert_rowid(db));
    sqlite3_step(licence);
    sqlite3_reset(licence);
  }
  for (auto* statement : {key, release, licence}) sqlite3_finalize(statement);
  sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
  const double milliseconds = elapsedMilliseconds(start);
  sqlite3_close(db);
  return milliseconds;
}

class LicenseStorageBenchmark : public product_management::test_fixtures::ProductDatabaseTest {};

TEST_F(LicenseStorageBenchmark, StoreAWholeLibraryOfTenThousandReleases) {
  std::vector<LibraryObject> releases;
  for (int index = 0; index < libraryBenchmarkReleases; ++index) {
    releases.push_back(LibraryObject{fundamentals::GameReleaseKey("zarn_" + std::to_string(index + 1)), true,
                                     std::nullopt, std::chrono::sys_seconds(std::chrono::seconds(100)), std::nullopt});
  }
  sql_fundamentals::UserLicenses::Instance().clear();
  const auto start = std::chrono::steady_clock::now();
  const auto licensed = storeLicensedLibrary(session(), 7, releases);
  commit();
  const double stored = elapsedMilliseconds(start);
  EXPECT_EQ(licensed.ownedKeys.size(), releases.size());

  const auto bareFile = std::filesystem::temp_directory_path() / "tavrel-bare-library-benchmark.db";
  std::filesystem::remove(bareFile);
  const double bare = bareSqliteInsert(bareFile);
  std::filesystem::remove(bareFile);
  std::cout << "whole-library store of " << libraryBenchmarkReleases << " releases: " << stored
            << " ms; bare sqlite3 insert: " << bare << " ms; ratio " << stored / bare << "\n";
}

}  // namespace
}  // namespace tavrel::user_library::internals
