#pragma once
// Uploads the gameplay rows that a game changed locally (achievement unlocks and clears,
// statistic values, leaderboard scores) once the user is signed in, one request per row, after
// a quiet period that every new change restarts. A row whose request the service accepted loses
// its `changed` mark unless it changed again meanwhile; rows whose request failed are retried
// after twice the previous wait, until a run has nothing left that failed.
//
//   auto synchronizer = LocalStorageSynchronizer::Create(loggerRoot, scheduler, dataManagerFactory,
//                                                        gameplayClient, lifeMark);
//   synchronizer->ScheduleSynchronization();   // after every local change
//   ...
//   synchronizer->FinalizeSynchronization();   // the session ends: run what waits, then let go
//
// Nobody is told the outcome: the marks in "gameplay.db" and the log tell it. Main thread only.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/lifetime_extender.h"
#include "communication_service/zarn_utils/scheduling/smart_callback_task.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {
class LifeMark;
class Scheduler;
}  // namespace zarn

namespace tavrel::common {
class IGameplay;
}

namespace tavrel::communication_service {

namespace db {
class GameplayDataManager;
class GameplayDataManagerFactory;
}  // namespace db

class LocalStorageSynchronizer : public std::enable_shared_from_this<LocalStorageSynchronizer> {
public:
  class IItemSetSynchronizer {
  public:
    virtual ~IItemSetSynchronizer() = default;
    virtual void Synchronize() = 0;
    virtual bool IsSynchronizationInProgress() const = 0;
    // No request of the current run failed.
    virtual bool IsSynchronizationComplete() const = 0;
    virtual bool IsSummaryEmpty() const = 0;
    virtual void LogSummary() const = 0;
  };

  template <typename Id>
  class ItemSetSynchronizer;
  class AchievementsSynchronizer;
  class StatisticsSynchronizer;
  class LeaderboardsSynchronizer;

  static std::shared_ptr<LocalStorageSynchronizer> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                          zarn::Scheduler* scheduler,
                                                          std::shared_ptr<db::GameplayDataManagerFactory> factory,
                                                          std::shared_ptr<common::IGameplay> gameplay,
                                                          std::shared_ptr<zarn::LifeMark> lifeMark);
  virtual ~LocalStorageSynchronizer();

  // A run after the configured delay, or after the current run when requests are in flight.
  virtual void ScheduleSynchronization();
  // A waiting run starts now; the synchronizer lives until its last run has ended, then retries
  // nothing.
  virtual void FinalizeSynchronization();
  // Cancels a waiting run; requests in flight go on.
  virtual void StopSynchronization();

  bool IsSynchronizationInProgress() const;
  bool IsSynchronizationComplete() const;
  static void StaticSynchronize(const std::shared_ptr<LocalStorageSynchronizer>& synchronizer);
  void Synchronize();
  // The end of a run, once no request is in flight: summary, then rerun, retry or rest.
  void VerifySynchronizationStatus();
  void LogSummary() const;

private:
  LocalStorageSynchronizer(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
                           std::shared_ptr<db::GameplayDataManagerFactory> factory,
                           std::shared_ptr<common::IGameplay> gameplay, std::shared_ptr<zarn::LifeMark> lifeMark);
  void InitializeItemSetSynchronizers();
  void Run();
  void StartRunNow();
  void ScheduleAfterConfiguredDelay();

  zarn::ContextLogger logger_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<db::GameplayDataManagerFactory> factory_;
  std::shared_ptr<common::IGameplay> gameplay_;
  std::vector<std::shared_ptr<IItemSetSynchronizer>> itemSetSynchronizers_;
  zarn::SmartCallbackTask synchronizationTask_;
  zarn::TimeInterval interval_;
  bool rerun_ = false;
  std::shared_ptr<zarn::LifeMark> lifeMark_;
  zarn::LifetimeExtender<LocalStorageSynchronizer> lifetimeExtender_;
  std::shared_ptr<LocalStorageSynchronizer> finalizationHold_;
};

}  // namespace tavrel::communication_service
