#pragma once
// `UserSerialization` is the row of one store user in the product database's "Users" table.
// Every record that carries a user id stores one of these first, so that its foreign key to
// "Users" finds its row.
//
//   session << UserSerialization(userId);            // Inserted, or AlreadyUpToDate
//   auto users = allEntries<UserSerialization>(session);

#include <cstdint>
#include <string>
#include <utility>

#include "fundamentals/user.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::sql_fundamentals {

class UserSerialization : public Entity {
public:
  explicit UserSerialization(const std::uint64_t& userId);
  explicit UserSerialization(const fundamentals::User& user);

  std::uint64_t userId() const { return userId_; }

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // Any id is stored, 0 included.
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // A missing row is no error; the user's rows in referring tables go with it.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  friend bool operator==(const UserSerialization& left, const UserSerialization& right) {
    return left.userId_ == right.userId_;
  }

private:
  std::uint64_t userId_;
};

template <>
struct EntityTrait<UserSerialization> {
  static constexpr const char* allEntriesSql = "SELECT id FROM Users";
  static UserSerialization toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

}  // namespace tavrel::sql_fundamentals
