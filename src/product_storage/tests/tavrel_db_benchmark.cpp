// Timings of the product database's start-up work; run with `ctest -L bench`.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <vector>

#include <gtest/gtest.h>

#include "product_storage/tavrel_db.h"
#include "product_storage/tests/old_databases.h"
#include "sql_fundamentals/client_storage_path.h"

namespace tavrel::product_storage::tavrel_db {
namespace {

using Poco::Data::Keywords::now;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int rounds = 5;
constexpr int libraryRows = 10000;

template <typename Work>
Milliseconds timed(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::steady_clock::now() - start;
}

void report(const char* what, std::vector<Milliseconds> times) {
  std::sort(times.begin(), times.end());
  std::cout << what << ": median " << times[times.size() / 2].count() << " ms, best " << times.front().count()
            << " ms over " << times.size() << " rounds\n";
}

void removeDatabase() { std::filesystem::remove_all(sql_fundamentals::clientStoragePath()); }

// Installed games of a version-1 client, each with its installation row and a file with a chunk.
void writeVersion1Library() {
  test_support::writeDatabaseOfVersion(1);
  sql_fundamentals::DatabaseSession session("old client", tavrelDatabasePathFileName().string(), tavrelDbBusyTimeout);
  session.begin();
  for (int product = 1000; product < 1000 + libraryRows; ++product) {
    session << "INSERT INTO Products (id, name) VALUES (?, 'Game');", Poco::Data::Keywords::bind(product), now;
    session << "INSERT INTO InstalledProducts (productId, generation, buildId, languageId) VALUES (?, 2, 1, 1);",
        Poco::Data::Keywords::bind(product), now;
    session << "INSERT INTO GameFiles (installPath, productId, hash, fileAttribute) VALUES ('game.bin', ?, 'h', 0);",
        Poco::Data::Keywords::bind(product), now;
    session << "INSERT INTO GameFileChunkHashes VALUES (last_insert_rowid(), 'c', 6, 'm', 10, 0, 0);", now;
  }
  session.commit();
}

TEST(TavrelDbBenchmark, CreatingVersion39) {
  std::vector<Milliseconds> times;
  for (int round = 0; round < rounds; ++round) {
    removeDatabase();
    times.push_back(timed(
        [] { ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), sql_fundamentals::DbInitializationResult::CreatedEmpty); }));
  }
  report("Creating a version-39 database", times);
}

TEST(TavrelDbBenchmark, UpgradingVersion1WithTenThousandLibraryRows) {
  std::vector<Milliseconds> times;
  for (int round = 0; round < rounds; ++round) {
    removeDatabase();
    writeVersion1Library();
    times.push_back(timed(
        [] { ASSERT_EQ(createOrUpgradeTavrelDbIfNeeded(), sql_fundamentals::DbInitializationResult::Upgraded); }));
    TavrelDb db("check");
    ASSERT_EQ(test_support::countRows(db.session(), "SELECT COUNT(*) FROM InstalledBaseProducts;"), libraryRows + 1);
  }
  report("Upgrading a version-1 database with 10000 installed games to version 39", times);
}

}  // namespace
}  // namespace tavrel::product_storage::tavrel_db
