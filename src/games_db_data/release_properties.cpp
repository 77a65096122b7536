#include "games_db_data/release_properties.h"

#include <Poco/Data/RecordSet.h>
#include <Poco/Nullable.h>

#include "fundamentals/optional_formatter.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_errors.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/game_release_key_serialisation.h"

namespace tavrel::games_db_data {

namespace keywords = Poco::Data::Keywords;
using fundamentals::Optional;
using fundamentals::Tribool;
using keywords::now;
using sql_fundamentals::GeneralDatabaseError;
using sql_fundamentals::ReadStatement;
using sql_fundamentals::WriteStatement;
using Outcome = std::pair<DatabaseOperationResult, std::string>;

namespace {

// The refusals of a key that names no release, before any statement runs.
struct KeyRefusals {
  std::string unknownPlatform;
  std::string emptyId;
};

Optional<Outcome> refuseKey(const GameReleaseKey& key, const KeyRefusals& refusals) {
  if (key.platform() == fundamentals::known_platform::Unknown) {
    return Outcome{DatabaseOperationResult::InvalidData, refusals.unknownPlatform};
  }
  if (key.platformProductId().empty()) return Outcome{DatabaseOperationResult::InvalidData, refusals.emptyId};
  return fundamentals::nullopt;
}

// Rows of the key whose `column` holds something (`column` "1": the row whatever it holds).
Poco::Int64 countRowsOfKey(DatabaseSession& session, const GameReleaseKey& key, const char* column) {
  Poco::Int64 count = 0;
  ReadStatement(session) >> fmt::format(
                                "SELECT COUNT(*) FROM ReleaseProperties WHERE releaseKey = :key AND {} IS "
                                "NOT NULL;",
                                column),
      keywords::bind(key.str(), "key"), keywords::into(count), now;
  return count;
}

// Runs `sql` and reads how many rows it changed. The library binds by position: `sql` names
// :value before :key.
Poco::Int64 changedRows(DatabaseSession& session, const std::string& sql, const GameReleaseKey& key,
                        const Poco::Nullable<std::string>& value) {
  Poco::Int64 changes = 0;
  WriteStatement(session) << sql + " SELECT CHANGES();", keywords::bind(value, "value"),
      keywords::bind(key.str(), "key"), keywords::into(changes), now;
  return changes;
}

Poco::Int64 changedRows(DatabaseSession& session, const std::string& sql, const GameReleaseKey& key, Tribool value) {
  Poco::Int64 changes = 0;
  const int weak = fundamentals::toWeak(value);
  WriteStatement(session) << sql + " SELECT CHANGES();", keywords::bind(weak, "value"),
      keywords::bind(key.str(), "key"), keywords::into(changes), now;
  return changes;
}

Optional<Tribool> readFlag(const Poco::Data::Row& row, const std::string& column) {
  const auto weak = sql_fundamentals::optionals::readNullableColumn<std::int8_t>(row, column);
  if (!weak) return fundamentals::nullopt;
  return fundamentals::toTribool(*weak);
}

Optional<GameId> readGameId(const Poco::Data::Row& row) {
  const auto text = sql_fundamentals::optionals::readNullableColumn<std::string>(row, "gameId");
  if (!text) return fundamentals::nullopt;
  return internals::gameIdFromDatabaseFormat(*text);
}

// The stored columns of the key's row, or nothing when the key has no row.
Optional<ReleaseProperties> storedRow(DatabaseSession& session, const GameReleaseKey& key) {
  ReadStatement statement(session);
  statement >> "SELECT releaseKey, isDlc, isVisibleInLibrary, gameId FROM ReleaseProperties WHERE releaseKey = :key;",
      keywords::bind(key.str(), "key"), now;
  auto rows = statement.records();
  if (rows.rowCount() == 0) return fundamentals::nullopt;
  return sql_fundamentals::EntityTrait<ReleaseProperties>::toEntity(rows.row(0), session);
}

std::string updateSql(const char* column) {
  return fmt::format("UPDATE ReleaseProperties SET {} = :value WHERE releaseKey = :key;", column);
}

std::string insertSql(const char* column) {
  return fmt::format("INSERT INTO ReleaseProperties ({}, releaseKey) VALUES (:value, :key);", column);
}

}  // namespace

IsGameDlc::IsGameDlc(GameReleaseKey key, Value isDlc) : key_(std::move(key)), isDlc_(isDlc) {}

Outcome IsGameDlc::retrieve(DatabaseSession& session) {
  if (auto refused =
          refuseKey(key_, {"Cannot retrieve an unknown game DLC.", "Cannot retrieve an empty ID game DLC."})) {
    return *refused;
  }
  const auto row = storedRow(session, key_);
  if (!row) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("No DLC nor release property record found for '{}'.", key_)};
  }
  const auto flag = row->isDlc();
  if (!flag) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("No DLC release property record found for '{}'.", key_)};
  }
  isDlc_ = *flag;
  return {DatabaseOperationResult::Retrieved, {}};
}

