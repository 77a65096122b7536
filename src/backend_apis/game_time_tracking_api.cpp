#include "backend_apis/game_time_tracking_api.h"

#include <array>
#include <ctime>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"
#include "service_library/logger.h"

namespace tavrel::backend_apis {

using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using fundamentals::chrono_algorithms::EpochTimePoint;
using service_library::Logger;

namespace {

const auto& gameTimeClock = fundamentals::stdChronoClock<std::chrono::steady_clock>;
constexpr const char* gameTimeContext = "extracting game time";
constexpr const char* zarnPlatform = "zarn";

http::HttpRequest gameTimeRequest(http::HttpMethod method, http::HttpRequest::Priority priority,
                                  const std::string& path, bool useETagCache) {
  return internals::serviceRequest(preferences::ConfigurationProvider::instance().gameplayHost(false), method, priority,
                                   path, 10, useETagCache);
}

http::HttpRequest gameTimePostRequest(const std::string& path, const json::Object& body) {
  auto request = gameTimeRequest(http::HttpMethod::Post, http::HttpRequest::Priority::High, path, false);
  internals::setJsonBody(request, body.stringify());
  return request;
}

http::HttpRequest gameTimeSumsRequest(const std::string& path, const Optional<std::string>& pageToken,
                                      GameTimeBucketSize bucketSize) {
  auto request = gameTimeRequest(http::HttpMethod::Get, http::HttpRequest::Priority::Medium, path, true);
  request.query.parameters.emplace("_version", "2");
  request.query.parameters.emplace("bucket_size",
                                   fundamentals::enum_traits::EnumTraits<GameTimeBucketSize>::toValueName(bucketSize));
  internals::addPageToken(request, pageToken);
  return request;
}

std::int64_t epochSeconds(EpochTimePoint time) { return time.time_since_epoch().count(); }

void logTotalPlayTime(Minutes time, std::uint64_t userId, const GameReleaseKey& key) {
  Logger::Debug("Successfully retrieved total play time ({}min) for user '{}' for game '{}'.", time.count(), userId,
                key);
}

Minutes timeSumOf(const json::Object& object) {
  return Minutes(object.get<std::uint32_t>("time_sum", gameTimeContext));
}

std::string sessionEndText(const Optional<EpochTimePoint>& sessionEnd) {
  if (!sessionEnd) return {};
  const std::time_t time = epochSeconds(*sessionEnd);
  std::string text = std::ctime(&time);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return "; session end: " + text;
}

void sendTimeSync(http::AuthenticatedRequestSender& sender, const fundamentals::AbortSignal& abortSignal,
                  http::HttpRequest request, const Optional<Minutes>& duration,
                  const Optional<EpochTimePoint>& sessionEnd, const GameReleaseKey& key,
                  const std::string& sentDataId) {
  http::HttpResponse response;
  const auto outcome = http::synchronous_request::makeRequest(
      sender, request, response, http::RetryPolicy::SingleAttempt, abortSignal, gameTimeClock);
  const bool responded = outcome == http::SyncOutcome::Responded;
  if (responded && (internals::hasStatus(response, 201) || internals::hasStatus(response, 204))) {
    Logger::Info("Uploading {} for user {} complete for game '{}'{}{}.", sentDataId, sender.userId(), key,
                 sessionEndText(sessionEnd),
                 duration ? fmt::format("; duration {} minutes", duration->count()) : std::string());
    return;
  }
  throw error_handling::TracedError(fmt::format(
      "Uploading {} for user {} for product {} was unsuccessful, backend returned status '{}'. Response content "
      "is:\n{}",
      sentDataId, sender.userId(), key, response.statusCode, responded ? internals::bodyText(response) : ""));
}

template <typename Provider>
auto allItemsOf(RequestIdentifier identifier, CachedItemsPolicy policy, const fundamentals::AbortSignal& abortSignal) {
  auto& provider = CachedItemsProviders::instance().provider<Provider>(identifier);
  if (policy == CachedItemsPolicy::BypassCache) provider.invalidate(abortSignal);
  return provider.allKnownItems(abortSignal);
}

}  // namespace

GameTimeTrackingEntry GameTimeTrackingEntry::fromJson(const json::Object& object, std::uint64_t userId,
                                                      const GameReleaseKey& key) {
  const auto time = timeSumOf(object);
  logTotalPlayTime(time, userId, key);
  return {time};
}

GameTimeTrackingSumEntry GameTimeTrackingSumEntry::fromJson(const json::Object& object) {
  return {timeSumOf(object), fundamentals::SupportedPlatform("unknown"),
          object.get<std::uint32_t>("bucket", "extracting game time sum bucket timestamp")};
}

std::vector<GameTimeTrackingSumEntry> GameTimeTrackingSumEntry::fromPerPlatformJson(const json::Object& object) {
  const std::uint64_t bucket = object.get<std::uint32_t>("bucket", "extracting game time sum bucket timestamp");
  std::vector<GameTimeTrackingSumEntry> result;
  const auto sums = object.get<Optional<json::Array<json::Object>>>("time_sums", "game time sums array");
  if (!sums) return result;
  for (std::size_t index = 0; index < sums->size(); ++index) {
    try {
      const auto element = sums->at(index);
      result.push_back(
          {Minutes(element.get<std::uint32_t>("game_time", gameTimeContext)),
           fundamentals::SupportedPlatform(element.get<std::string>("platform", "extracting game time's platform")),
           bucket});
    } catch (const std::exception& error) {
      Logger::Warning("Failed to extract game times for platform. Error: {}", error.what());
    }
  }
  return result;
}

GameTouchEntry GameTouchEntry::fromJson(const json::Object& object) {
  const auto date = object.get<Optional<std::uint64_t>>("date_touched", "extracting game touched date");
  if (!date) return GameTouchEntry(fundamentals::nullopt);
  return GameTouchEntry(EpochTimePoint(std::chrono::seconds(*date)));
}

GameTimeTrackingApi::GameTimeTrackingApi(const fundamentals::AbortSignal& abortSignal,
                                         http::AuthenticatedRequestSender& sender)
    : ResponseFetcher(sender, abortSignal) {}

std::unordered_map<GameReleaseKey, GameTimeTrackingEntry> GameTimeTrackingApi::totalPlayTimes(
    CachedItemsPolicy policy) const {
  return allItemsOf<GameTimesProvider>(RequestIdentifier::GameTimes, policy, abortSignal);
}

Optional<Minutes> GameTimeTrackingApi::totalPlayTime(const GameReleaseKey& key) const {
  const auto user = userId();
  auto request = http_request::totalGameTimeRequest(key, user);
  http::HttpResponse response;
  const auto outcome = http::synchronous_request::makeRequest(
      sender, request, response, http::RetryPolicy::SingleAttempt, abortSignal, gameTimeClock);
  if (outcome != http::SyncOutcome::Responded || !internals::hasStatus(response, 200))
    throw error_handling::TracedError(fmt::format(
        "totalPlayTime: Getting total play time for user id '{}' with the game release key '{}' was unsuccessful, "
        "backend returned status '{}'",
        user, key, response.statusCode));
  Optional<json::Object> document;
  try {
    document = json::Object::fromBytes(response.content);
  } catch (const std::exception&) {}
  if (!document)
    throw error_handling::TracedError(
        "Failed to deserialize response data from GamePlay (total play time for any game).");
  const auto time = timeSumOf(*document);
  logTotalPlayTime(time, user, key);
  return time;
}

void GameTimeTrackingApi::increaseTotalPlayTime(const GameReleaseKey& key, Minutes duration,
                                                EpochTimePoint sessionEnd) const {
  if (key.platform().str() != zarnPlatform)
    throw error_handling::TracedError(fmt::format(
        "Attempted to increase for platform {}.Total play time increase is only allowed for ZARN and Generic games.",
        key.platform()));
  const fundamentals::ProductId productId(key.platformProductId());
  sendTimeSync(sender, abortSignal,
               http_request::storeGameTimeTrackingSessionRequest(productId, userId(), duration, sessionEnd), duration,
               sessionEnd, key, "session play time");
}

void GameTimeTrackingApi::setTotalPlayTime(const GameReleaseKey& key, Minutes total,
                                           const Optional<EpochTimePoint>& sessionDate) const {
  if (key.platform().str() == zarnPlatform)
    throw error_handling::TracedError("Attempted to store total play time for ZARN game which is not allowed.");
  sendTimeSync(sender, abortSignal, http_request::storeGameTimeRequest(key, userId(), total, sessionDate), total,
               sessionDate, key, "total play time");
}

std::vector<GameTimeTrackingSumEntry> GameTimeTrackingApi::allExternalGameTimeSums(
    const GameTimeBucketSize& bucketSize) {
  return collectSums(http_request::externalGameTimesRequest, bucketSize,
                     [](const json::Object& item) { return std::vector{GameTimeTrackingSumEntry::fromJson(item)}; });
}

std::vector<GameTimeTrackingSumEntry> GameTimeTrackingApi::allExternalGameTimeSumsPerPlatform(
    const GameTimeBucketSize& bucketSize) {
  return collectSums(http_request::externalGameTimesPerPlatformRequest, bucketSize,
                     GameTimeTrackingSumEntry::fromPerPlatformJson);
}

std::vector<GameTimeTrackingSumEntry> GameTimeTrackingApi::collectSums(const SumsRequest& request,
                                                                       GameTimeBucketSize bucketSize,
                                                                       const SumsOfItem& sumsOfItem) {
  const auto user = userId();
  std::vector<GameTimeTrackingSumEntry> result;
  fetchAndParsePaginatedResponse([&](const Optional<std::string>& token) { return request(user, token, bucketSize); },
                                 [&](const Poco::JSON::Object& item) {
                                   for (auto& entry : sumsOfItem(json::Object(item)))
                                     result.push_back(std::move(entry));
                                   return true;
                                 });
  return result;
}

void GameTimeTrackingApi::touchRelease(const GameReleaseKey& key, EpochTimePoint time) {
  if (key.platform().str() == zarnPlatform)
    throw error_handling::TracedError("Attempted to touch GamePlay for ZARN game which is not allowed.");
  auto request = http_request::touchReleaseRequest(userId(), key, time);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (!internals::hasStatus(response, 201))
    throw error_handling::TracedError(
        fmt::format("Touching {} release was unsuccessful, backend returned status '{}'. Response content is:\n{}", key,
                    response.statusCode, internals::bodyText(response)));
  Logger::Info("Touching external game {} is complete.", key);
}

std::unordered_map<GameReleaseKey, GameTouchEntry> GameTimeTrackingApi::allTouchEntries(
    const CachedItemsPolicy& policy) {
  return allItemsOf<GameTouchesProvider>(RequestIdentifier::GameTouches, policy, abortSignal);
}

std::uint64_t GameTimeTrackingApi::userId() const { return sender.userId(); }

namespace http_request {

http::HttpRequest totalGameTimeRequest(const GameReleaseKey& key, std::uint64_t userId) {
  return gameTimeRequest(http::HttpMethod::Get, http::HttpRequest::Priority::Medium,
                         fmt::format("external_releases/{}/users/{}/sessions_sum", key, userId), true);
}

http::HttpRequest totalGamesTimesRequest(std::uint64_t userId, const Optional<std::string>& pageToken) {
  auto request = gameTimeRequest(http::HttpMethod::Get, http::HttpRequest::Priority::Medium,
                                 fmt::format("users/{}/external_game_time_stats", userId), true);
  request.query.parameters.emplace("_version", "2");
  internals::addPageToken(request, pageToken);
  internals::acceptJson(request);
  return request;
}

http::HttpRequest storeGameTimeTrackingSessionRequest(const fundamentals::ProductId& productId, std::uint64_t userId,
                                                      Minutes minutes, EpochTimePoint sessionDate) {
  json::Object body;
  body.set("time", minutes.count()).set("session_date", epochSeconds(sessionDate));
  return gameTimePostRequest(fmt::format("games/{}/users/{}/sessions", productId, userId), body);
}

http::HttpRequest storeGameTimeRequest(const GameReleaseKey& key, std::uint64_t userId, Minutes minutes,
                                       const Optional<EpochTimePoint>& sessionDate) {
  json::Object body;
  body.set("minutes_played", minutes.count());
  if (sessionDate) body.set("session_date", epochSeconds(*sessionDate));
  return gameTimePostRequest(fmt::format("external_releases/{}/users/{}/sessions", key, userId), body);
}

http::HttpRequest externalGameTimesRequest(std::uint64_t userId, const Optional<std::string>& pageToken,
                                           GameTimeBucketSize bucketSize) {
  return gameTimeSumsRequest(fmt::format("users/{}/external_game_time_sums", userId), pageToken, bucketSize);
}

http::HttpRequest externalGameTimesPerPlatformRequest(std::uint64_t userId, const Optional<std::string>& pageToken,
                                                      GameTimeBucketSize bucketSize) {
  return gameTimeSumsRequest(fmt::format("users/{}/external_game_time_sums_per_platform", userId), pageToken,
                             bucketSize);
}

// Sent as JSON: without the JSON content type the stack would label the body as a form.
http::HttpRequest touchReleaseRequest(std::uint64_t userId, const GameReleaseKey& key, EpochTimePoint time) {
  json::Object body;
  body.set("date_touched", epochSeconds(time));
  return gameTimePostRequest(fmt::format("releases/{}/users/{}/touches", key, userId), body);
}

http::HttpRequest allTouchesRequest(std::uint64_t userId, const Optional<std::string>& pageToken) {
  auto request = gameTimeRequest(http::HttpMethod::Get, http::HttpRequest::Priority::Medium,
                                 fmt::format("users/{}/touches", userId), true);
  internals::addPageToken(request, pageToken);
  return request;
}

}  // namespace http_request

}  // namespace tavrel::backend_apis

namespace tavrel::fundamentals {

std::string enum_traits::EnumTraits<backend_apis::GameTimeBucketSize>::toValueName(
    const backend_apis::GameTimeBucketSize& value) {
  static constexpr std::array<std::string_view, 1> names{"day"};
  return nameInSequence("GameTimeBucketSize", names, value);
}

}  // namespace tavrel::fundamentals
