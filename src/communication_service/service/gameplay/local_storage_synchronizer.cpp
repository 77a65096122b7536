#include "communication_service/service/gameplay/local_storage_synchronizer.h"

#include <map>

#include "communication_service/service/application.h"
#include "communication_service/service/db/achievement_facade.h"
#include "communication_service/service/db/gameplay_database.h"
#include "communication_service/service/db/leaderboard_facade.h"
#include "communication_service/service/db/statistic_facade.h"
#include "communication_service/service/gameplay/stat_values.h"
#include "communication_service/tavrel_common/gameplay_http_client.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::communication_service {

namespace {

template <typename Ids>
std::string IdList(const Ids& ids) {
  std::vector<std::string> texts;
  for (const auto& id : ids) texts.push_back(id.ToString());
  return zarn::String::Join(texts, ", ");
}

}  // namespace

template <typename Id>
class LocalStorageSynchronizer::ItemSetSynchronizer : public IItemSetSynchronizer,
                                                      public std::enable_shared_from_this<ItemSetSynchronizer<Id>> {
public:
  ItemSetSynchronizer(const char* name, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                      std::shared_ptr<db::GameplayDataManager> dataManager, std::shared_ptr<common::IGameplay> gameplay,
                      std::weak_ptr<LocalStorageSynchronizer> synchronizer)
      : logger_(name, std::move(loggerRoot)),
        dataManager_(std::move(dataManager)),
        gameplay_(std::move(gameplay)),
        synchronizer_(std::move(synchronizer)) {}

  bool IsSynchronizationInProgress() const override { return !pending_.empty(); }
  bool IsSynchronizationComplete() const override { return failedInRun_.empty(); }
  bool IsSummaryEmpty() const override { return succeeded_.empty() && failed_.empty(); }

  void LogSummary() const override {
    if (failed_.empty()) {
      logger_.Debug("Finished synchronization: successCount=%d, failureCount=%d", static_cast<int>(succeeded_.size()),
                    0);
    } else {
      logger_.Info("Finished synchronization: successCount=%d, failureCount=%d", static_cast<int>(succeeded_.size()),
                   static_cast<int>(failed_.size()));
    }
    if (!succeeded_.empty()) logger_.Debug("Synchronized IDs: %s", IdList(succeeded_).c_str());
    if (!failed_.empty()) logger_.Debug("Unsynchronized IDs: %s", IdList(failed_).c_str());
  }

  void UpdateSynchronizationStatus(const Id& id, bool succeeded) {
    if (pending_.erase(id) == 0) return;
    (succeeded ? succeeded_ : failed_).insert(id);
    if (!succeeded) failedInRun_.insert(id);
    if (!pending_.empty()) return;
    if (auto synchronizer = synchronizer_.lock()) synchronizer->VerifySynchronizationStatus();
  }

protected:
  // A new run: only what fails in it asks for a retry.
  void StartRun() { failedInRun_.clear(); }

  zarn::ContextLogger logger_;
  std::shared_ptr<db::GameplayDataManager> dataManager_;
  std::shared_ptr<common::IGameplay> gameplay_;
  std::set<Id> pending_;
  std::set<Id> succeeded_;
  std::set<Id> failed_;
  std::set<Id> failedInRun_;
  std::weak_ptr<LocalStorageSynchronizer> synchronizer_;
};

