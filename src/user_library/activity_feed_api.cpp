#include "user_library/activity_feed_api.h"

#include "backend_apis/backend_request.h"
#include "backend_apis/cached_items_providers.h"
#include "backend_apis/friends_activity_api.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "fundamentals/supported_platform.h"
#include "games_db_data/games_db_release.h"
#include "games_db_data/release_properties.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_stream.h"
#include "user_library/games_db_api.h"

namespace tavrel::user_library {

using Reason = ActivityFeedResponse::Reason;

namespace {

ActivityFeedResponse feedAnswer(const fundamentals::GameReleaseKey& key, Reason reason,
                                fundamentals::Optional<std::int32_t> status = fundamentals::nullopt,
                                fundamentals::Optional<std::string> content = fundamentals::nullopt) {
  return {key, reason, std::move(status), std::move(content)};
}

}  // namespace

ActivityFeedApi::ActivityFeedApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender,
                                 sql_fundamentals::DatabaseSession& session)
    : abortSignal_(abortSignal), sender_(sender), session_(session) {}

ActivityFeedResponse ActivityFeedApi::retrieveActivityFeed(const fundamentals::GameReleaseKey& key,
                                                           const fundamentals::Optional<std::string>& lastPostId) {
  const auto game = internals::gamesdb::gameId(abortSignal_, key, session_, sender_);
  if (!game) return feedAnswer(key, Reason::UnknownGameReleaseKey);
  if (abortSignal_) return feedAnswer(key, Reason::Aborted);

  auto request = backend_apis::http_request::createRetrieveActivityFeedRequest(*game, sender_.userId(), lastPostId);
  http::HttpResponse response;
  const auto outcome =
      http::synchronous_request::makeRequest(sender_, request, response, http::RetryPolicy::SingleAttempt, abortSignal_,
                                             fundamentals::stdChronoClock<std::chrono::steady_clock>);
  if (outcome != http::SyncOutcome::Responded) return feedAnswer(key, Reason::Timeout);
  fundamentals::Optional<std::int32_t> status;
  if (response.statusCode) status = static_cast<std::int32_t>(*response.statusCode);
  if (status == 200) return feedAnswer(key, Reason::Success, status, backend_apis::internals::bodyText(response));
  return feedAnswer(key, Reason::Unknown, status);
}

namespace internals::gamesdb {

fundamentals::Optional<games_db_data::GameId> gameId(const fundamentals::AbortSignal& abortSignal,
                                                     const fundamentals::GameReleaseKey& key,
                                                     sql_fundamentals::DatabaseSession& session,
                                                     http::AuthenticatedRequestSender& sender) {
  if (key.platform() == fundamentals::known_platform::Generic) return games_db_data::GameId(key.platformProductId());
  games_db_data::ReleaseProperties stored(key);
  if (stored.exists(session)) {
    session >> stored;
    if (stored.gameId()) return stored.gameId();
  }
  const auto release = GamesDbApi(sender).fetchReleaseData(key, abortSignal, fundamentals::PauseSignal::nonPauseable_,
                                                           backend_apis::CachedItemsPolicy::AllowCache);
  return release.game().backendId();
}

}  // namespace internals::gamesdb

}  // namespace tavrel::user_library
