#pragma once
// Statistics, achievements, time played and leaderboards of the running game's users through
// the local communication service: each call sends one request of sort 1 and returns; the
// outcome goes to the listener given with the call, then to every listener registered under
// the interface's type number (43 to 56).
//
//   auto gameplay = std::make_shared<tavrel::peer::GameplayZarnPbClient>(loggerRoot, connection, registry);
//   gameplay->UnlockUserAchievement(achievement, zarn_1_92_2::TimeProvider::GetInstance().GetTime(), nullptr);
//   // later: OnUnlockUserAchievementSuccess(achievement) on the registered listeners
//
// Failure reasons: 4 when leaderboard entries are not found, 5 when a score does not improve,
// 0 otherwise. Global statistics are not served by the service: that request fails at once.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/gameplay_model.h"
#include "peer/zarn_utils/listeners/listener_registry.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn {
class IZarnPbConnection;
}

namespace tavrel::common_1_92_2 {

using zarn_1_92_2::FailureReason;

class IGameplayGetUserStatsListener : public zarn_1_92_2::TypeAwareListener<43> {
public:
  virtual void OnGetUserStatsSuccess(const UserID& user, const std::shared_ptr<UserStatMap>& stats) = 0;
  virtual void OnGetUserStatsFailure(const UserID& user, FailureReason reason) = 0;
};
class IGameplayUpdateUserStatListener : public zarn_1_92_2::TypeAwareListener<44> {
public:
  virtual void OnUpdateUserStatSuccess(const UserStatID& stat) = 0;
  virtual void OnUpdateUserStatFailure(const UserStatID& stat, FailureReason reason) = 0;
};
class IGameplayDeleteUserStatsListener : public zarn_1_92_2::TypeAwareListener<45> {
public:
  virtual void OnDeleteUserStatsSuccess() = 0;
  virtual void OnDeleteUserStatsFailure(FailureReason reason) = 0;
};
class IGameplayGetGlobalStatsListener : public zarn_1_92_2::TypeAwareListener<46> {
public:
  virtual void OnGetGlobalStatsSuccess(const GlobalStatMap& stats) = 0;
  virtual void OnGetGlobalStatsFailure(FailureReason reason) = 0;
};
class IGameplayGetUserAchievementsListener : public zarn_1_92_2::TypeAwareListener<47> {
public:
  virtual void OnGetUserAchievementsSuccess(const UserID& user,
                                            const std::shared_ptr<UserAchievementsResponse>& achievements) = 0;
  virtual void OnGetUserAchievementsFailure(const UserID& user, FailureReason reason) = 0;
};
class IGameplayUnlockUserAchievementListener : public zarn_1_92_2::TypeAwareListener<49> {
public:
  virtual void OnUnlockUserAchievementSuccess(const UserAchievementID& achievement) = 0;
  virtual void OnUnlockUserAchievementFailure(const UserAchievementID& achievement, FailureReason reason) = 0;
};
class IGameplayClearUserAchievementListener : public zarn_1_92_2::TypeAwareListener<50> {
public:
  virtual void OnClearUserAchievementSuccess(const UserAchievementID& achievement) = 0;
  virtual void OnClearUserAchievementFailure(const UserAchievementID& achievement, FailureReason reason) = 0;
};
class IGameplayDeleteUserAchievementsListener : public zarn_1_92_2::TypeAwareListener<51> {
public:
  virtual void OnDeleteUserAchievementsSuccess() = 0;
  virtual void OnDeleteUserAchievementsFailure(FailureReason reason) = 0;
};
class IGameplayGetUserTimePlayedListener : public zarn_1_92_2::TypeAwareListener<52> {
public:
  virtual void OnGetUserTimePlayedSuccess(const UserID& user, const zarn_1_92_2::TimeInterval& timePlayed) = 0;
  virtual void OnGetUserTimePlayedFailure(const UserID& user, FailureReason reason) = 0;
};
class IGameplayCreateLeaderboardListener : public zarn_1_92_2::TypeAwareListener<53> {
public:
  virtual void OnCreateLeaderboardSuccess(const std::string& key, const LeaderboardDefinitionID& leaderboard) = 0;
  virtual void OnCreateLeaderboardFailure(const std::string& key, const FailureReason& reason) = 0;
};
class IGameplayGetLeaderboardsListener : public zarn_1_92_2::TypeAwareListener<54> {
public:
  virtual void OnGetLeaderboardsSuccess(const LeaderboardDefinitionMap& leaderboards) = 0;
  virtual void OnGetLeaderboardsFailure(FailureReason reason) = 0;
};
class IGameplayGetLeaderboardEntriesListener : public zarn_1_92_2::TypeAwareListener<55> {
public:
  virtual void OnGetLeaderboardEntriesSuccess(const LeaderboardDefinitionID& leaderboard, std::uint32_t totalCount,
                                              const std::vector<LeaderboardEntry>& entries) = 0;
  virtual void OnGetLeaderboardEntriesFailure(const LeaderboardDefinitionID& leaderboard, FailureReason reason) = 0;
};
class IGameplaySetLeaderboardScoreListener : public zarn_1_92_2::TypeAwareListener<56> {
public:
  virtual void OnSetLeaderboardScoreSuccess(const LeaderboardDefinitionID& leaderboard, std::int32_t score,
                                            std::uint32_t oldRank, std::uint32_t newRank,
                                            std::uint32_t leaderboardEntryTotalCount) = 0;
  virtual void OnSetLeaderboardScoreFailure(const LeaderboardDefinitionID& leaderboard, std::int32_t score,
                                            FailureReason reason) = 0;
};

class IGameplay {
public:
  virtual ~IGameplay() = default;
  virtual void GetUserStats(UserID user, std::shared_ptr<IGameplayGetUserStatsListener> listener) = 0;
  virtual void UpdateUserStat(UserStatID stat, std::int32_t value,
                              std::shared_ptr<IGameplayUpdateUserStatListener> listener) = 0;
  virtual void UpdateUserStat(UserStatID stat, float value,
                              std::shared_ptr<IGameplayUpdateUserStatListener> listener) = 0;
  virtual void DeleteUserStats(std::shared_ptr<IGameplayDeleteUserStatsListener> listener) = 0;
  virtual void GetGlobalStats(std::uint32_t days, std::shared_ptr<IGameplayGetGlobalStatsListener> listener) = 0;
  virtual void GetUserAchievements(UserID user, std::shared_ptr<IGameplayGetUserAchievementsListener> listener) = 0;
  virtual void UnlockUserAchievement(UserAchievementID achievement, zarn_1_92_2::Time time,
                                     std::shared_ptr<IGameplayUnlockUserAchievementListener> listener) = 0;
  virtual void ClearUserAchievement(UserAchievementID achievement,
                                    std::shared_ptr<IGameplayClearUserAchievementListener> listener) = 0;
  virtual void DeleteUserAchievements(std::shared_ptr<IGameplayDeleteUserAchievementsListener> listener) = 0;
  virtual void GetUserTimePlayed(UserID user, std::shared_ptr<IGameplayGetUserTimePlayedListener> listener) = 0;
  virtual void CreateLeaderboard(const std::string& key, const std::string& name,
                                 LeaderboardDefinition::SortMethod sortMethod,
                                 LeaderboardDefinition::DisplayType displayType,
                                 std::shared_ptr<IGameplayCreateLeaderboardListener> listener) = 0;
  virtual void GetLeaderboards(std::shared_ptr<IGameplayGetLeaderboardsListener> listener) = 0;
  virtual void GetLeaderboardsByKey(const std::set<std::string>& keys,
                                    std::shared_ptr<IGameplayGetLeaderboardsListener> listener) = 0;
  virtual void GetLeaderboardEntriesGlobal(LeaderboardDefinitionID leaderboard, std::uint32_t rangeStart,
                                           std::uint32_t rangeEnd,
                                           std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) = 0;
  virtual void GetLeaderboardEntriesAroundUser(LeaderboardDefinitionID leaderboard, UserID user,
                                               std::uint32_t countBefore, std::uint32_t countAfter,
                                               std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) = 0;
  virtual void GetLeaderboardEntriesForUsers(LeaderboardDefinitionID leaderboard, const std::set<UserID>& users,
                                             std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) = 0;
  virtual void SetLeaderboardScore(LeaderboardDefinitionID leaderboard, std::int32_t score, const std::string& details,
                                   bool forceUpdate,
                                   std::shared_ptr<IGameplaySetLeaderboardScoreListener> listener) = 0;
};

}  // namespace tavrel::common_1_92_2