class LocalStorageSynchronizer::AchievementsSynchronizer : public ItemSetSynchronizer<common::UserAchievementID> {
public:
  class AchievementSynchronizationContext : public common::IGameplayUnlockUserAchievementListener,
                                            public common::IGameplayClearUserAchievementListener {
  public:
    enum Operation { UNLOCK = 0, CLEAR = 1 };

    AchievementSynchronizationContext(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                      std::shared_ptr<AchievementsSynchronizer> owner, Operation operation)
        : logger_("AchievementSynchronizationContext", std::move(loggerRoot)),
          owner_(std::move(owner)),
          operation_(operation) {}

    void OnUnlockUserAchievementSuccess(const common::UserAchievementID& id) override { Complete(id); }
    void OnUnlockUserAchievementFailure(const common::UserAchievementID& id, zarn::FailureReason reason) override {
      Fail(id, reason);
    }
    void OnClearUserAchievementSuccess(const common::UserAchievementID& id) override { Complete(id); }
    void OnClearUserAchievementFailure(const common::UserAchievementID& id, zarn::FailureReason reason) override {
      Fail(id, reason);
    }

  private:
    void Complete(const common::UserAchievementID& id) {
      auto& dataManager = *owner_->dataManager_;
      auto scope = dataManager.GetTransactionScope();
      auto* achievements = dataManager.GetAchievementFacade();
      common::UserAchievement achievement;
      if (!achievements->FindAchievement(id, achievement)) {
        logger_.Warning("Unable to retrieve achievement from database: achievementID=%s", id.ToString().c_str());
      } else if (achievement.IsUnlocked() != (operation_ == UNLOCK)) {
        logger_.Debug("Achievement changed during synchronization: achievementID=%s", id.ToString().c_str());
      } else if (achievements->SetSynchronized(id)) {
        scope.Complete();
      }
      owner_->UpdateSynchronizationStatus(id, true);
    }
    void Fail(const common::UserAchievementID& id, zarn::FailureReason reason) {
      logger_.Warning("Unable to synchronize achievement: achievementID=%s, failureReason=%u", id.ToString().c_str(),
                      static_cast<unsigned>(reason));
      owner_->UpdateSynchronizationStatus(id, false);
    }

    zarn::ContextLogger logger_;
    std::shared_ptr<AchievementsSynchronizer> owner_;
    Operation operation_;
  };

  AchievementsSynchronizer(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                           std::shared_ptr<db::GameplayDataManager> dataManager,
                           std::shared_ptr<common::IGameplay> gameplay, std::weak_ptr<LocalStorageSynchronizer> owner)
      : ItemSetSynchronizer("AchievementsSynchronizer", std::move(loggerRoot), std::move(dataManager),
                            std::move(gameplay), std::move(owner)) {}

  void Synchronize() override {
    StartRun();
    logger_.Debug("Starting achievements synchronization");
    common::UserAchievementMap changed;
    if (!dataManager_->GetAchievementFacade()->FindChanged(changed)) {
      logger_.Warning("Unable to retrieve achievements from database");
      return;
    }
    auto self = std::static_pointer_cast<AchievementsSynchronizer>(shared_from_this());
    for (const auto& [id, achievement] : changed) {
      pending_.insert(id);
      if (achievement.IsUnlocked()) {
        gameplay_->UnlockUserAchievement(id, achievement.GetUnlockTime(),
                                         std::make_shared<AchievementSynchronizationContext>(
                                             logger_.GetLoggerRoot(), self, AchievementSynchronizationContext::UNLOCK));
      } else {
        gameplay_->ClearUserAchievement(
            id, std::make_shared<AchievementSynchronizationContext>(logger_.GetLoggerRoot(), self,
                                                                    AchievementSynchronizationContext::CLEAR));
      }
    }
  }
};

class LocalStorageSynchronizer::StatisticsSynchronizer : public ItemSetSynchronizer<common::UserStatID> {
public:
  template <typename Value>
  class StatisticSynchronizationContext : public common::IGameplayUpdateUserStatListener {
  public:
    StatisticSynchronizationContext(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                    std::shared_ptr<StatisticsSynchronizer> owner, Value sent)
        : logger_("StatisticSynchronizationContext", std::move(loggerRoot)), owner_(std::move(owner)), sent_(sent) {}

    void OnUpdateUserStatSuccess(const common::UserStatID& id) override {
      auto& dataManager = *owner_->dataManager_;
      auto scope = dataManager.GetTransactionScope();
      auto* statistics = dataManager.GetStatisticFacade();
      common::UserStat stat;
      if (!statistics->FindStatistic(id, stat)) {
        logger_.Warning("Unable to retrieve stat from database: statID=%s", id.ToString().c_str());
      } else if (!StillHoldsSent(stat)) {
        logger_.Debug("Statistic changed during synchronization: statID=%s", id.ToString().c_str());
      } else if (statistics->SetSynchronized(id)) {
        scope.Complete();
      }
      owner_->UpdateSynchronizationStatus(id, true);
    }
    void OnUpdateUserStatFailure(const common::UserStatID& id, zarn::FailureReason reason) override {
      logger_.Warning("Unable to synchronize stat: statID=%s, failureReason=%u", id.ToString().c_str(),
                      static_cast<unsigned>(reason));
      owner_->UpdateSynchronizationStatus(id, false);
    }

