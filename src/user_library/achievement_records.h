#pragma once
// Achievement records of the product database: each release's achievements ("Achievements"),
// their texts per language ("LocalizedAchievements") and each user's state of them
// ("UserAchievements"). Transactions are the caller's.
//
//   TavrelDb db("Caching achievements");
//   db.session() << AchievementSerialization(key, userId, achievement);   // Inserted / Updated
//   auto mine = allAchievementsFor(db.session(), key, userId, Language("en-US"));
//   removeAllAchievementsForKey(db.session(), key);                       // texts and states too

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client_base/achievement.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "fundamentals/supported_platform.h"
#include "sql_fundamentals/entity.h"

namespace tavrel::user_library::internals {

class AchievementSerialization : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Only the key: enough to test and remove one user's achievement.
  AchievementSerialization(fundamentals::GameReleaseKey key, std::uint64_t userId, std::string apiKey);
  AchievementSerialization(fundamentals::GameReleaseKey key, std::uint64_t userId,
                           client_base::Achievement achievement);

  // Always throws `TracedError`: achievements are read in bulk with `allAchievementsFor`.
  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  // `InvalidData` (nothing written) for unusable data, else `Inserted`, `Updated` or
  // `NoRecordsModified`. The release key, the user and the language rows are added first.
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  // Drops the user's state; the achievement and its texts go once no user has a state of it.
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  // Whether the user has a state row of this achievement.
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  // The first validation failure, or nothing.
  fundamentals::Optional<std::string> tryFindErrorInData() const;

private:
  fundamentals::GameReleaseKey key_;
  std::uint64_t userId_;
  client_base::Achievement achievement_;
};

// The release's achievements with texts in the language and a state of the user; unordered.
std::vector<client_base::Achievement> allAchievementsFor(sql_fundamentals::DatabaseSession& session,
                                                         const fundamentals::GameReleaseKey& key,
                                                         const std::uint64_t& userId,
                                                         const fundamentals::language::Language& language);

std::unordered_map<fundamentals::GameReleaseKey, std::vector<client_base::Achievement>> allAchievementsFor(
    sql_fundamentals::DatabaseSession& session, const std::uint64_t& userId,
    const fundamentals::language::Language& language);

// The user's unlocked achievements of the release, in any language: API key to unlock time.
std::unordered_map<std::string, fundamentals::Optional<fundamentals::chrono_algorithms::EpochTimePoint>>
storedUnlocksFor(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key,
                 const std::uint64_t& userId);

// Only the user's states while another user has any achievement of the platform, else every
// achievement of the platform.
void removeAllAchievementsFor(sql_fundamentals::DatabaseSession& session, const std::uint64_t& userId,
                              const fundamentals::SupportedPlatform& platform);

void removeAllAchievementsForKey(sql_fundamentals::DatabaseSession& session, const fundamentals::GameReleaseKey& key);

}  // namespace tavrel::user_library::internals
