#include "user_library/game_piece_storage.h"

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "fundamentals/string_algorithms.h"
#include "json/masking.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"
#include "sql_fundamentals/user_serialization.h"
#include "user_library/deserialization_visitor.h"
#include "user_library/game_pieces.h"

namespace tavrel::user_library::internals {

namespace {

namespace keywords = Poco::Data::Keywords;
using fundamentals::GameReleaseKey;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;
using sql_fundamentals::optionals::bindNullableValue;
using sql_fundamentals::optionals::readNullableColumn;

// Every statement on one piece row matches NULL user and NULL language as equal to a NULL
// parameter; SQLite numbers a repeated name once, so each name is bound once, in order of its
// first appearance.
constexpr const char* pieceRowMatchSql = R"(releaseKey = :key
		AND (
			userId = :userId
			OR userId IS NULL AND :userId IS NULL
		)
		AND gamePieceTypeId = (SELECT id FROM GamePieceTypes WHERE type = :type)
		AND (
			languageId = (SELECT id FROM Languages WHERE code = :code)
			OR languageId IS NULL AND :code IS NULL
		))";

Optional<std::string> languageCode(const Optional<Language>& language) {
  if (!language) return fundamentals::nullopt;
  return language->code();
}

Optional<Language> pieceLanguage(const GamePiece& piece) {
  if (const auto* localized = dynamic_cast<const addons::WithLocalization*>(&piece)) return localized->language;
  return fundamentals::nullopt;
}

// What the cache keeps of a piece's text.
std::string cachedText(const GamePiece& piece) {
  auto text = piece.value()->serialized();
  if (piece.identifier() == featureSettingsGamePieceName) return withoutBranchPassword(text);
  return text;
}

bool storePieceWithUser(DatabaseSession& session, const GamePiece& piece, const Optional<std::uint64_t>& userId) {
  if (!piece.hasValue()) return false;
  const auto language = pieceLanguage(piece);
  GamePieceStringSerialisation stored(piece.key, piece.identifier(), userId, language);
  const auto text = cachedText(piece);
  bool changed = true;
  if (sql_fundamentals::hasEntry(session, stored)) {
    session >> stored;
    changed = stored.value() != text;
  }
  session << GamePieceStringSerialisation(piece.key, piece.identifier(), text, userId, language);
  return changed;
}

void fillGamePieceFromDbForGivenSerialization(DatabaseSession& session, GamePiece& piece,
                                              GamePieceStringSerialisation record) {
  if (!sql_fundamentals::hasEntry(session, record)) return;
  session >> record;
  DeserializationVisitor visitor(record.value());
  visitor.process(piece);
}

}  // namespace

GamePieceStringSerialisation::GamePieceStringSerialisation(GameReleaseKey key, const std::string& type,
                                                           Optional<std::uint64_t> userId, Optional<Language> language)
    : key_(std::move(key)), type_(fundamentals::string_algorithms::trim(type)), userId_(userId), language_(language) {
  validateCommonFields();
}

GamePieceStringSerialisation::GamePieceStringSerialisation(GameReleaseKey key, const std::string& type,
                                                           const std::string& value, Optional<std::uint64_t> userId,
                                                           Optional<Language> language)
    : key_(std::move(key)),
      type_(fundamentals::string_algorithms::trim(type)),
      value_(fundamentals::string_algorithms::trim(value)),
      userId_(userId),
      language_(language) {
  validateCommonFields();
  if (value_.empty()) {
    throw error_handling::TracedError("The value of the game piece type '" + type_ +
                                      "' cannot be empty for the release key '" + key_.str() + "'.");
  }
}

void GamePieceStringSerialisation::validateCommonFields() const {
  if (type_.empty())
    throw error_handling::TracedError(fmt::format("Game piece type cannot be empty (GRK '{}').", key_.str()));
  if (userId_ && *userId_ == 0) {
    throw error_handling::TracedError(
        fmt::format("Game piece user ID be empty (GRK '{}', type '{}').", key_.str(), type_));
  }
  if (language_ && (*language_ == Language::NeutralLanguage || *language_ == Language::UnknownLanguage)) {
    throw error_handling::TracedError(
        fmt::format("Game piece language is '{}', which is invalid (GRK '{}', type '{}').",
                    *language_ == Language::NeutralLanguage ? "neutral" : "unknown", key_.str(), type_));
  }
}

GamePieceStringSerialisation::Outcome GamePieceStringSerialisation::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >> (std::string("SELECT value FROM GamePieces WHERE ") + pieceRowMatchSql + ";"),
      keywords::bind(key_.str(), "key"), bindNullableValue(userId_, "userId"), keywords::bind(type_, "type"),
      bindNullableValue(languageCode(language_), "code"), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Failed to locate game piece type '{}' under the release key '{}' for user {}.", type_,
                        key_.str(), userId_)};
  }
  value_ = rows.value("value", 0).convert<std::string>();
  return {DatabaseOperationResult::Retrieved, {}};
}