Outcome IsGameDlc::store(DatabaseSession& session) const {
  if (auto refused = refuseKey(key_, {"Cannot store an unknown game DLC.", "Cannot store an empty ID game DLC."})) {
    return *refused;
  }
  const std::string notModified = fmt::format("No records modified for '{}'.", key_);
  if (exists(session)) {
    IsGameDlc stored(key_);
    session >> stored;
    if (stored.isDlc_ == isDlc_) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  } else if (countRowsOfKey(session, key_, "1") == 0) {
    session << sql_fundamentals::GameReleaseKeySerialisation(key_);
    if (!session) return {session.errorType(), session.errorMessage()};
    if (changedRows(session, insertSql("isDlc"), key_, isDlc_) != 1) {
      return {DatabaseOperationResult::NoRecordsModified, notModified};
    }
    return {DatabaseOperationResult::Inserted, {}};
  }
  if (changedRows(session, updateSql("isDlc"), key_, isDlc_) != 1) {
    return {DatabaseOperationResult::NoRecordsModified, notModified};
  }
  return {DatabaseOperationResult::Updated, {}};
}

void IsGameDlc::remove(DatabaseSession& session) const {
  if (!exists(session)) {
    throw GeneralDatabaseError(fmt::format("Cannot remove a game release '{}' that does not exist.", key_));
  }
  if (changedRows(session, updateSql("isDlc"), key_, Poco::Nullable<std::string>()) != 1) {
    throw GeneralDatabaseError(fmt::format("Failed to remove the game release '{}'.", key_));
  }
}

bool IsGameDlc::exists(DatabaseSession& session) const { return countRowsOfKey(session, key_, "isDlc") > 0; }

IsVisibleInLibrary::IsVisibleInLibrary(GameReleaseKey key, Value isVisible)
    : key_(std::move(key)), isVisible_(isVisible) {}

Outcome IsVisibleInLibrary::retrieve(DatabaseSession& session) {
  if (auto refused = refuseKey(key_, {"Cannot retrieve IsVisibleInLibrary for unknown platform.",
                                      "Cannot retrieve IsVisibleInLibrary for empty platform product ID."})) {
    return *refused;
  }
  const auto row = storedRow(session, key_);
  const auto flag = row ? row->isVisibleInLibrary() : fundamentals::nullopt;
  if (!flag) return {DatabaseOperationResult::MissingEntity, fmt::format("Entity for product '{}' is missing.", key_)};
  isVisible_ = *flag;
  return {DatabaseOperationResult::Retrieved, {}};
}

Outcome IsVisibleInLibrary::store(DatabaseSession& session) const {
  if (auto refused = refuseKey(key_, {"Cannot store IsVisibleInLibrary for unknown platform.",
                                      "Cannot store IsVisibleInLibrary for empty platform product ID."})) {
    return *refused;
  }
  if (exists(session)) {
    IsVisibleInLibrary stored(key_);
    session >> stored;
    if (stored.isVisible_ == isVisible_) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  } else if (countRowsOfKey(session, key_, "1") == 0) {
    session << sql_fundamentals::GameReleaseKeySerialisation(key_);
    if (changedRows(session, insertSql("isVisibleInLibrary"), key_, isVisible_) == 0) {
      return {DatabaseOperationResult::NoRecordsModified,
              "No records modified when inserting IsVisibleInLibrary for " + key_.str()};
    }
    return {DatabaseOperationResult::Inserted, {}};
  }
  if (changedRows(session, updateSql("isVisibleInLibrary"), key_, isVisible_) == 0) {
    return {DatabaseOperationResult::NoRecordsModified,
            "No records modified when updating IsVisibleInLibrary for " + key_.str()};
  }
  return {DatabaseOperationResult::Updated, {}};
}

bool IsVisibleInLibrary::exists(DatabaseSession& session) const {
  return countRowsOfKey(session, key_, "isVisibleInLibrary") > 0;
}

OriginalGameLink::OriginalGameLink(GameReleaseKey source, Optional<GameId> target)
    : source_(std::move(source)), target_(std::move(target)) {}

Outcome OriginalGameLink::retrieve(DatabaseSession& session) {
  if (!exists(session)) {
    return {DatabaseOperationResult::MissingEntity, "Failed to find game link for '" + source_.str() + "'."};
  }
  target_ = storedRow(session, source_)->gameId();
  return {DatabaseOperationResult::Retrieved, {}};
}

