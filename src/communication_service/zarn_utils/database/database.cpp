#include "communication_service/zarn_utils/database/database.h"

#include <sqlite3.h>

#include "communication_service/zarn_utils/database/query/generic_query.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/path.h"

namespace zarn::db {

namespace {

// Another connection's lock is usually held for milliseconds; waiting beats failing the write.
constexpr int kBusyTimeoutMilliseconds = 5000;

}  // namespace

Database::Database(std::shared_ptr<ILoggerRoot> loggerRoot, const Path& path, std::int32_t openMode)
    : logger_("Database", std::move(loggerRoot)) {
  const int result = sqlite3_open_v2(path.ToString().c_str(), &connection_, openMode, nullptr);
  if (result != SQLITE_OK) {
    const std::string error = connection_ != nullptr ? sqlite3_errmsg(connection_) : sqlite3_errstr(result);
    sqlite3_close(connection_);
    connection_ = nullptr;
    throw RuntimeError("Failed to open database: databasePath=%s, error=%s", path.ToString().c_str(), error.c_str());
  }
  open_ = true;
  sqlite3_busy_timeout(connection_, kBusyTimeoutMilliseconds);
}

Database::~Database() {
  if (open_ && sqlite3_close(connection_) != SQLITE_OK) logger_.Error("%s", sqlite3_errmsg(connection_));
}

std::string Database::GetLastErrorMessage() const { return sqlite3_errmsg(connection_); }

std::int32_t Database::GetVersion() {
  if (version_ != 0) return version_;
  GenericQuery query(GetLoggerRoot(), shared_from_this(), "PRAGMA user_version;");
  if (!query.Execute()) return 0;
  try {
    version_ = query.GetResponse<int>();
  } catch (const IError& error) {
    logger_.Error(error, "Unable to read database version");
    return 0;
  }
  return version_;
}

}  // namespace zarn::db
