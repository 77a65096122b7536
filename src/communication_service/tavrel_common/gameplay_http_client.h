#pragma once
// `GameplayHttpClient`: the service's client of the backend gameplay service (statistics,
// achievements, time played, leaderboards) behind the `IGameplay` interface. Each operation
// sends one request below "/clients/<client id>" and reports its outcome once, first to the
// listener passed to it (when not null), then to every listener of the same interface in the
// listener registry.
//
//   auto gameplay = std::make_shared<tavrel::common::GameplayHttpClient>(loggerRoot, authenticatedClient,
//       endpoints->GetGameplayWebApiEndpoint(), registry, std::make_shared<StaticUserIdentityProvider>(me),
//       clientId, "en-US");
//   gameplay->UnlockUserAchievement(achievementId, unlockTime, listener);   // POST .../users/<me>/achievements/<id>
//
// Writes (statistic updates, unlocks, clears, scores) are never resent by the HTTP layer. The
// client keeps nothing between calls; outcomes reach listeners on the main thread. A client id
// that would change the resource path is refused (the failure operation with reason 0).

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/tavrel_common/json_converters.h"
#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/url.h"
#include "communication_service/zarn_utils/time/time.h"

namespace tavrel::common {

class IUserIdentityProvider;

using SharedUserStatMap = std::shared_ptr<UserStatMap>;

class IGameplayGetUserStatsListener : public zarn::TypeAwareListener<43> {
public:
  virtual void OnGetUserStatsSuccess(const UserID& userId, const SharedUserStatMap& stats) = 0;
  virtual void OnGetUserStatsFailure(const UserID& userId, zarn::FailureReason reason) = 0;
};

class IGameplayUpdateUserStatListener : public zarn::TypeAwareListener<44> {
public:
  virtual void OnUpdateUserStatSuccess(const UserStatID& statId) = 0;
  virtual void OnUpdateUserStatFailure(const UserStatID& statId, zarn::FailureReason reason) = 0;
};

class IGameplayDeleteUserStatsListener : public zarn::TypeAwareListener<45> {
public:
  virtual void OnDeleteUserStatsSuccess() = 0;
  virtual void OnDeleteUserStatsFailure(zarn::FailureReason reason) = 0;
};

class IGameplayGetGlobalStatsListener : public zarn::TypeAwareListener<46> {
public:
  virtual void OnGetGlobalStatsSuccess(const GlobalStatMap& stats) = 0;
  virtual void OnGetGlobalStatsFailure(zarn::FailureReason reason) = 0;
};

class IGameplayGetUserAchievementsListener : public zarn::TypeAwareListener<47> {
public:
  virtual void OnGetUserAchievementsSuccess(const UserID& userId,
                                            const std::shared_ptr<UserAchievementsResponse>& achievements) = 0;
  virtual void OnGetUserAchievementsFailure(const UserID& userId, zarn::FailureReason reason) = 0;
};

class IGameplayUnlockUserAchievementListener : public zarn::TypeAwareListener<49> {
public:
  virtual void OnUnlockUserAchievementSuccess(const UserAchievementID& achievementId) = 0;
  virtual void OnUnlockUserAchievementFailure(const UserAchievementID& achievementId, zarn::FailureReason reason) = 0;
};

class IGameplayClearUserAchievementListener : public zarn::TypeAwareListener<50> {
public:
  virtual void OnClearUserAchievementSuccess(const UserAchievementID& achievementId) = 0;
  virtual void OnClearUserAchievementFailure(const UserAchievementID& achievementId, zarn::FailureReason reason) = 0;
};

class IGameplayDeleteUserAchievementsListener : public zarn::TypeAwareListener<51> {
public:
  virtual void OnDeleteUserAchievementsSuccess() = 0;
  virtual void OnDeleteUserAchievementsFailure(zarn::FailureReason reason) = 0;
};

class IGameplayGetUserTimePlayedListener : public zarn::TypeAwareListener<52> {
public:
  virtual void OnGetUserTimePlayedSuccess(const UserID& userId, const zarn::TimeInterval& timePlayed) = 0;
  virtual void OnGetUserTimePlayedFailure(const UserID& userId, zarn::FailureReason reason) = 0;
};

class IGameplayCreateLeaderboardListener : public zarn::TypeAwareListener<53> {
public:
  virtual void OnCreateLeaderboardSuccess(const std::string& key, const LeaderboardDefinitionID& leaderboardId) = 0;
  virtual void OnCreateLeaderboardFailure(const std::string& key, const zarn::FailureReason& reason) = 0;
};

class IGameplayGetLeaderboardsListener : public zarn::TypeAwareListener<54> {
public:
  virtual void OnGetLeaderboardsSuccess(const LeaderboardDefinitionMap& leaderboards) = 0;
  virtual void OnGetLeaderboardsFailure(zarn::FailureReason reason) = 0;
};

class IGameplayGetLeaderboardEntriesListener : public zarn::TypeAwareListener<55> {
public:
  virtual void OnGetLeaderboardEntriesSuccess(const LeaderboardDefinitionID& leaderboardId,
                                              std::uint32_t totalEntryCount, const LeaderboardEntries& entries) = 0;
  virtual void OnGetLeaderboardEntriesFailure(const LeaderboardDefinitionID& leaderboardId,
                                              zarn::FailureReason reason) = 0;
};

class IGameplaySetLeaderboardScoreListener : public zarn::TypeAwareListener<56> {
public:
  virtual void OnSetLeaderboardScoreSuccess(const LeaderboardDefinitionID& leaderboardId, std::int32_t score,
                                            std::uint32_t oldRank, std::uint32_t newRank,
                                            std::uint32_t totalEntryCount) = 0;
  virtual void OnSetLeaderboardScoreFailure(const LeaderboardDefinitionID& leaderboardId, std::int32_t score,
                                            zarn::FailureReason reason) = 0;
};

class IGameplay {
public:
  virtual ~IGameplay() = default;
  virtual void GetUserStats(const UserID& userId, std::shared_ptr<IGameplayGetUserStatsListener> listener) = 0;
  virtual void UpdateUserStat(const UserStatID& statId, std::int32_t value,
                              std::shared_ptr<IGameplayUpdateUserStatListener> listener) = 0;
  virtual void UpdateUserStat(const UserStatID& statId, float value,
                              std::shared_ptr<IGameplayUpdateUserStatListener> listener) = 0;
  virtual void DeleteUserStats(std::shared_ptr<IGameplayDeleteUserStatsListener> listener) = 0;
  virtual void GetGlobalStats(std::uint32_t days, std::shared_ptr<IGameplayGetGlobalStatsListener> listener) = 0;
  virtual void GetUserAchievements(const UserID& userId,
                                   std::shared_ptr<IGameplayGetUserAchievementsListener> listener) = 0;
  virtual void UnlockUserAchievement(const UserAchievementID& achievementId, const zarn::Time& unlockTime,
                                     std::shared_ptr<IGameplayUnlockUserAchievementListener> listener) = 0;
  virtual void ClearUserAchievement(const UserAchievementID& achievementId,
                                    std::shared_ptr<IGameplayClearUserAchievementListener> listener) = 0;
  virtual void DeleteUserAchievements(std::shared_ptr<IGameplayDeleteUserAchievementsListener> listener) = 0;
  virtual void GetUserTimePlayed(const UserID& userId,
                                 std::shared_ptr<IGameplayGetUserTimePlayedListener> listener) = 0;
  virtual void CreateLeaderboard(const std::string& key, const std::string& name,
                                 LeaderboardDefinition::SortMethod sortMethod,
                                 LeaderboardDefinition::DisplayType displayType,
                                 std::shared_ptr<IGameplayCreateLeaderboardListener> listener) = 0;
  virtual void GetLeaderboards(std::shared_ptr<IGameplayGetLeaderboardsListener> listener) = 0;
  virtual void GetLeaderboardsByKey(const std::set<std::string>& keys,
                                    std::shared_ptr<IGameplayGetLeaderboardsListener> listener) = 0;
  virtual void GetLeaderboardEntriesGlobal(const LeaderboardDefinitionID& leaderboardId, std::uint32_t rangeStart,
                                           std::uint32_t rangeEnd,
                                           std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) = 0;
  virtual void GetLeaderboardEntriesAroundUser(const LeaderboardDefinitionID& leaderboardId, const UserID& userId,
                                               std::uint32_t countBefore, std::uint32_t countAfter,
                                               std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) = 0;
  virtual void GetLeaderboardEntriesForUsers(const LeaderboardDefinitionID& leaderboardId,
                                             const std::set<UserID>& userIds,
                                             std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) = 0;
  virtual void SetLeaderboardScore(const LeaderboardDefinitionID& leaderboardId, std::int32_t score,
                                   const std::string& details, bool forceUpdate,
                                   std::shared_ptr<IGameplaySetLeaderboardScoreListener> listener) = 0;
};

class GameplayHttpClient : public IGameplay {
public:
  class GetUserStatsListener;
  class UpdateUserStatListener;
  class DeleteUserStatsListener;
  class GetGlobalStatsListener;
  class GetUserAchievementsListener;
  class UnlockUserAchievementListener;
  class ClearUserAchievementListener;
  class DeleteUserAchievementsListener;
  class GetUserTimePlayedListener;
  class CreateLeaderboardListener;
  class GetLeaderboardsListener;
  class GetLeaderboardEntriesListener;
  class SetLeaderboardScoreListener;

  GameplayHttpClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::IHttpClient> httpClient,
                     const zarn::ServiceEndpoint& endpoint, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                     std::shared_ptr<IUserIdentityProvider> userIdentityProvider, std::string clientId,
                     std::string language);

  void GetUserStats(const UserID& userId, std::shared_ptr<IGameplayGetUserStatsListener> listener) override;
  void UpdateUserStat(const UserStatID& statId, std::int32_t value,
                      std::shared_ptr<IGameplayUpdateUserStatListener> listener) override;
  void UpdateUserStat(const UserStatID& statId, float value,
                      std::shared_ptr<IGameplayUpdateUserStatListener> listener) override;
  void DeleteUserStats(std::shared_ptr<IGameplayDeleteUserStatsListener> listener) override;
  // `days` is logged only: the request carries no time window.
  void GetGlobalStats(std::uint32_t days, std::shared_ptr<IGameplayGetGlobalStatsListener> listener) override;
  void GetUserAchievements(const UserID& userId,
                           std::shared_ptr<IGameplayGetUserAchievementsListener> listener) override;
  // Throws zarn::RuntimeError, sending nothing, for a time that has no calendar form.
  void UnlockUserAchievement(const UserAchievementID& achievementId, const zarn::Time& unlockTime,
                             std::shared_ptr<IGameplayUnlockUserAchievementListener> listener) override;
  void ClearUserAchievement(const UserAchievementID& achievementId,
                            std::shared_ptr<IGameplayClearUserAchievementListener> listener) override;
  void DeleteUserAchievements(std::shared_ptr<IGameplayDeleteUserAchievementsListener> listener) override;
  void GetUserTimePlayed(const UserID& userId, std::shared_ptr<IGameplayGetUserTimePlayedListener> listener) override;
  void CreateLeaderboard(const std::string& key, const std::string& name, LeaderboardDefinition::SortMethod sortMethod,
                         LeaderboardDefinition::DisplayType displayType,
                         std::shared_ptr<IGameplayCreateLeaderboardListener> listener) override;
  void GetLeaderboards(std::shared_ptr<IGameplayGetLeaderboardsListener> listener) override;
  void GetLeaderboardsByKey(const std::set<std::string>& keys,
                            std::shared_ptr<IGameplayGetLeaderboardsListener> listener) override;
  void GetLeaderboardEntriesGlobal(const LeaderboardDefinitionID& leaderboardId, std::uint32_t rangeStart,
                                   std::uint32_t rangeEnd,
                                   std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) override;
  void GetLeaderboardEntriesAroundUser(const LeaderboardDefinitionID& leaderboardId, const UserID& userId,
                                       std::uint32_t countBefore, std::uint32_t countAfter,
                                       std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) override;
  void GetLeaderboardEntriesForUsers(const LeaderboardDefinitionID& leaderboardId, const std::set<UserID>& userIds,
                                     std::shared_ptr<IGameplayGetLeaderboardEntriesListener> listener) override;
  void SetLeaderboardScore(const LeaderboardDefinitionID& leaderboardId, std::int32_t score, const std::string& details,
                           bool forceUpdate, std::shared_ptr<IGameplaySetLeaderboardScoreListener> listener) override;

private:
  // "/clients/<client id>" followed by the given parts.
  zarn::ResourceStringBuilder ClientResource() const;
  zarn::ResourceStringBuilder MyResource() const;
  void SendRequest(zarn::HttpRequest& request, std::shared_ptr<zarn::IHttpClient::IResponseListener> listener);

  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::IHttpClient> httpClient_;
  zarn::ServiceEndpoint endpoint_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::shared_ptr<IUserIdentityProvider> userIdentityProvider_;
  std::string clientId_;
  std::string language_;
};

}  // namespace tavrel::common
