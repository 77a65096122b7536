#include "communication_service/service/gameplay/gameplay_logic_manager.h"

#include <cmath>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/db/achievement_facade.h"
#include "communication_service/service/db/game_info_facade.h"
#include "communication_service/service/db/gameplay_database.h"
#include "communication_service/service/db/leaderboard_facade.h"
#include "communication_service/service/db/statistic_facade.h"
#include "communication_service/service/game_session_manager.h"
#include "communication_service/service/gameplay/local_storage_synchronizer.h"
#include "communication_service/service/gameplay/stat_values.h"
#include "communication_service/service/overlay_link.h"
#include "communication_service/service/zarn_pb_session.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/database/query/generic_query.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/listeners/listener_caller_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"

namespace tavrel::communication_service {

namespace {

using common::StatValueType;
using common::UserStat;
using zarn::FailureReason;

constexpr auto kInvalidArgument = static_cast<FailureReason>(1);
constexpr auto kNotFound = FailureReason::NOT_FOUND;
constexpr auto kNoBetterScore = FailureReason::PRECONDITION_FAILED;
constexpr auto kFailure = static_cast<FailureReason>(7);

const char* const kStatsRetrieved = "stats_retrieved";
const char* const kAchievementsRetrieved = "achievements_retrieved";
const char* const kAchievementsMode = "achievements_mode";
const char* const kLanguage = "language";

// Definition equality: limits present on either side never compare equal.
bool SameStatDefinition(const UserStat& left, const UserStat& right) {
  if (left.GetID() != right.GetID() || left.GetKey() != right.GetKey() || left.GetValueType() != right.GetValueType() ||
      left.IsIncrementOnly() != right.IsIncrementOnly()) {
    return false;
  }
  if (left.GetValueType() == StatValueType::AVGRATE && left.GetWindow() != right.GetWindow()) return false;
  const auto noLimits = [](const auto& limits) { return !limits.minValue && !limits.maxValue && !limits.maxChange; };
  if (left.GetValueType() == StatValueType::INT) {
    return left.GetIntLimits().defaultValue == right.GetIntLimits().defaultValue && noLimits(left.GetIntLimits()) &&
           noLimits(right.GetIntLimits());
  }
  return left.GetFloatLimits().defaultValue == right.GetFloatLimits().defaultValue && noLimits(left.GetFloatLimits()) &&
         noLimits(right.GetFloatLimits());
}

// Whether the retrieved limits overrule a local value.
template <typename Number>
bool RetrievedValueWins(Number local, Number retrieved, const UserStat::Limits<Number>& limits, bool incrementOnly) {
  return (limits.minValue && local < *limits.minValue) || (limits.maxValue && local > *limits.maxValue) ||
         (incrementOnly && local < retrieved);
}

// One row of a merge: its statements land together or not at all, and a failed row leaves the
// surrounding transaction usable.
class RowSavepoint {
public:
  explicit RowSavepoint(db::GameplayDataManager& dataManager)
      : loggerRoot_(dataManager.GetDatabase()->GetLoggerRoot()), database_(dataManager.GetDatabase()) {
    Run("SAVEPOINT merge_row;");
  }
  ~RowSavepoint() {
    if (!released_) Run("ROLLBACK TO merge_row;");
    Run("RELEASE merge_row;");
  }
  RowSavepoint(const RowSavepoint&) = delete;
  RowSavepoint& operator=(const RowSavepoint&) = delete;

  bool Keep(bool success) {
    released_ = success;
    return success;
  }

private:
  void Run(const char* sql) const { zarn::db::GenericQuery(loggerRoot_, database_, sql).Execute(); }

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::shared_ptr<zarn::db::Database> database_;
  bool released_ = false;
};

}  // namespace

// The common ground of the backend listeners: a weak manager and the callers of the listener.
template <typename Interface>
class BackendListenerBase : public Interface {
public:
  BackendListenerBase(const std::string& name, const std::shared_ptr<GameplayLogicManager>& manager,
                      std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                      std::shared_ptr<zarn::GenericListenerRegistry> registry, std::shared_ptr<Interface> listener)
      : logger_(name, std::move(loggerRoot)), manager_(manager), caller_(std::move(registry), std::move(listener)) {}

protected:
  zarn::ContextLogger logger_;
  std::weak_ptr<GameplayLogicManager> manager_;
  zarn::ListenerCaller<Interface> caller_;
};

class GameplayLogicManager::GetUserStatsListener : public BackendListenerBase<common::IGameplayGetUserStatsListener> {
public:
  using BackendListenerBase::BackendListenerBase;

  void OnGetUserStatsSuccess(const common::UserID& userId, const common::SharedUserStatMap& stats) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    auto answer = stats;
    const auto own = manager->GetOwnUser();
    if (userId == own) {
      const auto dataManager = manager->factory_->GetGameplayDataManager();
      auto scope = dataManager->GetTransactionScope();
      logger_.Debug("Updating local storage with retrieved user stats of own user");
      if (manager->CreateOrUpdateUserStats(*dataManager, *stats)) {
        auto stored = std::make_shared<common::UserStatMap>();
        if (dataManager->GetStatisticFacade()->FindAll(*stored)) {
          answer = stored;
        } else {
          logger_.Error("Unable to retrieve stored stats");
        }
        if (!manager->IsRetrieved(*dataManager, kStatsRetrieved)) {
          logger_.Debug("First time stats retrieved");
          dataManager->GetDatabaseInfoFacade()->Create(kStatsRetrieved, "1");
        }
        scope.Complete();
      }
    } else {
      logger_.Debug("Not updating local storage with stats retrieved for different user: user=%s, ownUser=%s",
                    userId.ToString().c_str(), own.ToString().c_str());
    }
    caller_.CallListeners(&common::IGameplayGetUserStatsListener::OnGetUserStatsSuccess, userId, answer);
  }

  void OnGetUserStatsFailure(const common::UserID& userId, FailureReason) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto fail = [&] {
      caller_.CallListeners(&common::IGameplayGetUserStatsListener::OnGetUserStatsFailure, userId, kFailure);
    };
    if (userId != manager->GetOwnUser()) {
      logger_.Warning("Failed to get user stats; not own user, so not reading from local storage");
      return fail();
    }
    const auto dataManager = manager->factory_->GetGameplayDataManager();
    if (!manager->IsRetrieved(*dataManager, kStatsRetrieved)) {
      logger_.Debug("Failed to get user stats; and stats did not retrieved before");
      return fail();
    }
    logger_.Debug("Failed to get user stats; but reading from local storage");
    auto stored = std::make_shared<common::UserStatMap>();
    if (!dataManager->GetStatisticFacade()->FindAll(*stored)) {
      logger_.Error("Failed to read user stats from local storage");
      return fail();
    }
    caller_.CallListeners(&common::IGameplayGetUserStatsListener::OnGetUserStatsSuccess, userId, stored);
  }
};

