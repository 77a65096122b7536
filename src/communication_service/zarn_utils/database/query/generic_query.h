#pragma once
// A ready SQL text run as it stands: schema scripts, "Begin;", "PRAGMA user_version;". The
// first column of each result row, and any further ones after ",", make up its response, so
// only a one-row result gives a usable response.
//
//   zarn::db::GenericQuery query(loggerRoot, database, "PRAGMA user_version;");
//   if (query.Execute()) version = query.GetResponse<int>();

#include <memory>
#include <string>

#include "communication_service/zarn_utils/database/query/abstract_query.h"

namespace zarn::db {

class GenericQuery : public AbstractQuery {
public:
  GenericQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database, const std::string& sql);
  GenericQuery(const GenericQuery& other);

  // Throws `RuntimeError` "Failed to parse database response; lastDatabaseResponse=%s" when the
  // response is not such a number.
  template <typename T>
  T GetResponse() const;

private:
  void CollectResponse(const RowValues& values);

  std::string response_;
};

// A 32-bit signed decimal with an optional sign.
template <>
int GenericQuery::GetResponse<int>() const;

}  // namespace zarn::db
