#include "sql_fundamentals/key_value_storage_db.h"

#include <map>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/Session.h>
#include <Poco/Exception.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "file_system/directory_listing.h"
#include "file_system/file_contents.h"
#include "fundamentals/path_algorithms.h"
#include "service_library/logger.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/key_value_entity.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::sql_fundamentals::key_value_storage {

namespace {

using error_handling::TracedError;
using service_library::Logger;
using namespace Poco::Data::Keywords;

constexpr std::chrono::milliseconds busyRetryTimeout{15000};

// One mutex per prefix, created on first use and kept for the process's life, so that a mutex
// outlives every holder that locks it.
std::mutex& storageLock(const std::string& prefix) {
  static std::mutex mapMutex;
  static std::map<std::string, std::mutex> storageLocks;
  std::lock_guard guard(mapMutex);
  return storageLocks[prefix];
}

void checkPrefix(const std::string& prefix) {
  if (prefix.empty()) throw TracedError("Unable to get key value storage DB with no prefix.");
  if (prefix.find_first_of("/\\") != std::string::npos || prefix.find("..") != std::string::npos) {
    throw TracedError(fmt::format(
        "Unable to get key value storage DB for the prefix '{}': a prefix must not hold a path separator or '..'.",
        prefix));
  }
}

}  // namespace

std::string keyValueStorageDbDirectory() {
  return fundamentals::path_algorithms::appendPath(clientStoragePath(), "plugins");
}

std::string keyValueStorageDbFile(const std::string& prefix) {
  checkPrefix(prefix);
  return fundamentals::path_algorithms::appendPath(keyValueStorageDbDirectory(), fmt::format("{}-storage.db", prefix));
}

bool exists(const std::string& prefix) {
  return file_system::fileExists(file_system::Path(keyValueStorageDbFile(prefix)));
}

std::vector<std::string> findAllKeyValueStorageDbPrefixes() {
  std::vector<std::string> prefixes;
  for (const auto& path : file_system::findFiles(file_system::Path(keyValueStorageDbDirectory()), "*-storage.db",
                                                 file_system::FindFilesPolicy::TopDirectoryOnly, 0)) {
    const std::string name = fundamentals::path_algorithms::splitFilePathName(path.string()).second;
    prefixes.push_back(name.substr(0, name.rfind('-')));
  }
  return prefixes;
}

KeyValueStorageDb::KeyValueStorageDb(std::string sessionName, const std::string& prefix) : lock_(storageLock(prefix)) {
  try {
    session_ =
        std::make_unique<DatabaseSession>(std::move(sessionName), keyValueStorageDbFile(prefix), busyRetryTimeout);
  } catch (const std::exception& error) {
    throw TracedError("Creating key value storage DB session failed", error);
  }
  Logger::Debug("Taking lock for session {}.", session_->name());
}

KeyValueStorageDb::KeyValueStorageDb(const std::string& prefix, std::unique_ptr<DatabaseSession> session)
    : lock_(storageLock(prefix)), session_(std::move(session)) {
  Logger::Debug("Taking lock for fake session {}.", session_->name());
}

KeyValueStorageDb::~KeyValueStorageDb() {
  try {
    session_->close();
  } catch (const std::exception& error) {
    Logger::Warning("Closing the session {} failed: {}", session_->name(), error.what());
  }
  Logger::Debug("Releasing lock for session {}.", session_->name());
  session_.reset();
  if (lock_.owns_lock()) lock_.unlock();
}

DatabaseSession& KeyValueStorageDb::session() { return *session_; }

void KeyValueStorageDb::release() { sql_fundamentals::internals::releaseHolderLock(lock_, session_->name()); }

void KeyValueStorageDb::reacquire() { sql_fundamentals::internals::reacquireHolderLock(lock_, session_->name()); }

void dropCreate(DatabaseSession& session) {
  internals::drop(session);
  internals::create(session);
}

DbInitializationResult createOrUpgradeKeyValueStorageDbIfNeeded(const std::string& prefix) {
  return createOrUpgradeDatabaseIfNeeded<keyValueStorageDbVersion, KeyValueStorageDb>(
      "Key value DB", keyValueStorageDbFile(prefix),
      [&prefix](const std::string& sessionName) { return KeyValueStorageDb(sessionName, prefix); },
      [](KeyValueStorageDb& db) { dropCreate(db.session()); },
      upgradeDatabaseIfNeeded<keyValueStorageDbVersion, KeyValueStorageDb, internals::KeyValueStorageDbUpgrader>);
}

bool shouldAttemptKeyValueStorageDbUpgrade(const std::string& prefix) {
  return shouldAttemptDatabaseUpgrade<keyValueStorageDbVersion, KeyValueStorageDb>(
      "Key value DB", keyValueStorageDbFile(prefix),
      [&prefix](const std::string& sessionName) { return KeyValueStorageDb(sessionName, prefix); });
}

namespace internals {

void create(Poco::Data::Session& session) {
  Logger::Info("Creating key value storage database.");
  try {
    session << schema_version1::createTableKeyValueStorageSql, now;
    session << schema_version2::createTableCredentialsKeyValueStorageSql, now;
    storeVersion(session, keyValueStorageDbVersion);
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError("Failed to create key value storage database.", error);
  }
}

void drop(Poco::Data::Session& session) {
  Logger::Info("Dropping key value storage database.");
  enableForeignKeys(session, false);
  try {
    dropAllViewsAndTables(session);
    storeVersion(session, 0);
  } catch (const Poco::Exception& error) {
    enableForeignKeys(session, true);
    throw GeneralDatabaseError("Failed to drop key value storage database.", error);
  }
  enableForeignKeys(session, true);
}

KeyValueStorageDbUpgrader<1>::KeyValueStorageDbUpgrader(DatabaseSession& session)
    : DatabaseUpgrader(session, "KeyValueStorage DB", storeVersion) {}

void KeyValueStorageDbUpgrader<1>::upgrade() {
  try {
    session() << schema_version2::createTableCredentialsKeyValueStorageSql, now;
    const std::string key = credentialsKey;
    const Poco::Data::BLOB keyBlob = toBlob(key);
    // Read, encrypted and written back rather than copied, so that the value never rests in
    // the clear in the credentials table.
    Poco::Data::Statement select = (session() << "SELECT value FROM KeyValueStorage WHERE key=?;", bind(keyBlob));
    select.execute();
    const Poco::Data::RecordSet rows(select);
    if (rows.rowCount() == 0) return;
    const Poco::Dynamic::Var& value = rows.value(0, 0);
    if (value.isEmpty()) {
      session() << "INSERT INTO CredentialsKeyValueStorage(key, value) VALUES(?, NULL);", bind(keyBlob), now;
    } else {
      const std::string protectedValue = protectCredentialsValue(key, value.convert<std::string>());
      const Poco::Data::BLOB valueBlob = toBlob(protectedValue);
      session() << "INSERT INTO CredentialsKeyValueStorage(key, value) VALUES(?, ?);", bind(keyBlob), bind(valueBlob),
          now;
    }
    // The deleted clear value is overwritten in the file too, whatever the SQLite build's default.
    session() << "PRAGMA secure_delete = ON;", now;
    session() << "DELETE FROM KeyValueStorage WHERE key=?;", bind(keyBlob), now;
  } catch (const Poco::Exception& error) {
    throw GeneralDatabaseError(
        fmt::format("Upgrading KeyValueStorageDb from V1 failed. Error {}", error.displayText()));
  }
}

}  // namespace internals

}  // namespace tavrel::sql_fundamentals::key_value_storage
