#pragma once
// The store's gameplay service in one object: the achievements and play-time wrappers bound to
// one abort signal and sender, and the user's scoreboards of a period as the service's JSON text.
//
//   GamePlayApi api(abortSignal, sender);
//   auto text = api.scoreboards("month", {ScoreboardType::GamesAcquired, ScoreboardType::GameTimeTotal});
//   api.gameTime().touchRelease("steam_730"_grk, chrono_algorithms::epochNow());

#include <cstdint>
#include <string>
#include <unordered_set>

#include "backend_apis/achievements_tracking_api.h"
#include "backend_apis/game_time_tracking_api.h"
#include "fundamentals/scoreboard_type.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"

namespace tavrel::backend_apis {

using ScoreboardTypes = std::unordered_set<fundamentals::ScoreboardType>;

class GamePlayApi : public http::ResponseFetcher {
public:
  GamePlayApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  AchievementsTrackingApi& achievements() const { return achievements_; }
  GameTimeTrackingApiInterface& gameTime() const { return gameTime_; }

  // The answer's body unparsed; `TracedError` for an empty or unknown type, `ResponseFetcherError`
  // for a failed exchange or an answer outside 2xx.
  std::string scoreboards(const std::string& period, const ScoreboardTypes& types);

private:
  mutable AchievementsTrackingApi achievements_;
  mutable GameTimeTrackingApi gameTime_;
};

namespace http_request {

// The types' backend names in ascending order of their values.
http::HttpRequest scoreboardsRequest(std::uint64_t userId, const std::string& period, const ScoreboardTypes& types);

}  // namespace http_request

}  // namespace tavrel::backend_apis
