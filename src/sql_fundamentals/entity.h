#pragma once
// `Entity` is the base of every record type: one row, or a small group of rows, that knows its
// own SQL. Records are stored with the session's `operator<<`, read with `operator>>`, removed
// with `deleteEntry` and tested with `hasEntry` (database_stream.h), which add the write lock,
// retries while the database is locked and the system's database errors.
//
//   class UserRecord : public Entity {
//   public:
//     std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
//   };
//   template <> struct EntityTrait<UserRecord> {
//     static constexpr const char* allEntriesSql = "SELECT id FROM Users;";
//     static UserRecord toEntity(const Poco::Data::Row& row, DatabaseSession& session);
//   };
//
// Contract: `store` returns `InvalidData` (before any SQL) when its own data is unusable,
// `AlreadyUpToDate`, `Inserted`, `Updated` or `NoRecordsModified`; `retrieve` returns
// `Retrieved`, `MissingEntity` or `InvalidData`. The message accompanies a failure.

#include <string>
#include <utility>

#include "sql_fundamentals/database_operation_result.h"

namespace tavrel::sql_fundamentals {

class DatabaseSession;

class Entity {
public:
  virtual ~Entity();

  // Each default throws std::logic_error naming the record type and the operation.
  virtual std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session);
  virtual std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const;
  virtual void remove(DatabaseSession& session) const;
  virtual bool exists(DatabaseSession& session) const;
  // Called after a store that modified rows (still under the write lock) and after every delete.
  virtual void entityChanged() const;
};

// Specialised per record type: `allEntriesSql`, `toEntity(row, session)` and, for some types,
// `deleteAllEntriesSql`.
template <typename T>
struct EntityTrait;

}  // namespace tavrel::sql_fundamentals
