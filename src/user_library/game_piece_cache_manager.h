#pragma once
// Keeps the piece cache fresh on two timers: the main run (first after the initial delay, then at
// the regular interval) asks for a refresh of the changed or of all cached releases, and a second
// run asks for a refresh of the non-Games-DB pieces of every cached release. Both only push
// game-data-changed events (see `GamePieceCacheUpdater`). The manager pauses on system sleep and
// when the connection is lost, and resumes on wake and on reconnection.
//
//   GamePieceCacheManager manager(sender, executor, sleepController);
//   manager.startOrUpdate();
//   ...                        // each step of the owner's loop:
//   manager.processData();
//   executor.runConsumers();

#include <chrono>

#include <QObject>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"
#include "scheduling/operation_executor.h"
#include "user_library/game_piece_cache_updater.h"

namespace tavrel::scheduling {
class SleepController;
}

namespace tavrel::user_library {

class GamePieceCacheManager : public QObject, public communication::ActionMonitor, public communication::ActionVisitor {
  Q_OBJECT

public:
  // `clock` drives both timers; tests give a clock of their own.
  GamePieceCacheManager(
      http::AuthenticatedRequestSender& sender, scheduling::OperationExecutor& executor,
      const scheduling::SleepController& sleepController,
      const fundamentals::SteadyClock& clock = fundamentals::stdChronoClock<std::chrono::steady_clock>);

  void handleAction(const communication::Action& action) override;
  using communication::ActionVisitor::visit;
  void visit(const communication::InternetConnectivityChangedAction& action) override;

  void startOrUpdate();
  // Owner thread: starts an operation whose timer has expired.
  void processData();
  void changeInterval(std::chrono::seconds interval);
  void changeInitialDelay(std::chrono::seconds delay);
  void stop();
  bool isStarted() const { return mainInterval_.has_value(); }

public slots:
  void onSleep();
  void onWake(const std::chrono::seconds& sleepTime);

private:
  void updateSchedulerInterval(std::chrono::seconds duration);
  void restartMainTimer(std::chrono::milliseconds interval);
  void restartNonGamesDbTimer();
  void forceNonGamesDbInvalidation();
  void stopSchedulers();
  void resume(std::chrono::seconds pause, const char* resumeLine, const char* forceLine);
  void consumeMainResult(internals::CacheUpdateMethod method);

  http::AuthenticatedRequestSender& sender_;
  scheduling::OperationExecutor& executor_;
  const scheduling::SleepController& sleepController_;
  const fundamentals::SteadyClock& clock_;
  scheduling::OperationScheduler<internals::CacheUpdateMethod> cacheInvalidationScheduler_;
  scheduling::OperationScheduler<internals::CacheUpdateMethod> nonGamesDbInvalidationScheduler_;
  // The main timer's interval while it is set.
  fundamentals::Optional<std::chrono::milliseconds> mainInterval_;
  bool intervalApplied_ = false;
  bool firstUpdatePending_ = true;
  bool nonGamesDbTimerEnabled_ = false;
};

}  // namespace tavrel::user_library
