#pragma once
// DELETE statements; without `Where` every row goes.
//
//   builder.CreateDeleteQuery().From("leaderboard").Where(builder.Equal("id", id)).Execute();

#include <string>

#include "communication_service/zarn_utils/database/query/abstract_query.h"
#include "communication_service/zarn_utils/database/query/criteria.h"

namespace zarn::db {

class DeleteQuery : public AbstractQuery {
public:
  DeleteQuery(std::shared_ptr<ILoggerRoot> loggerRoot, std::shared_ptr<Database> database);

  DeleteQuery& From(const std::string& table);
  DeleteQuery& Where(const Criteria& criteria);
};

}  // namespace zarn::db
