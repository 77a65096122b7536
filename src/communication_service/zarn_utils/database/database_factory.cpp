#include "communication_service/zarn_utils/database/database_factory.h"

#include <string>

#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/database/database_scripts.h"
#include "communication_service/zarn_utils/database/query/generic_query.h"
#include "communication_service/zarn_utils/database/transaction.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/filesystem/path.h"

namespace zarn::db {

namespace {

const char* const kDatabaseCompanions[] = {"", "-wal", "-shm", "-journal"};

// Copy 0 is "<file>.corrupt", copy n "<file>.corrupt.n".
std::string KeptCopyName(const Path& file, std::uint32_t number) {
  return file.ToString() + ".corrupt" + (number == 0 ? std::string() : "." + std::to_string(number));
}

bool AnyCompanionExists(const std::string& name) {
  for (const char* suffix : kDatabaseCompanions) {
    if (Filesystem::FileExists(Path(name + suffix))) return true;
  }
  return false;
}

bool MoveWithCompanions(const std::string& from, const std::string& to) {
  for (const char* suffix : kDatabaseCompanions) {
    const Path source(from + suffix);
    if (Filesystem::FileExists(source) && !Filesystem::Move(source, Path(to + suffix))) return false;
  }
  return true;
}

}  // namespace

bool internals::SetAside(const Path& file) {
  std::uint32_t free = 0;
  while (AnyCompanionExists(KeptCopyName(file, free))) ++free;
  for (std::uint32_t number = free; number > 0; --number) {
    if (!MoveWithCompanions(KeptCopyName(file, number - 1), KeptCopyName(file, number))) return false;
  }
  return MoveWithCompanions(file.ToString(), KeptCopyName(file, 0));
}

DatabaseFactory::DatabaseFactory(std::shared_ptr<ILoggerRoot> loggerRoot,
                                 const AbstractDatabaseScriptsProvider& scriptsProvider)
    : logger_("DatabaseFactory", std::move(loggerRoot)),
      scriptsProvider_(scriptsProvider),
      newestVersion_(scriptsProvider.GetNewestDatabaseVersion()) {}

std::shared_ptr<Database> DatabaseFactory::Open(const Path& path) const {
  return std::make_shared<Database>(logger_.GetLoggerRoot(), path,
                                    DATABASE_OPEN_MODE_READWRITE | DATABASE_OPEN_MODE_CREATE);
}

std::shared_ptr<Database> DatabaseFactory::GetDatabase(const Path& path) {
  auto database = Open(path);
  std::int32_t version = database->GetVersion();
  if (newestVersion_ < version) {
    // A newer program's data: keep it for that program rather than delete it.
    logger_.Info("Database version %d is newer than the newest one %d; moving it aside as %s", version, newestVersion_,
                 KeptCopyName(path, 0).c_str());
    database.reset();
    if (!internals::SetAside(path)) {
      throw RuntimeError("Unable to move database aside, databasePath=%s", path.ToString().c_str());
    }
    database = Open(path);
    version = 0;
  }
  if (newestVersion_ != version) {
    DataManager dataManager(logger_.GetLoggerRoot(), database);
    const auto count = scriptsProvider_.GetScriptCount();
    for (std::uint32_t index = version < 0 ? 0 : static_cast<std::uint32_t>(version); index < count; ++index) {
      RunScript(database, dataManager, index);
    }
  }
  database->SetDatabaseVersion(newestVersion_);
  return database;
}

void DatabaseFactory::RunScript(const std::shared_ptr<Database>& database, DataManager& dataManager,
                                std::uint32_t index) const {
  auto scope = dataManager.GetTransactionScope();
  GenericQuery script(logger_.GetLoggerRoot(), database, scriptsProvider_.GetScriptWithUserVersion(index));
  if (!script.Execute() || !scope.Complete()) {
    logger_.Warning("Unable to execute db script at index %u", index);
    throw InvalidStateError("Unable to execute db script at index %u", index);
  }
}

}  // namespace zarn::db
