#pragma once
// The exceptions of the SQL storage layer.
//
// `GeneralDatabaseError` covers a session that cannot be opened or locked, a record operation
// that failed and was not tolerated, and a database library failure during store, retrieve or
// delete (the library's exception is kept as the cause, so `rootTypes` finds a locked database
// behind it). `MalformedImageError` marks a damaged file, `DatabaseDataError` unusable stored
// schema data, and `SqlStructureError` an invalid schema object.
//
//   throw SqlStructureError(tableName, "The table already has a column named 'id'.");
//   // what(): "SQL structure problem with Users. The table already has a column named 'id'."

#include <exception>
#include <string>

#include "error_handling/traced_error.h"

namespace tavrel::sql_fundamentals {

class GeneralDatabaseError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

class MalformedImageError : public GeneralDatabaseError {
public:
  using GeneralDatabaseError::GeneralDatabaseError;
};

class DatabaseDataError : public GeneralDatabaseError {
public:
  using GeneralDatabaseError::GeneralDatabaseError;
};

class SqlStructureError : public error_handling::TracedError {
public:
  // The message is "SQL structure problem with <subject>. <details>".
  SqlStructureError(const std::string& subject, const std::string& details);
  SqlStructureError(const std::string& subject, const std::string& details, const std::exception& cause);
};

}  // namespace tavrel::sql_fundamentals