class GameplayLogicManager::DeleteUserStatsListener
    : public BackendListenerBase<common::IGameplayDeleteUserStatsListener> {
public:
  using BackendListenerBase::BackendListenerBase;

  void OnDeleteUserStatsSuccess() override {
    const auto manager = manager_.lock();
    if (!manager) return;
    if (!manager->factory_->GetGameplayDataManager()->GetStatisticFacade()->SetAllSynchronized()) {
      logger_.Error("Failed to set user stats as synchronized; ignoring the fact");
    }
    caller_.CallListeners(&common::IGameplayDeleteUserStatsListener::OnDeleteUserStatsSuccess);
  }
  // The local reset stands and goes out with the next synchronization.
  void OnDeleteUserStatsFailure(FailureReason) override {
    if (!manager_.lock()) return;
    caller_.CallListeners(&common::IGameplayDeleteUserStatsListener::OnDeleteUserStatsSuccess);
  }
};

class GameplayLogicManager::GetUserAchievementsListener
    : public BackendListenerBase<common::IGameplayGetUserAchievementsListener> {
public:
  using BackendListenerBase::BackendListenerBase;

  void OnGetUserAchievementsSuccess(const common::UserID& userId,
                                    const std::shared_ptr<common::UserAchievementsResponse>& response) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto& retrieved = response->GetUserAchievementMap();
    logger_.Debug("User achievements are received: count=%d, achievementsMode=%s, language=%s",
                  retrieved ? static_cast<int>(retrieved->size()) : 0, response->GetAchievementsMode().c_str(),
                  response->GetLanguage().c_str());
    const auto own = manager->GetOwnUser();
    if (userId == own) {
      const auto dataManager = manager->factory_->GetGameplayDataManager();
      auto scope = dataManager->GetTransactionScope();
      logger_.Debug("Updating local storage with retrieved user achievements of own user");
      if (manager->CreateOrUpdateUserAchievements(*dataManager,
                                                  retrieved ? *retrieved : common::UserAchievementMap())) {
        auto stored = std::make_shared<common::UserAchievementMap>();
        if (dataManager->GetAchievementFacade()->FindAll(*stored)) {
          response->SetUserAchievementMap(stored);
        } else {
          logger_.Error("Unable to retrieve stored achievements");
        }
        if (!manager->CreateOrUpdateDatabaseInfo(*dataManager, kAchievementsRetrieved, "1")) {
          logger_.Debug("Unable to create or update achievements retrieved");
        }
        if (!manager->CreateOrUpdateDatabaseInfo(*dataManager, kAchievementsMode, response->GetAchievementsMode())) {
          logger_.Debug("Unable to create or update achievements mode");
        }
        if (!manager->CreateOrUpdateDatabaseInfo(*dataManager, kLanguage, response->GetLanguage())) {
          logger_.Debug("Unable to create or update language");
        }
        scope.Complete();
      }
    } else {
      logger_.Debug("Not updating local storage with achievements retrieved for different user: user=%s, ownUser=%s",
                    userId.ToString().c_str(), own.ToString().c_str());
    }
    caller_.CallListeners(&common::IGameplayGetUserAchievementsListener::OnGetUserAchievementsSuccess, userId,
                          response);
  }

  void OnGetUserAchievementsFailure(const common::UserID& userId, FailureReason) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto fail = [&] {
      caller_.CallListeners(&common::IGameplayGetUserAchievementsListener::OnGetUserAchievementsFailure, userId,
                            kFailure);
    };
    if (userId != manager->GetOwnUser()) {
      logger_.Warning("Failed to get user achievements; not own user, so not reading from local storage");
      return fail();
    }
    const auto dataManager = manager->factory_->GetGameplayDataManager();
    if (!manager->IsRetrieved(*dataManager, kAchievementsRetrieved)) {
      logger_.Debug("Failed to get user achievements; and achievements did not retrieved before");
      return fail();
    }
    logger_.Debug("Failed to get user achievements; but reading from local storage");
    auto stored = std::make_shared<common::UserAchievementMap>();
    if (!dataManager->GetAchievementFacade()->FindAll(*stored)) {
      logger_.Error("Failed to read user achievements from local storage");
      return fail();
    }
    auto response = std::make_shared<common::UserAchievementsResponse>();
    response->SetUserAchievementMap(stored);
    auto* info = dataManager->GetDatabaseInfoFacade();
    if (const auto mode = info->GetValue(kAchievementsMode)) {
      response->SetAchievementsMode(*mode);
    } else {
      logger_.Warning("Failed to read achievement mode");
    }
    if (const auto language = info->GetValue(kLanguage)) {
      response->SetLanguage(*language);
    } else {
      logger_.Warning("Failed to read language");
    }
    caller_.CallListeners(&common::IGameplayGetUserAchievementsListener::OnGetUserAchievementsSuccess, userId,
                          response);
  }
};

class GameplayLogicManager::DeleteUserAchievementsListener
    : public BackendListenerBase<common::IGameplayDeleteUserAchievementsListener> {
public:
  using BackendListenerBase::BackendListenerBase;

  void OnDeleteUserAchievementsSuccess() override {
    const auto manager = manager_.lock();
    if (!manager) return;
    if (!manager->factory_->GetGameplayDataManager()->GetAchievementFacade()->SetAllSynchronized()) {
      logger_.Error("Failed to set user achievements as synchronized; ignoring the fact");
    }
    caller_.CallListeners(&common::IGameplayDeleteUserAchievementsListener::OnDeleteUserAchievementsSuccess);
  }
  void OnDeleteUserAchievementsFailure(FailureReason) override {
    if (!manager_.lock()) return;
    caller_.CallListeners(&common::IGameplayDeleteUserAchievementsListener::OnDeleteUserAchievementsSuccess);
  }
};