GamePieceStringSerialisation::Outcome GamePieceStringSerialisation::store(DatabaseSession& session) const {
  if (userId_) session << sql_fundamentals::UserSerialization(*userId_);
  if (language_) session << RecentClientLanguage(*language_);
  session << sql_fundamentals::GameReleaseKeySerialisation(key_);
  Poco::Int64 changes = 0;
  if (exists(session)) {
    GamePieceStringSerialisation stored(key_, type_, userId_, language_);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    WriteStatement(session) << (std::string("UPDATE GamePieces SET value = :value WHERE ") + pieceRowMatchSql +
                                ";\nSELECT CHANGES();"),
        keywords::bind(value_, "value"), keywords::bind(key_.str(), "key"), bindNullableValue(userId_, "userId"),
        keywords::bind(type_, "type"), bindNullableValue(languageCode(language_), "code"), keywords::into(changes),
        keywords::now;
    if (changes == 0) return {DatabaseOperationResult::NoRecordsModified, "Failed to update " + toString(*this) + "."};
    return {DatabaseOperationResult::Updated, {}};
  }
  WriteStatement(session) << R"(INSERT OR IGNORE INTO GamePieceTypes(type)
	VALUES (:insertType);

INSERT INTO GamePieces(releaseKey, gamePieceTypeId, value, userId, languageId)
	VALUES (
		:key,
		(SELECT id FROM GamePieceTypes WHERE type = :selectType),
		:value,
		:userId,
		(SELECT id FROM Languages WHERE code = :code)
	);

SELECT CHANGES();)",
      keywords::bind(type_, "insertType"), keywords::bind(key_.str(), "key"), keywords::bind(type_, "selectType"),
      keywords::bind(value_, "value"), bindNullableValue(userId_, "userId"),
      bindNullableValue(languageCode(language_), "code"), keywords::into(changes), keywords::now;
  if (changes == 0) return {DatabaseOperationResult::NoRecordsModified, "Failed to insert " + toString(*this) + "."};
  return {DatabaseOperationResult::Inserted, {}};
}

void GamePieceStringSerialisation::remove(DatabaseSession& session) const {
  WriteStatement(session) << (std::string("DELETE FROM GamePieces WHERE ") + pieceRowMatchSql + ";"),
      keywords::bind(key_.str(), "key"), bindNullableValue(userId_, "userId"), keywords::bind(type_, "type"),
      bindNullableValue(languageCode(language_), "code"), keywords::now;
}

bool GamePieceStringSerialisation::exists(DatabaseSession& session) const {
  std::int64_t count = 0;
  ReadStatement(session) >>
      (std::string("SELECT COUNT(*) FROM GamePieces AS gp WHERE ") + pieceRowMatchSql + " LIMIT 1;"),
      keywords::bind(key_.str(), "key"), bindNullableValue(userId_, "userId"), keywords::bind(type_, "type"),
      bindNullableValue(languageCode(language_), "code"), keywords::into(count), keywords::now;
  return count != 0;
}

std::string toString(const GamePieceStringSerialisation& record) {
  // Printed forms end in errors and logs: credentials in the text are masked.
  return record.key().str() + ": " + record.type() + "=" + json::maskedJsonText(record.value());
}

GamePieceCacheUpdateDate::GamePieceCacheUpdateDate(std::uint64_t userId)
    : GamePieceCacheUpdateDate(userId, EpochTimePoint()) {}

GamePieceCacheUpdateDate::GamePieceCacheUpdateDate(std::uint64_t userId, EpochTimePoint updateDate)
    : userId_(userId), updateDate_(updateDate) {
  if (userId_ == 0) throw error_handling::TracedError("GamePieceCacheUpdateDate must have a non-empty user ID");
}

GamePieceCacheUpdateDate::Outcome GamePieceCacheUpdateDate::retrieve(DatabaseSession& session) {
  ReadStatement statement(session);
  statement >> "SELECT STRFTIME('%s', updateDate) AS updateDate FROM GamePieceCacheUpdateDates WHERE userId = ?;",
      keywords::bind(userId_), keywords::now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Could not find game piece cache update date for user '{}'.", userId_)};
  }
  updateDate_ = EpochTimePoint(std::chrono::seconds(rows.value("updateDate", 0).convert<std::int64_t>()));
  return {DatabaseOperationResult::Retrieved, {}};
}

GamePieceCacheUpdateDate::Outcome GamePieceCacheUpdateDate::store(DatabaseSession& session) const {
  const auto failure =
      fmt::format("No records modified when updating game piece cache update date for user '{}'.", userId_);
  const std::int64_t seconds = epochSeconds(updateDate_);
  Poco::Int64 changes = 0;
  if (exists(session)) {
    GamePieceCacheUpdateDate stored(userId_);
    session >> stored;
    if (stored.updateDate_ == updateDate_) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    WriteStatement(session) << "UPDATE GamePieceCacheUpdateDates SET updateDate = DATETIME(?, 'unixepoch') "
                               "WHERE userId = ?;\nSELECT CHANGES();",
        keywords::bind(seconds), keywords::bind(userId_), keywords::into(changes), keywords::now;
    if (changes == 0) return {DatabaseOperationResult::NoRecordsModified, failure};
    return {DatabaseOperationResult::Updated, {}};
  }
  session << sql_fundamentals::UserSerialization(userId_);
  WriteStatement(session) << "INSERT INTO GamePieceCacheUpdateDates(userId, updateDate) "
                             "VALUES(?, DATETIME(?, 'unixepoch'));\nSELECT CHANGES();",
      keywords::bind(userId_), keywords::bind(seconds), keywords::into(changes), keywords::now;
  if (changes == 0) return {DatabaseOperationResult::NoRecordsModified, failure};
  return {DatabaseOperationResult::Inserted, {}};
}

