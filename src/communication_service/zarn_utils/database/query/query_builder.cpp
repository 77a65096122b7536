#include "communication_service/zarn_utils/database/query/query_builder.h"

#include <vector>

#include "communication_service/zarn_utils/string.h"

namespace zarn::db {

QueryBuilder::QueryBuilder(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database)
    : logger_("QueryBuilder", std::move(loggerRoot)), database_(std::move(database)) {}

Criteria QueryBuilder::Like(const std::string& column, const std::string& pattern) const {
  return Criteria(column + " LIKE ?", {pattern});
}

Criteria QueryBuilder::Like(const SelectQuery& select, const std::string& pattern) const {
  auto [text, values] = select.BuildStatement();
  values.emplace_back(pattern);
  return Criteria("(" + text + ") LIKE ?", std::move(values));
}

Criteria QueryBuilder::Equal(const std::string& column, SqlValue value) const {
  return Criteria(column + " = ?", {std::move(value)});
}

Criteria QueryBuilder::LessThan(const std::string& column, SqlValue value) const {
  return Criteria(column + " < ?", {std::move(value)});
}

Criteria QueryBuilder::In(const std::string& column, const std::set<std::string>& values) const {
  std::vector<std::string> marks(values.size(), "?");
  return Criteria(column + " IN (" + String::Join(marks, ", ") + ")",
                  std::vector<SqlValue>(values.begin(), values.end()));
}

std::string QueryBuilder::ToSqlLiteral(const std::string& text) {
  return "'" + AbstractQuery::EscapeString(text) + "'";
}

}  // namespace zarn::db
