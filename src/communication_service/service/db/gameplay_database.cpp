#include "communication_service/service/db/gameplay_database.h"

#include <string>

#include "communication_service/service/db/achievement_facade.h"
#include "communication_service/service/db/game_info_facade.h"
#include "communication_service/service/db/leaderboard_facade.h"
#include "communication_service/service/db/statistic_facade.h"

namespace tavrel::communication_service::db {

namespace {

const std::string kLeaderboardColumnsV1 =
    "`id` INTEGER PRIMARY KEY NOT NULL,"
    "`key` TEXT UNIQUE NOT NULL,"
    "`name` TEXT NOT NULL,"
    "`sort_method` TEXT CHECK ( sort_method IN ( 'SORT_METHOD_ASCENDING', 'SORT_METHOD_DESCENDING' ) ) NOT NULL,"
    "`display_type` TEXT CHECK ( display_type IN ( 'DISPLAY_TYPE_NUMERIC', 'DISPLAY_TYPE_TIME_SECONDS', "
    "'DISPLAY_TYPE_TIME_MILLISECONDS' ) ) NOT NULL,"
    "`score` INTEGER NOT NULL DEFAULT 0,"
    "`rank` INTEGER NOT NULL DEFAULT 0,"
    "`force_update` INTEGER CHECK ( force_update IN ( 0, 1 ) ) NOT NULL DEFAULT 0,"
    "`changed` INTEGER CHECK ( changed IN ( 0, 1 ) ) NOT NULL";

const std::string kAchievementColumnsV1 =
    "`id` INTEGER PRIMARY KEY NOT NULL,"
    "`key` TEXT UNIQUE NOT NULL,"
    "`name` TEXT NOT NULL,"
    "`description` TEXT NOT NULL,"
    "`visible_while_locked` INTEGER CHECK ( visible_while_locked IN ( 0, 1 ) ) NOT NULL,"
    "`unlock_time` TEXT,"
    "`image_url_locked` TEXT NOT NULL,"
    "`image_url_unlocked` TEXT NOT NULL,"
    "`changed` INTEGER CHECK ( changed IN ( 0, 1 ) ) NOT NULL";

const std::string kStatisticColumns =
    "`id` INTEGER PRIMARY KEY NOT NULL,"
    "`key` TEXT UNIQUE NOT NULL,"
    "`type` TEXT CHECK ( type IN ( 'INT', 'FLOAT', 'AVGRATE' ) ) NOT NULL,"
    "`increment_only` INTEGER CHECK ( increment_only IN ( 0, 1 ) ) NOT NULL,"
    "`changed` INTEGER CHECK ( changed IN ( 0, 1 ) ) NOT NULL";

const std::string kIntStatisticColumnsV1 =
    "`id` INTEGER REFERENCES statistic ( id ) NOT NULL,"
    "`value` INTEGER NOT NULL DEFAULT 0,"
    "`default_value` INTEGER NOT NULL DEFAULT 0,"
    "`min_value` INTEGER NOT NULL,"
    "`max_value` INTEGER NOT NULL,"
    "`max_change` INTEGER NOT NULL";

const std::string kFloatStatisticColumnsV1 =
    "`id` INTEGER REFERENCES statistic ( id ) NOT NULL,"
    "`value` REAL NOT NULL DEFAULT 0,"
    "`default_value` REAL NOT NULL DEFAULT 0,"
    "`min_value` REAL NOT NULL,"
    "`max_value` REAL NOT NULL,"
    "`max_change` REAL NOT NULL,"
    "`window` REAL DEFAULT NULL";

const std::string kIntStatisticColumnsV5 =
    "`id` INTEGER REFERENCES statistic ( id ) NOT NULL,"
    "`value` INTEGER NOT NULL DEFAULT 0,"
    "`default_value` INTEGER NOT NULL DEFAULT 0,"
    "`min_value` INTEGER,"
    "`max_value` INTEGER,"
    "`max_change` INTEGER";

const std::string kFloatStatisticColumnsV5 =
    "`id` INTEGER REFERENCES statistic ( id ) NOT NULL,"
    "`value` REAL NOT NULL DEFAULT 0,"
    "`default_value` REAL NOT NULL DEFAULT 0,"
    "`min_value` REAL,"
    "`max_value` REAL,"
    "`max_change` REAL,"
    "`window` REAL DEFAULT NULL";

std::string GameplayScriptVersion1() {
  return "PRAGMA foreign_keys = 1;"
         "CREATE TABLE IF NOT EXISTS `leaderboard` (" +
         kLeaderboardColumnsV1 + ");CREATE TABLE IF NOT EXISTS `achievement` (" + kAchievementColumnsV1 +
         ");CREATE TABLE IF NOT EXISTS `statistic` (" + kStatisticColumns +
         ");CREATE TABLE IF NOT EXISTS `int_statistic` (" + kIntStatisticColumnsV1 +
         ");CREATE TABLE IF NOT EXISTS `float_statistic` (" + kFloatStatisticColumnsV1 +
         ");"
         "CREATE INDEX IF NOT EXISTS `is_leaderboard_score_changed` on leaderboard (changed);"
         "CREATE INDEX IF NOT EXISTS `is_achievement_changed` ON achievement (changed);"
         "CREATE INDEX IF NOT EXISTS `is_statistic_changed` ON statistic (changed);";
}

std::string GameplayScriptVersion5() {
  return "CREATE TABLE int_statistic_backup ("
         "`id` INTEGER REFERENCES statistic ( id ) NOT NULL,"
         "`value` INTEGER NOT NULL DEFAULT 0"
         ");"
         "CREATE TABLE `float_statistic_backup` ("
         "`id` INTEGER REFERENCES statistic ( id ) NOT NULL,"
         "`value` REAL NOT NULL DEFAULT 0,"
         "`window` REAL DEFAULT NULL"
         ");"
         "INSERT INTO int_statistic_backup SELECT id, value FROM int_statistic;"
         "INSERT INTO float_statistic_backup SELECT id, value, window FROM float_statistic;"
         "DROP TABLE int_statistic;"
         "DROP TABLE float_statistic;"
         "CREATE TABLE `int_statistic` (" +
         kIntStatisticColumnsV5 + ");CREATE TABLE IF NOT EXISTS `float_statistic` (" + kFloatStatisticColumnsV5 +
         ");"
         "INSERT INTO int_statistic(id, value) SELECT id, value FROM int_statistic_backup;"
         "INSERT INTO float_statistic(id, value, window) SELECT id, value, window FROM float_statistic_backup;"
         "DROP TABLE int_statistic_backup;"
         "DROP TABLE float_statistic_backup;";
}

}  // namespace

GameplayDatabaseScriptsProvider::GameplayDatabaseScriptsProvider() { Init(); }

GameplayDatabaseScriptsProvider& GameplayDatabaseScriptsProvider::GetInstance() {
  static GameplayDatabaseScriptsProvider instance;
  return instance;
}

void GameplayDatabaseScriptsProvider::Init() {
  auto& scripts = GetScripts();
  scripts.AddScript(GameplayScriptVersion1());
  scripts.AddScript("ALTER TABLE `leaderboard` ADD COLUMN entry_total_count INTEGER NOT NULL DEFAULT 0;");
  scripts.AddScript("ALTER TABLE `leaderboard` ADD COLUMN details TEXT NOT NULL DEFAULT \"\";");
  scripts.AddScript("CREATE TABLE IF NOT EXISTS `game_info` (`time_played` INTEGER NOT NULL);");
  scripts.AddScript(GameplayScriptVersion5());
  scripts.AddScript(
      "CREATE TABLE IF NOT EXISTS `database_info` (`key` TEXT PRIMARY KEY NOT NULL,`value` TEXT NOT NULL);");
  scripts.AddScript(
      "ALTER TABLE `achievement` ADD COLUMN rarity REAL NOT NULL DEFAULT 0.0;"
      "ALTER TABLE `achievement` ADD COLUMN rarity_level_description TEXT NOT NULL DEFAULT \"\";"
      "ALTER TABLE `achievement` ADD COLUMN rarity_level_slug TEXT NOT NULL DEFAULT \"\";");
  RetrieveNewestDatabaseVersion();
}

GameplayDataManager::GameplayDataManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                         std::shared_ptr<zarn::db::Database> database)
    : DataManager(loggerRoot, std::move(database)), loggerRoot_(std::move(loggerRoot)) {}