  private:
    bool StillHoldsSent(const common::UserStat& stat) const {
      switch (stat.GetValueType()) {
        case common::StatValueType::INT:
          if constexpr (std::is_same_v<Value, std::int32_t>) {
            return internals::SameStatValue(stat.GetIntValue(), sent_);
          } else {
            return static_cast<float>(stat.GetIntValue()) == sent_;
          }
        case common::StatValueType::FLOAT:
        case common::StatValueType::AVGRATE:
          return internals::SameStatValue(stat.GetFloatValue(), static_cast<float>(sent_));
        default:
          return true;
      }
    }

    zarn::ContextLogger logger_;
    std::shared_ptr<StatisticsSynchronizer> owner_;
    Value sent_;
  };

  StatisticsSynchronizer(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                         std::shared_ptr<db::GameplayDataManager> dataManager,
                         std::shared_ptr<common::IGameplay> gameplay, std::weak_ptr<LocalStorageSynchronizer> owner)
      : ItemSetSynchronizer("StatisticsSynchronizer", std::move(loggerRoot), std::move(dataManager),
                            std::move(gameplay), std::move(owner)) {}

  void Synchronize() override {
    StartRun();
    logger_.Debug("Starting stats synchronization");
    std::map<common::UserStatID, common::UserStat> changed;
    if (!dataManager_->GetStatisticFacade()->FindChanged(changed)) {
      logger_.Warning("Unable to retrieve stats from database");
      return;
    }
    auto self = std::static_pointer_cast<StatisticsSynchronizer>(shared_from_this());
    const auto& root = logger_.GetLoggerRoot();
    for (const auto& [id, stat] : changed) {
      switch (stat.GetValueType()) {
        case common::StatValueType::INT:
          pending_.insert(id);
          gameplay_->UpdateUserStat(
              id, stat.GetIntValue(),
              std::make_shared<StatisticSynchronizationContext<std::int32_t>>(root, self, stat.GetIntValue()));
          break;
        case common::StatValueType::FLOAT:
        case common::StatValueType::AVGRATE:
          pending_.insert(id);
          gameplay_->UpdateUserStat(
              id, stat.GetFloatValue(),
              std::make_shared<StatisticSynchronizationContext<float>>(root, self, stat.GetFloatValue()));
          break;
        default:
          logger_.Warning("Invalid value type: %u", static_cast<unsigned>(stat.GetValueType()));
      }
    }
  }
};

class LocalStorageSynchronizer::LeaderboardsSynchronizer : public ItemSetSynchronizer<common::LeaderboardDefinitionID> {
public:
  class LeaderboardSynchronizationContext : public common::IGameplaySetLeaderboardScoreListener {
  public:
    LeaderboardSynchronizationContext(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                      std::shared_ptr<LeaderboardsSynchronizer> owner, std::int32_t sent)
        : logger_("LeaderboardSynchronizationContext", std::move(loggerRoot)), owner_(std::move(owner)), sent_(sent) {}

    void OnSetLeaderboardScoreSuccess(const common::LeaderboardDefinitionID& id, std::int32_t, std::uint32_t,
                                      std::uint32_t newRank, std::uint32_t totalEntryCount) override {
      auto& dataManager = *owner_->dataManager_;
      auto scope = dataManager.GetTransactionScope();
      auto* leaderboards = dataManager.GetLeaderboardFacade();
      db::LeaderboardFacade::LeaderboardEntry entry;
      if (!leaderboards->FindLeaderboardEntry(id, entry)) {
        logger_.Warning("Unable to retrieve leaderboard entry from database: leaderboardID=%s", id.ToString().c_str());
        owner_->UpdateSynchronizationStatus(id, false);
        return;
      }
      if (!leaderboards->SetLeaderboardEntryTotalCount(id, totalEntryCount)) {
        logger_.Error("Failed to set leaderboard entry total count: leaderboardID=%s", id.ToString().c_str());
      }
      if (!leaderboards->Update(id, entry.GetScore(), entry.GetDetails(), newRank, false, true)) {
        logger_.Error("Failed to update leaderboard entry rank: leaderboardID=%s", id.ToString().c_str());
      }
      MarkSynchronizedIfUnchanged(*leaderboards, id, entry);
      scope.Complete();
      owner_->UpdateSynchronizationStatus(id, true);
    }

