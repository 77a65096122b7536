#include "sql_fundamentals/database_errors.h"

namespace tavrel::sql_fundamentals {
namespace {

std::string structureMessage(const std::string& subject, const std::string& details) {
  return "SQL structure problem with " + subject + ". " + details;
}

}  // namespace

SqlStructureError::SqlStructureError(const std::string& subject, const std::string& details)
    : TracedError(structureMessage(subject, details)) {}

SqlStructureError::SqlStructureError(const std::string& subject, const std::string& details,
                                     const std::exception& cause)
    : TracedError(structureMessage(subject, details), cause) {}

}  // namespace tavrel::sql_fundamentals
