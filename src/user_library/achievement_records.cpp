#include "user_library/achievement_records.h"

#include <chrono>
#include <string>

#include <Poco/Data/RecordSet.h>
#include <Poco/Nullable.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/user_serialization.h"
#include "user_library/game_piece_storage.h"

namespace tavrel::user_library::internals {

namespace {

namespace achievementKeywords = Poco::Data::Keywords;
using client_base::Achievement;
using fundamentals::GameReleaseKey;
using fundamentals::Optional;
using fundamentals::language::Language;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::DatabaseSessionLockGuard;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;
using sql_fundamentals::optionals::bindNullableValue;
using sql_fundamentals::optionals::readNullableColumn;

constexpr const char* storeAchievementSql = R"(INSERT INTO Achievements
	(gameReleaseKey, apikey, backendId, imageUnlockedUrl, imageLockedUrl, isVisible, rarity, raritySlug)
	VALUES (:grkA, :apikeyA, :backendId, :imageUnlockedUrl, :imageLockedUrl, :isVisible, :rarity, :raritySlug)
	ON CONFLICT (gameReleaseKey, apikey) DO UPDATE SET
		backendId = excluded.backendId, imageUnlockedUrl = excluded.imageUnlockedUrl,
		imageLockedUrl = excluded.imageLockedUrl, isVisible = excluded.isVisible, rarity = excluded.rarity,
		raritySlug = excluded.raritySlug;

INSERT INTO LocalizedAchievements (gameReleaseKey, apikey, name, description, languageId, isLocalized)
	VALUES (:grkLa, :apikeyLa, :name, :description, (SELECT id FROM Languages WHERE code = :language), :isLocalized)
	ON CONFLICT (gameReleaseKey, apikey, languageId) DO UPDATE SET
		name = excluded.name, description = excluded.description, isLocalized = excluded.isLocalized;

INSERT INTO UserAchievements (gameReleaseKey, userId, apikey, unlockTime, isUnlocked)
	VALUES (:grkUa, :userId, :apikeyUa, DATETIME(:unlockTime, 'unixepoch'), :isUnlocked)
	ON CONFLICT (gameReleaseKey, userId, apikey) DO UPDATE SET
		unlockTime = excluded.unlockTime, isUnlocked = excluded.isUnlocked;

SELECT CHANGES();)";

constexpr const char* achievementColumnsSql = R"(a.apikey AS apikey, a.backendId AS backendId, la.name AS name,
	la.description AS description, la.isLocalized AS isLocalized,
	STRFTIME('%s', ua.unlockTime) AS unlockTime, a.imageUnlockedUrl AS imageUnlockedUrl,
	a.imageLockedUrl AS imageLockedUrl, ua.isUnlocked AS isUnlocked, a.isVisible AS isVisible,
	a.rarity AS rarity, a.raritySlug AS raritySlug
FROM Achievements AS a
	INNER JOIN LocalizedAchievements AS la ON la.gameReleaseKey = a.gameReleaseKey AND la.apikey = a.apikey
	INNER JOIN UserAchievements AS ua ON ua.gameReleaseKey = a.gameReleaseKey AND ua.apikey = a.apikey
WHERE ua.userId = :userId AND la.languageId = (SELECT id FROM Languages WHERE code = :language))";

// Platform codes are matched as a prefix followed by "_", so "xbox" never matches "xboxone".
constexpr const char* platformKeyMatchSql = "SUBSTR(gameReleaseKey, 1, LENGTH(:platform) + 1) = :platform || '_'";

bool absentOrEmpty(const Optional<std::string>& text) { return !text || text->empty(); }

Poco::Nullable<Poco::Int64> unlockSeconds(const Achievement& achievement) {
  if (!achievement.dateUnlocked) return {};
  return Poco::Int64(achievement.dateUnlocked->time_since_epoch().count());
}

Optional<fundamentals::chrono_algorithms::EpochTimePoint> unlockTimeFrom(const Poco::Data::Row& row) {
  const auto seconds = readNullableColumn<std::string>(row, "unlockTime");
  if (!seconds) return fundamentals::nullopt;
  return fundamentals::chrono_algorithms::EpochTimePoint(std::chrono::seconds(std::stoll(*seconds)));
}

Achievement achievementFromRow(const Poco::Data::Row& row, const Language& language) {
  const auto unlocked = unlockTimeFrom(row);
  return Achievement(
      readNullableColumn<std::string>(row, "apikey"), readNullableColumn<std::string>(row, "name"),
      readNullableColumn<std::string>(row, "description"), language,
      sql_fundamentals::readColumn<bool>(row, "isLocalized"), unlocked,
      readNullableColumn<std::string>(row, "imageUnlockedUrl"), readNullableColumn<std::string>(row, "imageLockedUrl"),
      sql_fundamentals::readColumn<bool>(row, "isUnlocked"), sql_fundamentals::readColumn<bool>(row, "isVisible"),
      readNullableColumn<double>(row, "rarity"), readNullableColumn<std::string>(row, "raritySlug"),
      readNullableColumn<std::string>(row, "backendId"));
}

}  // namespace

