#pragma once
// The gameplay operations of one game session. Writes (statistic values, achievement unlocks
// and clears, leaderboard scores) go to the game's "gameplay.db" first and are uploaded later;
// reads of the signed-in user's own data ask the gameplay service first, store its answer and
// fall back to the local rows when the service fails; other users' data is never stored.
//
//   auto manager = GameplayLogicManager::Create(loggerRoot, session, dataManagerFactory, gameplayClient);
//   manager->UnlockUserAchievement(id, now, listener);   // listener hears on the next main-loop pass
//
// Every result reaches the listener (which may be null) and the listeners registered for its
// interface. Failure reasons: 1 invalid argument, 4 not found, 5 no better score, 7 any other.
// Main thread only; the manager must be owned by the pointer that `Create` returns.

#include <memory>
#include <set>
#include <string>

#include "communication_service/tavrel_common/gameplay_http_client.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {
class Scheduler;
}

namespace tavrel::communication_service {

class ZarnPbSession;

namespace db {
class GameplayDataManager;
class GameplayDataManagerFactory;
}  // namespace db

class GameplayLogicManager : public common::IGameplay, public std::enable_shared_from_this<GameplayLogicManager> {
public:
  class GetUserStatsListener;
  class DeleteUserStatsListener;
  class GetUserAchievementsListener;
  class DeleteUserAchievementsListener;
  class GetUserTimePlayedListener;
  class CreateLeaderboardListener;
  class GetLeaderboardsListener;
  class GetLeaderboardsByKeyListener;
  class GetLeaderboardEntriesListener;
  class SetLeaderboardScoreListener;

  static std::shared_ptr<GameplayLogicManager> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                      ZarnPbSession* session,
                                                      std::shared_ptr<db::GameplayDataManagerFactory> factory,
                                                      std::shared_ptr<common::IGameplay> gameplayClient);
  ~GameplayLogicManager() override;

  void GetUserStats(const common::UserID& userId,
                    std::shared_ptr<common::IGameplayGetUserStatsListener> listener) override;
  void UpdateUserStat(const common::UserStatID& statId, std::int32_t value,
                      std::shared_ptr<common::IGameplayUpdateUserStatListener> listener) override;
  void UpdateUserStat(const common::UserStatID& statId, float value,
                      std::shared_ptr<common::IGameplayUpdateUserStatListener> listener) override;
  void DeleteUserStats(std::shared_ptr<common::IGameplayDeleteUserStatsListener> listener) override;
  // Throws zarn::NotImplementedError.
  void GetGlobalStats(std::uint32_t days, std::shared_ptr<common::IGameplayGetGlobalStatsListener> listener) override;
  void GetUserAchievements(const common::UserID& userId,
                           std::shared_ptr<common::IGameplayGetUserAchievementsListener> listener) override;
  void UnlockUserAchievement(const common::UserAchievementID& achievementId, const zarn::Time& unlockTime,
                             std::shared_ptr<common::IGameplayUnlockUserAchievementListener> listener) override;
  void ClearUserAchievement(const common::UserAchievementID& achievementId,
                            std::shared_ptr<common::IGameplayClearUserAchievementListener> listener) override;
  void DeleteUserAchievements(std::shared_ptr<common::IGameplayDeleteUserAchievementsListener> listener) override;
  void GetUserTimePlayed(const common::UserID& userId,
                         std::shared_ptr<common::IGameplayGetUserTimePlayedListener> listener) override;
  void CreateLeaderboard(const std::string& key, const std::string& name,
                         common::LeaderboardDefinition::SortMethod sortMethod,
                         common::LeaderboardDefinition::DisplayType displayType,
                         std::shared_ptr<common::IGameplayCreateLeaderboardListener> listener) override;
  void GetLeaderboards(std::shared_ptr<common::IGameplayGetLeaderboardsListener> listener) override;
  void GetLeaderboardsByKey(const std::set<std::string>& keys,
                            std::shared_ptr<common::IGameplayGetLeaderboardsListener> listener) override;
  void GetLeaderboardEntriesGlobal(const common::LeaderboardDefinitionID& leaderboardId, std::uint32_t rangeStart,
                                   std::uint32_t rangeEnd,
                                   std::shared_ptr<common::IGameplayGetLeaderboardEntriesListener> listener) override;
  void GetLeaderboardEntriesAroundUser(
      const common::LeaderboardDefinitionID& leaderboardId, const common::UserID& userId, std::uint32_t countBefore,
      std::uint32_t countAfter, std::shared_ptr<common::IGameplayGetLeaderboardEntriesListener> listener) override;
  void GetLeaderboardEntriesForUsers(const common::LeaderboardDefinitionID& leaderboardId,
                                     const std::set<common::UserID>& userIds,
                                     std::shared_ptr<common::IGameplayGetLeaderboardEntriesListener> listener) override;
  void SetLeaderboardScore(const common::LeaderboardDefinitionID& leaderboardId, std::int32_t score,
                           const std::string& details, bool forceUpdate,
                           std::shared_ptr<common::IGameplaySetLeaderboardScoreListener> listener) override;

private:
  GameplayLogicManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
                       std::shared_ptr<db::GameplayDataManagerFactory> factory,
                       std::shared_ptr<common::IGameplay> gameplayClient);

  // Backend values merged into the local rows are stored as synchronized; a row that fails is
  // skipped with its warning and the others stay.
  bool CreateOrUpdateUserStats(db::GameplayDataManager& dataManager, const common::UserStatMap& retrieved);
  bool CreateOrUpdateUserAchievements(db::GameplayDataManager& dataManager,
                                      const common::UserAchievementMap& retrieved);
  bool CreateOrUpdateDatabaseInfo(db::GameplayDataManager& dataManager, const std::string& key,
                                  const std::string& value);
  bool CreateOrUpdateTimePlayed(db::GameplayDataManager& dataManager, const zarn::TimeInterval& timePlayed);
  bool CreateOrUpdateLeaderboards(db::GameplayDataManager& dataManager,
                                  const common::LeaderboardDefinitionMap& retrieved, bool deleteMissing);
  bool UpdateLeaderboardScore(db::GameplayDataManager& dataManager, const common::LeaderboardDefinitionID& id,
                              std::int32_t score, const std::string& details, std::uint32_t rank,
                              std::uint32_t totalCount, bool forceUpdate, bool markChanged,
                              zarn::FailureReason& reason);
  template <typename Value>
  bool _UpdateUserStat(const common::UserStatID& statId, Value value);

  // The operation's listener call on the scheduler's next pass.
  template <typename Interface, typename... Parameters, typename... Arguments>
  void ScheduleListenerCall(std::shared_ptr<Interface> listener, void (Interface::*operation)(Parameters...),
                            Arguments... arguments);
  common::UserID GetOwnUser() const;
  bool IsSignedIn() const;
  void ScheduleSynchronization();
  bool IsRetrieved(db::GameplayDataManager& dataManager, const std::string& key) const;
  zarn::TimeInterval WithSessionTime(const zarn::TimeInterval& timePlayed) const;
  void NotifyOverlay(const common::UserAchievement& achievement, const zarn::Time& unlockTime);

  zarn::ContextLogger logger_;
  ZarnPbSession* session_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::shared_ptr<db::GameplayDataManagerFactory> factory_;
  std::shared_ptr<common::IGameplay> gameplayClient_;
};

}  // namespace tavrel::communication_service
