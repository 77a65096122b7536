#include "communication_service/service/db/gameplay_database.h"

#include <gtest/gtest.h>

#include "communication_service/service/db/achievement_facade.h"
#include "communication_service/service/db/statistic_facade.h"
#include "communication_service/service/tests/gameplay_file.h"
#include "communication_service/zarn_utils/error.h"

namespace tavrel::communication_service {
namespace {

using testing::GameplayFile;
using testing::RawFile;
namespace fs = std::filesystem;

const char* const kTables[] = {"leaderboard",     "achievement", "statistic",    "int_statistic",
                               "float_statistic", "game_info",   "database_info"};

std::vector<std::string> Columns(const RawFile& file, const std::string& table) {
  return file.Rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table + "')");
}

std::shared_ptr<zarn::db::Database> Open(const fs::path& path) {
  zarn::db::DatabaseFactory opener(std::make_shared<zarn::testing::RecordingLoggerRoot>(),
                                   db::GameplayDatabaseScriptsProvider::GetInstance());
  return opener.GetDatabase(zarn::Path(path.string()));
}

// A file as a program of that schema version left it.
void WriteVersion(const fs::path& path, int version) {
  RawFile file(path);
  const auto& scripts = db::GameplayDatabaseScriptsProvider::GetInstance();
  for (int index = 0; index < version; ++index) {
    ASSERT_TRUE(file.Execute(scripts.GetScriptWithUserVersion(static_cast<std::uint32_t>(index)))) << index;
  }
}

TEST(GameplayDatabaseTest, ScriptsHaveTheirExactLengths) {
  const auto& scripts = db::GameplayDatabaseScriptsProvider::GetInstance();
  const std::size_t lengths[] = {2052, 82, 70, 72, 1186, 99, 237};
  ASSERT_EQ(scripts.GetScriptCount(), 7u);
  EXPECT_EQ(scripts.GetNewestDatabaseVersion(), 7);
  for (std::uint32_t index = 0; index < 7; ++index) EXPECT_EQ(scripts.GetScript(index).size(), lengths[index]) << index;
  EXPECT_EQ(scripts.GetScriptWithUserVersion(6).substr(0, 23), "PRAGMA user_version = 7");
}

TEST(GameplayDatabaseTest, FreshFileHasTheNewestSchema) {
  GameplayFile gameplay;
  RawFile file(gameplay.path);
  EXPECT_EQ(file.Value("PRAGMA user_version;"), "7");
  EXPECT_EQ(Columns(file, "leaderboard"),
            (std::vector<std::string>{"id|INTEGER|1|NULL|1", "key|TEXT|1|NULL|0", "name|TEXT|1|NULL|0",
                                      "sort_method|TEXT|1|NULL|0", "display_type|TEXT|1|NULL|0", "score|INTEGER|1|0|0",
                                      "rank|INTEGER|1|0|0", "force_update|INTEGER|1|0|0", "changed|INTEGER|1|NULL|0",
                                      "entry_total_count|INTEGER|1|0|0", "details|TEXT|1|\"\"|0"}));
  EXPECT_EQ(Columns(file, "achievement"),
            (std::vector<std::string>{
                "id|INTEGER|1|NULL|1", "key|TEXT|1|NULL|0", "name|TEXT|1|NULL|0", "description|TEXT|1|NULL|0",
                "visible_while_locked|INTEGER|1|NULL|0", "unlock_time|TEXT|0|NULL|0", "image_url_locked|TEXT|1|NULL|0",
                "image_url_unlocked|TEXT|1|NULL|0", "changed|INTEGER|1|NULL|0", "rarity|REAL|1|0.0|0",
                "rarity_level_description|TEXT|1|\"\"|0", "rarity_level_slug|TEXT|1|\"\"|0"}));
  EXPECT_EQ(Columns(file, "statistic"),
            (std::vector<std::string>{"id|INTEGER|1|NULL|1", "key|TEXT|1|NULL|0", "type|TEXT|1|NULL|0",
                                      "increment_only|INTEGER|1|NULL|0", "changed|INTEGER|1|NULL|0"}));
  EXPECT_EQ(Columns(file, "int_statistic"),
            (std::vector<std::string>{"id|INTEGER|1|NULL|0", "value|INTEGER|1|0|0", "default_value|INTEGER|1|0|0",
                                      "min_value|INTEGER|0|NULL|0", "max_value|INTEGER|0|NULL|0",
                                      "max_change|INTEGER|0|NULL|0"}));
  EXPECT_EQ(Columns(file, "float_statistic"),
            (std::vector<std::string>{"id|INTEGER|1|NULL|0", "value|REAL|1|0|0", "default_value|REAL|1|0|0",
                                      "min_value|REAL|0|NULL|0", "max_value|REAL|0|NULL|0", "max_change|REAL|0|NULL|0",
                                      "window|REAL|0|NULL|0"}));
  EXPECT_EQ(Columns(file, "game_info"), (std::vector<std::string>{"time_played|INTEGER|1|NULL|0"}));
  EXPECT_EQ(Columns(file, "database_info"), (std::vector<std::string>{"key|TEXT|1|NULL|1", "value|TEXT|1|NULL|0"}));
  EXPECT_EQ(
      file.Rows("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'is_%' ORDER BY name"),
      (std::vector<std::string>{"is_achievement_changed", "is_leaderboard_score_changed", "is_statistic_changed"}));
}

TEST(GameplayDatabaseTest, EveryOlderVersionUpgradesKeepingItsRows) {
  GameplayFile fresh;
  RawFile freshFile(fresh.path);
  for (int version = 1; version <= 7; ++version) {
    SCOPED_TRACE(version);
    test_support::TemporaryFolder folder;
    const auto path = folder.path() / "gameplay.db";
    WriteVersion(path, version);
    {
      RawFile file(path);
      ASSERT_TRUE(file.Execute(
          "INSERT INTO statistic VALUES (5, 'kills', 'INT', 0, 1);"
          "INSERT INTO int_statistic (id, value, default_value, min_value, max_value, max_change) "
          "VALUES (5, 12, 3, 0, 100, 10);"
          "INSERT INTO achievement (id, key, name, description, visible_while_locked, unlock_time, "
          "image_url_locked, image_url_unlocked, changed) VALUES (9, 'win', 'Win', 'd', 1, NULL, 'a', 'b', 1);"));
      if (version >= 3) {
        ASSERT_TRUE(file.Execute(
            "INSERT INTO leaderboard (id, key, name, sort_method, display_type, changed, entry_total_count, details) "
            "VALUES (4, 'lap', 'Lap', 'SORT_METHOD_ASCENDING', 'DISPLAY_TYPE_NUMERIC', 0, 33, 'xyz');"));
      }
    }
    ASSERT_NO_THROW(Open(path));
    RawFile file(path);
    EXPECT_EQ(file.Value("PRAGMA user_version;"), "7");
    for (const char* table : kTables) EXPECT_EQ(Columns(file, table), Columns(freshFile, table)) << table;
    EXPECT_EQ(file.Value("SELECT changed FROM statistic WHERE id = 5"), "1");
    // Version 5 keeps only the value of the statistics it rebuilds.
    EXPECT_EQ(file.Value("SELECT value, default_value, min_value FROM int_statistic"),
              version < 5 ? "12|0|NULL" : "12|3|0");
    EXPECT_EQ(file.Value("SELECT key, changed, rarity FROM achievement"), "win|1|0.0");
    if (version >= 3) {
      EXPECT_EQ(file.Value("SELECT entry_total_count, details FROM leaderboard"), "33|xyz");
    }
  }
}

TEST(GameplayDatabaseTest, FailedScriptKeepsEarlierVersionsAndResumesNextTime) {
  test_support::TemporaryFolder folder;
  const auto path = folder.path() / "gameplay.db";
  WriteVersion(path, 6);
  {
    RawFile file(path);
    // Version 7 adds this column, so its script fails.
    ASSERT_TRUE(file.Execute("ALTER TABLE achievement ADD COLUMN rarity REAL;"));
    ASSERT_TRUE(file.Execute("INSERT INTO database_info VALUES ('language', 'en');"));
  }
  EXPECT_THROW(Open(path), zarn::InvalidStateError);
  {
    RawFile file(path);
    EXPECT_EQ(file.Value("PRAGMA user_version;"), "6");
    EXPECT_EQ(file.Value("SELECT rarity_level_slug FROM achievement"), "error");
    ASSERT_TRUE(file.Execute("ALTER TABLE achievement DROP COLUMN rarity;"));
  }
  ASSERT_NO_THROW(Open(path));
  RawFile file(path);
  EXPECT_EQ(file.Value("PRAGMA user_version;"), "7");
  EXPECT_EQ(file.Value("SELECT value FROM database_info WHERE key = 'language'"), "en");
}

TEST(GameplayDatabaseTest, FileOfANewerProgramIsMovedAsideNotDeleted) {
  test_support::TemporaryFolder folder;
  const auto path = folder.path() / "gameplay.db";
  {
    RawFile file(path);
    ASSERT_TRUE(file.Execute("CREATE TABLE future (x); INSERT INTO future VALUES (42); PRAGMA user_version = 8;"));
  }
  ASSERT_NO_THROW(Open(path));
  EXPECT_EQ(RawFile(path).Value("PRAGMA user_version;"), "7");
  EXPECT_EQ(RawFile(path).Value("SELECT count(*) FROM achievement"), "0");
  const RawFile kept(folder.path() / "gameplay.db.corrupt");
  EXPECT_EQ(kept.Value("PRAGMA user_version;"), "8");
  EXPECT_EQ(kept.Value("SELECT x FROM future"), "42");
}

TEST(GameplayDatabaseTest, EveryOperationGetsItsOwnManagerWithLastingFacades) {
  GameplayFile gameplay;
  auto first = gameplay.factory->GetGameplayDataManager();
  auto second = gameplay.factory->GetGameplayDataManager();
  ASSERT_NE(first, second);
  auto* statistics = first->GetStatisticFacade();
  EXPECT_EQ(statistics, first->GetStatisticFacade());
  second.reset();
  common::UserStatID id(1);
  common::UserStat stat;
  stat.SetID(id);
  stat.SetKey("k");
  stat.SetValueType(common::StatValueType::INT);
  EXPECT_TRUE(statistics->Create(stat));
  EXPECT_TRUE(first->GetAchievementFacade()->SetAllSynchronized());
}

}  // namespace
}  // namespace tavrel::communication_service
