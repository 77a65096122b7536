#include "user_library/games_request_scheduler.h"

#include <fmt/format.h>

#include "communication/message_queues.h"
#include "fundamentals/language.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/supported_platform.h"
#include "game_tracking/game_time.h"
#include "http/request_sender.h"
#include "product_management/product_settings.h"
#include "product_storage/tavrel_db.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/product_purchase_date.h"
#include "sql_fundamentals/user_licenses.h"
#include "user_library/cache_management.h"
#include "user_library/game_piece_names.h"
#include "user_library/games_db_api.h"
#include "user_library/product_operation_results.h"
#include "user_library/tavrel_library_api.h"
#include "user_library/user_library_actions.h"
#include "website_data/product_images_manager.h"

namespace tavrel::user_library {

namespace internals {

void GamesRequestPublisher::publishSearchGameDataRequest(const std::string& title) {
  communication::ClientMonitorRegistry::Instance().push([title](communication::AbstractMonitor* monitor) {
    if (auto* games = dynamic_cast<GamesRequestMonitor*>(monitor)) games->handleSearchGameData(title);
  });
}

void GamesRequestPublisher::publishGetGamesDataById(const std::vector<games_db_data::GameId>& ids) {
  communication::ClientMonitorRegistry::Instance().push([ids](communication::AbstractMonitor* monitor) {
    if (auto* games = dynamic_cast<GamesRequestMonitor*>(monitor)) games->handleGetGamesDataById(ids);
  });
}

}  // namespace internals

namespace {

using product_storage::tavrel_db::TavrelDb;

bool isGenericRelease(const fundamentals::GameReleaseKey& key) {
  return key.platform() == fundamentals::SupportedPlatform(fundamentals::known_platform::Generic);
}

// The pieces that come from a release's games-database game object.
const std::vector<std::string>& gamesDbGamePieceNames() {
  static const std::vector<std::string> names{internals::titleGamePieceName,
                                              internals::originalSortingTitleGamePieceName,
                                              internals::originalTitleGamePieceName,
                                              internals::summaryGamePieceName,
                                              internals::imagesGamePieceName,
                                              internals::isVisibleInLibraryGamePieceName,
                                              internals::originalImagesGamePieceName,
                                              internals::mediaGamePieceName,
                                              internals::metaGamePieceName};
  return names;
}

ProductOperationResultStorage& manualOperationResults() { return ProductOperationResultStorage::Instance(); }

}  // namespace

GamesRequestScheduler::GamesRequestScheduler(http::AuthenticatedRequestSender& sender,
                                             website_data::WebCacheDownloaderInterface& downloader)
    : executor_("GameIdRequestScheduler executor", 2), sender_(sender), downloader_(downloader) {}

GamesRequestScheduler::~GamesRequestScheduler() { executor_.shutdown(); }

void GamesRequestScheduler::processData() { executor_.runConsumers(); }

void GamesRequestScheduler::handleAction(const communication::Action& action) { action.execute(*this); }

void GamesRequestScheduler::handleSearchGameData(const std::string& title) {
  using Games = std::vector<games_db::GamesDbGame>;
  executor_.runProducer<Games>(
      fmt::format("Searching for titleQuery '{}' in GamesDb", title),
      [this, title](const fundamentals::AbortSignal& abortSignal) {
        service_library::Logger::Info("Querying gamesDb for title '{}'", title);
        auto games =
            GamesDbApi(sender_).fetchGamesDataByQuery(abortSignal, fundamentals::PauseSignal::nonPauseable_, title,
                                                      fundamentals::language::Language::NeutralLanguage);
        service_library::Logger::Info("GamesDB response for title '{}' received.", title);
        return games;
      },
      [this, title](Games&& games) {
        service_library::Logger::Info("Publishing action of sending game query result for title '{}'", title);
        publishAction<SendGamesDataForQueryAction>(title, std::move(games));
      },
      [title](const std::exception& error) {
        service_library::Logger::Error("There was an exception while querying for '{}' from Games DB, error: {}.",
                                       title, error.what());
      });
}

void GamesRequestScheduler::handleGetGamesDataById(const std::vector<games_db_data::GameId>& ids) {
  using Games = GamesDbApi::GamesById;
  executor_.runProducer<Games>(
      fmt::format("Getting data for {} gameIds from GamesDb", ids.size()),
      [this, ids](const fundamentals::AbortSignal& abortSignal) {
        return GamesDbApi(sender_).fetchGamesDataByIds(abortSignal, fundamentals::PauseSignal::nonPauseable_, ids,
                                                       fundamentals::language::Language::NeutralLanguage);
      },
      [this](Games&& games) { publishAction<SendGamesDataByIdAction>(std::move(games)); },
      [count = ids.size()](const std::exception& error) {
        service_library::Logger::Error("There was an exception while getting details for {} games, error: {}.", count,
                                       error.what());
      });
}

void GamesRequestScheduler::visit(const AddToLibraryAction& action) {
  const auto& key = action.key();
  if (!isGenericRelease(key)) {
    service_library::Logger::Warning("Not adding {} to library manually as it's not of the generic platform.", key);
    return;
  }
  TavrelDb db("Add generic game to ownership");
  sql_fundamentals::UserLicenses::Instance().add(
      sql_fundamentals::ProductLicense(fundamentals::User(sender_.userId()), key, fundamentals::LicenseStatus::Owned,
                                       true),
      db.session());
  db.session() << product_management::ProductSettings(key, true, true, true, false, true, {}, {}, {});
  communication::message_queues::pushGenericGameDataChangedForGrk(key);
  executor_.runProducer<void*>(
      fmt::format("Add to library grk '{}'", key),
      [this, key](const fundamentals::AbortSignal& abortSignal) {
        internals::TavrelLibraryApi(sender_, abortSignal)
            .add(fundamentals::SupportedPlatform(fundamentals::known_platform::Generic),
                 internals::GameReleaseInformation(key));
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [key](void*) {
        service_library::Logger::Info("Successfully added game '{}' to library.", key);
        manualOperationResults().addResult(key, ProductOperationType::ManualAddRemove,
                                           product_management::ProductOperationResult::Success);
      },
      [key](const std::exception& error) {
        service_library::Logger::Error("There was an exception while adding release '{}' to library, error: {}.", key,
                                       error.what());
        manualOperationResults().addResult(key, ProductOperationType::ManualAddRemove,
                                           product_management::ProductOperationResult::FailManualGameAdding);
      });
}

void GamesRequestScheduler::visit(const RemoveFromLibraryAction& action) {
  const auto key = action.key();
  if (!isGenericRelease(key)) {
    service_library::Logger::Warning("Won't remove {} from library as it's not of generic platform.", key);
    return;
  }
  TavrelDb db("Remove generic game from ownership");
  sql_fundamentals::UserLicenses::Instance().remove(
      sql_fundamentals::ProductLicense(fundamentals::User(sender_.userId()), key), db.session());
  if (product_management::ProductSettings settings(key); hasEntry(db.session(), settings)) {
    settings.remove(db.session());
  }
  communication::message_queues::pushGenericGameDataChangedForGrk(key);
  executor_.runProducer<void*>(
      fmt::format("Remove from library grk '{}'", key),
      [this, key](const fundamentals::AbortSignal& abortSignal) {
        internals::TavrelLibraryApi(sender_, abortSignal).remove(key);
        wipeLocalCacheForGame(key);
        return scheduling::OperationExecutor::NoProducerReturnValue;
      },
      [key](void*) {
        service_library::Logger::Info("Successfully removed game '{}' from library.", key);
        manualOperationResults().removeResultsForGame(key);
      },
      [key](const std::exception& error) {
        service_library::Logger::Error("Failed to remove game '{}' from library, error {}", key, error.what());
        manualOperationResults().addResult(key, ProductOperationType::ManualAddRemove,
                                           product_management::ProductOperationResult::FailManualGameRemoving);
      });
}

void GamesRequestScheduler::wipeLocalCacheForGame(const fundamentals::GameReleaseKey& key) {
  const auto userId = sender_.userId();
  if (userId == 0) {
    service_library::Logger::Warning("No user present, can't wipe local cache for game '{}'.", key);
    return;
  }
  const website_data::ProductImagesManager images(downloader_, executor_);
  cache_management::wipeSelectedCache(userId, key, images, gamesDbGamePieceNames());
  TavrelDb db(fmt::format("removing local game time and product purchases dates for '{}'", key));
  game_tracking::game_time::wipeLocalGameTime(db.session(), key, userId);
  if (sql_fundamentals::ProductPurchaseDate dates(key, userId); dates.exists(db.session())) {
    dates.remove(db.session());
  }
}

}  // namespace tavrel::user_library
