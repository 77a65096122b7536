#pragma once
// Integrity checks of an SQLite file and their verdict. Openers of versioned databases move a
// file aside and create it anew for any verdict but `Healthy`, so the checks never throw for a
// database problem: every failure becomes a verdict with the texts that explain it.
//
//   auto [status, errors] = fullIntegrityStatus(session);
//   if (status != DatabaseIntegrityStatus::Healthy) recreate(fmt::format("{}", fmt::join(errors, "', '")));

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "fundamentals/enum_traits.h"

namespace tavrel::sql_fundamentals {

class DatabaseSession;

enum class DatabaseIntegrityStatus : std::int32_t {
  Unknown = 0,  // foreign keys are switched off, so they could not be checked
  Healthy = 1,
  CorruptedImage = 2,
  Error = 3,
  UnexpectedError = 4,
  ForeignKeyConstraintError = 5,
};

using IntegrityVerdict = std::pair<DatabaseIntegrityStatus, std::vector<std::string>>;

// SQLite's integrity check; one text per problem row SQLite reports.
IntegrityVerdict databaseIntegrityStatus(const std::string& databaseName, DatabaseSession& session);
// SQLite's foreign-key check; one text per violating row.
IntegrityVerdict foreignKeysIntegrityStatus(DatabaseSession& session);
// The integrity check and, when it is healthy, the foreign-key check.
IntegrityVerdict fullIntegrityStatus(DatabaseSession& session);

std::ostream& operator<<(std::ostream& stream, DatabaseIntegrityStatus status);

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<sql_fundamentals::DatabaseIntegrityStatus> {
  static std::string toValueName(const sql_fundamentals::DatabaseIntegrityStatus& status);
};

}  // namespace tavrel::fundamentals::enum_traits
