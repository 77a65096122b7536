#pragma once
// `DatabaseOperationResult` is the outcome of one record operation (store, retrieve, remove)
// and also the error state a `DatabaseSession` keeps for failures its caller chose to tolerate.
//
//   auto [result, message] = record.store(session);
//   if (sql_fundamentals::isModified(result)) notifyListeners();

#include <cstdint>
#include <iosfwd>
#include <string>

#include "fundamentals/enum_traits.h"

namespace tavrel::sql_fundamentals {

enum class DatabaseOperationResult : std::uint8_t {
  None = 0,
  AlreadyUpToDate = 1,
  Inserted = 2,
  Updated = 3,
  Removed = 4,
  Retrieved = 5,
  MissingEntity = 6,
  NoRecordsModified = 7,
  InvalidData = 8,
};

// Each throws std::logic_error for a value outside the enumeration.
bool isSuccess(DatabaseOperationResult result);
bool isFailure(DatabaseOperationResult result);
bool isModified(DatabaseOperationResult result);

std::ostream& operator<<(std::ostream& stream, DatabaseOperationResult result);

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

template <>
struct EnumTraits<sql_fundamentals::DatabaseOperationResult> {
  static std::string toValueName(const sql_fundamentals::DatabaseOperationResult& result);
};

}  // namespace tavrel::fundamentals::enum_traits
