#pragma once
// `TavrelLibrary` keeps the signed-in user's releases of other platforms: it follows what the
// integrations report on the action bus, feeds one import collector per platform, writes the
// licence rows and sends the changes to the library service, then tells the client what changed
// (`OwnedGameReleaseKeysChangedAction`, `SubscribedGameReleaseKeysChangedAction`,
// `UserChangedAction`). Database and service work runs as operations; everything else, the
// collectors included, on the thread that built it.
//
//   TavrelLibrary library(sender);              // registered on the bus
//   ...                                          // each step of the owner's loop:
//   ClientMonitorRegistry::Instance().serviceCalls();
//   library.processData();
//
// A finished subscriptions import holds the library write lock across all of its operations.
// Those run on executor slots of their own, so operations waiting for the lock can never take
// every slot the holder still needs.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QObject>

#include "communication/action.h"
#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/supported_platform.h"
#include "scheduling/operation_executor.h"
#include "threads/thread_guard.h"
#include "user_library/game_import_collector.h"
#include "user_library/game_release_information.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::user_library {

struct LicenseInformation;

namespace internals {
class LibraryWatcher;
class TavrelLibraryWriteLock;
}  // namespace internals

class TavrelLibrary : public QObject,
                      public communication::ActionMonitor,
                      public communication::ActionPublisher,
                      public communication::ActionVisitor {
  Q_OBJECT

public:
  using Keys = std::vector<fundamentals::GameReleaseKey>;
  using ImportedGame = internals::GameImportCollector::ImportedGame;
  using GamesBySubscriptions = internals::GameImportCollector::GamesBySubscriptions;
  using Informations = std::vector<internals::GameReleaseInformation>;
  using Watcher = std::shared_ptr<internals::LibraryWatcher>;
  using WriteLock = std::shared_ptr<internals::TavrelLibraryWriteLock>;

  static constexpr std::uint8_t maximumRunningOperations = 5;

  explicit TavrelLibrary(http::AuthenticatedRequestSender& sender);
  ~TavrelLibrary() override;

  void handleAction(const communication::Action& action) override;
  void visit(const external_platforms::OwnedGamesImportedAction& action) override;
  void visit(const external_platforms::ExternalGameAddedAction& action) override;
  void visit(const external_platforms::GameOwnershipRemovedAction& action) override;
  void visit(const external_platforms::GameOwnershipUpdatedAction& action) override;
  void visit(const external_platforms::ImportedSubscriptionGamesAction& action) override;
  void visit(const external_platforms::ImportingSubscriptionsFailedAction& action) override;
  void visit(const external_platforms::ImportingSubscriptionsFinishedAction& action) override;
  void visit(const external_platforms::ImportingSubscriptionsNotStartedAction& action) override;
  void visit(const external_platforms::ImportingSubscriptionsNotSupportedAction& action) override;
  void visit(const external_platforms::ImportingSubscriptionsStartedAction& action) override;

  // Hands finished operations' results to their consumers on the calling (owner) thread.
  void processData();

  void remove(const fundamentals::GameReleaseKey& key);
  void notifyUserChanged(std::uint64_t userId, Keys ownedKeys, Keys subscriptionKeys);
  void notifyLicenseChanged(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                            const LicenseInformation& information);

  // Local steps: each writes the licence rows in an operation of its own and then starts the
  // matching backend step. An empty list starts nothing.
  void addNewlyOwnedGames(const fundamentals::SupportedPlatform& platform, std::vector<ImportedGame> games);
  void markGamesAsOwned(const fundamentals::SupportedPlatform& platform, std::vector<ImportedGame> games);
  void markGamesAsNotTrulyOwned(const fundamentals::SupportedPlatform& platform, Keys keys);
  void addNewlySubscribedGames(const fundamentals::SupportedPlatform& platform, GamesBySubscriptions games,
                               Watcher watcher, WriteLock lock);
  void markGamesAsSubscribed(const fundamentals::SupportedPlatform& platform, GamesBySubscriptions games,
                             Watcher watcher, WriteLock lock);
  void markGamesAsNotSubscribed(const fundamentals::SupportedPlatform& platform, Keys keys, Watcher watcher,
                                WriteLock lock);
  void removeGames(const fundamentals::SupportedPlatform& platform, Keys keys, Watcher watcher, WriteLock lock);

  // Backend steps: send the informations (in batches of 200), or apply one information to all
  // keys, and announce the ownership that changed. Only the informations of an add are used.
  void addGamesToLibraryBackend(std::pair<Keys, Informations> games, Watcher watcher, WriteLock lock);
  void updateGamesInLibraryBackend(std::pair<Keys, internals::GameReleaseInformation> games,
                                   internals::GameInformationSource source,
                                   const fundamentals::SupportedPlatform& platform, Watcher watcher, WriteLock lock);

private:
  // Operations of a chain that holds the write lock run apart from those that may wait for it.
  scheduling::OperationExecutor& executorFor(const WriteLock& lock);
  internals::GameImportCollector* collectorOf(const fundamentals::SupportedPlatform& platform);

  http::AuthenticatedRequestSender& sender_;
  scheduling::OperationExecutor executor_;
  scheduling::OperationExecutor lockHolderExecutor_;
  threads::ThreadGuard guard_;
  std::unordered_map<fundamentals::SupportedPlatform, internals::GameImportCollector> collectors_;
};

}  // namespace tavrel::user_library