class GameplayLogicManager::GetUserTimePlayedListener
    : public BackendListenerBase<common::IGameplayGetUserTimePlayedListener> {
public:
  using BackendListenerBase::BackendListenerBase;

  void OnGetUserTimePlayedSuccess(const common::UserID& userId, const zarn::TimeInterval& timePlayed) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    zarn::TimeInterval answer = timePlayed;
    const auto own = manager->GetOwnUser();
    if (userId == own) {
      logger_.Debug("Updating local storage with retrieved time played of own user");
      if (!manager->CreateOrUpdateTimePlayed(*manager->factory_->GetGameplayDataManager(), timePlayed)) {
        logger_.Warning("Unable to create or update time played in local storage");
      }
      manager->session_->UpdateTimePlayed(timePlayed, true);
      answer = manager->WithSessionTime(timePlayed);
    } else {
      logger_.Debug("Not updating local storage with time played retrieved for different user: user=%s, ownUser=%s",
                    userId.ToString().c_str(), own.ToString().c_str());
    }
    caller_.CallListeners(&common::IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedSuccess, userId, answer);
  }

  void OnGetUserTimePlayedFailure(const common::UserID& userId, FailureReason) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    if (userId != manager->GetOwnUser()) {
      logger_.Warning("Failed to get user time played; not own user, so not reading from local storage");
      caller_.CallListeners(&common::IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedFailure, userId, kFailure);
      return;
    }
    common::GameInfo info;
    if (!manager->factory_->GetGameplayDataManager()->GetGameInfoFacade()->FindGameInfo(info)) {
      logger_.Error("Failed to read user time played from local storage");
      caller_.CallListeners(&common::IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedFailure, userId, kFailure);
      return;
    }
    manager->session_->UpdateTimePlayed(info.GetTimePlayed(), false);
    caller_.CallListeners(&common::IGameplayGetUserTimePlayedListener::OnGetUserTimePlayedSuccess, userId,
                          manager->WithSessionTime(info.GetTimePlayed()));
  }
};

class GameplayLogicManager::CreateLeaderboardListener
    : public BackendListenerBase<common::IGameplayCreateLeaderboardListener> {
public:
  CreateLeaderboardListener(const std::string& name, const std::shared_ptr<GameplayLogicManager>& manager,
                            std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                            std::shared_ptr<zarn::GenericListenerRegistry> registry,
                            std::shared_ptr<common::IGameplayCreateLeaderboardListener> listener,
                            common::LeaderboardDefinition definition)
      : BackendListenerBase(name, manager, std::move(loggerRoot), std::move(registry), std::move(listener)),
        definition_(std::move(definition)) {}

  void OnCreateLeaderboardSuccess(const std::string& key, const common::LeaderboardDefinitionID& id) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    definition_.SetLeaderboardID(id);
    manager->factory_->GetGameplayDataManager()->GetLeaderboardFacade()->Create(definition_);
    caller_.CallListeners(&common::IGameplayCreateLeaderboardListener::OnCreateLeaderboardSuccess, key, id);
  }
  void OnCreateLeaderboardFailure(const std::string& key, const FailureReason&) override {
    caller_.CallListeners(&common::IGameplayCreateLeaderboardListener::OnCreateLeaderboardFailure, key, kFailure);
  }

private:
  common::LeaderboardDefinition definition_;
};

class GameplayLogicManager::GetLeaderboardsListener
    : public BackendListenerBase<common::IGameplayGetLeaderboardsListener> {
public:
  GetLeaderboardsListener(const std::string& name, const std::shared_ptr<GameplayLogicManager>& manager,
                          std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                          std::shared_ptr<zarn::GenericListenerRegistry> registry,
                          std::shared_ptr<common::IGameplayGetLeaderboardsListener> listener,
                          std::optional<std::set<std::string>> keys = std::nullopt)
      : BackendListenerBase(name, manager, std::move(loggerRoot), std::move(registry), std::move(listener)),
        keys_(std::move(keys)) {}

  void OnGetLeaderboardsSuccess(const common::LeaderboardDefinitionMap& leaderboards) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    manager->CreateOrUpdateLeaderboards(*manager->factory_->GetGameplayDataManager(), leaderboards, !keys_);
    caller_.CallListeners(&common::IGameplayGetLeaderboardsListener::OnGetLeaderboardsSuccess, leaderboards);
  }
  void OnGetLeaderboardsFailure(FailureReason) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto dataManager = manager->factory_->GetGameplayDataManager();
    auto* leaderboards = dataManager->GetLeaderboardFacade();
    common::LeaderboardDefinitionMap stored;
    const bool found =
        keys_ ? leaderboards->FindByKey(stored, db::LeaderboardFacade::KeySet(keys_->begin(), keys_->end()))
              : leaderboards->FindAll(stored);
    if (!found) {
      logger_.Error("Failed to find leaderboards");
      caller_.CallListeners(&common::IGameplayGetLeaderboardsListener::OnGetLeaderboardsFailure, kFailure);
      return;
    }
    caller_.CallListeners(&common::IGameplayGetLeaderboardsListener::OnGetLeaderboardsSuccess, stored);
  }

private:
  std::optional<std::set<std::string>> keys_;
};

class GameplayLogicManager::GetLeaderboardsByKeyListener : public GetLeaderboardsListener {
public:
  using GetLeaderboardsListener::GetLeaderboardsListener;
};

class GameplayLogicManager::GetLeaderboardEntriesListener
    : public BackendListenerBase<common::IGameplayGetLeaderboardEntriesListener> {
public:
  using BackendListenerBase::BackendListenerBase;

  void OnGetLeaderboardEntriesSuccess(const common::LeaderboardDefinitionID& id, std::uint32_t totalCount,
                                      const common::LeaderboardEntries& entries) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto own = manager->GetOwnUser();
    for (const auto& entry : entries) {
      if (entry.GetUserID() != own) continue;
      logger_.Debug("Found local user entry among retrieved entries: leaderboardID=%s, userID=%s",
                    id.ToString().c_str(), own.ToString().c_str());
      FailureReason reason{};
      if (!manager->UpdateLeaderboardScore(*manager->factory_->GetGameplayDataManager(), id, entry.GetScore(),
                                           entry.GetDetails(), entry.GetRank(), totalCount, true, false, reason)) {
        logger_.Warning("Failed to update leaderboard score: leaderboardID=%s", id.ToString().c_str());
      }
      break;
    }
    caller_.CallListeners(&common::IGameplayGetLeaderboardEntriesListener::OnGetLeaderboardEntriesSuccess, id,
                          totalCount, entries);
  }
  void OnGetLeaderboardEntriesFailure(const common::LeaderboardDefinitionID& id, FailureReason reason) override {
    if (!manager_.lock()) return;
    caller_.CallListeners(&common::IGameplayGetLeaderboardEntriesListener::OnGetLeaderboardEntriesFailure, id,
                          reason == kNotFound ? kNotFound : kFailure);
  }
};