AchievementSerialization::AchievementSerialization(GameReleaseKey key, std::uint64_t userId, std::string apiKey)
    : key_(std::move(key)), userId_(userId), achievement_(std::move(apiKey)) {}

AchievementSerialization::AchievementSerialization(GameReleaseKey key, std::uint64_t userId, Achievement achievement)
    : key_(std::move(key)), userId_(userId), achievement_(std::move(achievement)) {}

AchievementSerialization::Outcome AchievementSerialization::retrieve(DatabaseSession&) {
  throw error_handling::TracedError("Do not retrieve achievements one by one. Use allAchievementsFor instead.");
}

Optional<std::string> AchievementSerialization::tryFindErrorInData() const {
  const std::string identifier = achievement_.identifier().value_or("");
  const auto failure = [&](const char* reason) {
    return fmt::format("Failed to store achievement '{}' due to invalid {}.", identifier, reason);
  };
  if (key_.platform() == fundamentals::known_platform::Unknown) return failure("platform");
  if (key_.platformProductId().empty()) return failure("platform product identifier");
  if (userId_ == 0) return failure("user ID");
  if (absentOrEmpty(achievement_.backendId)) return failure("backend ID");
  if (absentOrEmpty(achievement_.apiKey)) return failure("API key");
  // The name column is required; refusing here keeps a nameless achievement from leaving the
  // release, user and language rows behind.
  if (!achievement_.name) return failure("name");
  return fundamentals::nullopt;
}

AchievementSerialization::Outcome AchievementSerialization::store(DatabaseSession& session) const {
  if (auto error = tryFindErrorInData()) return {DatabaseOperationResult::InvalidData, std::move(*error)};
  session << sql_fundamentals::GameReleaseKeySerialisation(key_) << sql_fundamentals::UserSerialization(userId_)
          << RecentClientLanguage(achievement_.locale);
  const bool existed = exists(session);
  const std::string keyText = key_.str();
  const std::string& apiKey = *achievement_.apiKey;
  Poco::Int64 changes = 0;
  WriteStatement(session) << storeAchievementSql, achievementKeywords::bind(keyText, "grkA"),
      achievementKeywords::bind(apiKey, "apikeyA"), bindNullableValue(achievement_.backendId, "backendId"),
      bindNullableValue(achievement_.imageUnlocked, "imageUnlockedUrl"),
      bindNullableValue(achievement_.imageLocked, "imageLockedUrl"),
      achievementKeywords::bind(achievement_.isVisible, "isVisible"), bindNullableValue(achievement_.rarity, "rarity"),
      bindNullableValue(achievement_.raritySlug, "raritySlug"), achievementKeywords::bind(keyText, "grkLa"),
      achievementKeywords::bind(apiKey, "apikeyLa"), achievementKeywords::bind(*achievement_.name, "name"),
      bindNullableValue(achievement_.description, "description"),
      achievementKeywords::bind(achievement_.locale.code(), "language"),
      achievementKeywords::bind(achievement_.isLocalized, "isLocalized"), achievementKeywords::bind(keyText, "grkUa"),
      achievementKeywords::bind(userId_, "userId"), achievementKeywords::bind(apiKey, "apikeyUa"),
      achievementKeywords::bind(unlockSeconds(achievement_), "unlockTime"),
      achievementKeywords::bind(achievement_.isUnlocked, "isUnlocked"), achievementKeywords::into(changes),
      achievementKeywords::now;
  if (changes == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            fmt::format("Failed to insert new achievement '{}' for game '{}', user '{}' and language '{}'.", apiKey,
                        keyText, userId_, achievement_.locale.code())};
  }
  return {existed ? DatabaseOperationResult::Updated : DatabaseOperationResult::Inserted, {}};
}

bool AchievementSerialization::exists(DatabaseSession& session) const {
  Poco::Int64 count = 0;
  ReadStatement(session) >>
      "SELECT COUNT(*) FROM (SELECT 1 FROM UserAchievements WHERE gameReleaseKey = :grk AND userId = :userId "
      "AND apikey = :apikey LIMIT 1);",
      achievementKeywords::bind(key_.str(), "grk"), achievementKeywords::bind(userId_, "userId"),
      achievementKeywords::bind(achievement_.apiKey.value_or(""), "apikey"), achievementKeywords::into(count),
      achievementKeywords::now;
  return count != 0;
}

