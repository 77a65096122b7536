#pragma once
// Refreshes the piece cache by asking for it: a run pushes one game-data-changed event with the
// cached releases to refresh and a reason, and the game data observer turns it into the update
// actions of the piece scheduler. Which releases: the ones the library service reports as changed
// since the user's last run (at most five days back), otherwise every cached release.
//
//   TavrelDb db("Game piece cache invalidation");
//   GamePieceCacheUpdater updater(sender, db.session(), queue, language);
//   const auto method = updater.updateCacheFromBackends(abort);      // None, AllGames or ChangedGames
//
//   cache_management::updateSelectedCacheFromBackends({key});       // refresh chosen releases now

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "communication/message_queues.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"

namespace tavrel::http {
class AuthenticatedRequestSender;
}

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}

namespace tavrel::user_library {

namespace internals {

class GamePieceCacheUpdateDate;

enum class CacheUpdateMethod : std::int32_t { None = 0, AllGames = 1, ChangedGames = 2 };

using GameDataChangedQueue = fundamentals::ConcurrentQueue<communication::GameDataChangedEvent>;

// The registered game-data-changed queue; empty when none is registered.
std::weak_ptr<GameDataChangedQueue> gameDataChangedQueue();

class GamePieceCacheUpdater {
public:
  GamePieceCacheUpdater(http::AuthenticatedRequestSender& sender, sql_fundamentals::DatabaseSession& session,
                        std::weak_ptr<GameDataChangedQueue> queue, fundamentals::language::Language language);

  CacheUpdateMethod updateCacheFromBackends(const fundamentals::AbortSignal& abort);
  CacheUpdateMethod updateCacheForAllGames();
  // Throws what the changed-releases request throws.
  CacheUpdateMethod updateCacheForChangedGames(const fundamentals::AbortSignal& abort,
                                               const GamePieceCacheUpdateDate& lastUpdate);
  CacheUpdateMethod updateCacheOfNonGamesDbPieces();

private:
  http::AuthenticatedRequestSender& sender_;
  sql_fundamentals::DatabaseSession& session_;
  std::weak_ptr<GameDataChangedQueue> queue_;
  fundamentals::language::Language language_;
};

}  // namespace internals

namespace cache_management {

// Any thread; failures are logged.
void updateSelectedCacheFromBackends(const std::set<fundamentals::GameReleaseKey>& keys);

}  // namespace cache_management

}  // namespace tavrel::user_library
