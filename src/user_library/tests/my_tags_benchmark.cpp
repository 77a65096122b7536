// How long reading a user's tags of 10,000 tagged releases takes, whole and filtered by two tags,
// against a bare sqlite3 read of the same rows from the same file; run with `ctest -L bench`.

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>

#include <Poco/Data/Session.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "product_management/tests/product_database_fixture.h"
#include "user_library/my_tags.h"

namespace tavrel::user_library::internals {
namespace {

constexpr int taggedReleases = 10000;
constexpr int tagsPerRelease = 3;
constexpr int tagPool = 20;
constexpr std::uint64_t benchmarkUser = 7;

// Best of three runs, in milliseconds.
double bestOfThree(const std::function<std::size_t()>& read, std::size_t& rows) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    rows = read();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

// The rows of `sql` (two text columns, the user bound first, then `tags` in order).
std::size_t bareRead(const std::string& file, const char* sql, const std::vector<std::string>& tags) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(benchmarkUser));
  for (std::size_t index = 0; index < tags.size(); ++index) {
    sqlite3_bind_text(statement, static_cast<int>(index) + 2, tags[index].c_str(), -1, SQLITE_TRANSIENT);
  }
  std::size_t rows = 0;
  std::string key;
  std::string tag;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    key.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    tag.assign(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    ++rows;
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

std::size_t tagRowsOf(const MyTagsSet& records) {
  std::size_t rows = 0;
  for (const auto& record : records) rows += record.tags().size();
  return rows;
}

class MyTagsBenchmark : public product_management::test_fixtures::ProductDatabaseTest {
protected:
  void fill() {
    using namespace Poco::Data::Keywords;
    session() << "INSERT OR IGNORE INTO Users (id) VALUES (7);", now;
    session() << "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "INSERT INTO ReleaseKeys (key) SELECT 'steam_' || i FROM n;",
        bind(taggedReleases), now;
    session() << "INSERT INTO UserReleaseProperties (userId, releaseKey, hasTagsFetched) "
                 "SELECT 7, key, 1 FROM ReleaseKeys WHERE key LIKE 'steam_%';",
        now;
    for (int slot = 0; slot < tagsPerRelease; ++slot) {
      session() << "INSERT INTO UserReleaseTags (userId, releaseKey, tag) SELECT 7, releaseKey, 'tag ' || "
                   "((CAST(substr(releaseKey, 7) AS INTEGER) + ?) % ?) || '''s' FROM UserReleaseProperties;",
          bind(slot * 7), bind(tagPool), now;
    }
    commit();
  }
};

TEST_F(MyTagsBenchmark, AllTagsOfTenThousandReleasesAgainstABareRead) {
  fill();
  const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
  const std::set<std::string> asked{"tag 3's", "tag 11's"};
  std::size_t wholeRows = 0;
  std::size_t filteredRows = 0;
  std::size_t bareWholeRows = 0;
  std::size_t bareFilteredRows = 0;
  const double whole = bestOfThree([&] { return tagRowsOf(allTagsFor(session(), benchmarkUser)); }, wholeRows);
  const double filtered =
      bestOfThree([&] { return tagRowsOf(allTagsFor(session(), benchmarkUser, asked)); }, filteredRows);
  const double bareWhole =
      bestOfThree([&] { return bareRead(file, "SELECT releaseKey, tag FROM UserReleaseTags WHERE userId = ?1;", {}); },
                  bareWholeRows);
  const double bareFiltered = bestOfThree(
      [&] {
        return bareRead(file,
                        "WITH ReleasesWithTag AS (SELECT DISTINCT releaseKey FROM UserReleaseTags WHERE userId = ?1 "
                        "AND tag IN (?2, ?3)) SELECT urt.releaseKey, tag FROM UserReleaseTags AS urt INNER JOIN "
                        "ReleasesWithTag AS rwt ON urt.releaseKey = rwt.releaseKey WHERE userId = ?1;",
                        {asked.begin(), asked.end()});
      },
      bareFilteredRows);
  EXPECT_EQ(static_cast<std::size_t>(taggedReleases * tagsPerRelease), wholeRows);
  EXPECT_EQ(bareWholeRows, wholeRows);
  EXPECT_EQ(bareFilteredRows, filteredRows);
  EXPECT_GT(filteredRows, 0u);
  std::cout << "allTagsFor of " << taggedReleases << " releases (" << wholeRows << " tag rows): " << whole
            << " ms; bare sqlite3 read: " << bareWhole << " ms; ratio " << whole / bareWhole << "\n"
            << "allTagsFor filtered by 2 tags (" << filteredRows << " tag rows): " << filtered
            << " ms; bare sqlite3 read: " << bareFiltered << " ms; ratio " << filtered / bareFiltered << "\n";
}

}  // namespace
}  // namespace tavrel::user_library::internals
