#pragma once
// Bringing a versioned SQLite file to its current schema at start-up. The schema version lives
// in SQLite's `user_version`. A database type supplies an opener (a session name -> an open Db
// whose `session()` gives its `DatabaseSession`), a drop-create function that makes an empty
// database of the current schema and writes its version, and a family of upgrade steps, one
// `DatabaseUpgrader<V>` specialisation for every version V from 1 to N-1.
//
//   template <unsigned V> class ETagsDbUpgrader;
//   template <> class ETagsDbUpgrader<1> : public DatabaseUpgrader<1> {
//   public:
//     explicit ETagsDbUpgrader(DatabaseSession& session) : DatabaseUpgrader(session, "ETags DB", storeVersion) {}
//     void upgrade() override { activateWal(session()); }
//   };
//
//   auto result = createOrUpgradeDatabaseIfNeeded<2, ETagsDb>(
//       "ETags DB", path, [](const std::string& name) { return ETagsDb(name); }, dropCreate,
//       upgradeDatabaseIfNeeded<2, ETagsDb, ETagsDbUpgrader>);
//
// A damaged file, a file whose version is 0 or newer than the program's, and a file whose
// upgrade fails are moved aside as "<path>.corrupt" (with their "-wal", "-shm" and "-journal"
// files, so nothing of them is replayed into the new file) and an empty database in the current
// version takes their place. Copies set aside earlier move up to "<path>.corrupt.1" and so on;
// the newest five are kept and only the oldest beyond them is deleted (`keepCorruptCopy`). Each
// step runs in its own transaction under the session's write lock; a step that fails is rolled
// back.

#include <functional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "file_system/corrupt_copies.h"
#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "file_system/path.h"
#include "fundamentals/optional.h"
#include "problem_reports/client_self_update_failed_type.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_integrity.h"
#include "sql_fundamentals/database_session.h"

namespace Poco::Data {
class Session;
}

namespace tavrel::sql_fundamentals {

enum class DbInitializationResult : std::int32_t {
  CreatedEmpty = 0,  // no file existed
  Upgraded = 1,      // upgraded step by step
  UpToDate = 2,      // already current; nothing changed
  Recreated = 3,     // the stored data was set aside as "<path>.corrupt"; an empty database replaced it
};

unsigned fetchVersion(Poco::Data::Session& session);
void storeVersion(Poco::Data::Session& session, unsigned version);

// A missing upgrade step, for the problem-report sender: type "client_self_update_failed",
// subtype "migration_missing", the context under "context".
//
//   ProblemReportSender::instance().send<MigrationMissingReport>("Key value DB: no step from version 3");
class MigrationMissingReport : public problem_reports::ClientSelfUpdateFailedType {
public:
  explicit MigrationMissingReport(std::string context);
};

// The older layout: the version in the one row of the table DBInfo.
namespace legacy {
// Empty unless DBInfo has exactly one row; every POCO error of the query (a file that is no
// database included) is logged, never thrown.
fundamentals::Optional<unsigned> fetchVersion(DatabaseSession& session);
// As `fetchVersion`, but failures of the query propagate.
fundamentals::Optional<unsigned> fetchVersionPoco(Poco::Data::Session& session);
void storeVersion(DatabaseSession& session, unsigned version);
void storeVersionPoco(Poco::Data::Session& session, unsigned version);
}  // namespace legacy

namespace internals {

// The part of an upgrade step that does not depend on its version.
class UpgradeStep {
public:
  using VersionWriter = std::function<void(DatabaseSession&, unsigned)>;

  UpgradeStep(const UpgradeStep&) = delete;
  UpgradeStep& operator=(const UpgradeStep&) = delete;
  // Rolls back a step that did not reach the end of `post()`, then releases the write lock.
  virtual ~UpgradeStep() = 0;

  virtual void pre();
  virtual void upgrade() = 0;
  virtual void post();
  virtual bool shouldDisableForeignKeys() const;

protected:
  // Takes the session's write lock.
  UpgradeStep(DatabaseSession& session, std::string name, VersionWriter versionWriter, unsigned fromVersion);

