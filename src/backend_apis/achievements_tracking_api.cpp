#include "backend_apis/achievements_tracking_api.h"

#include <sstream>
#include <stdexcept>

#include <Poco/JSON/Object.h>
#include <fmt/format.h>

#include "backend_apis/backend_request.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/language.h"
#include "fundamentals/optional_formatter.h"
#include "http/http_response.h"
#include "http/request_sender.h"
#include "http/synchronous_request.h"
#include "json/object.h"
#include "preferences/configuration_provider.h"

namespace tavrel::backend_apis {

using client_base::Achievement;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using fundamentals::chrono_algorithms::EpochTimePoint;
using fundamentals::language::Language;

namespace {

constexpr const char* achievementsContext = "Achievements response object";

http::HttpRequest gameplayRequest(http::HttpMethod method, http::HttpRequest::Priority priority,
                                  const std::string& path, std::int64_t timeout, bool useETagCache) {
  return internals::serviceRequest(preferences::ConfigurationProvider::instance().gameplayHost(false), method, priority,
                                   path, timeout, useETagCache);
}

http::HttpRequest achievementsListingRequest(const std::string& path, const Optional<std::string>& pageToken,
                                             const Language& language) {
  auto request = gameplayRequest(http::HttpMethod::Get, http::HttpRequest::Priority::Medium, path, 20, true);
  internals::addPageToken(request, pageToken);
  request.headers.replace("X-Zarn-Lc", language.code());
  return request;
}

// Definitions are locked; user listings carry "is_unlocked" and maybe "date_unlocked".
Achievement achievementFromJson(const json::Object& item, bool userListing) {
  Optional<EpochTimePoint> dateUnlocked;
  bool isUnlocked = false;
  if (userListing) {
    isUnlocked = item.get<bool>("is_unlocked", achievementsContext);
    if (const auto date = item.get<Optional<std::uint32_t>>("date_unlocked", achievementsContext))
      dateUnlocked = EpochTimePoint(std::chrono::seconds(*date));
  }
  return Achievement(
      item.get<std::string>("api_key", achievementsContext), item.get<std::string>("name", achievementsContext),
      item.get<Optional<std::string>>("description", achievementsContext),
      Language(item.get<std::string>("locale", achievementsContext)),
      item.get<bool>("is_localized", achievementsContext), dateUnlocked,
      item.get<Optional<std::string>>("image_unlocked_url", achievementsContext),
      item.get<Optional<std::string>>("image_locked_url", achievementsContext), isUnlocked,
      item.get<bool>("visible", achievementsContext), item.get<Optional<double>>("rarity", achievementsContext),
      item.get<Optional<std::string>>("rarity_level_slug", achievementsContext),
      item.get<Optional<std::string>>("id", achievementsContext));
}

// The identifier for a message; `BadOptionalAccess` when there is none.
const std::string& identifierOf(const Achievement& achievement) { return achievement.identifier().value(); }

void verifyUploadable(const GameReleaseKey& key, const Achievement& achievement) {
  if (!fundamentals::isValidExternalPlatform(key.platform()))
    throw std::logic_error(
        fmt::format("External achievements should not be sent to backend this way. platform: {}, achievement: {}",
                    key.platform(), identifierOf(achievement)));
  if (!achievement.apiKey && !achievement.name)
    throw std::logic_error(fmt::format(
        "External achievements must have either apiKey or name field. Achievment platform: {}", key.platform()));
  if (!achievement.backendId)
    throw std::logic_error(fmt::format("Unknown backend ID when preparing to send achievement '{}' object to backend.",
                                       identifierOf(achievement)));
  if (!achievement.dateUnlocked)
    throw std::logic_error(
        fmt::format("Unknown unlock timestamp when preparing to send achievement '{}' object to backend.",
                    identifierOf(achievement)));
}

}  // namespace

AchievementCountEntry AchievementCountEntry::fromJson(const json::Object& item) {
  const auto stats = item.get<json::Object>("achievements_stats");
  return {stats.get<std::uint16_t>("unlocked", "extracting entry's unlocked achievements count"),
          stats.get<std::uint16_t>("all", "extracting entry's all achievements count")};
}

bool shouldSendAchievement(const GameReleaseKey& key, const Achievement& previous, const Achievement& current) {
  return fundamentals::isValidExternalPlatform(key.platform()) && !previous.dateUnlocked && current.dateUnlocked &&
         current.backendId;
}

AchievementsTrackingApi::AchievementsTrackingApi(const fundamentals::AbortSignal& abortSignal,
                                                 http::AuthenticatedRequestSender& sender)
    : ResponseFetcher(sender, abortSignal) {}

AchievementsTrackingApi::Achievements AchievementsTrackingApi::allAchievements(const GameReleaseKey& key,
                                                                               const Language& language) {
  Achievements result;
  fetchAndParsePaginatedResponse(
      [&](const Optional<std::string>& token) { return http_request::allAchievementsRequest(key, token, language); },
      [&](const Poco::JSON::Object& item) {
        result.push_back(achievementFromJson(json::Object(item), false));
        return true;
      });
  return result;
}

AchievementsTrackingApi::Achievements AchievementsTrackingApi::allUserAchievements(const GameReleaseKey& key,
                                                                                   const Language& language) {
  const auto userId = sender.userId();
  Achievements result;
  fetchAndParsePaginatedResponse(
      [&](const Optional<std::string>& token) {
        return http_request::allUserAchievementsRequest(key, userId, token, language);
      },
      [&](const Poco::JSON::Object& item) {
        result.push_back(achievementFromJson(json::Object(item), true));
        return true;
      });
  return result;
}

std::unordered_map<GameReleaseKey, AchievementsTrackingApi::Achievements>
AchievementsTrackingApi::allUnlockedAchievements(const fundamentals::SupportedPlatform& platform,
                                                 const Optional<EpochTimePoint>& since, const Language& language) {
  const auto userId = sender.userId();
  std::unordered_map<GameReleaseKey, Achievements> result;
  fetchAndParsePaginatedResponse(
      [&](const Optional<std::string>& token) {
        return http_request::allUnlockedAchievementsRequest(userId, token, platform, since, language);
      },
      [&](const Poco::JSON::Object& item) {
        const json::Object object(item);
        const GameReleaseKey key(object.get<std::string>("release_per_platform_id", achievementsContext));
        result[key].push_back(achievementFromJson(object, true));
        return true;
      });
  return result;
}

std::unordered_map<GameReleaseKey, AchievementCountEntry> AchievementsTrackingApi::allAchievementCounts() {
  auto& provider =
      CachedItemsProviders::instance().provider<AchievementCountsProvider>(RequestIdentifier::AchievementsCounts);
  provider.invalidate(abortSignal);
  return provider.allKnownItems(abortSignal);
}

AchievementCountEntry AchievementsTrackingApi::totalAchievementsCount(const GameReleaseKey& key) {
  if (abortSignal) return {};
  auto request = http_request::totalAchievementsCountRequest(key);
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  const auto body = internals::bodyText(response);
  if (!internals::hasStatus(response, 200))
    throw error_handling::TracedError(fmt::format(
        "Fetching total achievements count for game '{}' failed with code '{}': {}", key, response.statusCode, body));
  Optional<json::Object> document;
  try {
    document = json::Object::parse(body);
  } catch (const std::exception&) {}
  if (!document)
    throw error_handling::TracedError(
        fmt::format("Failed to deserialize total achievements count response: '{}'.", body));
  return {0, document->get<std::uint16_t>("total_count", "Total achievements count")};
}

void AchievementsTrackingApi::storeAchievements(const GameReleaseKey& key, const Achievements& achievements) {
  json::Array<json::Object> unlocks;
  for (const auto& achievement : achievements) {
    verifyUploadable(key, achievement);
    json::Object unlock;
    unlock.set("id", *achievement.backendId);
    unlock.set("date_unlocked", static_cast<std::int64_t>(achievement.dateUnlocked->time_since_epoch().count()));
    unlocks.add(unlock);
  }
  std::ostringstream body;
  unlocks.underlying().stringify(body);
  auto request = http_request::storeAchievementsRequest(key, sender.userId(), body.str());
  const auto response = fetchResponse(request, http::RetryPolicy::TenAttempts);
  if (!response.isSuccess())
    throw error_handling::TracedError(fmt::format("Failed to store achievements for game '{}' with code '{}': {}", key,
                                                  response.statusCode, internals::bodyText(response)));
}

namespace http_request {

http::HttpRequest allAchievementsRequest(const GameReleaseKey& key, const Optional<std::string>& pageToken,
                                         const Language& language) {
  return achievementsListingRequest(fmt::format("external_releases/{}/achievements", key), pageToken, language);
}

http::HttpRequest allUserAchievementsRequest(const GameReleaseKey& key, std::uint64_t userId,
                                             const Optional<std::string>& pageToken, const Language& language) {
  return achievementsListingRequest(fmt::format("external_releases/{}/users/{}/achievements", key, userId), pageToken,
                                    language);
}

http::HttpRequest allUnlockedAchievementsRequest(std::uint64_t userId, const Optional<std::string>& pageToken,
                                                 const fundamentals::SupportedPlatform& platform,
                                                 const Optional<EpochTimePoint>& since, const Language& language) {
  auto request = achievementsListingRequest(fmt::format("users/{}/external_achievements", userId), pageToken, language);
  request.query.parameters.emplace("platform", platform.str());
  if (since) request.query.parameters.emplace("since", std::to_string(since->time_since_epoch().count()));
  return request;
}

http::HttpRequest storeAchievementsRequest(const GameReleaseKey& key, std::uint64_t userId, const std::string& body) {
  auto request = gameplayRequest(http::HttpMethod::Post, http::HttpRequest::Priority::High,
                                 fmt::format("external_releases/{}/users/{}/achievements", key, userId), 20, false);
  request.query.parameters.emplace("_version", "2");
  internals::setJsonBody(request, body);
  return request;
}

http::HttpRequest achievementsCountsRequest(std::uint64_t userId, const Optional<std::string>& pageToken) {
  auto request = gameplayRequest(http::HttpMethod::Get, http::HttpRequest::Priority::Medium,
                                 fmt::format("/users/{}/external_achievements_stats", userId), 10, true);
  internals::addPageToken(request, pageToken);
  return request;
}

http::HttpRequest totalAchievementsCountRequest(const GameReleaseKey& key) {
  return gameplayRequest(http::HttpMethod::Get, http::HttpRequest::Priority::Medium,
                         fmt::format("external_releases/{}/achievements_stats", key), 10, true);
}

}  // namespace http_request

}  // namespace tavrel::backend_apis
