#include "sql_fundamentals/database_integrity.h"

#include <ostream>

#include <Poco/Data/RecordSet.h>
#include <Poco/Data/SQLite/SQLiteException.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/schema_queries.h"

namespace tavrel::sql_fundamentals {

using Poco::Data::Keywords::now;
using service_library::Logger;

IntegrityVerdict databaseIntegrityStatus(const std::string& databaseName, DatabaseSession& session) {
  try {
    // SQLite answers with one row per problem found, or a single "ok".
    ReadStatement statement(session);
    statement >> "PRAGMA integrity_check;", now;
    auto records = statement.records();
    std::vector<std::string> answers;
    for (auto& row : records) answers.push_back(row[0].convert<std::string>());
    if (answers.size() == 1 && answers.front() == "ok") return {DatabaseIntegrityStatus::Healthy, {}};
    return {DatabaseIntegrityStatus::Error, std::move(answers)};
  } catch (const Poco::Data::SQLite::CorruptImageException& error) {
    Logger::Error("Corrupt image error found in the database '{}' while checking database integrity. {}", databaseName,
                  error.displayText());
    return {DatabaseIntegrityStatus::CorruptedImage, {error.message()}};
  } catch (const Poco::Exception& error) {
    Logger::Error("Unexpected error found in the database '{}' while checking database integrity. {}", databaseName,
                  error.displayText());
    return {DatabaseIntegrityStatus::UnexpectedError, {error.displayText()}};
  } catch (const std::exception& error) {
    Logger::Error("Unexpected error found in the database '{}' while checking database integrity. {}", databaseName,
                  error.what());
    return {DatabaseIntegrityStatus::UnexpectedError, {error.what()}};
  }
}

IntegrityVerdict foreignKeysIntegrityStatus(DatabaseSession& session) {
  try {
    if (!areForeignKeysEnabled(session)) {
      Logger::Error("Cannot check foreign key integrity while foreign keys are disabled.");
      return {DatabaseIntegrityStatus::Unknown, {}};
    }
    ReadStatement statement(session);
    statement >> "PRAGMA foreign_key_check;", now;
    auto records = statement.records();
    if (records.rowCount() == 0) return {DatabaseIntegrityStatus::Healthy, {}};
    std::vector<std::string> violations;
    for (auto& row : records) {
      violations.push_back(fmt::format("Table: {}, row ID {}, parent: {}, foreign key ID: {}",
                                       readColumn<std::string>(row, "table"), readColumn<std::string>(row, "rowid"),
                                       readColumn<std::string>(row, "parent"), readColumn<std::string>(row, "fkid")));
    }
    return {DatabaseIntegrityStatus::ForeignKeyConstraintError, std::move(violations)};
  } catch (const Poco::Exception& error) {
    Logger::ExceptionError(error, "Unexpected error found while checking foreign key integrity.");
    return {DatabaseIntegrityStatus::UnexpectedError, {error.message()}};
  } catch (const error_handling::TracedError& error) {
    Logger::Error("Unexpected error found while checking foreign key integrity. {}", error.message());
    return {DatabaseIntegrityStatus::UnexpectedError, {error.message()}};
  } catch (const std::exception& error) {
    Logger::Error("Unexpected error found while checking foreign key integrity. {}", error.what());
    return {DatabaseIntegrityStatus::UnexpectedError, {error.what()}};
  }
}

IntegrityVerdict fullIntegrityStatus(DatabaseSession& session) {
  auto verdict = databaseIntegrityStatus(session.name(), session);
  if (verdict.first != DatabaseIntegrityStatus::Healthy) return verdict;
  return foreignKeysIntegrityStatus(session);
}

std::ostream& operator<<(std::ostream& stream, DatabaseIntegrityStatus status) {
  return stream << fundamentals::enum_traits::EnumTraits<DatabaseIntegrityStatus>::toValueName(status);
}

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<sql_fundamentals::DatabaseIntegrityStatus>::toValueName(
    const sql_fundamentals::DatabaseIntegrityStatus& status) {
  using sql_fundamentals::DatabaseIntegrityStatus;
  switch (status) {
    case DatabaseIntegrityStatus::Unknown:
      return "Unknown";
    case DatabaseIntegrityStatus::Healthy:
      return "Healthy";
    case DatabaseIntegrityStatus::CorruptedImage:
      return "CorruptedImage";
    case DatabaseIntegrityStatus::Error:
      return "Error";
    case DatabaseIntegrityStatus::UnexpectedError:
      return "UnexpectedError";
    case DatabaseIntegrityStatus::ForeignKeyConstraintError:
      return "ForeignKeyConstraintError";
  }
  throwUnrecognisedConversion("DatabaseIntegrityStatus", status);
}

}  // namespace tavrel::fundamentals::enum_traits