namespace tavrel::peer {

class GameplayZarnPbClient : public common_1_92_2::IGameplay {
public:
  GameplayZarnPbClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                       std::shared_ptr<zarn::IZarnPbConnection> connection,
                       std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry);

  using UserID = common_1_92_2::UserID;
  using UserStatID = common_1_92_2::UserStatID;
  using UserAchievementID = common_1_92_2::UserAchievementID;
  using LeaderboardDefinitionID = common_1_92_2::LeaderboardDefinitionID;
  using LeaderboardDefinition = common_1_92_2::LeaderboardDefinition;

  void GetUserStats(UserID user, std::shared_ptr<common_1_92_2::IGameplayGetUserStatsListener> listener) override;
  void UpdateUserStat(UserStatID stat, std::int32_t value,
                      std::shared_ptr<common_1_92_2::IGameplayUpdateUserStatListener> listener) override;
  void UpdateUserStat(UserStatID stat, float value,
                      std::shared_ptr<common_1_92_2::IGameplayUpdateUserStatListener> listener) override;
  void DeleteUserStats(std::shared_ptr<common_1_92_2::IGameplayDeleteUserStatsListener> listener) override;
  // The service serves no global statistics: failure 0 at once, so nobody waits for an answer.
  void GetGlobalStats(std::uint32_t days,
                      std::shared_ptr<common_1_92_2::IGameplayGetGlobalStatsListener> listener) override;
  void GetUserAchievements(UserID user,
                           std::shared_ptr<common_1_92_2::IGameplayGetUserAchievementsListener> listener) override;
  // Sent in whole seconds.
  void UnlockUserAchievement(UserAchievementID achievement, zarn_1_92_2::Time time,
                             std::shared_ptr<common_1_92_2::IGameplayUnlockUserAchievementListener> listener) override;
  void ClearUserAchievement(UserAchievementID achievement,
                            std::shared_ptr<common_1_92_2::IGameplayClearUserAchievementListener> listener) override;
  void DeleteUserAchievements(
      std::shared_ptr<common_1_92_2::IGameplayDeleteUserAchievementsListener> listener) override;
  void GetUserTimePlayed(UserID user,
                         std::shared_ptr<common_1_92_2::IGameplayGetUserTimePlayedListener> listener) override;
  void CreateLeaderboard(const std::string& key, const std::string& name, LeaderboardDefinition::SortMethod sortMethod,
                         LeaderboardDefinition::DisplayType displayType,
                         std::shared_ptr<common_1_92_2::IGameplayCreateLeaderboardListener> listener) override;
  void GetLeaderboards(std::shared_ptr<common_1_92_2::IGameplayGetLeaderboardsListener> listener) override;
  void GetLeaderboardsByKey(const std::set<std::string>& keys,
                            std::shared_ptr<common_1_92_2::IGameplayGetLeaderboardsListener> listener) override;
  void GetLeaderboardEntriesGlobal(
      LeaderboardDefinitionID leaderboard, std::uint32_t rangeStart, std::uint32_t rangeEnd,
      std::shared_ptr<common_1_92_2::IGameplayGetLeaderboardEntriesListener> listener) override;
  void GetLeaderboardEntriesAroundUser(
      LeaderboardDefinitionID leaderboard, UserID user, std::uint32_t countBefore, std::uint32_t countAfter,
      std::shared_ptr<common_1_92_2::IGameplayGetLeaderboardEntriesListener> listener) override;
  void GetLeaderboardEntriesForUsers(
      LeaderboardDefinitionID leaderboard, const std::set<UserID>& users,
      std::shared_ptr<common_1_92_2::IGameplayGetLeaderboardEntriesListener> listener) override;
  void SetLeaderboardScore(LeaderboardDefinitionID leaderboard, std::int32_t score, const std::string& details,
                           bool forceUpdate,
                           std::shared_ptr<common_1_92_2::IGameplaySetLeaderboardScoreListener> listener) override;

  template <typename Interface>
  class RequestListener;

private:
  void SendUpdateUserStat(UserStatID stat, const std::string& content,
                          std::shared_ptr<common_1_92_2::IGameplayUpdateUserStatListener> listener);
  void Send(std::uint32_t type, const std::string& content,
            std::shared_ptr<zarn_1_92_2::IZarnPbResponseListener> listener);

  zarn_1_92_2::ContextLogger logger_;
  std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot_;
  std::shared_ptr<zarn::IZarnPbConnection> connection_;
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry_;
};

}  // namespace tavrel::peer
