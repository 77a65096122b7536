#include "user_library/game_piece_cache_updater.h"

#include <chrono>
#include <exception>

#include "fundamentals/simple_clock.h"
#include "fundamentals/string_algorithms.h"
#include "http/request_sender.h"
#include "service_library/logger.h"
#include "sql_fundamentals/database_stream.h"
#include "user_library/game_piece_storage.h"
#include "user_library/updated_releases_fetcher.h"

namespace tavrel::user_library {

using client_base::GameDataChangedReason;
using communication::GameDataChangedEvent;
using fundamentals::GameReleaseKey;
using service_library::Logger;

namespace internals {

namespace {

constexpr std::int64_t maximumChangedGamesAge = 432000;

fundamentals::chrono_algorithms::EpochTimePoint nowSeconds() {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

bool pushEvent(const std::weak_ptr<GameDataChangedQueue>& queue, std::set<GameReleaseKey> keys,
               std::set<GameDataChangedReason> reasons) {
  const auto alive = queue.lock();
  if (!alive) return false;
  alive->emplace(GameDataChangedEvent(std::move(keys), std::move(reasons)));
  return true;
}

}  // namespace

std::weak_ptr<GameDataChangedQueue> gameDataChangedQueue() {
  auto& registry = communication::MessageQueuesRegistry::Instance();
  if (!registry.isRegistered(communication::MessageQueueId::GameDataChanged)) return {};
  return registry.queue<GameDataChangedEvent>(communication::MessageQueueId::GameDataChanged);
}

GamePieceCacheUpdater::GamePieceCacheUpdater(http::AuthenticatedRequestSender& sender,
                                             sql_fundamentals::DatabaseSession& session,
                                             std::weak_ptr<GameDataChangedQueue> queue,
                                             fundamentals::language::Language language)
    : sender_(sender), session_(session), queue_(std::move(queue)), language_(language) {}

CacheUpdateMethod GamePieceCacheUpdater::updateCacheFromBackends(const fundamentals::AbortSignal& abort) {
  GamePieceCacheUpdateDate lastUpdate(sender_.userId());
  if (!sql_fundamentals::hasEntry(session_, lastUpdate)) {
    Logger::Info("Game piece cache has never been updated before.");
    return updateCacheForAllGames();
  }
  session_ >> lastUpdate;
  const auto age = (nowSeconds() - lastUpdate.updateDate()).count();
  if (age <= maximumChangedGamesAge) {
    try {
      return updateCacheForChangedGames(abort, lastUpdate);
    } catch (const std::exception& error) {
      Logger::Error("Failed to update cache for changed games: {}. Falling back to updating cache for all games.",
                    error.what());
      return updateCacheForAllGames();
    }
  }
  Logger::Info("Time since the last update exceeds maximum ({}s > {}s).", age, maximumChangedGamesAge);
  return updateCacheForAllGames();
}

CacheUpdateMethod GamePieceCacheUpdater::updateCacheForAllGames() {
  Logger::Info("Starting forced update of all cached game pieces.");
  if (queue_.expired()) return CacheUpdateMethod::None;
  session_ << GamePieceCacheUpdateDate(sender_.userId(), nowSeconds());
  auto keys = allCachedGrks(session_, language_);
  if (keys.empty()) {
    Logger::Debug("There are no games in generic cache to be invalidated.");
    return CacheUpdateMethod::None;
  }
  return pushEvent(queue_, std::move(keys), {GameDataChangedReason::PeriodicInvalidation}) ? CacheUpdateMethod::AllGames
                                                                                           : CacheUpdateMethod::None;
}

CacheUpdateMethod GamePieceCacheUpdater::updateCacheForChangedGames(const fundamentals::AbortSignal& abort,
                                                                    const GamePieceCacheUpdateDate& lastUpdate) {
  Logger::Info("Starting update of cached game pieces for changed games only.");
  if (queue_.expired()) return CacheUpdateMethod::None;
  const auto cached = allCachedGrks(session_, language_);
  if (cached.empty()) {
    Logger::Debug("There are no games in generic cache to be invalidated.");
    return CacheUpdateMethod::None;
  }
  UpdatedReleasesFetcher fetcher(fundamentals::stdChronoClock<std::chrono::system_clock>, sender_, abort);
  const auto changed = fetcher.fetchAllSince(lastUpdate.updateDate());
  session_ << GamePieceCacheUpdateDate(lastUpdate.userId(), nowSeconds());
  if (changed.empty()) {
    Logger::Debug("No games have changed since the last cache update.");
    return CacheUpdateMethod::None;
  }
  Logger::Info("{} release(s) changed since the last cache update.", changed.size());
  std::set<GameReleaseKey> keys;
  for (const auto& key : changed) {
    if (cached.contains(key)) keys.insert(key);
  }
  Logger::Info("After removing non-cached releases there are {} release(s) left to update.", keys.size());
  if (keys.empty()) return CacheUpdateMethod::None;
  return pushEvent(queue_, std::move(keys), {GameDataChangedReason::GamesDbInvalidation})
             ? CacheUpdateMethod::ChangedGames
             : CacheUpdateMethod::None;
}

CacheUpdateMethod GamePieceCacheUpdater::updateCacheOfNonGamesDbPieces() {
  Logger::Info("Starting update of cached non-Games-DB game pieces.");
  if (queue_.expired()) return CacheUpdateMethod::None;
  auto keys = allCachedGrks(session_, language_);
  if (keys.empty()) {
    Logger::Debug("There are no games in generic cache to be invalidated.");
    return CacheUpdateMethod::None;
  }
  Logger::Info("Updating non-Games-DB data for {} release(s).", keys.size());
  return pushEvent(queue_, std::move(keys), {GameDataChangedReason::NonGamesDbCacheInvalidation})
             ? CacheUpdateMethod::AllGames
             : CacheUpdateMethod::None;
}

}  // namespace internals

namespace cache_management {

void updateSelectedCacheFromBackends(const std::set<GameReleaseKey>& keys) {
  try {
    std::vector<std::string> texts;
    for (const auto& key : keys) texts.push_back(key.str());
    Logger::Info("Starting forced update of selected cached game pieces for: {}",
                 fundamentals::string_algorithms::join(texts, ", "));
    internals::pushEvent(internals::gameDataChangedQueue(), keys,
                         {GameDataChangedReason::LibraryReleaseDataChanged, GameDataChangedReason::GamesDbBackend,
                          GameDataChangedReason::GamePlay, GameDataChangedReason::ProductApiChanged});
  } catch (const std::exception& error) {
    Logger::Error("Unable to update selected cache from backend! {}", error.what());
  }
}

}  // namespace cache_management

}  // namespace tavrel::user_library
