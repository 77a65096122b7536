#include "communication_service/service/db/statistic_facade.h"

#include <vector>

#include "communication_service/service/db/column_values.h"
#include "communication_service/service/db/gameplay_database.h"
#include "communication_service/zarn_utils/database/query/generic_query.h"

namespace tavrel::communication_service::db {

const char* const STATISTIC_TABLE_NAME = "statistic";
const char* const INT_STATISTIC_TABLE_NAME = "int_statistic";
const char* const FLOAT_STATISTIC_TABLE_NAME = "float_statistic";

namespace {

using common::StatValueType;
using common::UserStat;
using internals::Column;
using zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
using zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;

const char* TypeText(StatValueType type) {
  switch (type) {
    case StatValueType::INT:
      return "INT";
    case StatValueType::AVGRATE:
      return "AVGRATE";
    default:
      return "FLOAT";
  }
}

bool IsInt(const UserStat& stat) { return stat.GetValueType() == StatValueType::INT; }

const char* ValueTableOf(const UserStat& stat) {
  return IsInt(stat) ? INT_STATISTIC_TABLE_NAME : FLOAT_STATISTIC_TABLE_NAME;
}

zarn::db::SqlValue NumberValue(std::int32_t value) { return value; }
zarn::db::SqlValue NumberValue(float value) { return internals::FloatText(value); }

template <typename Number>
zarn::db::SqlValue LimitValue(const std::optional<Number>& limit) {
  if (!limit) return nullptr;
  return NumberValue(*limit);
}

// Default value, limits and, for AVGRATE, the window.
template <typename Query>
Query& SetValueDefinition(Query& query, const UserStat& stat) {
  if (IsInt(stat)) {
    const auto& limits = stat.GetIntLimits();
    query.Set("default_value", NumberValue(limits.defaultValue))
        .Set("min_value", LimitValue(limits.minValue))
        .Set("max_value", LimitValue(limits.maxValue))
        .Set("max_change", LimitValue(limits.maxChange));
  } else {
    const auto& limits = stat.GetFloatLimits();
    query.Set("default_value", NumberValue(limits.defaultValue))
        .Set("min_value", LimitValue(limits.minValue))
        .Set("max_value", LimitValue(limits.maxValue))
        .Set("max_change", LimitValue(limits.maxChange));
    if (stat.GetValueType() == StatValueType::AVGRATE) query.Set("window", internals::FloatText(stat.GetWindow()));
  }
  return query;
}

bool ReadStatNumber(const Column& column, StatValueType type, std::int32_t& intValue, float& floatValue) {
  if (type == StatValueType::INT) return internals::ReadInt32(column, intValue);
  if (type == StatValueType::FLOAT || type == StatValueType::AVGRATE) return internals::ReadFloat(column, floatValue);
  return false;
}

// The default value or a limit: NULL leaves the field as constructed.
template <typename IntMember, typename FloatMember>
auto LimitReader(IntMember intMember, FloatMember floatMember) {
  return [intMember, floatMember](const Column& column, UserStat& record) {
    if (!column) return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
    std::int32_t intValue = 0;
    float floatValue = 0;
    if (!ReadStatNumber(column, record.GetValueType(), intValue, floatValue)) {
      return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    }
    if (IsInt(record)) {
      record.GetIntLimits().*intMember = intValue;
    } else {
      record.GetFloatLimits().*floatMember = floatValue;
    }
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

}  // namespace

StatisticFacade::StatisticFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager)
    : AbstractDataAccessFacade(std::move(loggerRoot), "StatisticFacade", dataManager) {
  readers_["id"] = [](const Column& column, UserStat& record) {
    common::UserStatID id;
    if (!internals::ReadId(column, id)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetID(id);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["key"] = [](const Column& column, UserStat& record) {
    std::string key;
    if (!internals::ReadText(column, key)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetKey(key);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["type"] = [](const Column& column, UserStat& record) {
    if (!column) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    if (*column == "INT") {
      record.SetValueType(StatValueType::INT);
      record.SetIntValue(0);
    } else if (*column == "FLOAT" || *column == "AVGRATE") {
      record.SetValueType(*column == "FLOAT" ? StatValueType::FLOAT : StatValueType::AVGRATE);
      record.SetFloatValue(0);
    } else {
      return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    }
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["value"] = [](const Column& column, UserStat& record) {
    std::int32_t intValue = 0;
    float floatValue = 0;
    if (!ReadStatNumber(column, record.GetValueType(), intValue, floatValue)) {
      return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    }
    if (IsInt(record)) {
      record.SetIntValue(intValue);
    } else {
      record.SetFloatValue(floatValue);
    }
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["window"] = [](const Column& column, UserStat& record) {
    const auto type = record.GetValueType();
    if (type == StatValueType::INT || type == StatValueType::FLOAT) return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
    double window = 0;
    if (type != StatValueType::AVGRATE || !internals::ReadDouble(column, window)) {
      return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    }
    record.SetWindow(window);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["default_value"] =
      LimitReader(&UserStat::Limits<std::int32_t>::defaultValue, &UserStat::Limits<float>::defaultValue);
  readers_["min_value"] = LimitReader(&UserStat::Limits<std::int32_t>::minValue, &UserStat::Limits<float>::minValue);
  readers_["max_value"] = LimitReader(&UserStat::Limits<std::int32_t>::maxValue, &UserStat::Limits<float>::maxValue);
  readers_["max_change"] = LimitReader(&UserStat::Limits<std::int32_t>::maxChange, &UserStat::Limits<float>::maxChange);
  readers_["increment_only"] = [](const Column& column, UserStat& record) {
    bool incrementOnly = false;
    if (!internals::ReadBool(column, incrementOnly)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetIncrementOnly(incrementOnly);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

StatisticFacade::~StatisticFacade() = default;

bool StatisticFacade::Create(const UserStat& stat) const {
  auto scope = GetDataManager()->GetTransactionScope();
  const bool created = CreateImpl(stat);
  if (created) scope.Complete();
  return created;
}

bool StatisticFacade::CreateImpl(const UserStat& stat) const {
  const auto& builder = GetQueryBuilder();
  const std::string id = stat.GetID().ToString();
  if (!builder.CreateInsertQuery()
           .Into(STATISTIC_TABLE_NAME)
           .Set("id", id)
           .Set("key", stat.GetKey())
           .Set("type", TypeText(stat.GetValueType()))
           .Set("increment_only", stat.IsIncrementOnly())
           .Set("changed", 0)
           .Execute()) {
    return false;
  }
  auto insert = builder.CreateInsertQuery();
  insert.Into(ValueTableOf(stat)).Set("id", id);
  insert.Set("value", IsInt(stat) ? NumberValue(stat.GetIntValue()) : NumberValue(stat.GetFloatValue()));
  return SetValueDefinition(insert, stat).Execute();
}

template <typename Value>
bool StatisticFacade::UpdateImpl(const common::UserStatID& id, Value value, const std::string& valueTable,
                                 const std::string& statisticTable, bool changed) const {
  const auto& builder = GetQueryBuilder();
  auto valueUpdate = builder.CreateUpdateQuery();
  valueUpdate.Update(valueTable).Set("value", NumberValue(value)).Where(builder.Equal("id", id.ToString()));
  if (!valueUpdate.Execute() || valueUpdate.GetCountOfModifiedRows() != 1) return false;
  auto markUpdate = builder.CreateUpdateQuery();
  markUpdate.Update(statisticTable).Set("changed", changed).Where(builder.Equal("id", id.ToString()));
  return markUpdate.Execute() && markUpdate.GetCountOfModifiedRows() == 1;
}

template bool StatisticFacade::UpdateImpl<std::int32_t>(const common::UserStatID&, std::int32_t, const std::string&,
                                                        const std::string&, bool) const;
template bool StatisticFacade::UpdateImpl<float>(const common::UserStatID&, float, const std::string&,
                                                 const std::string&, bool) const;

bool StatisticFacade::Update(const common::UserStatID& id, int value, bool changed) const {
  auto scope = GetDataManager()->GetTransactionScope();
  const bool updated = UpdateImpl<std::int32_t>(id, value, INT_STATISTIC_TABLE_NAME, STATISTIC_TABLE_NAME, changed);
  if (updated) scope.Complete();
  return updated;
}

bool StatisticFacade::Update(const common::UserStatID& id, float value, bool changed) const {
  auto scope = GetDataManager()->GetTransactionScope();
  const bool updated = UpdateImpl<float>(id, value, FLOAT_STATISTIC_TABLE_NAME, STATISTIC_TABLE_NAME, changed);
  if (updated) scope.Complete();
  return updated;
}

bool StatisticFacade::UpdateDefinition(const UserStat& stat) const {
  auto scope = GetDataManager()->GetTransactionScope();
  const bool updated = UpdateDefinitionImpl(stat);
  if (updated) scope.Complete();
  return updated;
}

bool StatisticFacade::UpdateDefinitionImpl(const UserStat& stat) const {
  const auto& builder = GetQueryBuilder();
  const std::string id = stat.GetID().ToString();
  if (!builder.CreateUpdateQuery()
           .Update(STATISTIC_TABLE_NAME)
           .Set("key", stat.GetKey())
           .Set("type", TypeText(stat.GetValueType()))
           .Set("increment_only", stat.IsIncrementOnly())
           .Where(builder.Equal("id", id))
           .Execute()) {
    return false;
  }
  auto valueUpdate = builder.CreateUpdateQuery();
  valueUpdate.Update(ValueTableOf(stat));
  SetValueDefinition(valueUpdate, stat).Where(builder.Equal("id", id));
  return valueUpdate.Execute();
}

bool StatisticFacade::SetSynchronized(const common::UserStatID& id) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateUpdateQuery()
      .Update(STATISTIC_TABLE_NAME)
      .Set("changed", 0)
      .Where(builder.Equal("id", id.ToString()))
      .Execute();
}

bool StatisticFacade::SetAllSynchronized() const {
  return GetQueryBuilder().CreateUpdateQuery().Update(STATISTIC_TABLE_NAME).Set("changed", 0).Execute();
}

bool StatisticFacade::ResetAll() const {
  auto scope = GetDataManager()->GetTransactionScope();
  const auto& database = GetDataManager()->GetDatabase();
  const auto& loggerRoot = GetLogger().GetLoggerRoot();
  for (const char* table : {INT_STATISTIC_TABLE_NAME, FLOAT_STATISTIC_TABLE_NAME}) {
    zarn::db::GenericQuery reset(loggerRoot, database, std::string("UPDATE ") + table + " SET value = default_value;");
    if (!reset.Execute()) return false;
  }
  if (!GetQueryBuilder().CreateUpdateQuery().Update(STATISTIC_TABLE_NAME).Set("changed", 1).Execute()) return false;
  return scope.Complete();
}

bool StatisticFacade::Delete(const common::UserStatID& id) const {
  auto scope = GetDataManager()->GetTransactionScope();
  return DeleteImpl(id) && scope.Complete();
}

bool StatisticFacade::DeleteImpl(const common::UserStatID& id) const {
  const auto& builder = GetQueryBuilder();
  for (const char* table : {INT_STATISTIC_TABLE_NAME, FLOAT_STATISTIC_TABLE_NAME, STATISTIC_TABLE_NAME}) {
    if (!builder.CreateDeleteQuery().From(table).Where(builder.Equal("id", id.ToString())).Execute()) return false;
  }
  return true;
}

bool StatisticFacade::DeleteAll() const {
  auto scope = GetDataManager()->GetTransactionScope();
  for (const char* table : {INT_STATISTIC_TABLE_NAME, FLOAT_STATISTIC_TABLE_NAME, STATISTIC_TABLE_NAME}) {
    if (!GetQueryBuilder().CreateDeleteQuery().From(table).Execute()) return false;
  }
  return scope.Complete();
}

zarn::db::SelectQuery StatisticFacade::SelectFrom(const std::string& valueTable, bool withWindow) const {
  auto query = GetQueryBuilder().CreateSelectQuery();
  query.Column("statistic.id")
      .Column("key")
      .Column("type")
      .Column("increment_only")
      .Column("value")
      .Column("default_value")
      .Column("min_value")
      .Column("max_value")
      .Column("max_change");
  if (withWindow) query.Column("window");
  query.From(valueTable).LeftJoin(STATISTIC_TABLE_NAME, "id", "id");
  return query;
}

bool StatisticFacade::FindWhere(UserStatMap& stats, const zarn::db::Criteria* criteria, bool withWindow) const {
  const auto idOf = [](const UserStat& stat) { return stat.GetID(); };
  auto ints = SelectFrom(INT_STATISTIC_TABLE_NAME, false);
  if (criteria) ints.Where(*criteria);
  if (!ints.ExecuteForMany(stats, readers_, idOf)) return false;
  auto floats = SelectFrom(FLOAT_STATISTIC_TABLE_NAME, withWindow);
  if (criteria) floats.Where(*criteria);
  return floats.ExecuteForMany(stats, readers_, idOf);
}

bool StatisticFacade::FindAll(UserStatMap& stats) const { return FindWhere(stats, nullptr, true); }

bool StatisticFacade::FindChanged(UserStatMap& stats) const {
  const auto criteria = GetQueryBuilder().Equal("changed", 1);
  return FindWhere(stats, &criteria, false);
}

bool StatisticFacade::FindUnchanged(UserStatMap& stats) const {
  const auto criteria = GetQueryBuilder().Equal("changed", 0);
  return FindWhere(stats, &criteria, false);
}

bool StatisticFacade::FindStatistic(const common::UserStatID& id, UserStat& stat) const {
  const auto criteria = GetQueryBuilder().Equal("statistic.id", id.ToString());
  for (const auto& [table, withWindow] :
       {std::pair{INT_STATISTIC_TABLE_NAME, false}, std::pair{FLOAT_STATISTIC_TABLE_NAME, true}}) {
    auto query = SelectFrom(table, withWindow);
    query.Where(criteria);
    if (query.ExecuteForUnique(stat, readers_)) return true;
  }
  return false;
}

}  // namespace tavrel::communication_service::db
