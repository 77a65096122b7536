#pragma once
// The statistics of "gameplay.db": the definition of each statistic in `statistic` (key, value
// type, increment-only flag, `changed` mark) and its value, default value, limits and window in
// `int_statistic` (INT) or `float_statistic` (FLOAT and AVGRATE). Limits are stored, never
// enforced here.
//
//   auto* statistics = manager->GetStatisticFacade();
//   statistics->Update(id, 12, true);                   // new local value, waits for upload
//   std::map<tavrel::common::UserStatID, tavrel::common::UserStat> waiting;
//   statistics->FindChanged(waiting);
//
// Operations that write several statements take a transaction scope of their data manager and
// complete it only on success. Every record read has its changed mark set.

#include <map>
#include <string>

#include "communication_service/tavrel_common/user_stat.h"
#include "communication_service/zarn_utils/database/facade/abstract_data_access_facade.h"
#include "communication_service/zarn_utils/database/query/abstract_query.h"

namespace tavrel::communication_service::db {

class GameplayDataManager;

extern const char* const STATISTIC_TABLE_NAME;
extern const char* const INT_STATISTIC_TABLE_NAME;
extern const char* const FLOAT_STATISTIC_TABLE_NAME;

class StatisticFacade : public zarn::db::AbstractDataAccessFacade {
public:
  using UserStatMap = std::map<common::UserStatID, common::UserStat>;

  StatisticFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager);
  ~StatisticFacade() override;

  bool Create(const common::UserStat& stat) const;
  // False unless exactly one value row and one definition row changed.
  bool Update(const common::UserStatID& id, int value, bool changed) const;
  bool Update(const common::UserStatID& id, float value, bool changed) const;
  // Key, type, increment-only flag, default value, limits and window; value and mark stay.
  bool UpdateDefinition(const common::UserStat& stat) const;
  bool SetSynchronized(const common::UserStatID& id) const;
  bool SetAllSynchronized() const;
  // Every value back to its default, every statistic marked changed.
  bool ResetAll() const;
  bool Delete(const common::UserStatID& id) const;
  bool DeleteAll() const;
  // False, with `stat` unchanged, when there is no readable statistic of that id.
  bool FindStatistic(const common::UserStatID& id, common::UserStat& stat) const;
  // These add to the map; an id already in it keeps its entry.
  bool FindAll(UserStatMap& stats) const;
  bool FindChanged(UserStatMap& stats) const;
  bool FindUnchanged(UserStatMap& stats) const;

  // The statements of `Create`, `UpdateDefinition` and `Delete` inside the caller's transaction,
  // without a scope of their own: a failure leaves that transaction usable.
  bool CreateImpl(const common::UserStat& stat) const;
  bool UpdateDefinitionImpl(const common::UserStat& stat) const;
  bool DeleteImpl(const common::UserStatID& id) const;
  template <typename Value>
  bool UpdateImpl(const common::UserStatID& id, Value value, const std::string& valueTable,
                  const std::string& statisticTable, bool changed) const;

private:
  zarn::db::SelectQuery SelectFrom(const std::string& valueTable, bool withWindow) const;
  bool FindWhere(UserStatMap& stats, const zarn::db::Criteria* criteria, bool withWindow) const;

  zarn::db::ColumnReaderRegistry<common::UserStat> readers_;
};

}  // namespace tavrel::communication_service::db
