#pragma once
// Play time on the store's gameplay service: totals per release, uploads of finished sessions
// (store games) and of totals and "touches" (games of other platforms), daily sums of play time
// on other platforms, and all totals and touches through the shared cached providers.
//
//   GameTimeTrackingApi api(abortSignal, sender);
//   api.increaseTotalPlayTime("zarn_42"_grk, std::chrono::minutes(35), sessionEnd);
//   auto times = api.totalPlayTimes(CachedItemsPolicy::AllowCache);   // cached after the first read
//
// Calls block the calling worker thread and throw `TracedError` when the service refuses.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "backend_apis/cached_items_providers.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/enum_traits.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "http/http_request.h"
#include "http/response_fetcher.h"

namespace tavrel::json {
class Object;
}  // namespace tavrel::json

namespace tavrel::backend_apis {

using Minutes = std::chrono::duration<std::int64_t, std::ratio<60>>;

enum class GameTimeBucketSize : std::int32_t { Day = 0 };

struct GameTimeTrackingEntry {
  // "time_sum" of a "sessions_sum" answer or of an item's "game_time" object.
  static GameTimeTrackingEntry fromJson(const json::Object& object, std::uint64_t userId,
                                        const fundamentals::GameReleaseKey& key);

  friend bool operator==(const GameTimeTrackingEntry&, const GameTimeTrackingEntry&) = default;

  fundamentals::Optional<Minutes> time;
};

struct GameTimeTrackingSumEntry {
  static GameTimeTrackingSumEntry fromJson(const json::Object& object);
  // One entry per element of "time_sums"; an element that does not read is logged and skipped.
  static std::vector<GameTimeTrackingSumEntry> fromPerPlatformJson(const json::Object& object);

  friend bool operator==(const GameTimeTrackingSumEntry&, const GameTimeTrackingSumEntry&) = default;

  Minutes time{0};
  fundamentals::SupportedPlatform platform;
  std::uint64_t bucket = 0;
};

struct GameTouchEntry {
  explicit GameTouchEntry(fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> dateTouched)
      : dateTouched(dateTouched) {}
  static GameTouchEntry fromJson(const json::Object& object);

  friend bool operator==(const GameTouchEntry&, const GameTouchEntry&) = default;

  fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint> dateTouched;
};

// Registered under "GameTimes" and "GameTouches" by the user library.
using GameTimesProvider = PaginatedCachedItemsProvider<fundamentals::GameReleaseKey, GameTimeTrackingEntry>;
using GameTouchesProvider = PaginatedCachedItemsProvider<fundamentals::GameReleaseKey, GameTouchEntry>;

class GameTimeTrackingApiInterface {
public:
  using EpochTimePoint = fundamentals::chrono_algorithms::EpochTimePoint;

  virtual ~GameTimeTrackingApiInterface() = default;
  virtual std::unordered_map<fundamentals::GameReleaseKey, GameTimeTrackingEntry> totalPlayTimes(
      CachedItemsPolicy policy) const = 0;
  virtual fundamentals::Optional<Minutes> totalPlayTime(const fundamentals::GameReleaseKey& key) const = 0;
  virtual void increaseTotalPlayTime(const fundamentals::GameReleaseKey& key, Minutes duration,
                                     EpochTimePoint sessionEnd) const = 0;
  virtual void setTotalPlayTime(const fundamentals::GameReleaseKey& key, Minutes total,
                                const fundamentals::Optional<EpochTimePoint>& sessionDate) const = 0;
  virtual std::vector<GameTimeTrackingSumEntry> allExternalGameTimeSums(const GameTimeBucketSize& bucketSize) = 0;
  virtual std::vector<GameTimeTrackingSumEntry> allExternalGameTimeSumsPerPlatform(
      const GameTimeBucketSize& bucketSize) = 0;
  virtual void touchRelease(const fundamentals::GameReleaseKey& key, EpochTimePoint time) = 0;
  virtual std::unordered_map<fundamentals::GameReleaseKey, GameTouchEntry> allTouchEntries(
      const CachedItemsPolicy& policy) = 0;
  virtual std::uint64_t userId() const = 0;
};

class GameTimeTrackingApi : public GameTimeTrackingApiInterface, public http::ResponseFetcher {
public:
  GameTimeTrackingApi(const fundamentals::AbortSignal& abortSignal, http::AuthenticatedRequestSender& sender);

