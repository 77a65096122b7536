#pragma once
// What the client keeps about a release from the games database, one row of the product
// database's `ReleaseProperties` per release key: whether it is a DLC (`IsGameDlc`), whether the
// library shows it (`IsVisibleInLibrary`) and which games-database game it belongs to
// (`OriginalGameLink`). Each record owns one column, so the three facts arrive independently;
// `ReleaseProperties` reads the whole row.
//
//   TavrelDb db("Storing DLC flag");
//   db.session() << IsGameDlc(key, Tribool::True);            // creates the row when needed
//   ReleaseProperties properties(key);
//   db.session() >> properties;                                // all three, each optional
//
// Flags are stored as -1 (unknown), 0 or 1; NULL means nothing was stored. A game link without
// a game is stored as the empty text. Clearing a fact sets its column back to NULL; the row goes
// only with its release key.

#include <ostream>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "fundamentals/game_release_key.h"
#include "fundamentals/optional.h"
#include "fundamentals/tribool.h"
#include "games_db_data/game_ids.h"
#include "sql_fundamentals/entity.h"

namespace Poco::Data {
class Row;
}

namespace tavrel::games_db_data {

using fundamentals::GameReleaseKey;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;

class IsGameDlc : public sql_fundamentals::Entity {
public:
  using Value = fundamentals::Tribool;

  IsGameDlc() = default;
  explicit IsGameDlc(GameReleaseKey key, Value isDlc = Value::Unknown);

  const GameReleaseKey& grk() const { return key_; }
  Value isDlc() const { return isDlc_; }

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // Throws `GeneralDatabaseError` when no flag is stored.
  void remove(DatabaseSession& session) const override;
  // True when the row exists with a flag in it.
  bool exists(DatabaseSession& session) const override;

  friend bool operator==(const IsGameDlc& left, const IsGameDlc& right) {
    return left.key_ == right.key_ && left.isDlc_ == right.isDlc_;
  }

private:
  GameReleaseKey key_;
  Value isDlc_ = Value::Unknown;
};

class IsVisibleInLibrary : public sql_fundamentals::Entity {
public:
  using Value = fundamentals::Tribool;

  explicit IsVisibleInLibrary(GameReleaseKey key, Value isVisible = Value::Unknown);

  const GameReleaseKey& game() const { return key_; }
  Value isVisibleInLibrary() const { return isVisible_; }

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  friend bool operator==(const IsVisibleInLibrary& left, const IsVisibleInLibrary& right) {
    return left.key_ == right.key_ && left.isVisible_ == right.isVisible_;
  }

private:
  GameReleaseKey key_;
  Value isVisible_ = Value::Unknown;
};

class OriginalGameLink : public sql_fundamentals::Entity {
public:
  OriginalGameLink(GameReleaseKey source, fundamentals::Optional<GameId> target);

  const GameReleaseKey& source() const { return source_; }
  const fundamentals::Optional<GameId>& target() const { return target_; }

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  std::pair<DatabaseOperationResult, std::string> store(DatabaseSession& session) const override;
  // Throws `GeneralDatabaseError` when no link is stored.
  void remove(DatabaseSession& session) const override;
  bool exists(DatabaseSession& session) const override;

  friend bool operator==(const OriginalGameLink& left, const OriginalGameLink& right) {
    return left.source_ == right.source_ && left.target_ == right.target_;
  }

private:
  GameReleaseKey source_;
  fundamentals::Optional<GameId> target_;
};

// The whole row; stores and removes nothing.
class ReleaseProperties : public sql_fundamentals::Entity {
public:
  explicit ReleaseProperties(GameReleaseKey key);
  ReleaseProperties(GameReleaseKey key, fundamentals::Optional<IsGameDlc::Value> isDlc,
                    fundamentals::Optional<IsVisibleInLibrary::Value> isVisibleInLibrary,
                    fundamentals::Optional<GameId> gameId);

  const GameReleaseKey& game() const { return key_; }
  const fundamentals::Optional<IsGameDlc::Value>& isDlc() const { return isDlc_; }
  const fundamentals::Optional<IsVisibleInLibrary::Value>& isVisibleInLibrary() const { return isVisible_; }
  const fundamentals::Optional<GameId>& gameId() const { return gameId_; }

  std::pair<DatabaseOperationResult, std::string> retrieve(DatabaseSession& session) override;
  // True when the row exists, whatever its columns hold.
  bool exists(DatabaseSession& session) const override;

  friend bool operator==(const ReleaseProperties& left, const ReleaseProperties& right) {
    return left.key_ == right.key_ && left.isDlc_ == right.isDlc_ && left.isVisible_ == right.isVisible_ &&
           left.gameId_ == right.gameId_;
  }

private:
  GameReleaseKey key_;
  fundamentals::Optional<IsGameDlc::Value> isDlc_;
  fundamentals::Optional<IsVisibleInLibrary::Value> isVisible_;
  fundamentals::Optional<GameId> gameId_;
};

std::ostream& operator<<(std::ostream& stream, const IsGameDlc& record);
std::ostream& operator<<(std::ostream& stream, const IsVisibleInLibrary& record);
std::ostream& operator<<(std::ostream& stream, const ReleaseProperties& record);

namespace internals {
// The empty text (`unknownGameId`) stands for "no game".
fundamentals::Optional<GameId> gameIdFromDatabaseFormat(const std::string& text);
}  // namespace internals

}  // namespace tavrel::games_db_data

namespace tavrel::sql_fundamentals {

template <>
struct EntityTrait<games_db_data::ReleaseProperties> {
  static constexpr const char* allEntriesSql =
      "SELECT releaseKey, isDlc, isVisibleInLibrary, gameId FROM ReleaseProperties;";
  static games_db_data::ReleaseProperties toEntity(const Poco::Data::Row& row, DatabaseSession& session);
};

}  // namespace tavrel::sql_fundamentals
