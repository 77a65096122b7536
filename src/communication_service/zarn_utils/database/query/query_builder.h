#pragma once
// Makes the queries and WHERE conditions of one database. Every value in a condition is bound
// as a parameter; column and table names are the program's own texts.
//
//   zarn::db::QueryBuilder builder(loggerRoot, database);
//   auto select = builder.CreateSelectQuery();
//   select.Column("name").Column("value").From("statistic")
//       .Where(builder.Equal("user_id", userId).And(builder.In("name", names)));

#include <memory>
#include <set>
#include <string>

#include "communication_service/zarn_utils/database/query/criteria.h"
#include "communication_service/zarn_utils/database/query/delete_query.h"
#include "communication_service/zarn_utils/database/query/select_query.h"
#include "communication_service/zarn_utils/database/query/setable_query.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn::db {

class Database;

class QueryBuilder {
public:
  QueryBuilder(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database);

  SelectQuery CreateSelectQuery() const { return SelectQuery(logger_.GetLoggerRoot(), database_); }
  InsertQuery CreateInsertQuery() const { return InsertQuery(logger_.GetLoggerRoot(), database_); }
  UpdateQuery CreateUpdateQuery() const { return UpdateQuery(logger_.GetLoggerRoot(), database_); }
  DeleteQuery CreateDeleteQuery() const { return DeleteQuery(logger_.GetLoggerRoot(), database_); }

  Criteria IsNull(const std::string& column) const { return Criteria(column + " IS NULL"); }
  Criteria IsNotNull(const std::string& column) const { return Criteria(column + " IS NOT NULL"); }
  // `pattern` keeps its "%" and "_" wildcards.
  Criteria Like(const std::string& column, const std::string& pattern) const;
  Criteria Like(const SelectQuery& select, const std::string& pattern) const;
  Criteria Equal(const std::string& column, SqlValue value) const;
  Criteria LessThan(const std::string& column, SqlValue value) const;
  // In the set's order; an empty set matches nothing.
  Criteria In(const std::string& column, const std::set<std::string>& values) const;

  // A quoted SQL string literal, for SQL texts that the program itself writes.
  static std::string ToSqlLiteral(const std::string& text);

private:
  ContextLogger logger_;
  std::shared_ptr<Database> database_;
};

}  // namespace zarn::db
