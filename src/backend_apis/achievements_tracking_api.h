#pragma once
// Achievements of games of other platforms on the store's gameplay service: the definitions of a
// release, the user's achievements of a release or of a platform, counts, and the upload of new
// unlocks. Every call blocks its worker thread and throws on failure.
//
//   AchievementsTrackingApi api(abortSignal, sender);
//   auto mine = api.allUserAchievements("steam_730"_grk, language);
//   if (shouldSendAchievement(key, before, after)) api.storeAchievements(key, std::vector{after});
//
// An abort ends a listing quietly with what was read so far.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend_apis/cached_items_providers.h"
#include "client_base/achievement.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"

namespace tavrel::fundamentals::language {
class Language;
}  // namespace tavrel::fundamentals::language

namespace tavrel::json {
class Object;
}  // namespace tavrel::json

namespace tavrel::backend_apis {

struct AchievementCountEntry {
  // From the item's "achievements_stats" object.
  static AchievementCountEntry fromJson(const json::Object& item);

  friend bool operator==(const AchievementCountEntry&, const AchievementCountEntry&) = default;

  std::uint16_t unlocked = 0;
  std::uint16_t all = 0;
};

// Registered under "AchievementsCounts" by the user library.
using AchievementCountsProvider = PaginatedCachedItemsProvider<fundamentals::GameReleaseKey, AchievementCountEntry>;

// Whether a change of an achievement of another platform is a new unlock to upload.
bool shouldSendAchievement(const fundamentals::GameReleaseKey& key, const client_base::Achievement& previous,
                           const client_base::Achievement& current);

class AchievementsTrackingApi : private http::ResponseFetcher {
public:
  using Achievements = std::vector<client_base::Achievement>;

  AchievementsTrackingApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  // Locked definitions, in listing order.
  Achievements allAchievements(const fundamentals::GameReleaseKey& key,
                               const fundamentals::language::Language& language);
  Achievements allUserAchievements(const fundamentals::GameReleaseKey& key,
                                   const fundamentals::language::Language& language);
  std::unordered_map<fundamentals::GameReleaseKey, Achievements> allUnlockedAchievements(
      const fundamentals::SupportedPlatform& platform,
      const fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint>& since,
      const fundamentals::language::Language& language);
  // Fetched anew on every call through the "AchievementsCounts" provider.
  std::unordered_map<fundamentals::GameReleaseKey, AchievementCountEntry> allAchievementCounts();
  // `all` is the release's total, `unlocked` 0; both 0 when already aborted.
  AchievementCountEntry totalAchievementsCount(const fundamentals::GameReleaseKey& key);
  // Throws `std::logic_error` before sending when any achievement is not an uploadable unlock.
  void storeAchievements(const fundamentals::GameReleaseKey& key, const Achievements& achievements);
};

namespace http_request {

http::HttpRequest allAchievementsRequest(const fundamentals::GameReleaseKey& key,
                                         const fundamentals::Optional<std::string>& pageToken,
                                         const fundamentals::language::Language& language);
http::HttpRequest allUserAchievementsRequest(const fundamentals::GameReleaseKey& key, std::uint64_t userId,
                                             const fundamentals::Optional<std::string>& pageToken,
                                             const fundamentals::language::Language& language);
http::HttpRequest allUnlockedAchievementsRequest(
    std::uint64_t userId, const fundamentals::Optional<std::string>& pageToken,
    const fundamentals::SupportedPlatform& platform,
    const fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint>& since,
    const fundamentals::language::Language& language);
http::HttpRequest storeAchievementsRequest(const fundamentals::GameReleaseKey& key, std::uint64_t userId,
                                           const std::string& body);
http::HttpRequest achievementsCountsRequest(std::uint64_t userId, const fundamentals::Optional<std::string>& pageToken);
http::HttpRequest totalAchievementsCountRequest(const fundamentals::GameReleaseKey& key);

}  // namespace http_request

}  // namespace tavrel::backend_apis
