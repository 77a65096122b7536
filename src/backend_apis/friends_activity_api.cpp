#include "backend_apis/friends_activity_api.h"

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "preferences/configuration_provider.h"

namespace tavrel::backend_apis {

namespace {

http::HttpRequest friendsRequest(const std::string& host, const std::string& path, std::int64_t timeout,
                                 bool useETagCache) {
  return internals::serviceRequest(host, http::HttpMethod::Get, http::HttpRequest::Priority::Medium, path, timeout,
                                   useETagCache);
}

}  // namespace

FriendsActivityApi::FriendsActivityApi(const fundamentals::AbortSignal& abortSignal,
                                       http::AuthenticatedRequestSender& sender)
    : ResponseFetcher(sender, abortSignal) {}

std::string FriendsActivityApi::friendsActivity(const games_db_data::GameId& gameId) {
  return successfulBody(http_request::friendsActivityRequest(sender.userId(), gameId));
}

std::string FriendsActivityApi::friendsRecentPlaySessions() {
  return successfulBody(http_request::friendsRecentPlaySessionsRequest(sender.userId()));
}

std::string FriendsActivityApi::successfulBody(http::HttpRequest request) {
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (!response.isSuccess()) throw http::ResponseFetcherError(request.path, response.statusCode);
  return internals::bodyText(response);
}

namespace http_request {

http::HttpRequest friendsActivityRequest(std::uint64_t userId, const games_db_data::GameId& gameId) {
  auto request = friendsRequest(preferences::ConfigurationProvider::instance().gameplayHost(false),
                                fmt::format("/users/{}/games/{}/friends_recent_activity", userId, gameId), 10, true);
  request.query.parameters.emplace("_version", "2");
  return request;
}

http::HttpRequest friendsRecentPlaySessionsRequest(std::uint64_t userId) {
  return friendsRequest(preferences::ConfigurationProvider::instance().gameplayHost(false),
                        fmt::format("/users/{}/friends_recently_played", userId), 10, true);
}

http::HttpRequest createRetrieveActivityFeedRequest(const games_db_data::GameId& gameId, std::uint64_t userId,
                                                    const fundamentals::Optional<std::string>& cursor) {
  auto request = friendsRequest(preferences::ConfigurationProvider::instance().zarnWwwHost(false),
                                fmt::format("api/v1/activities/users/{}/games/{}", userId, gameId), 20, false);
  if (cursor) request.query.parameters.emplace("after", *cursor);
  return request;
}

}  // namespace http_request

}  // namespace tavrel::backend_apis