Outcome OriginalGameLink::store(DatabaseSession& session) const {
  if (auto refused = refuseKey(
          source_,
          {"Failed to store game link for '" + source_.str() + "' due to invalid platform.",
           "Failed to store game link for '" + source_.str() + "' due to invalid platform product identifier."})) {
    return *refused;
  }
  const Poco::Nullable<std::string> value(target_ ? target_->str() : unknownGameId.str());
  if (countRowsOfKey(session, source_, "1") == 0) {
    session << sql_fundamentals::GameReleaseKeySerialisation(source_);
    if (changedRows(session, insertSql("gameId"), source_, value) != 1) {
      return {DatabaseOperationResult::NoRecordsModified,
              "Failed to insert new game link for '" + source_.str() + "'."};
    }
    return {DatabaseOperationResult::Inserted, {}};
  }
  if (exists(session)) {
    OriginalGameLink stored(source_, fundamentals::nullopt);
    session >> stored;
    if (stored.target_ == target_) return {DatabaseOperationResult::AlreadyUpToDate, {}};
  }
  if (changedRows(session, updateSql("gameId"), source_, value) != 1) {
    return {DatabaseOperationResult::NoRecordsModified, "Failed to update game link for '" + source_.str() + "'."};
  }
  return {DatabaseOperationResult::Updated, {}};
}

void OriginalGameLink::remove(DatabaseSession& session) const {
  if (!exists(session)) {
    throw GeneralDatabaseError("Failed to delete original game ID of '" + source_.str() +
                               "' release because itsrelease properties don't exist.");
  }
  if (changedRows(session, updateSql("gameId"), source_, Poco::Nullable<std::string>()) != 1) {
    throw GeneralDatabaseError("Failed to delete original game ID of '" + source_.str() + "' release.");
  }
}

bool OriginalGameLink::exists(DatabaseSession& session) const { return countRowsOfKey(session, source_, "gameId") > 0; }

ReleaseProperties::ReleaseProperties(GameReleaseKey key) : key_(std::move(key)) {}

ReleaseProperties::ReleaseProperties(GameReleaseKey key, Optional<IsGameDlc::Value> isDlc,
                                     Optional<IsVisibleInLibrary::Value> isVisibleInLibrary, Optional<GameId> gameId)
    : key_(std::move(key)), isDlc_(isDlc), isVisible_(isVisibleInLibrary), gameId_(std::move(gameId)) {}

Outcome ReleaseProperties::retrieve(DatabaseSession& session) {
  if (auto refused = refuseKey(key_, {"Cannot retrieve ReleaseProperties for unknown platform.",
                                      "Cannot retrieve ReleaseProperties for empty platform product ID."})) {
    return *refused;
  }
  auto row = storedRow(session, key_);
  if (!row) return {DatabaseOperationResult::MissingEntity, fmt::format("Entity for product '{}' is missing.", key_)};
  *this = std::move(*row);
  return {DatabaseOperationResult::Retrieved, {}};
}

bool ReleaseProperties::exists(DatabaseSession& session) const { return countRowsOfKey(session, key_, "1") > 0; }

std::ostream& operator<<(std::ostream& stream, const IsGameDlc& record) {
  return stream << fmt::format("(GRK={}, isDlc={})", record.grk(), record.isDlc());
}

std::ostream& operator<<(std::ostream& stream, const IsVisibleInLibrary& record) {
  return stream << fmt::format("(GRK={}, isVisibleInLibrary={})", record.game(), record.isVisibleInLibrary());
}

std::ostream& operator<<(std::ostream& stream, const ReleaseProperties& record) {
  return stream << fmt::format("(GRK={}, isDlc={}, isVisibleInLibrary={}, gameId={})", record.game(), record.isDlc(),
                               record.isVisibleInLibrary(), record.gameId());
}

namespace internals {

Optional<GameId> gameIdFromDatabaseFormat(const std::string& text) {
  if (text == unknownGameId.str()) return fundamentals::nullopt;
  return GameId(text);
}

}  // namespace internals

}  // namespace tavrel::games_db_data

namespace tavrel::sql_fundamentals {

games_db_data::ReleaseProperties EntityTrait<games_db_data::ReleaseProperties>::toEntity(const Poco::Data::Row& row,
                                                                                         DatabaseSession&) {
  return games_db_data::ReleaseProperties(
      fundamentals::GameReleaseKey(readColumn<std::string>(row, "releaseKey")), games_db_data::readFlag(row, "isDlc"),
      games_db_data::readFlag(row, "isVisibleInLibrary"), games_db_data::readGameId(row));
}

}  // namespace tavrel::sql_fundamentals
