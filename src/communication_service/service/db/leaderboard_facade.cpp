#include "communication_service/service/db/leaderboard_facade.h"

#include <set>

#include "communication_service/service/db/column_values.h"
#include "communication_service/service/db/gameplay_database.h"

namespace tavrel::communication_service::db {

const char* const LEADERBOARD_TABLE_NAME = "leaderboard";

namespace {

using common::LeaderboardDefinition;
using Entry = LeaderboardFacade::LeaderboardEntry;
using internals::Column;
using zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
using zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;

const char* SortMethodText(LeaderboardDefinition::SortMethod value) {
  return value == LeaderboardDefinition::SORT_METHOD_ASCENDING ? "SORT_METHOD_ASCENDING" : "SORT_METHOD_DESCENDING";
}

const char* DisplayTypeText(LeaderboardDefinition::DisplayType value) {
  switch (value) {
    case LeaderboardDefinition::DISPLAY_TYPE_NUMERIC:
      return "DISPLAY_TYPE_NUMERIC";
    case LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS:
      return "DISPLAY_TYPE_TIME_SECONDS";
    default:
      return "DISPLAY_TYPE_TIME_MILLISECONDS";
  }
}

template <typename Query>
Query& SetDefinition(Query& query, const LeaderboardDefinition& definition) {
  return query.Set("key", definition.GetKey())
      .Set("name", definition.GetName())
      .Set("sort_method", SortMethodText(definition.GetSortMethod()))
      .Set("display_type", DisplayTypeText(definition.GetDisplayType()));
}

template <typename Value, typename Read, typename Setter>
auto NumberReader(Read read, Setter setter) {
  return [read, setter](const Column& column, Entry& record) {
    Value value{};
    if (!read(column, value)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    (record.*setter)(value);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

}  // namespace

LeaderboardFacade::LeaderboardFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager)
    : AbstractDataAccessFacade(std::move(loggerRoot), "LeaderboardFacade", dataManager) {
  readers_["id"] = [](const Column& column, Entry& record) {
    common::LeaderboardDefinitionID id;
    if (!internals::ReadId(column, id)) return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetLeaderboardID(id);
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["key"] = NumberReader<std::string>(internals::ReadText, &Entry::SetKey);
  readers_["name"] = NumberReader<std::string>(internals::ReadText, &Entry::SetName);
  readers_["sort_method"] = [](const Column& column, Entry& record) {
    if (column == "SORT_METHOD_ASCENDING") {
      record.SetSortMethod(LeaderboardDefinition::SORT_METHOD_ASCENDING);
    } else if (column == "SORT_METHOD_DESCENDING") {
      record.SetSortMethod(LeaderboardDefinition::SORT_METHOD_DESCENDING);
    } else {
      return DATABASE_OPERATION_RESULT_CODE_FAILURE;
    }
    return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
  readers_["display_type"] = [](const Column& column, Entry& record) {
    for (auto type : {LeaderboardDefinition::DISPLAY_TYPE_NUMERIC, LeaderboardDefinition::DISPLAY_TYPE_TIME_SECONDS,
                      LeaderboardDefinition::DISPLAY_TYPE_TIME_MILLISECONDS}) {
      if (column == DisplayTypeText(type)) {
        record.SetDisplayType(type);
        return DATABASE_OPERATION_RESULT_CODE_SUCCESS;
      }
    }
    return DATABASE_OPERATION_RESULT_CODE_FAILURE;
  };
  readers_["score"] = NumberReader<std::int32_t>(internals::ReadInt32, &Entry::SetScore);
  readers_["rank"] = NumberReader<std::uint32_t>(internals::ReadUint32, &Entry::SetRank);
  readers_["force_update"] = NumberReader<bool>(internals::ReadBool, &Entry::SetStoredWithForceUpdate);
  readers_["entry_total_count"] = NumberReader<std::uint32_t>(internals::ReadUint32, &Entry::SetEntryTotalCount);
  readers_["details"] = NumberReader<std::string>(internals::ReadText, &Entry::SetDetails);
}

LeaderboardFacade::~LeaderboardFacade() = default;

bool LeaderboardFacade::Create(const LeaderboardDefinition& definition) const {
  auto query = GetQueryBuilder().CreateInsertQuery();
  query.Into(LEADERBOARD_TABLE_NAME)
      .Set("id", definition.GetLeaderboardID().ToString())
      .Set("score", 0)
      .Set("rank", 0)
      .Set("entry_total_count", 0)
      .Set("force_update", 0)
      .Set("changed", 0)
      .Set("details", zarn::db::SqlValue::Blob(""));
  return SetDefinition(query, definition).Execute();
}

bool LeaderboardFacade::Update(const common::LeaderboardDefinitionID& id, std::int32_t score,
                               const std::string& details, std::uint32_t rank, bool forceUpdate, bool changed) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateUpdateQuery()
      .Update(LEADERBOARD_TABLE_NAME)
      .Set("score", score)
      .Set("details", zarn::db::SqlValue::Blob(details))
      .Set("rank", rank)
      .Set("force_update", forceUpdate)
      .Set("changed", changed)
      .Where(builder.Equal("id", id.ToString()))
      .Execute();
}

bool LeaderboardFacade::SetLeaderboardEntryTotalCount(const common::LeaderboardDefinitionID& id,
                                                      std::uint32_t count) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateUpdateQuery()
      .Update(LEADERBOARD_TABLE_NAME)
      .Set("entry_total_count", count)
      .Where(builder.Equal("id", id.ToString()))
      .Execute();
}

bool LeaderboardFacade::SetSynchronized(const common::LeaderboardDefinitionID& id) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateUpdateQuery()
      .Update(LEADERBOARD_TABLE_NAME)
      .Set("force_update", 0)
      .Set("changed", 0)
      .Where(builder.Equal("id", id.ToString()))
      .Execute();
}

bool LeaderboardFacade::UpdateDefinition(const LeaderboardDefinition& definition) const {
  const auto& builder = GetQueryBuilder();
  auto query = builder.CreateUpdateQuery();
  query.Update(LEADERBOARD_TABLE_NAME);
  SetDefinition(query, definition).Where(builder.Equal("id", definition.GetLeaderboardID().ToString()));
  return query.Execute();
}

bool LeaderboardFacade::Delete(const common::LeaderboardDefinitionID& id) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateDeleteQuery().From(LEADERBOARD_TABLE_NAME).Where(builder.Equal("id", id.ToString())).Execute();
}

bool LeaderboardFacade::DeleteAll() const {
  return GetQueryBuilder().CreateDeleteQuery().From(LEADERBOARD_TABLE_NAME).Execute();
}

bool LeaderboardFacade::FindLeaderboardEntry(const common::LeaderboardDefinitionID& id, LeaderboardEntry& entry) const {
  const auto& builder = GetQueryBuilder();
  auto query = builder.CreateSelectQuery();
  query.All().From(LEADERBOARD_TABLE_NAME).Where(builder.Equal("id", id.ToString()));
  return query.ExecuteForUnique(entry, readers_);
}

bool LeaderboardFacade::FindWhere(EntryMap& entries, const zarn::db::Criteria* criteria) const {
  auto query = GetQueryBuilder().CreateSelectQuery();
  query.All().From(LEADERBOARD_TABLE_NAME);
  if (criteria) query.Where(*criteria);
  return query.ExecuteForMany(entries, readers_,
                              [](const LeaderboardEntry& entry) { return entry.GetLeaderboardID(); });
}

bool LeaderboardFacade::FindDefinitionsWhere(DefinitionMap& definitions, const zarn::db::Criteria* criteria) const {
  EntryMap entries;
  if (!FindWhere(entries, criteria)) return false;
  for (const auto& [id, entry] : entries) definitions[id] = entry.GetLeaderboardDefinition();
  return true;
}

zarn::db::Criteria LeaderboardFacade::KeyIn(const KeySet& keys) const {
  return GetQueryBuilder().In("key", std::set<std::string>(keys.begin(), keys.end()));
}

bool LeaderboardFacade::FindAll(EntryMap& entries) const { return FindWhere(entries, nullptr); }

bool LeaderboardFacade::FindAll(DefinitionMap& definitions) const { return FindDefinitionsWhere(definitions, nullptr); }

bool LeaderboardFacade::FindByKey(EntryMap& entries, const KeySet& keys) const {
  const auto criteria = KeyIn(keys);
  return FindWhere(entries, &criteria);
}

bool LeaderboardFacade::FindByKey(DefinitionMap& definitions, const KeySet& keys) const {
  const auto criteria = KeyIn(keys);
  return FindDefinitionsWhere(definitions, &criteria);
}

bool LeaderboardFacade::FindChanged(EntryMap& entries) const {
  const auto criteria = GetQueryBuilder().Equal("changed", 1);
  return FindWhere(entries, &criteria);
}

bool LeaderboardFacade::FindUnchanged(EntryMap& entries) const {
  const auto criteria = GetQueryBuilder().Equal("changed", 0);
  return FindWhere(entries, &criteria);
}

}  // namespace tavrel::communication_service::db
