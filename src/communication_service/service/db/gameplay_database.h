#pragma once
// "gameplay.db": one game's statistics, achievements, leaderboards, time played and cached
// facts for one user. The scripts provider brings a file to the newest schema; the factory
// hands every gameplay operation a data manager of its own, whose facades read and write the
// tables inside the manager's transaction scopes.
//
//   zarn::db::DatabaseFactory opener(loggerRoot, GameplayDatabaseScriptsProvider::GetInstance());
//   auto factory = std::make_shared<GameplayDataManagerFactory>(loggerRoot, opener.GetDatabase(path));
//   auto manager = factory->GetGameplayDataManager();
//   auto scope = manager->GetTransactionScope();
//   manager->GetAchievementFacade()->SetSynchronized(id);
//   scope.Complete();
//
// Main thread only.

#include <memory>

#include "communication_service/zarn_utils/database/database_scripts.h"
#include "communication_service/zarn_utils/database/transaction.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn::db {
class Database;
}

namespace tavrel::communication_service::db {

class AchievementFacade;
class DatabaseInfoFacade;
class GameInfoFacade;
class LeaderboardFacade;
class StatisticFacade;

// The seven schema versions of "gameplay.db".
class GameplayDatabaseScriptsProvider : public zarn::db::AbstractDatabaseScriptsProvider {
public:
  static GameplayDatabaseScriptsProvider& GetInstance();

protected:
  void Init() override;

private:
  GameplayDatabaseScriptsProvider();
};

class GameplayDataManager : public zarn::db::DataManager {
public:
  GameplayDataManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::db::Database> database);
  ~GameplayDataManager() override;

  // Created on first use; valid while the manager lives.
  AchievementFacade* GetAchievementFacade();
  StatisticFacade* GetStatisticFacade();
  LeaderboardFacade* GetLeaderboardFacade();
  GameInfoFacade* GetGameInfoFacade();
  DatabaseInfoFacade* GetDatabaseInfoFacade();

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::unique_ptr<AchievementFacade> achievementFacade_;
  std::unique_ptr<StatisticFacade> statisticFacade_;
  std::unique_ptr<LeaderboardFacade> leaderboardFacade_;
  std::unique_ptr<GameInfoFacade> gameInfoFacade_;
  std::unique_ptr<DatabaseInfoFacade> databaseInfoFacade_;
};

class GameplayDataManagerFactory {
public:
  GameplayDataManagerFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             std::shared_ptr<zarn::db::Database> database);

  // A new manager on every call.
  std::shared_ptr<GameplayDataManager> GetGameplayDataManager() const;
  const std::shared_ptr<zarn::db::Database>& GetDatabase() const { return database_; }

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::db::Database> database_;
};

}  // namespace tavrel::communication_service::db