    void OnSetLeaderboardScoreFailure(const common::LeaderboardDefinitionID& id, std::int32_t,
                                      zarn::FailureReason reason) override {
      logger_.Warning("Unable to synchronize leaderboard entry: leaderboardID=%s, failureReason=%u",
                      id.ToString().c_str(), static_cast<unsigned>(reason));
      if (reason != zarn::FailureReason::PRECONDITION_FAILED) {
        owner_->UpdateSynchronizationStatus(id, false);
        return;
      }
      auto& dataManager = *owner_->dataManager_;
      auto scope = dataManager.GetTransactionScope();
      auto* leaderboards = dataManager.GetLeaderboardFacade();
      db::LeaderboardFacade::LeaderboardEntry entry;
      if (leaderboards->FindLeaderboardEntry(id, entry)) {
        MarkSynchronizedIfUnchanged(*leaderboards, id, entry);
        scope.Complete();
      } else {
        logger_.Warning("Unable to retrieve leaderboard entry from database: leaderboardID=%s", id.ToString().c_str());
      }
      owner_->UpdateSynchronizationStatus(id, true);
    }

  private:
    void MarkSynchronizedIfUnchanged(const db::LeaderboardFacade& leaderboards,
                                     const common::LeaderboardDefinitionID& id,
                                     const db::LeaderboardFacade::LeaderboardEntry& entry) const {
      if (entry.GetScore() == sent_ && !leaderboards.SetSynchronized(id)) {
        logger_.Error("Failed to set leaderboard entry as synchronized: leaderboardID=%s", id.ToString().c_str());
      }
    }

    zarn::ContextLogger logger_;
    std::shared_ptr<LeaderboardsSynchronizer> owner_;
    std::int32_t sent_;
  };

  LeaderboardsSynchronizer(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                           std::shared_ptr<db::GameplayDataManager> dataManager,
                           std::shared_ptr<common::IGameplay> gameplay, std::weak_ptr<LocalStorageSynchronizer> owner)
      : ItemSetSynchronizer("LeaderboardsSynchronizer", std::move(loggerRoot), std::move(dataManager),
                            std::move(gameplay), std::move(owner)) {}

  void Synchronize() override {
    StartRun();
    logger_.Debug("Starting leaderboards synchronization");
    db::LeaderboardFacade::EntryMap changed;
    if (!dataManager_->GetLeaderboardFacade()->FindChanged(changed)) {
      logger_.Warning("Unable to retrieve leaderboards from database");
      return;
    }
    auto self = std::static_pointer_cast<LeaderboardsSynchronizer>(shared_from_this());
    for (const auto& [id, entry] : changed) {
      pending_.insert(id);
      gameplay_->SetLeaderboardScore(
          id, entry.GetScore(), entry.GetDetails(), entry.WasStoredWithForceUpdate(),
          std::make_shared<LeaderboardSynchronizationContext>(logger_.GetLoggerRoot(), self, entry.GetScore()));
    }
  }
};

LocalStorageSynchronizer::LocalStorageSynchronizer(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                   zarn::Scheduler* scheduler,
                                                   std::shared_ptr<db::GameplayDataManagerFactory> factory,
                                                   std::shared_ptr<common::IGameplay> gameplay,
                                                   std::shared_ptr<zarn::LifeMark> lifeMark)
    : logger_("LocalStorageSynchronizer", std::move(loggerRoot)),
      scheduler_(scheduler),
      factory_(std::move(factory)),
      gameplay_(std::move(gameplay)),
      synchronizationTask_(scheduler, [this] { Run(); }),
      lifeMark_(std::move(lifeMark)),
      lifetimeExtender_(scheduler) {}

LocalStorageSynchronizer::~LocalStorageSynchronizer() = default;

