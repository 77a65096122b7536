#pragma once
// Turns every request for game pieces into work for the piece pullers and carries the results to
// the pages: it owns one thread per puller (22, or 21 without integrations of other platforms),
// the cacher thread, the piece factory and synthesizer, the puller environment and one filler per
// kind of request. It listens on the action bus for the five pull actions and the overrides push;
// what the pullers fill and the cacher sorts goes on to the priority sink.
//
//   GamesPiecesRequestScheduler scheduler(sender, tasks, integrations, installed, owned, autoUpdates,
//                                         tracker, downloader, executor, cloudSaves, sink, onlineState,
//                                         userId, jobStates, clientLanguage, storeLocale, access);
//   publisher.publishAction<FillGamePiecesAction>(request);   // pieces reach `sink`
//
// The destructor stops and joins every thread before anything of the scheduler goes. Every
// service given must outlive the scheduler.

#include <QObject>

#include <map>
#include <memory>
#include <typeindex>

#include "communication/action.h"
#include "communication/client_monitor_registry.h"
#include "data_pieces/data_pieces_request_scheduler.h"
#include "user_library/game_piece_factory.h"
#include "user_library/game_piece_synthesizer.h"
#include "user_library/game_pieces_cacher.h"
#include "user_library/game_pieces_filler.h"
#include "user_library/game_pieces_pulling.h"
#include "user_library/puller_environment.h"
#include "user_library/puller_piece_tables.h"

namespace tavrel::scheduling {
class SubSystemController;
}

namespace tavrel::user_library {

class GamePiecesSink;

class GamesPiecesRequestScheduler
    : public QObject,
      public data_pieces::DataPiecesRequestScheduler<internals::GamePiecesPuller, internals::GamePiecesCacher>,
      private communication::ActionMonitor,
      private communication::ActionVisitor {
  Q_OBJECT

public:
  // Throws `TracedError` for a puller that the cacher knows in neither list.
  GamesPiecesRequestScheduler(
      http::AuthenticatedRequestSender& sender, scheduling::SubSystemController& taskController,
      external_platforms::ExternalPlatformsControllerInterface* externalPlatformsController,
      InstalledProductsFiller installedProducts, OwnedProductsFiller ownedProducts,
      AutoUpdatesEnabledFiller autoUpdatesEnabled, const game_tracking::GameTrackerInterface& gameTracker,
      website_data::WebCacheDownloaderInterface& webCacheDownloader, scheduling::OperationExecutor& executor,
      cloud_storage::CloudSavesSynchronizerInterface& cloudSaves, GamePiecesSink& sink,
      authentication::UserOnlineState& onlineState, UserIdProvider userId,
      const scheduling::JobStateMonitorInterface& jobStates,
      fundamentals::constraints::NonNullValue<data_pieces::ClientLanguageProvider> clientLanguage,
      fundamentals::constraints::NonNullValue<data_pieces::StoreLocaleProvider> storeLocale,
      content_system_base::AdvancedAccessRetrieverInterface& advancedAccess);
  ~GamesPiecesRequestScheduler() override;

  void handleAction(const communication::Action& action) override;

  void visit(const FillGamePiecesAction& action) override;
  void visit(const OverrideGamePiecesAction& action) override;
  void visit(const RefreshGamePiecesAction& action) override;
  void visit(const UpdateGamePiecesAction& action) override;
  void visit(const UpdateExternallyCachedGamePiecesAction& action) override;
  void visit(const UpdateNonGamesDbGamePiecesAction& action) override;

  // Called on the thread that reports the pieces (owner, puller or cacher thread).
  void onGamePiecesFillingFailed(internals::GamePiecesCollection& pieces) const;
  void onNonGamesDbGamePiecesFillingFailed(internals::GamePiecesCollection& pieces) const;
  void onCachingSkipped(internals::GamePiecesCollection& pieces) const;
  void onCacheUpdated(internals::GamePiecesCollection& pieces) const;
  void onCacheUpToDate(internals::GamePiecesCollection& pieces) const;

private:
  PullerThreads createPullerThreads(bool withExternalPlatforms);
  internals::GamePiecesFiller::PullerDependencies dependenciesOf(const internals::PullerTree& tree) const;
  void schedule(const char* name, const internals::GamesPiecesPullRequest& request,
                internals::GamePiecesFiller& filler);
  void connectToCacher();

  http::AuthenticatedRequestSender& sender_;
  scheduling::SubSystemController& taskController_;
  internals::GamePieceFactory factory_;
  internals::GamePieceSynthesizer synthesizer_;
  internals::PullerEnvironment environment_;
  bool withExternalPlatforms_;
  std::unique_ptr<internals::GamePiecesFiller> requestRespondingFiller_;
  std::unique_ptr<internals::GamePiecesFiller> refreshFiller_;
  std::unique_ptr<internals::GamePiecesFiller> cacheInvalidatingFiller_;
  std::unique_ptr<internals::GamePiecesFiller> externallyCachedRefreshFiller_;
  std::unique_ptr<internals::GamePiecesFiller> nonGamesDbFiller_;
  GamePiecesSink& sink_;
};

}  // namespace tavrel::user_library
