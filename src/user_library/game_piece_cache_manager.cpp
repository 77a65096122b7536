#include "user_library/game_piece_cache_manager.h"

#include <mutex>
#include <string>

#include "communication/client_actions.h"
#include "fundamentals/singleton.h"
#include "http/request_sender.h"
#include "preferences/config_preferences.h"
#include "preferences/configuration_provider.h"
#include "preferences/preferences.h"
#include "product_storage/tavrel_db.h"
#include "scheduling/sleep_controller.h"
#include "service_library/logger.h"

namespace tavrel::user_library {

using internals::CacheUpdateMethod;
using service_library::Logger;

namespace {

using CacheTimingResolution = preferences::ConfigurationProvider::TimeIntervalResolution;

std::chrono::seconds cacheRegularInterval() {
  return preferences::ConfigurationProvider::instance().updateGamePiecesCacheIntervalValue(
      CacheTimingResolution::Seconds);
}

std::chrono::seconds cacheInitialDelay() {
  return preferences::ConfigurationProvider::instance().updateGamePiecesCacheDelayValue(CacheTimingResolution::Seconds);
}

std::chrono::seconds cacheReconnectThreshold() {
  return std::chrono::seconds(preferences::config_preferences::updateGamePiecesCacheAfterReconnectThreshold());
}

// One run of either operation: its own transaction, committed when the run returns.
template <typename Run>
CacheUpdateMethod runCacheUpdate(http::AuthenticatedRequestSender& sender, const char* transactionName, Run run) {
  product_storage::tavrel_db::TavrelDb db(transactionName);
  const auto language = fundamentals::Singleton<preferences::Preferences, std::mutex>::Instance().language();
  internals::GamePieceCacheUpdater updater(sender, db.session(), internals::gameDataChangedQueue(), language);
  return run(updater);
}

}  // namespace

GamePieceCacheManager::GamePieceCacheManager(http::AuthenticatedRequestSender& sender,
                                             scheduling::OperationExecutor& executor,
                                             const scheduling::SleepController& sleepController,
                                             const fundamentals::SteadyClock& clock)
    : sender_(sender),
      executor_(executor),
      sleepController_(sleepController),
      clock_(clock),
      cacheInvalidationScheduler_(
          executor, "Game piece cache invalidation",
          [this](const fundamentals::AbortSignal& abort) {
            return runCacheUpdate(sender_, "Game piece cache invalidation",
                                  [&](auto& updater) { return updater.updateCacheFromBackends(abort); });
          },
          [this](CacheUpdateMethod&& method) { consumeMainResult(method); },
          [](const std::exception& error) {
            Logger::Error("Failed scheduling game piece cache invalidation: {}", error.what());
          }),
      nonGamesDbInvalidationScheduler_(
          executor, "Non-Games-DB game piece cache invalidation",
          [this](const fundamentals::AbortSignal&) {
            return runCacheUpdate(sender_, "Non-Games-DB game piece cache invalidation",
                                  [](auto& updater) { return updater.updateCacheOfNonGamesDbPieces(); });
          },
          [this](CacheUpdateMethod&&) { firstUpdatePending_ = false; },
          [](const std::exception& error) {
            Logger::Error("Failed scheduling non-Games-DB game piece cache invalidation: {}", error.what());
          }) {
  connect(&sleepController_, &scheduling::SleepController::sleep, this, &GamePieceCacheManager::onSleep,
          Qt::DirectConnection);
  connect(&sleepController_, &scheduling::SleepController::wake, this, &GamePieceCacheManager::onWake,
          Qt::DirectConnection);
}

void GamePieceCacheManager::handleAction(const communication::Action& action) { action.execute(*this); }

void GamePieceCacheManager::visit(const communication::InternetConnectivityChangedAction& action) {
  if (!action.isConnected()) {
    Logger::Info("Stopping game piece cache manager after losing internet connection.");
    stop();
    return;
  }
  resume(std::chrono::duration_cast<std::chrono::seconds>(action.sinceLastOnline()),
         "Starting game piece cache manager after regaining internet connection.",
         "Force-scheduling non-Games-DB cache invalidation because internet connection was regained after {}s (more "
         "than the threshold of {}s).");
}

void GamePieceCacheManager::onSleep() {
  Logger::Info("Stopping game piece cache manager due to system sleep.");
  stop();
}

void GamePieceCacheManager::onWake(const std::chrono::seconds& sleepTime) {
  resume(sleepTime, "Starting game piece cache manager due to system wake.",
         "Force-scheduling non-Games-DB cache invalidation because wake-up happened after {}s (more than the "
         "threshold of {}s).");
}

void GamePieceCacheManager::resume(std::chrono::seconds pause, const char* resumeLine, const char* forceLine) {
  Logger::Info("{}", resumeLine);
  startOrUpdate();
  const auto threshold = cacheReconnectThreshold();
  if (pause > threshold) {
    Logger::Info("{}", fmt::format(fmt::runtime(forceLine), pause.count(), threshold.count()));
    forceNonGamesDbInvalidation();
  } else {
    firstUpdatePending_ = true;
  }
}

void GamePieceCacheManager::startOrUpdate() {
  Logger::Info("Starting or updating game piece cache manager.");
  restartNonGamesDbTimer();
  if (isStarted() && intervalApplied_) {
    changeInterval(cacheRegularInterval());
  } else {
    changeInitialDelay(cacheInitialDelay());
  }
}

void GamePieceCacheManager::processData() {
  if (cacheInvalidationScheduler_.scheduleIfPossible()) {
    nonGamesDbTimerEnabled_ = false;
    if (!intervalApplied_) {
      changeInterval(cacheRegularInterval());
      intervalApplied_ = true;
    }
  }
  if (nonGamesDbTimerEnabled_) nonGamesDbInvalidationScheduler_.scheduleIfPossible();
}

void GamePieceCacheManager::changeInterval(std::chrono::seconds interval) {
  Logger::Info("Changing game piece cache invalidation interval to {}s.", interval.count());
  updateSchedulerInterval(interval);
}

void GamePieceCacheManager::changeInitialDelay(std::chrono::seconds delay) {
  Logger::Info("Changing game piece cache invalidation delay to {}s.", delay.count());
  updateSchedulerInterval(delay);
}

void GamePieceCacheManager::stop() {
  intervalApplied_ = false;
  stopSchedulers();
}

void GamePieceCacheManager::updateSchedulerInterval(std::chrono::seconds duration) {
  const std::chrono::milliseconds interval = duration;
  if (mainInterval_ && *mainInterval_ == interval) return;
  if (duration.count() != 0) {
    restartMainTimer(interval);
    return;
  }
  Logger::Info("Stopping game piece cache manager.");
  stop();
}

void GamePieceCacheManager::restartMainTimer(std::chrono::milliseconds interval) {
  cacheInvalidationScheduler_.startTimer(clock_, interval);
  mainInterval_ = interval;
}

void GamePieceCacheManager::restartNonGamesDbTimer() {
  nonGamesDbInvalidationScheduler_.startTimer(clock_, cacheRegularInterval());
}

void GamePieceCacheManager::forceNonGamesDbInvalidation() {
  scheduling::internals::logSchedulerLine(7,
                                          "Force-scheduling operation 'Non-Games-DB game piece cache invalidation'.");
  nonGamesDbInvalidationScheduler_.schedule();
}

void GamePieceCacheManager::stopSchedulers() {
  cacheInvalidationScheduler_.stopTimer();
  nonGamesDbInvalidationScheduler_.stopTimer();
  mainInterval_.reset();
}

void GamePieceCacheManager::consumeMainResult(CacheUpdateMethod method) {
  switch (method) {
    case CacheUpdateMethod::ChangedGames:
      nonGamesDbTimerEnabled_ = false;
      if (firstUpdatePending_) {
        Logger::Info(
            "Force-scheduling non-Games-DB game piece cache invalidation because the first game piece cache update "
            "happened only for updated releases.");
        forceNonGamesDbInvalidation();
      }
      break;
    case CacheUpdateMethod::AllGames:
      Logger::Debug("Game piece cache update was scheduled for all games. Resetting non-Games-DB update scheduler.");
      nonGamesDbTimerEnabled_ = false;
      restartNonGamesDbTimer();
      break;
    case CacheUpdateMethod::None:
      if (firstUpdatePending_) {
        Logger::Info("Force-scheduling non-Games-DB game piece cache invalidation,because it is an initial one.");
        forceNonGamesDbInvalidation();
      } else {
        nonGamesDbTimerEnabled_ = true;
      }
      break;
  }
  firstUpdatePending_ = false;
}

}  // namespace tavrel::user_library
