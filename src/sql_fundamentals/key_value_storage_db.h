#pragma once
// Key-value stores: small SQLite files that keep byte-string values under byte-string keys, one
// file per prefix ("<prefix>-storage.db" in the folder "plugins" of the client's storage
// folder). Ordinary entries live in the table KeyValueStorage; the entry that holds credentials
// lives in CredentialsKeyValueStorage, where values rest encrypted (key_value_entity.h).
//
// A `KeyValueStorageDb` holds the prefix's process-wide lock for its whole life, so holders of
// one prefix exclude each other within the process; other processes meet only SQLite's locks.
//
//   createOrUpgradeKeyValueStorageDbIfNeeded("plugin-x");          // once, at start-up
//   KeyValueStorageDb db("plugin-x settings", "plugin-x");
//   db.session() << internals::KeyValueEntity("lastSync", "2024-05-01");
//
// A prefix is one file-name part: an empty prefix, or one holding a path separator or "..",
// is refused with `TracedError` wherever a file is derived from it.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sql_fundamentals/database_upgrade.h"
#include "sql_fundamentals/optimized_session_interface.h"

namespace Poco::Data {
class Session;
}

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::sql_fundamentals::key_value_storage {

inline constexpr unsigned keyValueStorageDbVersion = 2;

std::string keyValueStorageDbDirectory();
std::string keyValueStorageDbFile(const std::string& prefix);
// True when a regular file exists at the prefix's path.
bool exists(const std::string& prefix);
// The prefixes of the store files present, in the order of the listing.
std::vector<std::string> findAllKeyValueStorageDbPrefixes();

class KeyValueStorageDb : public OptimizedSessionInterface {
public:
  // Waits for the prefix's lock without time-out, then opens the store (busy time-out 15000 ms).
  KeyValueStorageDb(std::string sessionName, const std::string& prefix);
  // Waits for the prefix's lock and keeps the given open session instead of opening one.
  KeyValueStorageDb(const std::string& prefix, std::unique_ptr<DatabaseSession> session);
  KeyValueStorageDb(const KeyValueStorageDb&) = delete;
  KeyValueStorageDb& operator=(const KeyValueStorageDb&) = delete;
  // Closes the session first, then frees the lock.
  ~KeyValueStorageDb() override;

  DatabaseSession& session() override;
  void release() override;
  // Throws `TracedError` when the lock cannot be taken.
  void reacquire() override;

private:
  std::unique_lock<std::mutex> lock_;
  std::unique_ptr<DatabaseSession> session_;
};

void dropCreate(DatabaseSession& session);
DbInitializationResult createOrUpgradeKeyValueStorageDbIfNeeded(const std::string& prefix);
// True when the store file exists and its version is not the current one.
bool shouldAttemptKeyValueStorageDbUpgrade(const std::string& prefix);

namespace internals {

namespace schema_version1 {
inline constexpr const char* createTableKeyValueStorageSql =
    "CREATE TABLE 'KeyValueStorage' ('key' BLOB NOT NULL UNIQUE, 'value' BLOB, PRIMARY KEY('key'));";
}
namespace schema_version2 {
inline constexpr const char* createTableCredentialsKeyValueStorageSql =
    "CREATE TABLE 'CredentialsKeyValueStorage' ('key' BLOB NOT NULL UNIQUE, 'value' BLOB, PRIMARY KEY('key'));";
}

// The key of the one entry that version 2 moved to the credentials table.
inline constexpr const char* credentialsKey = "credentials";

void create(Poco::Data::Session& session);
void drop(Poco::Data::Session& session);

template <unsigned V>
class KeyValueStorageDbUpgrader;

// Moves the "credentials" entry of a version-1 file into the new credentials table, encrypting
// its value on the way.
template <>
class KeyValueStorageDbUpgrader<1> : public DatabaseUpgrader<1> {
public:
  explicit KeyValueStorageDbUpgrader(DatabaseSession& session);
  void upgrade() override;
};

}  // namespace internals

}  // namespace tavrel::sql_fundamentals::key_value_storage