  std::unordered_map<fundamentals::GameReleaseKey, GameTimeTrackingEntry> totalPlayTimes(
      CachedItemsPolicy policy) const override;
  // A release the service does not know is an error, not an empty result.
  fundamentals::Optional<Minutes> totalPlayTime(const fundamentals::GameReleaseKey& key) const override;
  // Store ("zarn") releases only.
  void increaseTotalPlayTime(const fundamentals::GameReleaseKey& key, Minutes duration,
                             EpochTimePoint sessionEnd) const override;
  // Releases of other platforms only.
  void setTotalPlayTime(const fundamentals::GameReleaseKey& key, Minutes total,
                        const fundamentals::Optional<EpochTimePoint>& sessionDate) const override;
  std::vector<GameTimeTrackingSumEntry> allExternalGameTimeSums(const GameTimeBucketSize& bucketSize) override;
  std::vector<GameTimeTrackingSumEntry> allExternalGameTimeSumsPerPlatform(
      const GameTimeBucketSize& bucketSize) override;
  // Releases of other platforms only.
  void touchRelease(const fundamentals::GameReleaseKey& key, EpochTimePoint time) override;
  std::unordered_map<fundamentals::GameReleaseKey, GameTouchEntry> allTouchEntries(
      const CachedItemsPolicy& policy) override;
  std::uint64_t userId() const override;

private:
  using SumsRequest =
      std::function<http::HttpRequest(std::uint64_t, const fundamentals::Optional<std::string>&, GameTimeBucketSize)>;
  using SumsOfItem = std::function<std::vector<GameTimeTrackingSumEntry>(const json::Object&)>;
  std::vector<GameTimeTrackingSumEntry> collectSums(const SumsRequest& request, GameTimeBucketSize bucketSize,
                                                    const SumsOfItem& sumsOfItem);
};

namespace http_request {

using fundamentals::chrono_algorithms::EpochTimePoint;

http::HttpRequest totalGameTimeRequest(const fundamentals::GameReleaseKey& key, std::uint64_t userId);
http::HttpRequest totalGamesTimesRequest(std::uint64_t userId, const fundamentals::Optional<std::string>& pageToken);
http::HttpRequest storeGameTimeTrackingSessionRequest(const fundamentals::ProductId& productId, std::uint64_t userId,
                                                      Minutes minutes, EpochTimePoint sessionDate);
http::HttpRequest storeGameTimeRequest(const fundamentals::GameReleaseKey& key, std::uint64_t userId, Minutes minutes,
                                       const fundamentals::Optional<EpochTimePoint>& sessionDate);
http::HttpRequest externalGameTimesRequest(std::uint64_t userId, const fundamentals::Optional<std::string>& pageToken,
                                           GameTimeBucketSize bucketSize);
http::HttpRequest externalGameTimesPerPlatformRequest(std::uint64_t userId,
                                                      const fundamentals::Optional<std::string>& pageToken,
                                                      GameTimeBucketSize bucketSize);
http::HttpRequest touchReleaseRequest(std::uint64_t userId, const fundamentals::GameReleaseKey& key,
                                      EpochTimePoint time);
http::HttpRequest allTouchesRequest(std::uint64_t userId, const fundamentals::Optional<std::string>& pageToken);

}  // namespace http_request

}  // namespace tavrel::backend_apis

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::backend_apis::GameTimeBucketSize> {
  static std::string toValueName(const tavrel::backend_apis::GameTimeBucketSize& value);
};