void AchievementSerialization::remove(DatabaseSession& session) const {
  const std::string keyText = key_.str();
  const std::string apiKey = achievement_.apiKey.value_or("");
  WriteStatement(session) << "DELETE FROM UserAchievements WHERE gameReleaseKey = ? AND userId = ? AND apikey = ?;",
      achievementKeywords::bind(keyText), achievementKeywords::bind(userId_), achievementKeywords::bind(apiKey),
      achievementKeywords::now;
  Poco::Int64 remaining = 0;
  ReadStatement(session) >> "SELECT COUNT(*) FROM UserAchievements WHERE gameReleaseKey = ? AND apikey = ?;",
      achievementKeywords::bind(keyText), achievementKeywords::bind(apiKey), achievementKeywords::into(remaining),
      achievementKeywords::now;
  if (remaining != 0) return;
  WriteStatement(session) << "DELETE FROM Achievements WHERE gameReleaseKey = ? AND apikey = ?;",
      achievementKeywords::bind(keyText), achievementKeywords::bind(apiKey), achievementKeywords::now;
}

std::vector<Achievement> allAchievementsFor(DatabaseSession& session, const GameReleaseKey& key,
                                            const std::uint64_t& userId, const Language& language) {
  ReadStatement statement(session);
  statement >> (std::string("SELECT ") + achievementColumnsSql + " AND a.gameReleaseKey = :key;"),
      achievementKeywords::bind(userId, "userId"), achievementKeywords::bind(language.code(), "language"),
      achievementKeywords::bind(key.str(), "key"), achievementKeywords::now;
  auto records = statement.records();
  std::vector<Achievement> achievements;
  achievements.reserve(records.rowCount());
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    achievements.push_back(achievementFromRow(records.row(index), language));
  }
  return achievements;
}

std::unordered_map<GameReleaseKey, std::vector<Achievement>> allAchievementsFor(DatabaseSession& session,
                                                                                const std::uint64_t& userId,
                                                                                const Language& language) {
  ReadStatement statement(session);
  statement >> (std::string("SELECT a.gameReleaseKey AS gameReleaseKey, ") + achievementColumnsSql + ";"),
      achievementKeywords::bind(userId, "userId"), achievementKeywords::bind(language.code(), "language"),
      achievementKeywords::now;
  auto records = statement.records();
  std::unordered_map<GameReleaseKey, std::vector<Achievement>> achievements;
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto& row = records.row(index);
    achievements[GameReleaseKey(sql_fundamentals::readColumn<std::string>(row, "gameReleaseKey"))].push_back(
        achievementFromRow(row, language));
  }
  return achievements;
}

std::unordered_map<std::string, Optional<fundamentals::chrono_algorithms::EpochTimePoint>> storedUnlocksFor(
    DatabaseSession& session, const GameReleaseKey& key, const std::uint64_t& userId) {
  ReadStatement statement(session);
  statement >>
      "SELECT apikey, STRFTIME('%s', unlockTime) AS unlockTime FROM UserAchievements "
      "WHERE gameReleaseKey = :key AND userId = :userId AND (isUnlocked OR unlockTime IS NOT NULL);",
      achievementKeywords::bind(key.str(), "key"), achievementKeywords::bind(userId, "userId"),
      achievementKeywords::now;
  auto records = statement.records();
  std::unordered_map<std::string, Optional<fundamentals::chrono_algorithms::EpochTimePoint>> unlocks;
  for (std::size_t index = 0; index < records.rowCount(); ++index) {
    const auto& row = records.row(index);
    unlocks[sql_fundamentals::readColumn<std::string>(row, "apikey")] = unlockTimeFrom(row);
  }
  return unlocks;
}

void removeAllAchievementsFor(DatabaseSession& session, const std::uint64_t& userId,
                              const fundamentals::SupportedPlatform& platform) {
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("removeAllAchievementsFor session unlock", session);
  const std::string code = platform.str();
  Poco::Int64 others = 0;
  ReadStatement(session) >> (std::string("SELECT COUNT(*) FROM (SELECT 1 FROM UserAchievements WHERE userId <> "
                                         ":userId AND ") +
                             platformKeyMatchSql + " LIMIT 1);"),
      achievementKeywords::bind(userId, "userId"), achievementKeywords::bind(code, "platform"),
      achievementKeywords::into(others), achievementKeywords::now;
  if (others != 0) {
    WriteStatement(session) << std::string("DELETE FROM UserAchievements WHERE userId = :userId AND ") +
                                   platformKeyMatchSql + ";",
        achievementKeywords::bind(userId, "userId"), achievementKeywords::bind(code, "platform"),
        achievementKeywords::now;
    return;
  }
  WriteStatement(session) << std::string("DELETE FROM Achievements WHERE ") + platformKeyMatchSql + ";",
      achievementKeywords::bind(code, "platform"), achievementKeywords::now;
}

void removeAllAchievementsForKey(DatabaseSession& session, const GameReleaseKey& key) {
  auto guard = DatabaseSessionLockGuard::lockIfUnlocked("removeAllAchievementsForKey session unlock", session);
  WriteStatement(session) << "DELETE FROM Achievements WHERE gameReleaseKey = ?;", achievementKeywords::bind(key.str()),
      achievementKeywords::now;
}

}  // namespace tavrel::user_library::internals
