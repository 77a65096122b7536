#pragma once
// Opens a database file and brings it to the newest schema version, one script per version,
// each in a transaction of its own, so a failed upgrade keeps the version of the last script
// that succeeded and the next opening continues from there.
//
//   GameplayScripts scripts;
//   zarn::db::DatabaseFactory factory(loggerRoot, scripts);
//   std::shared_ptr<zarn::db::Database> database = factory.GetDatabase(path);   // may throw zarn::IError
//
// A file whose version is newer than the newest script (left by a newer program) is never
// deleted: it is moved aside as "<file>.corrupt" (an older copy of that name moves on to
// "<file>.corrupt.1", and so on) and a new file takes its place.

#include <cstdint>
#include <memory>

#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
class ILoggerRoot;
class Path;
}  // namespace zarn

namespace zarn::db {

class AbstractDatabaseScriptsProvider;
class DataManager;
class Database;

class DatabaseFactory {
public:
  // The provider must outlive the factory.
  DatabaseFactory(std::shared_ptr<ILoggerRoot> loggerRoot, const AbstractDatabaseScriptsProvider& scriptsProvider);

  // Throws `RuntimeError` when the file cannot be opened or moved aside, and
  // `InvalidStateError` "Unable to execute db script at index %u" when a script fails.
  std::shared_ptr<Database> GetDatabase(const Path& path);
  const AbstractDatabaseScriptsProvider& GetScriptsProvider() const { return scriptsProvider_; }

private:
  std::shared_ptr<Database> Open(const Path& path) const;
  void RunScript(const std::shared_ptr<Database>& database, DataManager& dataManager, std::uint32_t index) const;

  ContextLogger logger_;
  const AbstractDatabaseScriptsProvider& scriptsProvider_;
  std::int32_t newestVersion_;
};

namespace internals {
// Moves the file and its "-wal", "-shm" and "-journal" companions to "<file>.corrupt", first
// moving older copies one number up ("<file>.corrupt.1", ...). Nothing is deleted. False when
// a move fails.
bool SetAside(const Path& file);
}  // namespace internals

}  // namespace zarn::db
