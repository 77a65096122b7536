#pragma once
// INSERT and UPDATE statements: columns set to values, written in ascending byte order of the
// column names, each value bound to its own "?".
//
//   auto insert = builder.CreateInsertQuery();
//   insert.Into("statistic").Set("name", name).Set("value", 7).Execute();
//   // INSERT INTO statistic(name, value) VALUES (?, ?);
//
//   auto update = builder.CreateUpdateQuery();
//   update.Update("achievement").Set("changed", 0).Where(builder.Equal("id", id));   // Set before Where
//   // UPDATE achievement SET changed = ? WHERE id = ?

#include <map>
#include <string>

#include "communication_service/zarn_utils/database/query/abstract_query.h"
#include "communication_service/zarn_utils/database/query/criteria.h"

namespace zarn::db {

template <typename Q>
class SetableQuery : public AbstractQuery {
public:
  using AbstractQuery::AbstractQuery;

  // Setting a column again replaces its value.
  Q& Set(const std::string& column, SqlValue value) {
    values_[column] = std::move(value);
    return static_cast<Q&>(*this);
  }

protected:
  std::map<std::string, SqlValue> values_;
};

class InsertQuery : public SetableQuery<InsertQuery> {
public:
  InsertQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database);

  InsertQuery& Into(const std::string& table);

protected:
  Statement BuildStatement() const override;

private:
  std::string table_;
};

class UpdateQuery : public SetableQuery<UpdateQuery> {
public:
  UpdateQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database);

  UpdateQuery& Update(const std::string& table);
  // Writes the SET clause of the columns set so far, then the condition.
  UpdateQuery& Where(const Criteria& criteria);

protected:
  // Adds the SET clause when `Where` has not written it.
  Statement BuildStatement() const override;

private:
  Statement SetClause() const;

  bool setClauseWritten_ = false;
};

}  // namespace zarn::db
