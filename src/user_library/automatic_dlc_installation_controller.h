#pragma once
// `AutomaticDlcInstallationController` turns releases that the user now owns into requests to
// install the new DLCs of installed games: each newly owned DLC is traced to its base game (the
// product database first, the games database for releases it does not know), and every
// installed base game is named once through `automaticDlcInstallationRequested`. While a job
// changes that game the request waits until its install or update job reports its end.
//
//   AutomaticDlcInstallationController dlcs(sender, singleGameMode);
//   QObject::connect(&licences, &LicenseScheduler::newlyOwnedReleases, &dlcs,
//                    &AutomaticDlcInstallationController::processNewlyOwnedReleases, Qt::DirectConnection);
//   QObject::connect(&dlcs, &AutomaticDlcInstallationController::automaticDlcInstallationRequested, install);
//   dlcs.processData();                          // the owner's periodic step
//   dlcs.updateJobFinished(key);                 // when the game's update job ends
//
// In single-game mode (read at each call) the slot, `processData` and the job-finished calls
// do nothing.

#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <QObject>

#include "fundamentals/game_release_key.h"
#include "product_management/product_build_identification.h"

namespace tavrel::fundamentals {
class AbortSignal;
}
namespace tavrel::http {
class AuthenticatedRequestSender;
}
namespace tavrel::scheduling {
class OperationExecutor;
}

namespace tavrel::user_library {

class AutomaticDlcInstallationController : public QObject {
  Q_OBJECT

public:
  // Both referenced objects outlive the controller.
  AutomaticDlcInstallationController(http::AuthenticatedRequestSender& sender, const bool& singleGameMode);
  ~AutomaticDlcInstallationController() override;

  // Delivers finished lookups and starts a waiting one; the owner thread's step.
  void processData();
  // Aborts the running lookup and drops waiting ones; requests not yet made are lost.
  void shutdown();

  // Any thread: repeat the request postponed for the game, if there is one.
  void installJobFinished(const fundamentals::GameReleaseKey& key);
  void updateJobFinished(const fundamentals::GameReleaseKey& key);

  void requestPostponedDlcInstallation(const fundamentals::GameReleaseKey& key);
  // Emits the request for the installed base game now, or postpones it while a running job
  // changes the game. A game that is not installed is skipped (logged at debug level).
  void requestAutomaticDlcInstallation(const fundamentals::GameReleaseKey& key);
  void postponeAutomaticDlcInstallation(const fundamentals::GameReleaseKey& key);

public slots:
  // Any thread: queues one lookup of the keys; lookups run one after another.
  void processNewlyOwnedReleases(const std::vector<fundamentals::GameReleaseKey>& newKeys);

signals:
  // Emitted on the thread that decided (the lookup's worker, or the one reporting a finished job).
  void automaticDlcInstallationRequested(const product_management::ProductBuildIdentification& targetBuild);

private:
  void lookUpNewlyOwnedReleases(const std::vector<fundamentals::GameReleaseKey>& keys,
                                const fundamentals::AbortSignal& abortSignal);

  http::AuthenticatedRequestSender& sender_;
  std::mutex postponedLock_;
  std::unordered_set<fundamentals::GameReleaseKey> postponed_;
  const bool& singleGameMode_;
  // Last, so that its lookups end before the members they use.
  std::unique_ptr<scheduling::OperationExecutor> executor_;
};

}  // namespace tavrel::user_library
