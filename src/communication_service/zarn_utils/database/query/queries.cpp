#include "communication_service/zarn_utils/database/query/delete_query.h"
#include "communication_service/zarn_utils/database/query/select_query.h"
#include "communication_service/zarn_utils/database/query/setable_query.h"
#include "communication_service/zarn_utils/string.h"

namespace zarn::db {

SelectQuery::SelectQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database)
    : AbstractQuery(std::move(loggerRoot), "SelectQuery", std::move(database)) {
  Append("SELECT ");
}

SelectQuery& SelectQuery::All() {
  Append("* ");
  return *this;
}

SelectQuery& SelectQuery::Column(const std::string& name) {
  columns_.push_back(name);
  return *this;
}

SelectQuery& SelectQuery::From(const std::string& table) {
  Append(String::Join(columns_, ", ") + " ");
  table_ = table;
  Append("FROM " + table + " ");
  return *this;
}

SelectQuery& SelectQuery::LeftJoin(const std::string& table, const std::string& column,
                                   const std::string& otherColumn) {
  Append("LEFT JOIN " + table + " ON " + table_ + "." + column + " = " + table + "." + otherColumn + " ");
  return *this;
}

SelectQuery& SelectQuery::Where(const Criteria& criteria) {
  Append("WHERE " + criteria.ToString());
  AppendValues(criteria.GetValues());
  return *this;
}

InsertQuery::InsertQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database)
    : SetableQuery(std::move(loggerRoot), "InsertQuery", std::move(database)) {}

InsertQuery& InsertQuery::Into(const std::string& table) {
  table_ = table;
  return *this;
}

AbstractQuery::Statement InsertQuery::BuildStatement() const {
  Statement statement;
  std::vector<std::string> columns;
  std::vector<std::string> marks;
  for (const auto& [column, value] : values_) {
    columns.push_back(column);
    marks.emplace_back("?");
    statement.values.push_back(value);
  }
  statement.text =
      "INSERT INTO " + table_ + "(" + String::Join(columns, ", ") + ") VALUES (" + String::Join(marks, ", ") + ");";
  return statement;
}

UpdateQuery::UpdateQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database)
    : SetableQuery(std::move(loggerRoot), "UpdateQuery", std::move(database)) {}

UpdateQuery& UpdateQuery::Update(const std::string& table) {
  Append("UPDATE " + table + " ");
  return *this;
}

AbstractQuery::Statement UpdateQuery::SetClause() const {
  Statement clause;
  std::vector<std::string> assignments;
  for (const auto& [column, value] : values_) {
    assignments.push_back(column + " = ?");
    clause.values.push_back(value);
  }
  clause.text = "SET " + String::Join(assignments, ", ") + " ";
  return clause;
}

UpdateQuery& UpdateQuery::Where(const Criteria& criteria) {
  const Statement clause = SetClause();
  Append(clause.text);
  AppendValues(clause.values);
  setClauseWritten_ = true;
  Append("WHERE " + criteria.ToString());
  AppendValues(criteria.GetValues());
  return *this;
}

AbstractQuery::Statement UpdateQuery::BuildStatement() const {
  Statement statement = AbstractQuery::BuildStatement();
  if (!setClauseWritten_) {
    const Statement clause = SetClause();
    statement.text += clause.text;
    statement.values.insert(statement.values.end(), clause.values.begin(), clause.values.end());
  }
  return statement;
}

DeleteQuery::DeleteQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database)
    : AbstractQuery(std::move(loggerRoot), "DeleteQuery", std::move(database)) {}

DeleteQuery& DeleteQuery::From(const std::string& table) {
  Append("DELETE FROM " + table + " ");
  return *this;
}

DeleteQuery& DeleteQuery::Where(const Criteria& criteria) {
  Append("WHERE " + criteria.ToString());
  AppendValues(criteria.GetValues());
  return *this;
}

}  // namespace zarn::db
