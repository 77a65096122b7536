#include "sql_fundamentals/user_serialization.h"

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_statement.h"

namespace tavrel::sql_fundamentals {

namespace keywords = Poco::Data::Keywords;
using keywords::into;
using keywords::now;

UserSerialization::UserSerialization(const std::uint64_t& userId) : userId_(userId) {}

UserSerialization::UserSerialization(const fundamentals::User& user) : userId_(user.id()) {}

std::pair<DatabaseOperationResult, std::string> UserSerialization::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >> "SELECT id FROM Users WHERE id = :id", keywords::bind(userId_, "id"), now;
  auto records = statement.records();
  if (records.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity, fmt::format("User with ID '{}' was not found", userId_)};
  }
  userId_ = readColumn<std::uint64_t>(records.row(0), "id");
  return {DatabaseOperationResult::Retrieved, {}};
}

std::pair<DatabaseOperationResult, std::string> UserSerialization::store(DatabaseSession& session) const {
  if (exists(session)) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  WriteStatement(session) << "INSERT INTO Users (id) VALUES(:id)", keywords::bind(userId_, "id"), now;
  return {DatabaseOperationResult::Inserted, {}};
}

void UserSerialization::remove(DatabaseSession& session) const {
  WriteStatement(session) << "DELETE FROM Users WHERE id = :id", keywords::bind(userId_, "id"), now;
}

bool UserSerialization::exists(DatabaseSession& session) const {
  std::uint32_t count = 0;
  ReadStatement(session) >> "SELECT COUNT(id) FROM Users WHERE id = :id", keywords::bind(userId_, "id"), into(count),
      now;
  return count != 0;
}

UserSerialization EntityTrait<UserSerialization>::toEntity(const Poco::Data::Row& row, DatabaseSession&) {
  return UserSerialization(readColumn<std::uint64_t>(row, "id"));
}

}  // namespace tavrel::sql_fundamentals
