#include "user_library/games_pieces_request_scheduler.h"

#include <set>
#include <sstream>
#include <utility>

#include "analytics/analytics.h"
#include "communication/message_queues.h"
#include "error_handling/traced_error.h"
#include "preferences/environment_preferences.h"
#include "scheduling/sub_system_controller.h"
#include "service_library/logger.h"
#include "user_library/game_piece_names.h"
#include "user_library/game_piece_pullers.h"
#include "user_library/game_pieces.h"
#include "user_library/game_pieces_actions.h"
#include "user_library/game_pieces_pusher.h"
#include "user_library/game_pieces_sink.h"

namespace tavrel::user_library {

using data_pieces::DataPieceQuerySource;
using internals::GamePiece;
using internals::GamePiecesCollection;
using service_library::Logger;

namespace {

using SimplePullerThread = data_pieces::DataPiecesSimplePullerThread<internals::GamePiecesPuller>;
using DbPullerThread = data_pieces::DataPiecesDbAccessingPullerThread<internals::GamePiecesPuller>;

std::string textOfPieces(const GamePiecesCollection& pieces) {
  std::stringstream text;
  internals::stringifyCollection(pieces, text);
  return text.str();
}

std::string sourceName(DataPieceQuerySource source) { return fmt::format("{}", source); }

}  // namespace

GamesPiecesRequestScheduler::GamesPiecesRequestScheduler(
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
    content_system_base::AdvancedAccessRetrieverInterface& advancedAccess)
    : DataPiecesRequestScheduler("game pieces", sender, createPullerThreads(externalPlatformsController != nullptr),
                                 internals::isPullerResultForCaching),
      sender_(sender),
      taskController_(taskController),
      synthesizer_(internals::synthesizedPiecesByPullerType(), factory_),
      environment_(taskController, sender, externalPlatformsController, std::move(installedProducts),
                   std::move(ownedProducts), std::move(autoUpdatesEnabled), gameTracker, webCacheDownloader, executor,
                   cloudSaves, onlineState, std::move(userId), jobStates, synthesizer_, std::move(clientLanguage),
                   std::move(storeLocale), advancedAccess),
      withExternalPlatforms_(externalPlatformsController != nullptr),
      requestRespondingFiller_(std::make_unique<internals::GamePiecesFiller>(
          cacherThread(), dependenciesOf(internals::requestRespondingTree(withExternalPlatforms_)))),
      refreshFiller_(std::make_unique<internals::GamePiecesFiller>(
          cacherThread(), dependenciesOf(internals::refreshRequestTree(withExternalPlatforms_)))),
      cacheInvalidatingFiller_(std::make_unique<internals::GamePiecesFiller>(
          cacherThread(), dependenciesOf(internals::cacheInvalidatingTree(withExternalPlatforms_)))),
      externallyCachedRefreshFiller_(std::make_unique<internals::GamePiecesFiller>(
          cacherThread(), dependenciesOf(internals::refreshRequestTree(withExternalPlatforms_)))),
      nonGamesDbFiller_(std::make_unique<internals::GamePiecesFiller>(
          cacherThread(), dependenciesOf(internals::nonGamesDbCacheInvalidatingTree(withExternalPlatforms_)))),
      sink_(sink) {
  connectToCacher();
  QObject::connect(requestRespondingFiller_.get(), &internals::GamePiecesFiller::failedToFillGamePieces, this,
                   &GamesPiecesRequestScheduler::onGamePiecesFillingFailed, Qt::DirectConnection);
  QObject::connect(nonGamesDbFiller_.get(), &internals::GamePiecesFiller::failedToFillGamePieces, this,
                   &GamesPiecesRequestScheduler::onNonGamesDbGamePiecesFillingFailed, Qt::DirectConnection);
  startThreads();
}

GamesPiecesRequestScheduler::~GamesPiecesRequestScheduler() {
  // The pullers report to the fillers and the cacher to this object: no thread may outlive them.
  stopThreads();
}

GamesPiecesRequestScheduler::PullerThreads GamesPiecesRequestScheduler::createPullerThreads(
    bool withExternalPlatforms) {
  PullerThreads threads;
  const auto simple = [&]<typename Puller>(const char* name, bool synthesizes) {
    threads.emplace(typeid(Puller), std::make_unique<SimplePullerThread>(
                                        name, [this, synthesizes](const fundamentals::AbortSignal& abort) {
                                          std::unique_ptr<Puller> puller;
                                          if constexpr (std::is_same_v<Puller, internals::GameReleaseKeyPiecesPuller>) {
                                            puller = std::make_unique<Puller>(abort);
                                          } else {
                                            puller = std::make_unique<Puller>(abort, environment_);
                                          }
                                          if (synthesizes) puller->setShouldSynthesizeDataPieces(true);
                                          return puller;
                                        }));
  };
  const auto withSession = [&]<typename Puller>(const char* name, bool synthesizes) {
    threads.emplace(typeid(Puller), std::make_unique<DbPullerThread>(
                                        name, [this, synthesizes](sql_fundamentals::DatabaseSession& session,
                                                                  const fundamentals::AbortSignal& abort) {
                                          std::unique_ptr<Puller> puller;
                                          if constexpr (std::is_same_v<Puller, internals::CachedPiecesPuller>) {
                                            puller = std::make_unique<Puller>(abort, session, environment_);
                                          } else {
                                            puller = std::make_unique<Puller>(abort, environment_);
                                          }
                                          if (synthesizes) puller->setShouldSynthesizeDataPieces(true);
                                          return puller;
                                        }));
  };
  using namespace internals;
  simple.operator()<GameReleaseKeyPiecesPuller>("GameReleaseKeyPiecesPuller thread", false);
  withSession.operator()<CachedPiecesPuller>("CachedPiecesPuller thread", false);
  withSession.operator()<AvailableOperationsPiecesPuller>("AvailableOperationsPiecesPuller thread", false);
  withSession.operator()<LocalPiecesPuller>("LocalPiecesPuller thread", false);
  if (withExternalPlatforms) {
    withSession.operator()<ExternalPlatformPiecesPuller>("ExternalPlatformPiecesPuller thread", false);
  }
  simple.operator()<MyAchievementsPiecesPuller>("MyAchievementsPiecesPuller thread", false);
  withSession.operator()<GamePlayPiecesPuller>("GamePlayPiecesPuller thread", false);
  simple.operator()<LibraryPiecesPuller>("LibraryPiecesPuller thread", true);
  withSession.operator()<GamesDbPiecesPullerByRelease>("GamesDBPiecesPuller thread", true);
  withSession.operator()<GenericGamesPiecesPuller>("GenericGamesPiecesPuller thread", false);
  simple.operator()<LegacyProductDetailsPuller>("LegacyProductDetailsPullerThread", true);
  simple.operator()<ProductDetailsPuller>("ProductDetailsPullerThread", true);
  simple.operator()<CatalogPuller>("CatalogPullerThread", false);
  simple.operator()<AchievementStatsPuller>("AchievementStatsPullerThread", false);
  withSession.operator()<FriendsOwningPiecesPuller>("FriendsOwningPiecesPullerThread", false);
  simple.operator()<NotOwnedReleasesLibraryPiecesPuller>("NotOwnedReleasesLibraryPiecesPullerThread", false);
  simple.operator()<AchievementsPuller>("AchievementsPullerThread", false);
  withSession.operator()<RemoteConfigPiecesPuller>("RemoteConfigPiecesPullerThread", false);
  withSession.operator()<PluginPiecesPuller>("PluginPiecesPullerThread", false);
  simple.operator()<GameTouchesPuller>("GameTouchesPuller", false);
  simple.operator()<PricesPuller>("PricesPullerThread", false);
  simple.operator()<ReviewPuller>("ReviewPullerThread", false);
  for (const auto& [puller, thread] : threads) {
    if (!isPullerKnownToCacher(puller)) {
      throw error_handling::TracedError(fmt::format(
          "Puller '{}' is unknown to cacher. Add it to either 'cached' or 'not cached' list.", pullerTypeName(puller)));
    }
  }
  return threads;
}

internals::GamePiecesFiller::PullerDependencies GamesPiecesRequestScheduler::dependenciesOf(
    const internals::PullerTree& tree) const {
  internals::GamePiecesFiller::PullerDependencies dependencies;
  for (const auto& entry : tree) {
    addPullerDependencyEntry<internals::GamePiecesFiller>(dependencies, internals::supportedPiecesByPullerType(),
                                                          entry.puller, entry.follows);
  }
  return dependencies;
}

void GamesPiecesRequestScheduler::connectToCacher() {
  cacher().setPullerEnvironment(environment_);
  QObject::connect(&cacher(), &internals::GamePiecesCacher::cachingSkipped, this,
                   &GamesPiecesRequestScheduler::onCachingSkipped, Qt::DirectConnection);
  QObject::connect(&cacher(), &internals::GamePiecesCacher::cacheUpToDate, this,
                   &GamesPiecesRequestScheduler::onCacheUpToDate, Qt::DirectConnection);
  QObject::connect(&cacher(), &internals::GamePiecesCacher::cacheUpdated, this,
                   &GamesPiecesRequestScheduler::onCacheUpdated, Qt::DirectConnection);
}

void GamesPiecesRequestScheduler::handleAction(const communication::Action& action) { action.execute(*this); }

void GamesPiecesRequestScheduler::schedule(const char* name, const internals::GamesPiecesPullRequest& request,
                                           internals::GamePiecesFiller& filler) {
  if (preferences::environment_preferences::isLoggingChannelOnLevelEnabled(internals::gamePiecesChannel, 6U)) {
    Logger::ChannelInfo(internals::gamePiecesChannel, "Received {} request, scheduling {}", name,
                        fundamentals::string_algorithms::toString(request));
  }
  auto pieces = factory_.createEmpty(request);
  filler.fill(pieces, filler.dependencies().root);
}

void GamesPiecesRequestScheduler::visit(const FillGamePiecesAction& action) {
  schedule("FillGamePieces", action.request(), *requestRespondingFiller_);
}

void GamesPiecesRequestScheduler::visit(const RefreshGamePiecesAction& action) {
  schedule("RefreshGamePieces", action.request(), *refreshFiller_);
}

void GamesPiecesRequestScheduler::visit(const UpdateGamePiecesAction& action) {
  schedule("UpdateGamePieces", action.request(), *cacheInvalidatingFiller_);
}

void GamesPiecesRequestScheduler::visit(const UpdateExternallyCachedGamePiecesAction& action) {
  schedule("UpdateExternallyCachedGamePieces", action.request(), *externallyCachedRefreshFiller_);
}

void GamesPiecesRequestScheduler::visit(const UpdateNonGamesDbGamePiecesAction& action) {
  schedule("UpdateNonGamesDbGamePieces", action.request(), *nonGamesDbFiller_);
}

void GamesPiecesRequestScheduler::visit(const OverrideGamePiecesAction& action) {
  const auto& request = action.request();
  auto pieces = factory_.create(request);
  scheduling::ClientTask::Ptr task(
      new internals::PushGamePiecesTask(sender_, std::move(pieces), request.keys, request.unset));
  taskController_.pushUniqueTask(task);
}

void GamesPiecesRequestScheduler::onGamePiecesFillingFailed(GamePiecesCollection& pieces) const {
  auto dropped = pieces.extract([](const std::unique_ptr<GamePiece>& piece) {
    return piece->source != DataPieceQuerySource::FrontendQuery || piece->isSynthesized;
  });
  std::as_const(dropped).foreachPiece(
      fundamentals::AbortSignal::nonAbortable_,
      GamePiecesCollection::ConstVisitor([](const std::unique_ptr<GamePiece>& piece) {
        if (piece->source == DataPieceQuerySource::InternalQuery || piece->isSynthesized) return;
        Logger::Warning(
            "Game piece - type '{}', GRK '{}', source '{}' - wasn't filled and was about "
            "to be sent to frontend even though it shouldn't!",
            piece->identifier(), piece->key.str(), sourceName(piece->source));
      }));
  if (!pieces.empty()) sink_.addToSink(pieces);
}

void GamesPiecesRequestScheduler::onNonGamesDbGamePiecesFillingFailed(GamePiecesCollection& pieces) const {
  communication::message_queues::GameReleaseKeys keys;
  std::as_const(pieces).foreachPiece(
      fundamentals::AbortSignal::nonAbortable_,
      GamePiecesCollection::ConstVisitor([&keys](const std::unique_ptr<GamePiece>& piece) {
        if (piece->source != DataPieceQuerySource::CacheInvalidation) return;
        bool partial = false;
        if (const auto* images = dynamic_cast<const internals::ImagesGamePiece*>(piece.get())) {
          partial = images->isPartiallyFilled() && images->value()->hasAnyImage();
        } else if (const auto* meta = dynamic_cast<const internals::MetaGamePiece*>(piece.get())) {
          partial = meta->isPartiallyFilled() && meta->value()->hasAnyValue();
        }
        if (!partial) return;
        Logger::ChannelDebug(internals::gamePiecesChannel,
                             "Will trigger cache invalidation hack for game '{}' due to partially filled '{}' game "
                             "piece",
                             piece->key.str(), piece->identifier());
        keys.insert(piece->key);
      }));
  if (!keys.empty()) {
    communication::message_queues::pushGameDataChangedForGrks(client_base::GameDataChangedReason::CacheInvalidationHack,
                                                              keys);
  }
}

void GamesPiecesRequestScheduler::onCachingSkipped(GamePiecesCollection& pieces) const {
  if (!pieces.empty()) sink_.addToSink(pieces);
}

void GamesPiecesRequestScheduler::onCacheUpdated(GamePiecesCollection& pieces) const {
  if (pieces.empty()) return;
  if (Logger::IsChannelEnabled(internals::gamePiecesChannel)) {
    Logger::ChannelDebug(internals::gamePiecesChannel,
                         "Sending following GamePieces to frontend, as they got cached: '{}'.", textOfPieces(pieces));
  }
  sink_.addToSink(pieces);
}

void GamesPiecesRequestScheduler::onCacheUpToDate(GamePiecesCollection& pieces) const {
  if (pieces.empty()) return;
  auto synthesized = pieces.extract([](const std::unique_ptr<GamePiece>& piece) { return piece->isSynthesized; });
  if (!synthesized.empty()) {
    if (analytics::analyticsEnabled()) internals::logDiscardedPiecesAnalytics(synthesized);
    if (Logger::IsChannelEnabled(internals::gamePiecesChannel)) {
      Logger::ChannelDebug(internals::gamePiecesChannel,
                           "Discarding synthesized pieces, as they seem up to date in cache. Pieces: '{}'.",
                           textOfPieces(synthesized));
    }
  }
  if (pieces.empty()) return;
  const auto source = pieces.pieces().begin()->second.begin()->second->source;
  if (source == DataPieceQuerySource::FrontendQuery || source == DataPieceQuerySource::InternalQuery) {
    Logger::Warning(
        "Discarded game pieces: [ {} ], were result of a query of type {}! As part of a workaround they "
        "will be published anyway.",
        textOfPieces(pieces), sourceName(source));
    sink_.addToSink(pieces);
    return;
  }
  if (analytics::analyticsEnabled()) internals::logDiscardedPiecesAnalytics(pieces);
}

}  // namespace tavrel::user_library