class GameplayLogicManager::SetLeaderboardScoreListener
    : public BackendListenerBase<common::IGameplaySetLeaderboardScoreListener> {
public:
  struct Local {
    std::int32_t score;
    std::uint32_t previousRank;
    std::uint32_t rank;
    std::uint32_t totalCount;
  };

  SetLeaderboardScoreListener(const std::string& name, const std::shared_ptr<GameplayLogicManager>& manager,
                              std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                              std::shared_ptr<zarn::GenericListenerRegistry> registry,
                              std::shared_ptr<common::IGameplaySetLeaderboardScoreListener> listener, Local local)
      : BackendListenerBase(name, manager, std::move(loggerRoot), std::move(registry), std::move(listener)),
        local_(local) {}

  void OnSetLeaderboardScoreSuccess(const common::LeaderboardDefinitionID& id, std::int32_t score,
                                    std::uint32_t previousRank, std::uint32_t newRank,
                                    std::uint32_t totalCount) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    const auto dataManager = manager->factory_->GetGameplayDataManager();
    auto scope = dataManager->GetTransactionScope();
    auto* leaderboards = dataManager->GetLeaderboardFacade();
    db::LeaderboardFacade::LeaderboardEntry entry;
    if (leaderboards->FindLeaderboardEntry(id, entry)) {
      if (!leaderboards->SetLeaderboardEntryTotalCount(id, totalCount)) {
        logger_.Error("Failed to set leaderboard entry total count: leaderboardID=%s", id.ToString().c_str());
      }
      if (!leaderboards->Update(id, entry.GetScore(), entry.GetDetails(), newRank, false, true)) {
        logger_.Error("Failed to update leaderboard entry rank: leaderboardID=%s", id.ToString().c_str());
      }
      MarkSynchronizedIfUnchanged(*leaderboards, id, entry);
      scope.Complete();
    } else {
      logger_.Error("Failed to find leaderboard, leaderboardID=%s", id.ToString().c_str());
    }
    caller_.CallListeners(&common::IGameplaySetLeaderboardScoreListener::OnSetLeaderboardScoreSuccess, id, score,
                          previousRank, newRank, totalCount);
  }

  void OnSetLeaderboardScoreFailure(const common::LeaderboardDefinitionID& id, std::int32_t score,
                                    FailureReason reason) override {
    const auto manager = manager_.lock();
    if (!manager) return;
    if (reason != kNoBetterScore) {
      // The row stays marked and goes out with a later synchronization.
      caller_.CallListeners(&common::IGameplaySetLeaderboardScoreListener::OnSetLeaderboardScoreSuccess, id,
                            local_.score, local_.previousRank, local_.rank, local_.totalCount);
      return;
    }
    logger_.Error("Got a conflict when setting new leaderboard score, leaderboardID=%s", id.ToString().c_str());
    const auto dataManager = manager->factory_->GetGameplayDataManager();
    auto scope = dataManager->GetTransactionScope();
    auto* leaderboards = dataManager->GetLeaderboardFacade();
    db::LeaderboardFacade::LeaderboardEntry entry;
    if (leaderboards->FindLeaderboardEntry(id, entry)) {
      MarkSynchronizedIfUnchanged(*leaderboards, id, entry);
      scope.Complete();
    } else {
      logger_.Error("Failed to find leaderboard, leaderboardID=%s", id.ToString().c_str());
    }
    caller_.CallListeners(&common::IGameplaySetLeaderboardScoreListener::OnSetLeaderboardScoreFailure, id, score,
                          kNoBetterScore);
  }

private:
  void MarkSynchronizedIfUnchanged(const db::LeaderboardFacade& leaderboards, const common::LeaderboardDefinitionID& id,
                                   const db::LeaderboardFacade::LeaderboardEntry& entry) const {
    if (entry.GetScore() == local_.score && !leaderboards.SetSynchronized(id)) {
      logger_.Error("Failed to set leaderboard entry as synchronized: leaderboardID=%s", id.ToString().c_str());
    }
  }

  Local local_;
};

GameplayLogicManager::GameplayLogicManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
                                           std::shared_ptr<db::GameplayDataManagerFactory> factory,
                                           std::shared_ptr<common::IGameplay> gameplayClient)
    : logger_("GameplayLogicManager", std::move(loggerRoot)),
      session_(session),
      scheduler_(Application::GetInstance().GetScheduler().get()),
      registry_(Application::GetInstance().GetListenerRegistry()),
      factory_(std::move(factory)),
      gameplayClient_(std::move(gameplayClient)) {
  logger_.Info("constructor");
}

GameplayLogicManager::~GameplayLogicManager() { logger_.Info("destructor"); }

std::shared_ptr<GameplayLogicManager> GameplayLogicManager::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
    std::shared_ptr<db::GameplayDataManagerFactory> factory, std::shared_ptr<common::IGameplay> gameplayClient) {
  return std::shared_ptr<GameplayLogicManager>(
      new GameplayLogicManager(std::move(loggerRoot), session, std::move(factory), std::move(gameplayClient)));
}

template <typename Interface, typename... Parameters, typename... Arguments>
void GameplayLogicManager::ScheduleListenerCall(std::shared_ptr<Interface> listener,
                                                void (Interface::*operation)(Parameters...), Arguments... arguments) {
  scheduler_->Schedule(
      std::make_shared<zarn::ListenerCallerTask<Interface>>(registry_, std::move(listener), operation, arguments...));
}

common::UserID GameplayLogicManager::GetOwnUser() const {
  const auto& identity = session_->GetContext()->GetUserIdentityProvider();
  return identity ? identity->GetUserIdentity() : common::UserID();
}

bool GameplayLogicManager::IsSignedIn() const {
  const auto& auth = session_->GetAuthManager();
  return auth && auth->IsLoggedOn();
}

void GameplayLogicManager::ScheduleSynchronization() {
  if (!IsSignedIn()) return;
  if (const auto& synchronizer = session_->GetLocalStorageSynchronizer()) synchronizer->ScheduleSynchronization();
}

bool GameplayLogicManager::IsRetrieved(db::GameplayDataManager& dataManager, const std::string& key) const {
  return dataManager.GetDatabaseInfoFacade()->GetValue(key) == std::optional<std::string>("1");
}

zarn::TimeInterval GameplayLogicManager::WithSessionTime(const zarn::TimeInterval& timePlayed) const {
  return zarn::TimeInterval(timePlayed.GetMicroseconds() + session_->GetSessionTime().GetMicroseconds());
}

template <typename Value>
bool GameplayLogicManager::_UpdateUserStat(const common::UserStatID& statId, Value value) {
  const auto dataManager = factory_->GetGameplayDataManager();
  auto* statistics = dataManager->GetStatisticFacade();
  auto scope = dataManager->GetTransactionScope();
  UserStat stored;
  if (!statistics->FindStatistic(statId, stored)) {
    logger_.Error("Failed to find statistic");
    return false;
  }
  bool same = false;
  switch (stored.GetValueType()) {
    case StatValueType::FLOAT:
    case StatValueType::AVGRATE:
      same = internals::SameStatValue(stored.GetFloatValue(), static_cast<float>(value));
      break;
    case StatValueType::INT:
      if constexpr (std::is_same_v<Value, std::int32_t>) {
        same = stored.GetIntValue() == value;
      } else {
        same = static_cast<float>(stored.GetIntValue()) == value;
      }
      break;
    default:
      return false;
  }
  if (same) {
    logger_.Debug("Trying to set statistic %s to the same value; ignoring", statId.ToString().c_str());
    return true;
  }
  if (!statistics->Update(statId, value, true)) {
    logger_.Error("Failed to update stat: statID=%s", statId.ToString().c_str());
    return false;
  }
  scope.Complete();
  ScheduleSynchronization();
  return true;
}