  DatabaseSession& session() const { return session_; }
  const std::string& name() const { return name_; }

private:
  DatabaseSession& session_;
  std::string name_;
  VersionWriter versionWriter_;
  unsigned fromVersion_;
  bool foreignKeysDisabled_ = false;
  bool completed_ = false;
};

// Moves the file and its -wal, -shm and -journal companions to path + ".corrupt" (+ suffix),
// older copies moving one number up (`file_system::keepCorruptCopy`).
void setAside(const std::string& path);
// The same, to `asidePath` (+ suffix, older copies at "<asidePath>.1" and so on) where a
// database keeps its set-aside copy under a name of its own.
void setAside(const std::string& path, const std::string& asidePath);
std::string sessionName(const std::string& dbName, const char* purpose);

}  // namespace internals

// One step: from version V to V+1.
template <unsigned V>
class DatabaseUpgrader : public internals::UpgradeStep {
public:
  DatabaseUpgrader(DatabaseSession& session, std::string name, VersionWriter versionWriter)
      : UpgradeStep(session, std::move(name), std::move(versionWriter), V) {}
};

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals {

// Runs the steps From..To-1 of `Steps` that `current` still needs, each constructed from
// `args`; a step object (and the write lock) is made also for the steps that are skipped.
// Returns the number of steps run.
template <unsigned From, unsigned To, template <unsigned> class Steps, typename... Args>
requires(1 <= From && From < To) unsigned upgrade(unsigned current, const Args&... args) {
  if (current >= To) return 0;
  unsigned ran = 0;
  {
    Steps<From> step(args...);
    if (current > From) {
      service_library::Logger::Debug("No upgrade needed as the current version, {}, is above version {}.", current,
                                     From);
    } else {
      service_library::Logger::Info("Upgrading from version {}.", From);
      step.pre();
      step.upgrade();
      step.post();
      service_library::Logger::Info("Upgraded to version {}.", From + 1);
      ran = 1;
    }
  }
  if constexpr (From + 1 < To) ran += upgrade<From + 1, To, Steps>(current, args...);
  return ran;
}

}  // namespace tavrel::fundamentals

namespace tavrel::sql_fundamentals {

// `UpToDate` or `Upgraded`; throws `DatabaseDataError` for version 0 or a version above N.
template <unsigned N, typename Db, template <unsigned> class Steps>
DbInitializationResult upgradeDatabaseIfNeeded(Db& db, const std::string& dbName) {
  using service_library::Logger;
  DatabaseSession& session = db.session();
  const unsigned version = fetchVersion(session);
  if (version == N) {
    Logger::Info("{dbName} is up to date. Schema version: {version}.", fmt::arg("dbName", dbName),
                 fmt::arg("version", version));
    return DbInitializationResult::UpToDate;
  }
  if (version > N) {
    throw DatabaseDataError(fmt::format(
        "The {} schema version {} is greater than the supported client DB schema version {}.", dbName, version, N));
  }
  Logger::Info("Initializing {dbName} conversion from schema version {version} to {supported}.",
               fmt::arg("dbName", dbName), fmt::arg("version", version), fmt::arg("supported", N));
  if (version == 0) throw DatabaseDataError(dbName + " schema version is zero.");
  if constexpr (N > 1) fundamentals::upgrade<1, N, Steps>(version, std::ref(session));
  return DbInitializationResult::Upgraded;
}

// True when a file exists at dbPath and its version differs from N.
template <unsigned N, typename Db>
bool shouldAttemptDatabaseUpgrade(const std::string& dbName, const std::string& dbPath,
                                  const std::function<Db(const std::string&)>& open) {
  if (!file_system::fileExists(file_system::Path(dbPath))) return false;
  Db db = open(dbName + " isDatabaseUpgradeNeeded");
  return fetchVersion(db.session()) != N;
}

template <unsigned N, typename Db>
DbInitializationResult createOrUpgradeDatabaseIfNeeded(
    const std::string& dbName, const std::string& dbPath, const std::function<Db(const std::string&)>& open,
    const std::function<void(Db&)>& dropCreate,
    const std::function<DbInitializationResult(Db&, const std::string&)>& upgrade) {
  using service_library::Logger;
  const auto createIn = [&](const char* purpose) {
    Db db = open(internals::sessionName(dbName, purpose));
    dropCreate(db);
  };

  file_system::createDirectoryForFile(file_system::Path(dbPath));
  if (!file_system::fileExists(file_system::Path(dbPath))) {
    Logger::Info("Creating empty {dbName} in schema version {version}.", fmt::arg("dbName", dbName),
                 fmt::arg("version", N));
    createIn("drop-create");
    return DbInitializationResult::CreatedEmpty;
  }

  IntegrityVerdict verdict;
  {
    Db db = open(internals::sessionName(dbName, "integrity check"));
    verdict = databaseIntegrityStatus(dbName, db.session());
  }

  if (verdict.first == DatabaseIntegrityStatus::Healthy) {
    try {
      Db db = open(internals::sessionName(dbName, "upgrade"));
      return upgrade(db, dbName);
    } catch (const std::exception& error) {
      Logger::Error(
          "{dbName} upgrade failed with exception {error}; moving the database aside as '{dbPath}.corrupt' and "
          "creating empty in schema version {version}.",
          fmt::arg("dbName", dbName), fmt::arg("error", error.what()), fmt::arg("dbPath", dbPath),
          fmt::arg("version", N));
    }
    internals::setAside(dbPath);
    createIn("drop-create (failure)");
    return DbInitializationResult::Recreated;
  }

  Logger::Error(
      "Recreating '{dbPath}' as its integrity status is '{status}'. The old DB is stored as '{dbPath}.corrupt'. "
      "Errors: '{errors}'.",
      fmt::arg("dbPath", dbPath), fmt::arg("status", verdict.first),
      fmt::arg("errors", fmt::join(verdict.second, "', '")));
  internals::setAside(dbPath);
  createIn("recreate");
  return DbInitializationResult::Recreated;
}

}  // namespace tavrel::sql_fundamentals
