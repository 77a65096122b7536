#pragma once
// One open SQLite connection of the communication service, with the schema version its file
// records. Always owned by a shared pointer: the queries, transactions and data managers built
// on it share it, and the connection closes with the last of them.
//
//   auto database = std::make_shared<zarn::db::Database>(loggerRoot, path,
//       zarn::db::DATABASE_OPEN_MODE_READWRITE | zarn::db::DATABASE_OPEN_MODE_CREATE);
//   std::int32_t version = database->GetVersion();   // PRAGMA user_version, remembered once not 0
//
// A statement that meets another connection's lock waits up to five seconds for it before it
// fails. Everything built on one connection is used from one thread.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"

struct sqlite3;

namespace zarn {
class ILoggerRoot;
class Path;
}  // namespace zarn

namespace zarn::db {

// SQLite's own open flags, combined with "|".
enum DatabaseOpenMode : std::int32_t {
  DATABASE_OPEN_MODE_READONLY = 1,
  DATABASE_OPEN_MODE_READWRITE = 2,
  DATABASE_OPEN_MODE_CREATE = 4,
};

class Database : public std::enable_shared_from_this<Database> {
public:
  // Throws `RuntimeError` "Failed to open database: databasePath=%s, error=%s".
  Database(std::shared_ptr<ILoggerRoot> loggerRoot, const Path& path, std::int32_t openMode);
  virtual ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // 0 when it cannot be read; a version of 0 is asked of SQLite every time.
  std::int32_t GetVersion();
  // Changes only the remembered version.
  void SetDatabaseVersion(std::int32_t version) { version_ = version; }
  std::string GetLastErrorMessage() const;
  bool IsOpen() const { return open_; }
  const std::shared_ptr<ILoggerRoot>& GetLoggerRoot() const { return logger_.GetLoggerRoot(); }

  operator sqlite3*() const { return connection_; }
  operator sqlite3**() { return &connection_; }

private:
  ContextLogger logger_;
  sqlite3* connection_ = nullptr;
  bool open_ = false;
  std::int32_t version_ = 0;
};

}  // namespace zarn::db