void GameplayLogicManager::UpdateUserStat(const common::UserStatID& statId, std::int32_t value,
                                          std::shared_ptr<common::IGameplayUpdateUserStatListener> listener) {
  if (_UpdateUserStat(statId, value)) {
    ScheduleListenerCall(listener, &common::IGameplayUpdateUserStatListener::OnUpdateUserStatSuccess, statId);
  } else {
    ScheduleListenerCall(listener, &common::IGameplayUpdateUserStatListener::OnUpdateUserStatFailure, statId, kFailure);
  }
}

void GameplayLogicManager::UpdateUserStat(const common::UserStatID& statId, float value,
                                          std::shared_ptr<common::IGameplayUpdateUserStatListener> listener) {
  if (_UpdateUserStat(statId, value)) {
    ScheduleListenerCall(listener, &common::IGameplayUpdateUserStatListener::OnUpdateUserStatSuccess, statId);
  } else {
    ScheduleListenerCall(listener, &common::IGameplayUpdateUserStatListener::OnUpdateUserStatFailure, statId, kFailure);
  }
}

void GameplayLogicManager::GetUserStats(const common::UserID& userId,
                                        std::shared_ptr<common::IGameplayGetUserStatsListener> listener) {
  gameplayClient_->GetUserStats(
      userId, std::make_shared<GetUserStatsListener>("GameplayLogicManager::GetUserStatsListener", shared_from_this(),
                                                     logger_.GetLoggerRoot(), registry_, std::move(listener)));
}

void GameplayLogicManager::DeleteUserStats(std::shared_ptr<common::IGameplayDeleteUserStatsListener> listener) {
  if (!factory_->GetGameplayDataManager()->GetStatisticFacade()->ResetAll()) {
    logger_.Error("Failed to reset user stats");
    ScheduleListenerCall(listener, &common::IGameplayDeleteUserStatsListener::OnDeleteUserStatsFailure, kFailure);
    return;
  }
  gameplayClient_->DeleteUserStats(
      std::make_shared<DeleteUserStatsListener>("GameplayLogicManager::DeleteUserStatsListener", shared_from_this(),
                                                logger_.GetLoggerRoot(), registry_, std::move(listener)));
}

void GameplayLogicManager::GetGlobalStats(std::uint32_t, std::shared_ptr<common::IGameplayGetGlobalStatsListener>) {
  throw zarn::NotImplementedError();
}

void GameplayLogicManager::GetUserAchievements(const common::UserID& userId,
                                               std::shared_ptr<common::IGameplayGetUserAchievementsListener> listener) {
  gameplayClient_->GetUserAchievements(
      userId, std::make_shared<GetUserAchievementsListener>("GameplayLogicManager::GetUserAchievementsListener",
                                                            shared_from_this(), logger_.GetLoggerRoot(), registry_,
                                                            std::move(listener)));
}

void GameplayLogicManager::NotifyOverlay(const common::UserAchievement& achievement, const zarn::Time& unlockTime) {
  std::shared_ptr<OverlayClient> overlay;
  if (const auto& games = session_->GetContext()->GetGameSessionManager()) {
    if (const auto game = games->GetGameSession(session_->GetGamePid())) overlay = game->GetOverlayClient();
  }
  if (!overlay) {
    logger_.Debug("Not sending the unlock achievement notification because the overlay client does not exist");
    return;
  }
  // The notice tells the overlay when the achievement was unlocked, so it carries the new time.
  common::UserAchievement unlocked = achievement;
  unlocked.SetUnlockTime(unlockTime);
  overlay->SendAchievementUnlocked(unlocked);
}

void GameplayLogicManager::UnlockUserAchievement(
    const common::UserAchievementID& achievementId, const zarn::Time& unlockTime,
    std::shared_ptr<common::IGameplayUnlockUserAchievementListener> listener) {
  using Listener = common::IGameplayUnlockUserAchievementListener;
  if (unlockTime.GetMicroseconds() == 0) {
    logger_.Warning("Invalid time: time=%s", unlockTime.ToISO8601String().c_str());
    return ScheduleListenerCall(listener, &Listener::OnUnlockUserAchievementFailure, achievementId, kInvalidArgument);
  }
  // The facade lives as long as its data manager.
  const auto dataManager = factory_->GetGameplayDataManager();
  auto* achievements = dataManager->GetAchievementFacade();
  common::UserAchievement stored;
  if (!achievements->FindAchievement(achievementId, stored)) {
    logger_.Warning("Unable to find achievement: achievementID=%s", achievementId.ToString().c_str());
    return ScheduleListenerCall(listener, &Listener::OnUnlockUserAchievementFailure, achievementId, kNotFound);
  }
  if (stored.IsUnlocked() && stored.GetUnlockTime().GetMicroseconds() <= unlockTime.GetMicroseconds()) {
    logger_.Debug("Trying to unlock achievement %s that is already unlocked; ignoring",
                  achievementId.ToString().c_str());
    return ScheduleListenerCall(listener, &Listener::OnUnlockUserAchievementSuccess, achievementId);
  }
  if (!achievements->Update(achievementId, unlockTime, true)) {
    logger_.Error("Failed to unlock achievement: achievementID=%s", achievementId.ToString().c_str());
    return ScheduleListenerCall(listener, &Listener::OnUnlockUserAchievementFailure, achievementId, kFailure);
  }
  ScheduleSynchronization();
  if (!stored.IsUnlocked()) NotifyOverlay(stored, unlockTime);
  ScheduleListenerCall(listener, &Listener::OnUnlockUserAchievementSuccess, achievementId);
}