GameplayDataManager::~GameplayDataManager() {
  achievementFacade_.reset();
  statisticFacade_.reset();
  leaderboardFacade_.reset();
  gameInfoFacade_.reset();
  databaseInfoFacade_.reset();
}

AchievementFacade* GameplayDataManager::GetAchievementFacade() {
  if (!achievementFacade_) achievementFacade_ = std::make_unique<AchievementFacade>(loggerRoot_, this);
  return achievementFacade_.get();
}

StatisticFacade* GameplayDataManager::GetStatisticFacade() {
  if (!statisticFacade_) statisticFacade_ = std::make_unique<StatisticFacade>(loggerRoot_, this);
  return statisticFacade_.get();
}

LeaderboardFacade* GameplayDataManager::GetLeaderboardFacade() {
  if (!leaderboardFacade_) leaderboardFacade_ = std::make_unique<LeaderboardFacade>(loggerRoot_, this);
  return leaderboardFacade_.get();
}

GameInfoFacade* GameplayDataManager::GetGameInfoFacade() {
  if (!gameInfoFacade_) gameInfoFacade_ = std::make_unique<GameInfoFacade>(loggerRoot_, this);
  return gameInfoFacade_.get();
}

DatabaseInfoFacade* GameplayDataManager::GetDatabaseInfoFacade() {
  if (!databaseInfoFacade_) databaseInfoFacade_ = std::make_unique<DatabaseInfoFacade>(loggerRoot_, this);
  return databaseInfoFacade_.get();
}

GameplayDataManagerFactory::GameplayDataManagerFactory(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                       std::shared_ptr<zarn::db::Database> database)
    : logger_("GameplayDataManagerFactory", std::move(loggerRoot)), database_(std::move(database)) {}

std::shared_ptr<GameplayDataManager> GameplayDataManagerFactory::GetGameplayDataManager() const {
  return std::make_shared<GameplayDataManager>(logger_.GetLoggerRoot(), database_);
}

}  // namespace tavrel::communication_service::db
