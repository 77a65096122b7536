#pragma once
// Gameplay databases of the tests: a real "gameplay.db" in a temporary folder, opened through
// the scripts provider, and a raw SQLite view of a file that bypasses the code under test.

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/service/db/gameplay_database.h"
#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/filesystem/path.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "tests/support/temporary_root.h"

namespace tavrel::communication_service::testing {

class RawFile {
public:
  explicit RawFile(const std::filesystem::path& path) { sqlite3_open(path.c_str(), &connection_); }
  ~RawFile() { sqlite3_close(connection_); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;

  bool Execute(const std::string& sql) const {
    return sqlite3_exec(connection_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  // Every row, columns joined by "|", NULL written as "NULL".
  std::vector<std::string> Rows(const std::string& sql) const {
    std::vector<std::string> rows;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(connection_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return {"error"};
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        if (column > 0) row += "|";
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        row += text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : "NULL";
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
  }
  std::string Value(const std::string& sql) const {
    const auto rows = Rows(sql);
    return rows.empty() ? std::string() : rows.front();
  }

private:
  sqlite3* connection_ = nullptr;
};

// An open "gameplay.db" at the newest version.
struct GameplayFile {
  GameplayFile() : path(folder.path() / "gameplay.db") {
    zarn::db::DatabaseFactory opener(loggerRoot, db::GameplayDatabaseScriptsProvider::GetInstance());
    database = opener.GetDatabase(zarn::Path(path.string()));
    factory = std::make_shared<db::GameplayDataManagerFactory>(loggerRoot, database);
    manager = factory->GetGameplayDataManager();
  }

  test_support::TemporaryFolder folder;
  std::filesystem::path path;
  std::shared_ptr<zarn::testing::RecordingLoggerRoot> loggerRoot =
      std::make_shared<zarn::testing::RecordingLoggerRoot>();
  std::shared_ptr<zarn::db::Database> database;
  std::shared_ptr<db::GameplayDataManagerFactory> factory;
  std::shared_ptr<db::GameplayDataManager> manager;
};

}  // namespace tavrel::communication_service::testing