void GameplayLogicManager::ClearUserAchievement(
    const common::UserAchievementID& achievementId,
    std::shared_ptr<common::IGameplayClearUserAchievementListener> listener) {
  using Listener = common::IGameplayClearUserAchievementListener;
  // The facade lives as long as its data manager.
  const auto dataManager = factory_->GetGameplayDataManager();
  auto* achievements = dataManager->GetAchievementFacade();
  common::UserAchievement stored;
  if (!achievements->FindAchievement(achievementId, stored)) {
    logger_.Warning("Failed to find achievement: achievementID=%s", achievementId.ToString().c_str());
    return ScheduleListenerCall(listener, &Listener::OnClearUserAchievementFailure, achievementId, kNotFound);
  }
  if (!stored.IsUnlocked()) {
    logger_.Debug("Trying to clear achievement %s that is already cleared; ignoring", achievementId.ToString().c_str());
    return ScheduleListenerCall(listener, &Listener::OnClearUserAchievementSuccess, achievementId);
  }
  if (!achievements->Update(achievementId, zarn::Time(), true)) {
    logger_.Warning("Failed to clear achievement: achievementID=%s", achievementId.ToString().c_str());
    return ScheduleListenerCall(listener, &Listener::OnClearUserAchievementFailure, achievementId, kFailure);
  }
  ScheduleSynchronization();
  ScheduleListenerCall(listener, &Listener::OnClearUserAchievementSuccess, achievementId);
}

void GameplayLogicManager::DeleteUserAchievements(
    std::shared_ptr<common::IGameplayDeleteUserAchievementsListener> listener) {
  if (!factory_->GetGameplayDataManager()->GetAchievementFacade()->ResetAll()) {
    logger_.Error("Failed to reset user achievements");
    ScheduleListenerCall(listener, &common::IGameplayDeleteUserAchievementsListener::OnDeleteUserAchievementsFailure,
                         kFailure);
    return;
  }
  gameplayClient_->DeleteUserAchievements(std::make_shared<DeleteUserAchievementsListener>(
      "GameplayLogicManager::DeleteUserAchievementsListener", shared_from_this(), logger_.GetLoggerRoot(), registry_,
      std::move(listener)));
}

void GameplayLogicManager::GetUserTimePlayed(const common::UserID& userId,
                                             std::shared_ptr<common::IGameplayGetUserTimePlayedListener> listener) {
  using Listener = common::IGameplayGetUserTimePlayedListener;
  const bool signedIn = IsSignedIn();
  const auto askBackend = [&] {
    gameplayClient_->GetUserTimePlayed(userId, std::make_shared<GetUserTimePlayedListener>(
                                                   "GameplayLogicManager::GetUserTimePlayed", shared_from_this(),
                                                   logger_.GetLoggerRoot(), registry_, listener));
  };
  if (userId != GetOwnUser()) {
    if (signedIn) {
      logger_.Debug("Getting user time played of other user from backend");
      return askBackend();
    }
    logger_.Error("Failed to get user time played of other user: not logged on");
    return ScheduleListenerCall(listener, &Listener::OnGetUserTimePlayedFailure, userId, kFailure);
  }
  const bool fromBackend = session_->IsTimePlayedUpdatedFromBackend();
  if (signedIn && !fromBackend) {
    logger_.Debug("Getting user time played from backend");
    return askBackend();
  }
  if (const auto& timePlayed = session_->GetTimePlayed()) {
    logger_.Debug("Getting user time played from session");
    return ScheduleListenerCall(listener, &Listener::OnGetUserTimePlayedSuccess, userId, *timePlayed);
  }
  common::GameInfo info;
  if (!factory_->GetGameplayDataManager()->GetGameInfoFacade()->FindGameInfo(info)) {
    logger_.Debug("Failed to retrieve user time played from local storage");
    return ScheduleListenerCall(listener, &Listener::OnGetUserTimePlayedFailure, userId, kFailure);
  }
  session_->UpdateTimePlayed(info.GetTimePlayed(), false);
  logger_.Debug("Getting time played from local storage");
  ScheduleListenerCall(listener, &Listener::OnGetUserTimePlayedSuccess, userId, WithSessionTime(info.GetTimePlayed()));
}

bool GameplayLogicManager::CreateOrUpdateUserStats(db::GameplayDataManager& dataManager,
                                                   const common::UserStatMap& retrieved) {
  auto scope = dataManager.GetTransactionScope();
  auto* statistics = dataManager.GetStatisticFacade();
  common::UserStatMap changed;
  common::UserStatMap unchanged;
  if (!statistics->FindChanged(changed) || !statistics->FindUnchanged(unchanged)) {
    logger_.Error("Unable to retrieve stats from database");
    return false;
  }
  std::set<common::UserStatID> pending;
  for (const auto& [id, stat] : retrieved) pending.insert(id);
  const auto writeRetrievedValue = [&](const UserStat& stat) {
    const auto type = stat.GetValueType();
    const bool written =
        type == StatValueType::INT
            ? statistics->UpdateImpl<std::int32_t>(stat.GetID(), stat.GetIntValue(), db::INT_STATISTIC_TABLE_NAME,
                                                   db::STATISTIC_TABLE_NAME, false)
            : (type == StatValueType::FLOAT || type == StatValueType::AVGRATE) &&
                  statistics->UpdateImpl<float>(stat.GetID(), stat.GetFloatValue(), db::FLOAT_STATISTIC_TABLE_NAME,
                                                db::STATISTIC_TABLE_NAME, false);
    if (!written) logger_.Warning("Unable to update statistic, statID=%s", stat.GetID().ToString().c_str());
    return written;
  };
  const auto deleteRow = [&](const common::UserStatID& id, const char* warning) {
    RowSavepoint row(dataManager);
    if (!row.Keep(statistics->DeleteImpl(id))) logger_.Warning(warning, id.ToString().c_str());
  };
  for (const auto& [id, local] : unchanged) {
    if (pending.count(id) == 0) {
      deleteRow(id, "Unable to delete stat, statID=%s");
      continue;
    }
    const UserStat& fetched = retrieved.at(id);
    if (local.GetValueType() != fetched.GetValueType()) {
      deleteRow(id, "Unable to delete stat: statID=%s");
      continue;
    }
    pending.erase(id);
    RowSavepoint row(dataManager);
    if (!SameStatDefinition(local, fetched) && !statistics->UpdateDefinitionImpl(fetched)) {
      logger_.Warning("Unable to update stat definition: statID=%s", id.ToString().c_str());
      continue;
    }
    row.Keep(writeRetrievedValue(fetched));
  }
  for (const auto& [id, local] : changed) {
    if (pending.count(id) == 0) {
      deleteRow(id, "Unable to delete stat, statID=%s");
      continue;
    }
    const UserStat& fetched = retrieved.at(id);
    if (SameStatDefinition(local, fetched)) {
      pending.erase(id);
      continue;
    }
    if (local.GetValueType() != fetched.GetValueType()) {
      deleteRow(id, "Unable to delete stat: statID=%s");
      continue;
    }
    pending.erase(id);
    RowSavepoint row(dataManager);
    if (!statistics->UpdateDefinitionImpl(fetched)) {
      logger_.Warning("Unable to update stat definition: statID=%s", id.ToString().c_str());
      continue;
    }
    bool wins = false;
    if (fetched.GetValueType() == StatValueType::INT) {
      wins = RetrievedValueWins(local.GetIntValue(), fetched.GetIntValue(), fetched.GetIntLimits(),
                                fetched.IsIncrementOnly());
    } else if (fetched.GetValueType() == StatValueType::FLOAT || fetched.GetValueType() == StatValueType::AVGRATE) {
      wins = RetrievedValueWins(local.GetFloatValue(), fetched.GetFloatValue(), fetched.GetFloatLimits(),
                                fetched.IsIncrementOnly());
    }
    row.Keep(!wins || writeRetrievedValue(fetched));
  }
  for (const auto& id : pending) {
    RowSavepoint row(dataManager);
    if (!row.Keep(statistics->CreateImpl(retrieved.at(id)))) {
      logger_.Warning("Unable to create statistic: statisticID=%s", id.ToString().c_str());
    }
  }
  scope.Complete();
  return true;
}

