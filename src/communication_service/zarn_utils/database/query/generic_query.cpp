#include "communication_service/zarn_utils/database/query/generic_query.h"

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn::db {

GenericQuery::GenericQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database,
                           const std::string& sql)
    : AbstractQuery(std::move(loggerRoot), "GenericQuery", std::move(database)) {
  Append(sql);
  SetResponseReader([this](const RowValues& values, const ColumnNames&) { CollectResponse(values); });
}

GenericQuery::GenericQuery(const GenericQuery& other) : AbstractQuery(other), response_(other.response_) {
  SetResponseReader([this](const RowValues& values, const ColumnNames&) { CollectResponse(values); });
}

void GenericQuery::CollectResponse(const RowValues& values) {
  for (std::size_t column = 0; column < values.size(); ++column) {
    if (column > 0) response_ += ",";
    if (values[column]) response_ += *values[column];
  }
}

template <>
int GenericQuery::GetResponse<int>() const {
  std::int32_t value = 0;
  if (!String::Parse(response_, value)) {
    throw RuntimeError("Failed to parse database response; lastDatabaseResponse=%s", response_.c_str());
  }
  return value;
}

}  // namespace zarn::db
