#include "product_storage/tavrel_db.h"

#include <exception>
#include <set>

#include <Poco/Data/RecordSet.h>
#include <Poco/Exception.h>
#include <fmt/format.h>

#include "file_system/file_contents.h"
#include "file_system/file_operations.h"
#include "fundamentals/language.h"
#include "fundamentals/path_algorithms.h"
#include "fundamentals/string_algorithms.h"
#include "problem_reporter/problem_reporter.h"
#include "product_storage/tavrel_db_schema.h"
#include "product_storage/tavrel_db_upgrade.h"
#include "service_library/logger.h"
#include "sql_fundamentals/client_storage_path.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_integrity.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/language_rows.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::product_storage::tavrel_db {

using namespace Poco::Data::Keywords;
using service_library::Logger;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::DbInitializationResult;

namespace {

std::string asidePath() {
  return fundamentals::path_algorithms::appendPath(sql_fundamentals::clientStoragePath(), tavrelDbAsideFileName);
}

// A new, empty schema under the session's write lock, committed when `db` ends.
void createUnderLock(const char* sessionName, const char* lockName) {
  TavrelDb db(sessionName);
  {
    sql_fundamentals::DatabaseSessionLockGuard guard(lockName, db.session());
    dropCreate(db.session());
  }
}

// `UpToDate` or `Upgraded`; throws for a version that no upgrade leads from.
DbInitializationResult upgradeIfNeeded(DatabaseSession& session) {
  const unsigned version = sql_fundamentals::fetchVersion(session);
  if (version == currentTavrelDbSchema) {
    Logger::Info("Tavrel DB is up to date. Version: {}.", version);
    return DbInitializationResult::UpToDate;
  }
  if (version > currentTavrelDbSchema) {
    throw sql_fundamentals::DatabaseDataError(
        fmt::format("The Tavrel DB version {} is greater than the supported client DB version {}.", version,
                    currentTavrelDbSchema));
  }
  unsigned from = version;
  if (version == 0) {
    const auto legacyVersion = sql_fundamentals::legacy::fetchVersion(session);
    if (!legacyVersion) throw sql_fundamentals::DatabaseDataError("Tavrel DB version is zero.");
    from = *legacyVersion;
  }
  Logger::Info("Initializing Tavrel DB conversion from {} to {}.", from, currentTavrelDbSchema);
  sql::internals::upgradeTavrelDb(from, session);
  return DbInitializationResult::Upgraded;
}

void completeLanguages() {
  TavrelDb db("tavrel_db::addMissingLanguagesToDatabase");
  try {
    sql::internals::addMissingLanguagesToDatabase(db.session(), fundamentals::language::allLanguageDetails());
  } catch (const std::exception& error) {
    Logger::Error("Adding missing languages to Tavrel DB failed: {}", error.what());
  }
}

}  // namespace

TavrelDb::TavrelDb(std::string name)
    : session_(std::move(name), tavrelDatabasePathFileName().string(), tavrelDbBusyTimeout),
      stopwatch_(clock_),
      exceptionsAtStart_(std::uncaught_exceptions()) {
  sql_fundamentals::enableForeignKeys(session_, true);
  Logger::Debug("Starting transaction for session '{}'.", session_.name());
  session_.begin();
}

TavrelDb::~TavrelDb() {
  try {
    if (session_.isTransaction()) {
      if (std::uncaught_exceptions() > exceptionsAtStart_) {
        Logger::Warning("Rolling back transaction for session '{}' as an error ends its work.", session_.name());
        session_.rollback();
      } else {
        Logger::Debug("Committing transaction for session '{}'.", session_.name());
        session_.commit();
      }
    }
    std::chrono::milliseconds held{0};
    const auto& starts = stopwatch_.starts();
    const auto& stops = stopwatch_.stops();
    for (std::size_t index = 0; index < starts.size(); ++index) {
      const auto end = index < stops.size() ? stops[index] : clock_.now();
      held += std::chrono::duration_cast<std::chrono::milliseconds>(end - starts[index]);
    }
    Logger::Debug("The database session '{}' held the transaction for {} ms.", session_.name(), held.count());
    session_.close();
  } catch (const Poco::Exception& error) {
    Logger::ExceptionFatal(error, "Failed to finalise session {}.", session_.name());
    if (problem_reporter::legacy::shouldSendDbProblemReport(session_.name(), error)) {
      problem_reporter::legacy::ProblemReporter::Instance().databaseSessionFinalisationFailed(
          session_.name(), error.message() + " -- " + error.what());
    }
  } catch (const std::exception& error) {
    Logger::Fatal("Failed to finalise session {}. {}", session_.name(), error.what());
  }
}

void TavrelDb::release() {
  if (!session_.isTransaction()) {
    Logger::Debug("Transaction already committed for session '{}'.", session_.name());
    return;
  }
  Logger::Debug("Committing transaction early for session '{}'.", session_.name());
  session_.commit();
  stopwatch_.stop();
}

void TavrelDb::reacquire() {
  if (session_.isTransaction()) {
    Logger::Debug("The session, '{}', is already in a transaction.", session_.name());
    return;
  }
  Logger::Debug("Starting transaction again for session '{}'.", session_.name());
  session_.begin();
  stopwatch_.start();
}

