#pragma once
// What the signed-in user's friends did recently, as the gameplay service's JSON text for the
// callers to parse; and the request of the store web site's activity feed of one game.
//
//   FriendsActivityApi api(abortSignal, sender);
//   const std::string activity = api.friendsActivity(games_db_data::GameId("1207658924"));
//
// A failed exchange or an answer outside 2xx throws `ResponseFetcherError`.

#include <cstdint>
#include <string>

#include "fundamentals/optional.h"
#include "games_db_data/game_ids.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"

namespace tavrel::backend_apis {

class FriendsActivityApi : private http::ResponseFetcher {
public:
  FriendsActivityApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  std::string friendsActivity(const games_db_data::GameId& gameId);
  std::string friendsRecentPlaySessions();

private:
  std::string successfulBody(http::HttpRequest request);
};

namespace http_request {

http::HttpRequest friendsActivityRequest(std::uint64_t userId, const games_db_data::GameId& gameId);
http::HttpRequest friendsRecentPlaySessionsRequest(std::uint64_t userId);
// Paged by the caller with the "after" cursor.
http::HttpRequest createRetrieveActivityFeedRequest(const games_db_data::GameId& gameId, std::uint64_t userId,
                                                    const fundamentals::Optional<std::string>& cursor);

}  // namespace http_request

}  // namespace tavrel::backend_apis
