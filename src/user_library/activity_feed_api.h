#pragma once
// `ActivityFeedApi` fetches one page of a game's activity feed (friends' posts about the game)
// from the store web site for the signed-in user. The body is not read here: it travels as
// received to the page that shows the feed. Blocks until the request ends: worker threads only.
//
//   TavrelDb db("RetrieveActivityFeedAction");
//   ActivityFeedApi api(abortSignal, sender, db.session());
//   const ActivityFeedResponse page = api.retrieveActivityFeed("steam_730"_grk, lastPostId);

#include <string>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "games_db_data/game_ids.h"
#include "user_library/user_library_actions.h"

namespace tavrel::fundamentals {
class AbortSignal;
}  // namespace tavrel::fundamentals

namespace tavrel::http {
class AuthenticatedRequestSender;
}  // namespace tavrel::http

namespace tavrel::sql_fundamentals {
class DatabaseSession;
}  // namespace tavrel::sql_fundamentals

namespace tavrel::user_library {

class ActivityFeedApi {
public:
  // All three must outlive the object.
  ActivityFeedApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender,
                  sql_fundamentals::DatabaseSession& session);

  // A release without a games-database game and a raised abort signal are answered, not thrown;
  // failures of the game lookup or of the HTTP stack propagate.
  ActivityFeedResponse retrieveActivityFeed(const fundamentals::GameReleaseKey& key,
                                            const fundamentals::Optional<std::string>& lastPostId);

private:
  const fundamentals::AbortSignal& abortSignal_;
  http::AuthenticatedRequestSender& sender_;
  sql_fundamentals::DatabaseSession& session_;
};

namespace internals::gamesdb {

// The games-database game of the release: a "generic" key's own product id, else the link
// stored in the product database, else the game of the release's games-database record.
fundamentals::Optional<games_db_data::GameId> gameId(const fundamentals::AbortSignal& abortSignal,
                                                     const fundamentals::GameReleaseKey& key,
                                                     sql_fundamentals::DatabaseSession& session,
                                                     http::AuthenticatedRequestSender& sender);

}  // namespace internals::gamesdb

}  // namespace tavrel::user_library