file_system::Path tavrelDatabasePathFileName() {
  return file_system::Path(sql_fundamentals::clientStoragePath()) / file_system::Path(tavrelDbFileName);
}

bool exists() {
  const auto size = file_system::fileSize(tavrelDatabasePathFileName());
  return size && *size > 0;
}

bool shouldAttemptTavrelDbUpgrade() {
  if (!exists()) return false;
  TavrelDb db("isTavrelDbUpgradeNeeded");
  return sql_fundamentals::fetchVersion(db.session()) != currentTavrelDbSchema;
}

DbInitializationResult createOrUpgradeTavrelDbIfNeeded() {
  file_system::createDirectoryForFile(tavrelDatabasePathFileName());
  if (!exists()) {
    Logger::Info("Creating empty product Tavrel DB in schema version {}.", currentTavrelDbSchema);
    createUnderLock("createOrUpgradeTavrelDbIfNeeded -- drop-create", "createTavrelDb");
    return DbInitializationResult::CreatedEmpty;
  }

  sql_fundamentals::IntegrityVerdict verdict;
  {
    TavrelDb db("createOrUpgradeTavrelDbIfNeeded -- integrity check");
    verdict = sql_fundamentals::databaseIntegrityStatus("TavrelDB", db.session());
  }
  if (verdict.first != sql_fundamentals::DatabaseIntegrityStatus::Healthy) {
    Logger::Error("Recreating tavrel.db as it was identified as '{}', old DB is stored as {}. Errors: '{}'.",
                  verdict.first, tavrelDbAsideFileName, fundamentals::string_algorithms::join(verdict.second, "', '"));
    recreateTavrelDb();
    return DbInitializationResult::Recreated;
  }

  try {
    DbInitializationResult result;
    {
      TavrelDb db("createOrUpgradeTavrelDbIfNeeded -- upgrade");
      result = upgradeIfNeeded(db.session());
    }
    completeLanguages();
    return result;
  } catch (const std::exception& error) {
    Logger::Error(
        "Tavrel DB upgrade failed with exception {}; moving the database aside as {} and creating empty in schema "
        "version {}.",
        error.what(), tavrelDbAsideFileName, currentTavrelDbSchema);
  }
  recreateTavrelDb();
  return DbInitializationResult::Recreated;
}

void recreateTavrelDb() {
  if (exists()) sql_fundamentals::internals::setAside(tavrelDatabasePathFileName().string(), asidePath());
  createUnderLock("recreateTavrelDb", "recreateTavrelDb");
}

void dropCreate(DatabaseSession& session) {
  // Foreign-key enforcement cannot be switched inside a transaction.
  if (session.isTransaction()) session.commit();
  sql::internals::drop(session);
  sql::internals::create(session);
}

namespace sql::internals {

void create(DatabaseSession& session) {
  Logger::Info("Creating Tavrel database.");
  if (sql_fundamentals::journalMode(session) != sql_fundamentals::JournalModes::Memory) {
    if (session.isTransaction()) session.commit();
    sql_fundamentals::activateWal(session);
    session.begin();
  }
  try {
    for (const char* statement : tavrelDbSchemaStatements) {
      sql_fundamentals::WriteStatement(session) << statement, now;
    }
    // Straight onto the library's session: the caller's lock and transaction cover the rows.
    auto& library = static_cast<Poco::Data::Session&>(session);
    for (const auto& detail : fundamentals::language::allLanguageDetails())
      sql_fundamentals::operator<<(library, detail);
    sql_fundamentals::storeVersion(session, currentTavrelDbSchema);
  } catch (const Poco::Exception& error) {
    throw sql_fundamentals::GeneralDatabaseError("Creating Tavrel database tables and views failed.", error);
  }
}

void drop(DatabaseSession& session) {
  Logger::Info("Dropping Tavrel database.");
  sql_fundamentals::enableForeignKeys(session, false);
  try {
    sql_fundamentals::dropAllViewsAndTables(session);
  } catch (const Poco::Exception& error) {
    sql_fundamentals::enableForeignKeys(session, true);
    throw sql_fundamentals::GeneralDatabaseError("Dropping Tavrel database tables and views failed.", error);
  }
  sql_fundamentals::enableForeignKeys(session, true);
}

void addMissingLanguages(DatabaseSession& session, std::span<const fundamentals::language::LanguageDetail> details) {
  try {
    sql_fundamentals::ReadStatement query(session);
    query >> "SELECT code FROM Languages;", now;
    auto records = query.records();
    if (records.rowCount() == details.size()) return;
    std::set<std::string> codes;
    for (auto& row : records) codes.insert(row[0].convert<std::string>());
    auto& library = static_cast<Poco::Data::Session&>(session);
    for (const auto& detail : details) {
      if (codes.contains(detail.standardCode())) continue;
      Logger::Info("Inserting language '{}' ({}) into Tavrel DB.", detail.englishName(), detail.standardCode());
      sql_fundamentals::operator<<(library, detail);
    }
  } catch (const Poco::Exception& error) {
    throw sql_fundamentals::GeneralDatabaseError("TavrelDbSql: Upgrading Languages table failed", error);
  }
}

}  // namespace sql::internals

}  // namespace tavrel::product_storage::tavrel_db
