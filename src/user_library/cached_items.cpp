#include "user_library/cached_items.h"

#include <memory>

#include "backend_apis/achievements_tracking_api.h"
#include "backend_apis/game_time_tracking_api.h"
#include "fundamentals/enum_traits.h"
#include "json/object.h"

namespace tavrel::user_library {

using backend_apis::CachedItemsProviders;
using backend_apis::RequestIdentifier;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;

namespace {

GameReleaseKey releaseKeyOf(const json::Object& item) {
  return GameReleaseKey(item.get<std::string>("release_per_platform_id", "extracting entry GRK"));
}

template <typename Provider, typename Request, typename Parser>
void registerPaginated(http::AuthenticatedRequestSender& sender, RequestIdentifier identifier,
                       const std::function<std::uint64_t()>& userIdProvider, Request request, Parser parser,
                       const Optional<GameReleaseKey>& singleGameKey) {
  CachedItemsProviders::instance().initialize(
      identifier,
      std::make_unique<Provider>(
          fundamentals::enum_traits::EnumTraits<RequestIdentifier>::toValueName(identifier), sender,
          [userIdProvider, request](const Optional<std::string>& token) { return request(userIdProvider(), token); },
          std::move(parser), singleGameKey));
}

}  // namespace

void initializeAllCachedItemsProviders(http::AuthenticatedRequestSender& sender,
                                       std::function<std::uint64_t()> userIdProvider,
                                       const Optional<GameReleaseKey>& singleGameKey) {
  registerPaginated<backend_apis::AchievementCountsProvider>(
      sender, RequestIdentifier::AchievementsCounts, userIdProvider,
      backend_apis::http_request::achievementsCountsRequest,
      [](const json::Object& item) {
        return std::pair(releaseKeyOf(item), backend_apis::AchievementCountEntry::fromJson(item));
      },
      singleGameKey);
  registerPaginated<backend_apis::GameTimesProvider>(
      sender, RequestIdentifier::GameTimes, userIdProvider, backend_apis::http_request::totalGamesTimesRequest,
      [userIdProvider](const json::Object& item) {
        const auto key = releaseKeyOf(item);
        const auto gameTime = item.get<Optional<json::Object>>("game_time");
        return std::pair(key, gameTime ? backend_apis::GameTimeTrackingEntry::fromJson(*gameTime, userIdProvider(), key)
                                       : backend_apis::GameTimeTrackingEntry{});
      },
      singleGameKey);
  registerPaginated<backend_apis::GameTouchesProvider>(
      sender, RequestIdentifier::GameTouches, userIdProvider, backend_apis::http_request::allTouchesRequest,
      [](const json::Object& item) {
        return std::pair(releaseKeyOf(item), backend_apis::GameTouchEntry::fromJson(item));
      },
      singleGameKey);
}

}  // namespace tavrel::user_library
