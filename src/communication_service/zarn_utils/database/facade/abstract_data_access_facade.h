#pragma once
// The base of the per-table classes of the service's databases: each reads and writes its rows
// with queries from its builder, on the connection of its data manager, and never throws for a
// failed statement (the query layer logs it and the facade reports false).
//
//   class StatisticFacade : public zarn::db::AbstractDataAccessFacade {
//   public:
//     StatisticFacade(std::shared_ptr<zarn::ILoggerRoot> root, zarn::db::DataManager* manager)
//         : AbstractDataAccessFacade(std::move(root), "StatisticFacade", manager) {}
//     bool SetSynchronized(std::int64_t id) {
//       return GetQueryBuilder().CreateUpdateQuery().Update("statistic").Set("changed", 0)
//           .Where(GetQueryBuilder().Equal("id", id)).Execute();
//     }
//   };

#include <memory>
#include <string>

#include "communication_service/zarn_utils/database/query/query_builder.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn::db {

class DataManager;

class AbstractDataAccessFacade {
public:
  virtual ~AbstractDataAccessFacade() = 0;

protected:
  // The data manager is not owned and must outlive the facade.
  AbstractDataAccessFacade(std::shared_ptr<ILoggerRoot> loggerRoot, const std::string& contextName,
                           DataManager* dataManager);

  const ContextLogger& GetLogger() const { return logger_; }
  DataManager* GetDataManager() const { return dataManager_; }
  const QueryBuilder& GetQueryBuilder() const { return queryBuilder_; }

private:
  ContextLogger logger_;
  DataManager* dataManager_;
  QueryBuilder queryBuilder_;
};

}  // namespace zarn::db
