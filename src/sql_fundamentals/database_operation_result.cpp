#include "sql_fundamentals/database_operation_result.h"

#include <ostream>

namespace tavrel::sql_fundamentals {
namespace {

DatabaseOperationResult checked(DatabaseOperationResult result) {
  if (static_cast<unsigned>(result) > static_cast<unsigned>(DatabaseOperationResult::InvalidData)) {
    fundamentals::enum_traits::throwUnrecognisedConversion("DatabaseOperationResult", result);
  }
  return result;
}

}  // namespace

bool isSuccess(DatabaseOperationResult result) { return checked(result) <= DatabaseOperationResult::Retrieved; }

bool isFailure(DatabaseOperationResult result) { return !isSuccess(result); }

bool isModified(DatabaseOperationResult result) {
  switch (checked(result)) {
    case DatabaseOperationResult::Inserted:
    case DatabaseOperationResult::Updated:
    case DatabaseOperationResult::Removed:
      return true;
    default:
      return false;
  }
}

std::ostream& operator<<(std::ostream& stream, DatabaseOperationResult result) {
  return stream << fundamentals::string_algorithms::toString(result);
}

}  // namespace tavrel::sql_fundamentals

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<sql_fundamentals::DatabaseOperationResult>::toValueName(
    const sql_fundamentals::DatabaseOperationResult& result) {
  using sql_fundamentals::DatabaseOperationResult;
  switch (result) {
    case DatabaseOperationResult::None:
      return "None";
    case DatabaseOperationResult::AlreadyUpToDate:
      return "AlreadyUpToDate";
    case DatabaseOperationResult::Inserted:
      return "Inserted";
    case DatabaseOperationResult::Updated:
      return "Updated";
    case DatabaseOperationResult::Removed:
      return "Removed";
    case DatabaseOperationResult::Retrieved:
      return "Retrieved";
    case DatabaseOperationResult::MissingEntity:
      return "MissingEntity";
    case DatabaseOperationResult::NoRecordsModified:
      return "NoRecordsModified";
    case DatabaseOperationResult::InvalidData:
      return "InvalidData";
  }
  throwUnrecognisedConversion("DatabaseOperationResult", result);
}

}  // namespace tavrel::fundamentals::enum_traits
