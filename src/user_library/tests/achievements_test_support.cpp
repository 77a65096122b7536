#include "user_library/tests/achievements_test_support.h"

#include <filesystem>

#include <Poco/Data/Session.h>
#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>

#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/database_stream.h"
#include "user_library/achievement_records.h"

namespace tavrel::user_library::testing_support {

using client_base::Achievement;
using fundamentals::GameReleaseKey;
using fundamentals::chrono_algorithms::EpochTimePoint;
using product_storage::tavrel_db::TavrelDb;

std::string backendDefinition(const std::string& apiKey, const std::string& locale) {
  return R"({"api_key":")" + apiKey + R"(","name":"N )" + apiKey + R"(","locale":")" + locale +
         R"(","is_localized":true,"visible":true,"id":"b-)" + apiKey + "\"}";
}

Achievement reportedUnlock(const std::string& apiKey, bool withTime) {
  Achievement achievement(apiKey);
  achievement.name.reset();
  if (withTime) {
    achievement.dateUnlocked = EpochTimePoint(std::chrono::seconds(reportedUnlockTime));
    achievement.isUnlocked = true;
  }
  return achievement;
}

Achievement cachedRecord(const std::string& apiKey, fundamentals::Optional<std::int64_t> unlockTime,
                         const fundamentals::language::Language& language) {
  fundamentals::Optional<EpochTimePoint> unlocked;
  if (unlockTime) unlocked = EpochTimePoint(std::chrono::seconds(*unlockTime));
  return Achievement(apiKey, "N " + apiKey, fundamentals::nullopt, language, true, unlocked, fundamentals::nullopt,
                     fundamentals::nullopt, unlockTime.has_value(), true, fundamentals::nullopt, fundamentals::nullopt,
                     "b-" + apiKey);
}

AchievementsBackendTest::AchievementsBackendTest() {
  removeProductDatabase();
  product_storage::tavrel_db::createOrUpgradeTavrelDbIfNeeded();
}

AchievementsBackendTest::~AchievementsBackendTest() { removeProductDatabase(); }

void AchievementsBackendTest::removeProductDatabase() {
  const std::string file = product_storage::tavrel_db::tavrelDatabasePathFileName().string();
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file + suffix);
}

void AchievementsBackendTest::serveRelease(const GameReleaseKey& key, const std::vector<std::string>& definitions) {
  std::string items = "[";
  for (const auto& definition : definitions) items += (items.size() > 1 ? "," : "") + definition;
  backend_.routePages("GET", listingPath(key), {items + "]"});
  backend_.route("POST", uploadPath(key), test_support::CannedResponse{.status = 200, .body = "{}"});
}

void AchievementsBackendTest::storeRecords(const GameReleaseKey& key, const std::vector<Achievement>& records,
                                           std::uint64_t userId) {
  TavrelDb db("Storing test achievements");
  for (const auto& record : records) db.session() << internals::AchievementSerialization(key, userId, record);
}

std::pair<bool, std::int64_t> AchievementsBackendTest::storedState(const GameReleaseKey& key, const std::string& apiKey,
                                                                   std::uint64_t userId) {
  TavrelDb db("Reading a test achievement state");
  bool unlocked = false;
  std::int64_t seconds = -1;
  const std::string keyText = key.str();
  db.session() << "SELECT isUnlocked, COALESCE(CAST(STRFTIME('%s', unlockTime) AS INTEGER), -1) FROM "
                  "UserAchievements WHERE gameReleaseKey = ? AND apikey = ? AND userId = ?;",
      Poco::Data::Keywords::useRef(keyText), Poco::Data::Keywords::useRef(apiKey), Poco::Data::Keywords::useRef(userId),
      Poco::Data::Keywords::into(unlocked), Poco::Data::Keywords::into(seconds), Poco::Data::Keywords::now;
  return {unlocked, seconds};
}

int AchievementsBackendTest::rowsIn(const std::string& table) {
  TavrelDb db("Counting test rows");
  int count = 0;
  db.session() << "SELECT COUNT(*) FROM " + table + ";", Poco::Data::Keywords::into(count), Poco::Data::Keywords::now;
  return count;
}

std::string AchievementsBackendTest::listingPath(const GameReleaseKey& key) {
  return "/external_releases/" + key.str() + "/achievements";
}

std::string AchievementsBackendTest::uploadPath(const GameReleaseKey& key) {
  return "/external_releases/" + key.str() + "/users/7/achievements";
}

std::vector<std::vector<std::pair<std::string, std::int64_t>>> AchievementsBackendTest::uploads(
    const GameReleaseKey& key) const {
  std::vector<std::vector<std::pair<std::string, std::int64_t>>> result;
  for (const auto& request : backend_.requests(uploadPath(key))) {
    const auto array = Poco::JSON::Parser().parse(request.body).extract<Poco::JSON::Array::Ptr>();
    auto& batch = result.emplace_back();
    for (std::size_t index = 0; index < array->size(); ++index) {
      const auto item = array->getObject(static_cast<unsigned>(index));
      batch.emplace_back(item->getValue<std::string>("id"), item->getValue<std::int64_t>("date_unlocked"));
    }
  }
  return result;
}

}  // namespace tavrel::user_library::testing_support
