#pragma once
// The small tables of "gameplay.db": `game_info` holds the user's total time played in whole
// seconds (one row in use), `database_info` named facts about the cached data ("stats_retrieved",
// "achievements_retrieved", "achievements_mode", "language").
//
//   auto* info = manager->GetDatabaseInfoFacade();
//   if (!info->GetValue("stats_retrieved")) info->Create("stats_retrieved", "1");
//
// Neither opens a transaction: callers wrap several calls in their manager's scope.

#include <optional>
#include <string>

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/database/facade/abstract_data_access_facade.h"
#include "communication_service/zarn_utils/database/query/abstract_query.h"

namespace tavrel::communication_service::db {

class GameplayDataManager;

extern const char* const GAME_INFO_TABLE_NAME;
extern const char* const DATABASE_INFO_TABLE_NAME;
extern const char* const KEY_COLUMN_NAME;
extern const char* const VALUE_COLUMN_NAME;

class GameInfoFacade : public zarn::db::AbstractDataAccessFacade {
public:
  GameInfoFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager);
  ~GameInfoFacade() override;

  bool Create(const common::GameInfo& gameInfo) const;
  // Sets every row; true also when there is none.
  bool UpdateUserTimePlayed(const zarn::TimeInterval& timePlayed) const;
  // The first row; false, with `gameInfo` unchanged, when there is none.
  bool FindGameInfo(common::GameInfo& gameInfo) const;

private:
  zarn::db::ColumnReaderRegistry<common::GameInfo> readers_;
};

class DatabaseInfoFacade : public zarn::db::AbstractDataAccessFacade {
public:
  struct DatabaseInfo {
    virtual ~DatabaseInfo() = default;
    // "(key=%s, value=%s)".
    virtual std::string ToString() const;
    std::string key;
    std::string value;
  };

  DatabaseInfoFacade(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, GameplayDataManager* dataManager);
  ~DatabaseInfoFacade() override;

  // False when the key exists.
  bool Create(const std::string& key, const std::string& value) const;
  // True also when no row has the key.
  bool Update(const std::string& key, const std::string& value) const;
  bool Delete(const std::string& key) const;
  bool DeleteAll() const;
  // Empty, with the warning "Missing database info entry", when there is no such row.
  std::optional<std::string> GetValue(const std::string& key) const;

private:
  zarn::db::ColumnReaderRegistry<DatabaseInfo> readers_;
};

}  // namespace tavrel::communication_service::db
