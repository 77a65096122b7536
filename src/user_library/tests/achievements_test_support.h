#pragma once
// What the tests of the achievements upload share: a fresh product database, the gameplay
// service's achievement routes on the local test backend, and reported unlocks.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "backend_apis/tests/backend_api_test_support.h"
#include "client_base/achievement.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"

namespace tavrel::user_library::testing_support {

inline constexpr std::int64_t reportedUnlockTime = 1700000000;

// A definition of the backend's listing: key, name "N {key}", backend id "b-{key}".
std::string backendDefinition(const std::string& apiKey, const std::string& locale = "en-US");
// An unlock as an integration reports it: key, unlock time, no backend id.
client_base::Achievement reportedUnlock(const std::string& apiKey, bool withTime = true);
// A record as the local cache holds it: key, name, backend id "b-{key}", unlocked at `unlockTime`
// when given.
client_base::Achievement cachedRecord(const std::string& apiKey, fundamentals::Optional<std::int64_t> unlockTime,
                                      const fundamentals::language::Language& language);

class AchievementsBackendTest : public backend_apis::testing_support::BackendApiTest {
protected:
  AchievementsBackendTest();
  ~AchievementsBackendTest() override;

  // Serves `definitions` as the release's listing in one page and answers uploads 200.
  void serveRelease(const fundamentals::GameReleaseKey& key, const std::vector<std::string>& definitions);
  void storeRecords(const fundamentals::GameReleaseKey& key, const std::vector<client_base::Achievement>& records,
                    std::uint64_t userId = backend_apis::testing_support::testUserId);
  // The user's state row of the achievement: (isUnlocked, unlock time in seconds or -1).
  std::pair<bool, std::int64_t> storedState(const fundamentals::GameReleaseKey& key, const std::string& apiKey,
                                            std::uint64_t userId = backend_apis::testing_support::testUserId);
  int rowsIn(const std::string& table);

  static std::string listingPath(const fundamentals::GameReleaseKey& key);
  static std::string uploadPath(const fundamentals::GameReleaseKey& key);
  // The ("id", "date_unlocked") pairs of each upload request to the release, in order.
  std::vector<std::vector<std::pair<std::string, std::int64_t>>> uploads(const fundamentals::GameReleaseKey& key) const;

  const fundamentals::language::Language english_{"en-US"};

private:
  static void removeProductDatabase();
};

}  // namespace tavrel::user_library::testing_support