void GamePieceCacheUpdateDate::remove(DatabaseSession& session) const {
  WriteStatement(session) << "DELETE FROM GamePieceCacheUpdateDates WHERE userId = ?;", keywords::bind(userId_),
      keywords::now;
}

bool GamePieceCacheUpdateDate::exists(DatabaseSession& session) const {
  std::int64_t count = 0;
  ReadStatement(session) >> "SELECT COUNT(updateDate) FROM GamePieceCacheUpdateDates WHERE userId = ?;",
      keywords::bind(userId_), keywords::into(count), keywords::now;
  return count != 0;
}

bool storeGamePieceInDb(DatabaseSession& session, const UserGamePiece& piece) {
  return storePieceWithUser(session, piece, piece.userId());
}

bool storeGamePieceInDb(DatabaseSession& session, const GamePiece& piece) {
  return storePieceWithUser(session, piece, fundamentals::nullopt);
}

void fillGamePieceFromDb(DatabaseSession& session, UserGamePiece& piece) {
  fillGamePieceFromDbForGivenSerialization(
      session, piece,
      GamePieceStringSerialisation(piece.key, piece.identifier(), piece.userId(), pieceLanguage(piece)));
}

void fillGamePieceFromDb(DatabaseSession& session, GamePiece& piece) {
  fillGamePieceFromDbForGivenSerialization(
      session, piece,
      GamePieceStringSerialisation(piece.key, piece.identifier(), fundamentals::nullopt, pieceLanguage(piece)));
}

void removePieceIfExists(DatabaseSession& session, std::uint64_t userId, const GameReleaseKey& key,
                         const std::string& type) {
  const auto guard =
      sql_fundamentals::DatabaseSessionLockGuard::lockIfUnlocked("removePieceIfExists session unlock", session);
  WriteStatement(session) << "DELETE FROM GamePieces WHERE releaseKey = :key "
                             "AND gamePieceTypeId = (SELECT id FROM GamePieceTypes WHERE type = :type) "
                             "AND (userId IS NULL OR userId = :userId);",
      keywords::bind(key.str(), "key"), keywords::bind(type, "type"), keywords::bind(userId, "userId"), keywords::now;
}

std::set<GameReleaseKey> allCachedGrks(DatabaseSession& session, Language language) {
  ReadStatement statement(session);
  statement >>
      "SELECT DISTINCT releaseKey FROM GamePieces WHERE languageId IS NULL "
      "OR languageId = (SELECT id FROM Languages WHERE code = ?)",
      keywords::bind(language.code()), keywords::now;
  std::set<GameReleaseKey> keys;
  for (auto& row : statement.records()) keys.insert(GameReleaseKey(row.get(0).convert<std::string>()));
  return keys;
}

std::unordered_map<GamePieceFullId, GamePieceStringSerialisation> allCachedData(DatabaseSession& session,
                                                                                Language language) {
  ReadStatement statement(session);
  statement >> R"(SELECT
	gp.releaseKey AS releaseKey,
	gpt.type AS type,
	gp.value AS value,
	gp.userId AS userId,
	gp.languageId AS languageId
FROM GamePieces AS gp
INNER JOIN GamePieceTypes AS gpt
	ON gp.gamePieceTypeId = gpt.id
WHERE
	languageId IS NULL
	OR languageId = (SELECT id FROM Languages WHERE code = ?))",
      keywords::bind(language.code()), keywords::now;
  std::unordered_map<GamePieceFullId, GamePieceStringSerialisation> cached;
  for (auto& row : statement.records()) {
    const auto userId = readNullableColumn<std::uint64_t>(row, "userId");
    const bool localized = !row["languageId"].isEmpty();
    GamePieceStringSerialisation record(GameReleaseKey(row["releaseKey"].convert<std::string>()),
                                        row["type"].convert<std::string>(), row["value"].convert<std::string>(), userId,
                                        localized ? Optional<Language>(language) : fundamentals::nullopt);
    GamePieceFullId id{record.key(), record.type(), userId};
    // The row in the asked language wins over the neutral row of the same piece.
    auto found = cached.find(id);
    if (found == cached.end()) {
      cached.emplace(std::move(id), std::move(record));
    } else if (localized) {
      found->second = std::move(record);
    }
  }
  return cached;
}

}  // namespace tavrel::user_library::internals
