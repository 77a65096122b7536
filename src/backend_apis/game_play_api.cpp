#include "backend_apis/game_play_api.h"

#include <array>
#include <set>

#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "fundamentals/enum_traits.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "preferences/configuration_provider.h"

namespace tavrel::backend_apis {

using fundamentals::ScoreboardType;

namespace {

std::string backendNameOf(ScoreboardType type) {
  static constexpr std::array<std::string_view, 7> names{
      "unknown",         "games_acquired", "achievements_total", "achievements_100", "achievements_legendary",
      "game_time_total", "game_time_100h"};
  return fundamentals::enum_traits::nameInSequence("ScoreboardType", names, type);
}

}  // namespace

GamePlayApi::GamePlayApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender)
    : ResponseFetcher(sender, abortSignal), achievements_(abortSignal, sender), gameTime_(abortSignal, sender) {}

std::string GamePlayApi::scoreboards(const std::string& period, const ScoreboardTypes& types) {
  if (types.contains(ScoreboardType::Unknown))
    throw error_handling::TracedError("Cannot send a request for unknown scoreboard.");
  if (types.empty()) throw error_handling::TracedError("Must specify at least one scoreboard to fetch the data for.");
  auto request = http_request::scoreboardsRequest(sender.userId(), period, types);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (!response.isSuccess()) throw http::ResponseFetcherError(request.path, response.statusCode);
  return internals::bodyText(response);
}

namespace http_request {

http::HttpRequest scoreboardsRequest(std::uint64_t userId, const std::string& period, const ScoreboardTypes& types) {
  auto request = internals::serviceRequest(preferences::ConfigurationProvider::instance().gameplayHost(false),
                                           http::HttpMethod::Get, http::HttpRequest::Priority::Medium,
                                           fmt::format("users/{}/period/{}/scoreboards", userId, period), 10, true);
  const std::set<ScoreboardType> ordered(types.begin(), types.end());
  std::string names;
  for (const auto type : ordered) names += (names.empty() ? "" : ",") + backendNameOf(type);
  request.query.parameters.emplace("scoreboards", names);
  internals::acceptJson(request);
  return request;
}

}  // namespace http_request

}  // namespace tavrel::backend_apis
