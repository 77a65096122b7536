#pragma once
// `DatabaseStream` stores or reads entities through a session: it takes the write lock for a
// store when the session does not own it, repeats an attempt up to 5 more times, 10 ms apart,
// while the database is locked, turns the library's exceptions into `GeneralDatabaseError` or
// `MalformedImageError`, and throws for a failure result unless the failure was tolerated
// with a manipulator; a tolerated failure is left in the session's error state.
//
//   session << userRecord;                              // throws on any failure
//   session >> noThrowMissingEntity >> playTask;        // absence tolerated
//   if (session.errorType() == DatabaseOperationResult::MissingEntity) session.reset();
//   deleteEntry(session, playTask);
//   auto users = allEntries<UserRecord>(session);

#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "sql_fundamentals/database_operation_result.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/entity.h"

namespace Poco {
class Exception;
namespace Data {
class Row;
}
}  // namespace Poco

namespace tavrel::sql_fundamentals {

class DatabaseStream {
public:
  explicit DatabaseStream(DatabaseSession& session);

  DatabaseStream& operator<<(const Entity& entity) &;
  DatabaseStream&& operator<<(const Entity& entity) &&;
  DatabaseStream& operator>>(Entity& entity) &;
  DatabaseStream&& operator>>(Entity& entity) &&;
  DatabaseStream& operator<<(DatabaseStreamManipulator manipulator) &;
  DatabaseStream&& operator<<(DatabaseStreamManipulator manipulator) &&;
  DatabaseStream& operator>>(DatabaseStreamManipulator manipulator) &;
  DatabaseStream&& operator>>(DatabaseStreamManipulator manipulator) &&;

  // Tolerates a failure value; success values are ignored.
  void addNoThrow(DatabaseOperationResult result);
  bool shouldFailureThrow(DatabaseOperationResult result) const;
  // Throws for a failure that is not tolerated, else leaves it in the session's error state.
  void handleError(DatabaseOperationResult result, const std::string& message);

  // One attempt each, without retries.
  void store(const Entity& entity);
  void retrieve(Entity& entity);

private:
  void storeRetrying(const std::string& retryName, const Entity& entity);
  void retrieveRetrying(const std::string& retryName, Entity& entity);

  DatabaseSession& session_;
  std::set<DatabaseOperationResult> noThrow_;
};

DatabaseStream& noThrowMissingEntity(DatabaseStream& stream);
DatabaseStream& noThrowNoRecordsModified(DatabaseStream& stream);
DatabaseStream& noThrowInvalidData(DatabaseStream& stream);

// Removes the record under the write lock (taken when the session does not own it); no retry.
void deleteEntry(DatabaseSession& session, const Entity& entity);
// False also when the test failed in the database library (the failure is logged).
bool hasEntry(DatabaseSession& session, const Entity& entity);
// True for the library's text of a damaged file, "The database disk image is malformed".
bool isErrorImageMalformed(const Poco::Exception& error);

namespace internals {
std::string typeName(const std::type_info& type);
// Runs `sql` at once under a timer named after `typeName` and passes every row in order.
void forEachRow(DatabaseSession& session, const std::string& sql, const std::string& typeName,
                const std::function<void(const Poco::Data::Row&)>& onRow);
}  // namespace internals

// Every record of a type, through its `EntityTrait`.
template <typename T>
std::vector<T> allEntries(DatabaseSession& session) {
  std::vector<T> entries;
  internals::forEachRow(session, EntityTrait<T>::allEntriesSql, internals::typeName(typeid(T)),
                        [&](const Poco::Data::Row& row) { entries.push_back(EntityTrait<T>::toEntity(row, session)); });
  return entries;
}

}  // namespace tavrel::sql_fundamentals
