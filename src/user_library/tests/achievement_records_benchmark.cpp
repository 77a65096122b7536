// How long storing a release's 10,000 backend achievements as records and reading them back with
// `allAchievementsFor` take, against a bare sqlite3 read of the same rows; run with `ctest -L bench`.

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "user_library/achievement_records.h"

namespace tavrel::user_library::internals {
namespace {

using client_base::Achievement;
using fundamentals::language::Language;

constexpr int achievementsBenchmarkCount = 10000;
constexpr std::uint64_t achievementsBenchmarkUser = 7;
const fundamentals::GameReleaseKey achievementsBenchmarkRelease("steam_730");

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What the backend's listing gives: locked definitions with texts, images and rarities.
std::vector<Achievement> backendListing() {
  std::vector<Achievement> listing;
  for (int index = 0; index < achievementsBenchmarkCount; ++index) {
    const auto id = std::to_string(index);
    listing.emplace_back("ACH_" + id, "Achievement " + id, "Do thing number " + id, Language("en-US"), true,
                         fundamentals::nullopt, "https://images.example/u/" + id + ".png",
                         "https://images.example/l/" + id + ".png", false, true, index % 100 / 10.0, "common",
                         "b-" + id);
  }
  return listing;
}

struct RawRow {
  std::string apiKey, backendId, name, description, unlockTime, imageUnlocked, imageLocked, raritySlug;
  bool isLocalized = false, isUnlocked = false, isVisible = false;
  double rarity = 0;
};

std::string textColumn(sqlite3_stmt* statement, int column) {
  const auto* text = sqlite3_column_text(statement, column);
  return text ? reinterpret_cast<const char*>(text) : std::string();
}

// The release query of `allAchievementsFor`, prepared, bound and read column by column.
std::vector<RawRow> rawRead(const std::string& file) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(
      sqlite3_prepare_v2(
          db,
          "SELECT a.apikey, a.backendId, la.name, la.description, la.isLocalized, STRFTIME('%s', ua.unlockTime), "
          "a.imageUnlockedUrl, a.imageLockedUrl, ua.isUnlocked, a.isVisible, a.rarity, a.raritySlug "
          "FROM Achievements AS a "
          "INNER JOIN LocalizedAchievements AS la ON la.gameReleaseKey = a.gameReleaseKey AND la.apikey = a.apikey "
          "INNER JOIN UserAchievements AS ua ON ua.gameReleaseKey = a.gameReleaseKey AND ua.apikey = a.apikey "
          "WHERE ua.userId = ?1 AND la.languageId = (SELECT id FROM Languages WHERE code = ?2) "
          "AND a.gameReleaseKey = ?3;",
          -1, &statement, nullptr),
      SQLITE_OK);
  const std::string key = achievementsBenchmarkRelease.str();
  sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(achievementsBenchmarkUser));
  sqlite3_bind_text(statement, 2, "en-US", -1, SQLITE_STATIC);
  sqlite3_bind_text(statement, 3, key.c_str(), -1, SQLITE_STATIC);
  std::vector<RawRow> rows;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    RawRow row;
    row.apiKey = textColumn(statement, 0);
    row.backendId = textColumn(statement, 1);
    row.name = textColumn(statement, 2);
    row.description = textColumn(statement, 3);
    row.isLocalized = sqlite3_column_int(statement, 4) != 0;
    row.unlockTime = textColumn(statement, 5);
    row.imageUnlocked = textColumn(statement, 6);
    row.imageLocked = textColumn(statement, 7);
    row.isUnlocked = sqlite3_column_int(statement, 8) != 0;
    row.isVisible = sqlite3_column_int(statement, 9) != 0;
    row.rarity = sqlite3_column_double(statement, 10);
    row.raritySlug = textColumn(statement, 11);
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

class AchievementRecordsBenchmark : public sql_fundamentals::test_fixtures::ProductTablesTest {};

TEST_F(AchievementRecordsBenchmark, StoreAndReadTenThousandBackendAchievements) {
  const auto listing = backendListing();
  auto start = std::chrono::steady_clock::now();
  session.begin();
  for (const auto& achievement : listing)
    session << AchievementSerialization(achievementsBenchmarkRelease, achievementsBenchmarkUser, achievement);
  session.commit();
  const double stored = millisecondsSince(start);

  // Best of three of each read, taken in turns so that both meet the same cache state.
  double read = 1e12;
  double raw = 1e12;
  for (int round = 0; round < 3; ++round) {
    start = std::chrono::steady_clock::now();
    const auto achievements =
        allAchievementsFor(session, achievementsBenchmarkRelease, achievementsBenchmarkUser, Language("en-US"));
    read = std::min(read, millisecondsSince(start));
    ASSERT_EQ(achievements.size(), listing.size());

    start = std::chrono::steady_clock::now();
    const auto rows = rawRead(folder.string() + "/product.db");
    raw = std::min(raw, millisecondsSince(start));
    ASSERT_EQ(rows.size(), listing.size());
  }
  std::cout << "storing " << achievementsBenchmarkCount << " backend achievements: " << stored
            << " ms; allAchievementsFor: " << read << " ms; bare sqlite3 read of the same rows: " << raw
            << " ms; read ratio " << read / raw << "\n";
}

}  // namespace
}  // namespace tavrel::user_library::internals
