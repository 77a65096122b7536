#pragma once
// `GamesDbApi` is the client's blocking client of the games database: title searches, games by
// id, and releases by id or by key (the latter answered from the process-wide release cache).
// Every call blocks until the service answered: call it from worker threads.
//
//   GamesDbApi api(sender);
//   const auto games = api.fetchGamesDataByQuery(abort, PauseSignal::nonPauseable_, "Witcher",
//                                                Language::NeutralLanguage);
//   const auto release = api.fetchReleaseData("steam_730"_grk, abort, pause, CachedItemsPolicy::AllowCache);

#include <map>
#include <string>
#include <vector>

#include "backend_apis/cached_items_providers.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "games_db_data/game_ids.h"
#include "games_db_data/games_db_release.h"

namespace tavrel::fundamentals::language {
class Language;
}  // namespace tavrel::fundamentals::language

namespace tavrel::user_library {

class GamesDbApi {
public:
  using GamesById = std::map<games_db_data::GameId, fundamentals::Optional<games_db::GamesDbGame>>;

  explicit GamesDbApi(http::AuthenticatedRequestSender& sender) : sender_(&sender) {}

  // In the service's order; empty when aborted or when the service refused the title (400).
  std::vector<games_db::GamesDbGame> fetchGamesDataByQuery(const fundamentals::AbortSignal& abortSignal,
                                                           const fundamentals::PauseSignal& pauseSignal,
                                                           const std::string& title,
                                                           const fundamentals::language::Language& language);
  // An id the service does not answer with a game maps to no value; for a repeated id the first
  // answer stays.
  GamesById fetchGamesDataByIds(const fundamentals::AbortSignal& abortSignal,
                                const fundamentals::PauseSignal& pauseSignal,
                                const std::vector<games_db_data::GameId>& ids,
                                const fundamentals::language::Language& language);
  games_db::GamesDbRelease fetchReleaseData(const fundamentals::GameReleaseKey& key,
                                            const fundamentals::AbortSignal& abortSignal,
                                            const fundamentals::PauseSignal& pauseSignal,
                                            backend_apis::CachedItemsPolicy policy);
  // Also caches the release under its own key.
  fundamentals::Optional<games_db::GamesDbRelease> fetchReleaseData(const games_db_data::ReleaseId& releaseId,
                                                                    const fundamentals::language::Language& language,
                                                                    const fundamentals::AbortSignal& abortSignal,
                                                                    const fundamentals::PauseSignal& pauseSignal);

private:
  http::AuthenticatedRequestSender* sender_;
};

}  // namespace tavrel::user_library