bool GameplayLogicManager::CreateOrUpdateUserAchievements(db::GameplayDataManager& dataManager,
                                                          const common::UserAchievementMap& retrieved) {
  auto scope = dataManager.GetTransactionScope();
  auto* achievements = dataManager.GetAchievementFacade();
  common::UserAchievementMap changed;
  common::UserAchievementMap unchanged;
  if (!achievements->FindChanged(changed) || !achievements->FindUnchanged(unchanged)) {
    logger_.Warning("Unable to retrieve achievements from database");
    return false;
  }
  std::set<common::UserAchievementID> pending;
  for (const auto& [id, achievement] : retrieved) pending.insert(id);
  const auto merge = [&](const common::UserAchievementMap& locals, bool localChanged) {
    for (const auto& [id, local] : locals) {
      if (pending.erase(id) == 0) {
        if (!achievements->Delete(id)) {
          logger_.Warning("Unable to delete achievement, achievementID=%s", id.ToString().c_str());
        }
        continue;
      }
      const auto& fetched = retrieved.at(id);
      if (!(local == fetched) && !achievements->UpdateDefinition(fetched)) {
        logger_.Warning("Unable to update achievement definition %s", id.ToString().c_str());
      }
      // A change made here keeps its own unlock state until it went out.
      if (!localChanged &&
          !achievements->Update(id, fetched.IsUnlocked() ? fetched.GetUnlockTime() : zarn::Time(), false)) {
        logger_.Warning("Unable to update achievement: achievementID=%s", id.ToString().c_str());
      }
    }
  };
  merge(unchanged, false);
  merge(changed, true);
  for (const auto& id : pending) {
    if (!achievements->Create(retrieved.at(id))) {
      logger_.Warning("Unable to create achievement: achievementID=%s", id.ToString().c_str());
    }
  }
  scope.Complete();
  return true;
}

bool GameplayLogicManager::CreateOrUpdateDatabaseInfo(db::GameplayDataManager& dataManager, const std::string& key,
                                                      const std::string& value) {
  auto scope = dataManager.GetTransactionScope();
  auto* info = dataManager.GetDatabaseInfoFacade();
  const auto stored = info->GetValue(key);
  if (!stored) {
    if (!info->Create(key, value)) {
      logger_.Warning("Unable to create database info");
      return false;
    }
  } else if (*stored != value && !info->Update(key, value)) {
    logger_.Warning("Unable to update database info");
    return false;
  }
  return scope.Complete();
}

bool GameplayLogicManager::CreateOrUpdateTimePlayed(db::GameplayDataManager& dataManager,
                                                    const zarn::TimeInterval& timePlayed) {
  auto scope = dataManager.GetTransactionScope();
  auto* gameInfo = dataManager.GetGameInfoFacade();
  common::GameInfo info;
  if (!gameInfo->FindGameInfo(info) && !gameInfo->Create(common::GameInfo())) {
    logger_.Warning("Unable to retrieve game info from database");
    return false;
  }
  if (!gameInfo->UpdateUserTimePlayed(timePlayed)) {
    logger_.Warning("Unable to set time played");
    return false;
  }
  return scope.Complete();
}

void GameplayLogicManager::CreateLeaderboard(const std::string& key, const std::string& name,
                                             common::LeaderboardDefinition::SortMethod sortMethod,
                                             common::LeaderboardDefinition::DisplayType displayType,
                                             std::shared_ptr<common::IGameplayCreateLeaderboardListener> listener) {
  common::LeaderboardDefinition definition;
  definition.SetKey(key);
  definition.SetName(name);
  definition.SetSortMethod(sortMethod);
  definition.SetDisplayType(displayType);
  gameplayClient_->CreateLeaderboard(
      key, name, sortMethod, displayType,
      std::make_shared<CreateLeaderboardListener>("GameplayLogicManager::CreateLeaderboardListener", shared_from_this(),
                                                  logger_.GetLoggerRoot(), registry_, std::move(listener),
                                                  std::move(definition)));
}

void GameplayLogicManager::GetLeaderboards(std::shared_ptr<common::IGameplayGetLeaderboardsListener> listener) {
  gameplayClient_->GetLeaderboards(
      std::make_shared<GetLeaderboardsListener>("GameplayLogicManager::GetLeaderboardsListener", shared_from_this(),
                                                logger_.GetLoggerRoot(), registry_, std::move(listener)));
}

void GameplayLogicManager::GetLeaderboardsByKey(const std::set<std::string>& keys,
                                                std::shared_ptr<common::IGameplayGetLeaderboardsListener> listener) {
  gameplayClient_->GetLeaderboardsByKey(
      keys, std::make_shared<GetLeaderboardsByKeyListener>("GameplayLogicManager::GetLeaderboardsByKeyListener",
                                                           shared_from_this(), logger_.GetLoggerRoot(), registry_,
                                                           std::move(listener), keys));
}

void GameplayLogicManager::GetLeaderboardEntriesGlobal(
    const common::LeaderboardDefinitionID& leaderboardId, std::uint32_t rangeStart, std::uint32_t rangeEnd,
    std::shared_ptr<common::IGameplayGetLeaderboardEntriesListener> listener) {
  gameplayClient_->GetLeaderboardEntriesGlobal(
      leaderboardId, rangeStart, rangeEnd,
      std::make_shared<GetLeaderboardEntriesListener>("GameplayLogicManager::GetLeaderboardEntriesListener",
                                                      shared_from_this(), logger_.GetLoggerRoot(), registry_,
                                                      std::move(listener)));
}

