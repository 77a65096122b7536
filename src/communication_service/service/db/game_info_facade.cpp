#include "communication_service/service/db/game_info_facade.h"

#include "communication_service/service/db/column_values.h"
#include "communication_service/service/db/gameplay_database.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::communication_service::db {

const char* const GAME_INFO_TABLE_NAME = "game_info";
const char* const DATABASE_INFO_TABLE_NAME = "database_info";
const char* const KEY_COLUMN_NAME = "key";
const char* const VALUE_COLUMN_NAME = "value";

namespace {
constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;
const char* const kTimePlayedColumn = "time_played";

std::uint32_t WholeSeconds(const zarn::TimeInterval& interval) {
  return static_cast<std::uint32_t>(interval.GetMicroseconds() / kMicrosecondsPerSecond);
}
}  // namespace

GameInfoFacade::GameInfoFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager)
    : AbstractDataAccessFacade(std::move(loggerRoot), "GameInfoFacade", dataManager) {
  readers_[kTimePlayedColumn] = [](const internals::Column& column, common::GameInfo& record) {
    std::uint32_t seconds = 0;
    if (!internals::ReadUint32(column, seconds)) return zarn::db::DATABASE_OPERATION_RESULT_CODE_FAILURE;
    record.SetTimePlayed(zarn::TimeInterval(seconds * kMicrosecondsPerSecond));
    return zarn::db::DATABASE_OPERATION_RESULT_CODE_SUCCESS;
  };
}

GameInfoFacade::~GameInfoFacade() = default;

bool GameInfoFacade::Create(const common::GameInfo& gameInfo) const {
  return GetQueryBuilder()
      .CreateInsertQuery()
      .Into(GAME_INFO_TABLE_NAME)
      .Set(kTimePlayedColumn, WholeSeconds(gameInfo.GetTimePlayed()))
      .Execute();
}

bool GameInfoFacade::UpdateUserTimePlayed(const zarn::TimeInterval& timePlayed) const {
  return GetQueryBuilder()
      .CreateUpdateQuery()
      .Update(GAME_INFO_TABLE_NAME)
      .Set(kTimePlayedColumn, WholeSeconds(timePlayed))
      .Execute();
}

bool GameInfoFacade::FindGameInfo(common::GameInfo& gameInfo) const {
  auto query = GetQueryBuilder().CreateSelectQuery();
  query.All().From(GAME_INFO_TABLE_NAME);
  return query.ExecuteForUnique(gameInfo, readers_);
}

std::string DatabaseInfoFacade::DatabaseInfo::ToString() const {
  return zarn::String::Format("(key=%s, value=%s)", key.c_str(), value.c_str());
}

DatabaseInfoFacade::DatabaseInfoFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager)
    : AbstractDataAccessFacade(std::move(loggerRoot), "DatabaseInfoFacade", dataManager) {
  readers_[KEY_COLUMN_NAME] = [](const internals::Column& column, DatabaseInfo& record) {
    return internals::ResultOf(internals::ReadText(column, record.key));
  };
  readers_[VALUE_COLUMN_NAME] = [](const internals::Column& column, DatabaseInfo& record) {
    return internals::ResultOf(internals::ReadText(column, record.value));
  };
}

DatabaseInfoFacade::~DatabaseInfoFacade() = default;

bool DatabaseInfoFacade::Create(const std::string& key, const std::string& value) const {
  return GetQueryBuilder()
      .CreateInsertQuery()
      .Into(DATABASE_INFO_TABLE_NAME)
      .Set(KEY_COLUMN_NAME, key)
      .Set(VALUE_COLUMN_NAME, value)
      .Execute();
}

bool DatabaseInfoFacade::Update(const std::string& key, const std::string& value) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateUpdateQuery()
      .Update(DATABASE_INFO_TABLE_NAME)
      .Set(VALUE_COLUMN_NAME, value)
      .Where(builder.Equal(KEY_COLUMN_NAME, key))
      .Execute();
}

bool DatabaseInfoFacade::Delete(const std::string& key) const {
  const auto& builder = GetQueryBuilder();
  return builder.CreateDeleteQuery()
      .From(DATABASE_INFO_TABLE_NAME)
      .Where(builder.Equal(KEY_COLUMN_NAME, key))
      .Execute();
}

bool DatabaseInfoFacade::DeleteAll() const {
  return GetQueryBuilder().CreateDeleteQuery().From(DATABASE_INFO_TABLE_NAME).Execute();
}

std::optional<std::string> DatabaseInfoFacade::GetValue(const std::string& key) const {
  const auto& builder = GetQueryBuilder();
  auto query = builder.CreateSelectQuery();
  query.All().From(DATABASE_INFO_TABLE_NAME).Where(builder.Equal(KEY_COLUMN_NAME, key));
  DatabaseInfo info;
  if (!query.ExecuteForUnique(info, readers_)) {
    GetLogger().Warning("Missing database info entry");
    return std::nullopt;
  }
  GetLogger().Debug("Read entity: databaseInfo=%s", info.ToString().c_str());
  return info.value;
}

}  // namespace tavrel::communication_service::db