std::shared_ptr<LocalStorageSynchronizer> LocalStorageSynchronizer::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
    std::shared_ptr<db::GameplayDataManagerFactory> factory, std::shared_ptr<common::IGameplay> gameplay,
    std::shared_ptr<zarn::LifeMark> lifeMark) {
  std::shared_ptr<LocalStorageSynchronizer> synchronizer(new LocalStorageSynchronizer(
      std::move(loggerRoot), scheduler, std::move(factory), std::move(gameplay), std::move(lifeMark)));
  synchronizer->InitializeItemSetSynchronizers();
  synchronizer->lifetimeExtender_.Reset(synchronizer);
  return synchronizer;
}

void LocalStorageSynchronizer::InitializeItemSetSynchronizers() {
  const auto dataManager = factory_->GetGameplayDataManager();
  const auto& root = logger_.GetLoggerRoot();
  const std::weak_ptr<LocalStorageSynchronizer> self = shared_from_this();
  itemSetSynchronizers_.push_back(std::make_shared<AchievementsSynchronizer>(root, dataManager, gameplay_, self));
  itemSetSynchronizers_.push_back(std::make_shared<StatisticsSynchronizer>(root, dataManager, gameplay_, self));
  itemSetSynchronizers_.push_back(std::make_shared<LeaderboardsSynchronizer>(root, dataManager, gameplay_, self));
}

bool LocalStorageSynchronizer::IsSynchronizationInProgress() const {
  for (const auto& items : itemSetSynchronizers_) {
    if (items->IsSynchronizationInProgress()) return true;
  }
  return false;
}

bool LocalStorageSynchronizer::IsSynchronizationComplete() const {
  for (const auto& items : itemSetSynchronizers_) {
    if (!items->IsSynchronizationComplete()) return false;
  }
  return true;
}

void LocalStorageSynchronizer::ScheduleAfterConfiguredDelay() {
  interval_ = Application::GetInstance().GetConfiguration()->GetSynchronizationDelay();
  synchronizationTask_.Schedule(interval_);
}

void LocalStorageSynchronizer::ScheduleSynchronization() {
  if (IsSynchronizationInProgress()) {
    rerun_ = true;
    return;
  }
  ScheduleAfterConfiguredDelay();
}

void LocalStorageSynchronizer::StartRunNow() {
  std::weak_ptr<LocalStorageSynchronizer> weak = shared_from_this();
  synchronizationTask_.ScheduleTask(
      std::make_shared<zarn::UnsafeCallbackTask>(zarn::TimeInterval(0), false, true, [weak] {
        if (auto synchronizer = weak.lock()) synchronizer->synchronizationTask_.Run();
      }));
}

void LocalStorageSynchronizer::FinalizeSynchronization() {
  const bool waiting = synchronizationTask_.IsScheduled();
  if (waiting || IsSynchronizationInProgress()) finalizationHold_ = shared_from_this();
  if (waiting) StartRunNow();
}

void LocalStorageSynchronizer::StopSynchronization() { synchronizationTask_.Deactivate(); }

void LocalStorageSynchronizer::StaticSynchronize(const std::shared_ptr<LocalStorageSynchronizer>& synchronizer) {
  synchronizer->Run();
}

void LocalStorageSynchronizer::Run() {
  lifetimeExtender_.ExtendLifetimeOnce();
  logger_.Debug("Starting synchronization");
  Synchronize();
  VerifySynchronizationStatus();
}

void LocalStorageSynchronizer::Synchronize() {
  for (const auto& items : itemSetSynchronizers_) items->Synchronize();
}

void LocalStorageSynchronizer::LogSummary() const {
  for (const auto& items : itemSetSynchronizers_) {
    if (!items->IsSummaryEmpty()) items->LogSummary();
  }
  logger_.Debug("Finished synchronization");
}

void LocalStorageSynchronizer::VerifySynchronizationStatus() {
  if (IsSynchronizationInProgress()) return;
  LogSummary();
  if (rerun_) {
    rerun_ = false;
    if (finalizationHold_) {
      StartRunNow();
    } else {
      ScheduleAfterConfiguredDelay();
    }
    return;
  }
  const bool finalizing = finalizationHold_ != nullptr;
  // Releasing the hold may end this object's life: nothing touches it afterwards.
  auto hold = std::move(finalizationHold_);
  if (!IsSynchronizationComplete() && !finalizing) {
    interval_ = zarn::TimeInterval(interval_.GetMicroseconds() * 2);
    synchronizationTask_.Schedule(interval_);
  }
}

}  // namespace tavrel::communication_service