void GameplayLogicManager::GetLeaderboardEntriesAroundUser(
    const common::LeaderboardDefinitionID& leaderboardId, const common::UserID& userId, std::uint32_t countBefore,
    std::uint32_t countAfter, std::shared_ptr<common::IGameplayGetLeaderboardEntriesListener> listener) {
  gameplayClient_->GetLeaderboardEntriesAroundUser(
      leaderboardId, userId, countBefore, countAfter,
      std::make_shared<GetLeaderboardEntriesListener>("GameplayLogicManager::GetLeaderboardEntriesListener",
                                                      shared_from_this(), logger_.GetLoggerRoot(), registry_,
                                                      std::move(listener)));
}

void GameplayLogicManager::GetLeaderboardEntriesForUsers(
    const common::LeaderboardDefinitionID& leaderboardId, const std::set<common::UserID>& userIds,
    std::shared_ptr<common::IGameplayGetLeaderboardEntriesListener> listener) {
  gameplayClient_->GetLeaderboardEntriesForUsers(
      leaderboardId, userIds,
      std::make_shared<GetLeaderboardEntriesListener>("GameplayLogicManager::GetLeaderboardEntriesListener",
                                                      shared_from_this(), logger_.GetLoggerRoot(), registry_,
                                                      std::move(listener)));
}

bool GameplayLogicManager::CreateOrUpdateLeaderboards(db::GameplayDataManager& dataManager,
                                                      const common::LeaderboardDefinitionMap& retrieved,
                                                      bool deleteMissing) {
  auto scope = dataManager.GetTransactionScope();
  auto* leaderboards = dataManager.GetLeaderboardFacade();
  common::LeaderboardDefinitionMap stored;
  if (!leaderboards->FindAll(stored)) {
    logger_.Error("Failed to find leaderboards");
    return false;
  }
  std::set<common::LeaderboardDefinitionID> pending;
  for (const auto& [id, definition] : retrieved) pending.insert(id);
  for (const auto& [id, local] : stored) {
    if (pending.erase(id) == 1) {
      const auto& fetched = retrieved.at(id);
      if (local != fetched && !leaderboards->UpdateDefinition(fetched)) {
        logger_.Warning("Unable to update leaderboard definition: leaderboardID=%s", id.ToString().c_str());
      }
    } else if (deleteMissing && !leaderboards->Delete(id)) {
      logger_.Warning("Unable to delete leaderboard: leaderbordID=%s", id.ToString().c_str());
    }
  }
  for (const auto& id : pending) {
    if (!leaderboards->Create(retrieved.at(id))) {
      logger_.Warning("Unable to create leaderboard entry: leaderboardID=%s", id.ToString().c_str());
    }
  }
  return scope.Complete();
}

bool GameplayLogicManager::UpdateLeaderboardScore(db::GameplayDataManager& dataManager,
                                                  const common::LeaderboardDefinitionID& id, std::int32_t score,
                                                  const std::string& details, std::uint32_t rank,
                                                  std::uint32_t totalCount, bool forceUpdate, bool markChanged,
                                                  FailureReason& reason) {
  auto* leaderboards = dataManager.GetLeaderboardFacade();
  db::LeaderboardFacade::LeaderboardEntry entry;
  if (!leaderboards->FindLeaderboardEntry(id, entry)) {
    logger_.Error("Failed to find leaderboard: leaderboardID=%s", id.ToString().c_str());
    reason = kFailure;
    return false;
  }
  leaderboards->SetLeaderboardEntryTotalCount(id, totalCount);
  if (entry.GetRank() != 0 && !forceUpdate) {
    const auto sortMethod = entry.GetSortMethod();
    if (sortMethod != common::LeaderboardDefinition::SORT_METHOD_ASCENDING &&
        sortMethod != common::LeaderboardDefinition::SORT_METHOD_DESCENDING) {
      logger_.Error("Unknown leaderboard sort method, leaderboardSortMethod=%u", static_cast<unsigned>(sortMethod));
      reason = kFailure;
      return false;
    }
    const bool better = sortMethod == common::LeaderboardDefinition::SORT_METHOD_ASCENDING ? score < entry.GetScore()
                                                                                           : score > entry.GetScore();
    if (!better) {
      logger_.Error("Failed to update leaderboard entry with given value: leaderboardID=%s, score=%d, rank=%u",
                    id.ToString().c_str(), score, entry.GetRank());
      reason = kNoBetterScore;
      return false;
    }
  }
  const bool force = markChanged && (forceUpdate || entry.WasStoredWithForceUpdate());
  if (!leaderboards->Update(id, score, details, rank, force, markChanged)) {
    logger_.Error("Failed to update leaderboard score, leaderboardID=%s", id.ToString().c_str());
    reason = kFailure;
    return false;
  }
  return true;
}

void GameplayLogicManager::SetLeaderboardScore(const common::LeaderboardDefinitionID& leaderboardId, std::int32_t score,
                                               const std::string& details, bool forceUpdate,
                                               std::shared_ptr<common::IGameplaySetLeaderboardScoreListener> listener) {
  using Listener = common::IGameplaySetLeaderboardScoreListener;
  const auto dataManager = factory_->GetGameplayDataManager();
  auto scope = dataManager->GetTransactionScope();
  db::LeaderboardFacade::LeaderboardEntry entry;
  if (!dataManager->GetLeaderboardFacade()->FindLeaderboardEntry(leaderboardId, entry)) {
    logger_.Error("Failed to find leaderboard, leaderboardID=%s", leaderboardId.ToString().c_str());
    return ScheduleListenerCall(listener, &Listener::OnSetLeaderboardScoreFailure, leaderboardId, score, kFailure);
  }
  const std::uint32_t previousRank = entry.GetRank();
  const std::uint32_t total = entry.GetEntryTotalCount() + (previousRank == 0 ? 1 : 0);
  const std::uint32_t rank = previousRank == 0 ? 1 : previousRank;
  FailureReason reason{};
  if (!UpdateLeaderboardScore(*dataManager, leaderboardId, score, details, rank, total, forceUpdate, true, reason)) {
    logger_.Error("Failed to update leaderboard score: leaderboardID=%s, failureReason=%u",
                  leaderboardId.ToString().c_str(), static_cast<unsigned>(reason));
    return ScheduleListenerCall(listener, &Listener::OnSetLeaderboardScoreFailure, leaderboardId, score, reason);
  }
  scope.Complete();
  gameplayClient_->SetLeaderboardScore(
      leaderboardId, score, details, forceUpdate,
      std::make_shared<SetLeaderboardScoreListener>(
          "GameplayLogicManager::SetLeaderboardScoreListener", shared_from_this(), logger_.GetLoggerRoot(), registry_,
          std::move(listener), SetLeaderboardScoreListener::Local{score, previousRank, rank, total}));
}

}  // namespace tavrel::communication_service
