#include "sql_fundamentals/database_upgrade.h"

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Data/Statement.h>

#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::sql_fundamentals {

using namespace Poco::Data::Keywords;
using service_library::Logger;

unsigned fetchVersion(Poco::Data::Session& session) {
  Poco::UInt32 version = 0;
  session << "PRAGMA user_version;", into(version), now;
  return version;
}

void storeVersion(Poco::Data::Session& session, unsigned version) {
  session << fmt::format("PRAGMA user_version = {}", version), now;
}

MigrationMissingReport::MigrationMissingReport(std::string context)
    : ClientSelfUpdateFailedType("migration_missing", fundamentals::nullopt, fundamentals::nullopt,
                                 std::move(context)) {}

namespace legacy {

namespace {

// The look-up of the table reads the same file that just failed, so it can fail as well.
void logFailedVersionRead(DatabaseSession& session, const Poco::Exception& error) {
  try {
    if (tableExists(session, TableName("DBInfo"))) {
      Logger::ExceptionError(error, "Fetching version failed.");
    } else {
      Logger::ExceptionDebug(error, "Assumed to be fetching version for the first time.");
    }
  } catch (const Poco::Exception& lookUpError) {
    Logger::ExceptionError(error, "Fetching version failed.");
    Logger::ExceptionError(lookUpError, "Looking for the table DBInfo failed as well.");
  }
}

}  // namespace

fundamentals::Optional<unsigned> fetchVersion(DatabaseSession& session) {
  try {
    return fetchVersionPoco(session);
  } catch (const Poco::Exception& error) {
    logFailedVersionRead(session, error);
    return fundamentals::nullopt;
  }
}

fundamentals::Optional<unsigned> fetchVersionPoco(Poco::Data::Session& session) {
  Poco::Data::Statement statement(session);
  statement << "SELECT version from DBInfo", now;
  Poco::Data::RecordSet records(statement);
  if (records.rowCount() != 1) return fundamentals::nullopt;
  return readColumn<std::uint32_t>(records.row(0), "version");
}

void storeVersion(DatabaseSession& session, unsigned version) { storeVersionPoco(session, version); }

void storeVersionPoco(Poco::Data::Session& session, unsigned version) {
  Poco::UInt32 value = version;
  session << "DROP TABLE IF EXISTS DBInfo;", now;
  session << "CREATE TABLE DBInfo (version UINT16);", now;
  session << "INSERT INTO DBInfo (version) VALUES (?);", use(value), now;
}

}  // namespace legacy

namespace internals {

UpgradeStep::UpgradeStep(DatabaseSession& session, std::string name, VersionWriter versionWriter, unsigned fromVersion)
    : session_(session), name_(std::move(name)), versionWriter_(std::move(versionWriter)), fromVersion_(fromVersion) {
  session_.lockWrite();
}

UpgradeStep::~UpgradeStep() {
  try {
    if (!completed_ && session_.isTransaction()) {
      session_.rollback();
      Logger::Warning("{} upgrade from version {} did not finish; its changes were rolled back.", name_, fromVersion_);
    }
    if (!completed_ && foreignKeysDisabled_) enableForeignKeys(session_, true);
    session_.unlockWrite();
  } catch (const std::exception& error) {
    Logger::Error("Failed to end the {} upgrade from version {}. {}", name_, fromVersion_, error.what());
  }
}

void UpgradeStep::pre() {
  Logger::Info("Starting {} upgrade.", name_);
  if (session_.isTransaction()) session_.commit();
  if (shouldDisableForeignKeys()) {
    enableForeignKeys(session_, false);
    foreignKeysDisabled_ = true;
  }
  session_.begin();
}

void UpgradeStep::post() {
  versionWriter_(session_, fromVersion_ + 1);
  session_.commit();
  if (shouldDisableForeignKeys()) {
    enableForeignKeys(session_, true);
    foreignKeysDisabled_ = false;
  }
  completed_ = true;
  session_.begin();
  Logger::Info("{} upgraded.", name_);
}

bool UpgradeStep::shouldDisableForeignKeys() const { return false; }

void setAside(const std::string& path) { setAside(path, path + ".corrupt"); }

void setAside(const std::string& path, const std::string& asidePath) {
  file_system::keepCorruptCopy(file_system::Path(path), file_system::Path(asidePath), {"-wal", "-shm", "-journal"});
}

std::string sessionName(const std::string& dbName, const char* purpose) {
  return dbName + " createOrUpgradeDatabaseIfNeeded -- " + purpose;
}

}  // namespace internals
}  // namespace tavrel::sql_fundamentals
