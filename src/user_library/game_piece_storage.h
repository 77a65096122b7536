#pragma once
// The game-piece cache of the product database: one row per release, piece type, user (or none)
// and language (or none), holding the value's JSON text as the piece writes it.
//
//   TavrelDb db("Caching pieces");
//   if (storeGamePieceInDb(db.session(), piece)) changed.push_back(...);   // false when unchanged
//   fillGamePieceFromDb(db.session(), emptyPiece);                          // untouched without a row
//   auto cached = allCachedData(db.session(), Language("en-US"));          // neutral + English rows
//
// The branch password of "featureSettings" never reaches the cache: it is stored (and compared)
// as null.

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/game_release_key.h"
#include "fundamentals/language.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/entity.h"
#include "user_library/game_piece.h"
#include "user_library/recent_client_languages.h"

namespace tavrel::user_library::internals {

class GamePieceStringSerialisation : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Both throw `TracedError` for an empty type, a user id of 0 or the neutral or unknown
  // language; the second also for a blank value.
  GamePieceStringSerialisation(fundamentals::GameReleaseKey key, const std::string& type,
                               fundamentals::Optional<std::uint64_t> userId,
                               fundamentals::Optional<fundamentals::language::Language> language);
  GamePieceStringSerialisation(fundamentals::GameReleaseKey key, const std::string& type, const std::string& value,
                               fundamentals::Optional<std::uint64_t> userId,
                               fundamentals::Optional<fundamentals::language::Language> language);
  GamePieceStringSerialisation(const GamePieceStringSerialisation&) = default;

  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  const fundamentals::GameReleaseKey& key() const { return key_; }
  const std::string& type() const { return type_; }
  const std::string& value() const { return value_; }
  const fundamentals::Optional<std::uint64_t>& userId() const { return userId_; }
  const fundamentals::Optional<fundamentals::language::Language>& language() const { return language_; }

  // The language takes no part.
  friend bool operator==(const GamePieceStringSerialisation& left, const GamePieceStringSerialisation& right) {
    return left.key_ == right.key_ && left.type_ == right.type_ && left.value_ == right.value_ &&
           left.userId_ == right.userId_;
  }

private:
  void validateCommonFields() const;

  fundamentals::GameReleaseKey key_;
  std::string type_;
  std::string value_;
  fundamentals::Optional<std::uint64_t> userId_;
  fundamentals::Optional<fundamentals::language::Language> language_;
};

// "<key>: <type>=<value>"
std::string toString(const GamePieceStringSerialisation& record);

// The time of the last update of one user's piece cache.
class GamePieceCacheUpdateDate : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Both throw `TracedError` for the user id 0.
  explicit GamePieceCacheUpdateDate(std::uint64_t userId);
  GamePieceCacheUpdateDate(std::uint64_t userId, fundamentals::chrono_algorithms::EpochTimePoint updateDate);

  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  std::uint64_t userId() const { return userId_; }
  fundamentals::chrono_algorithms::EpochTimePoint updateDate() const { return updateDate_; }

  friend bool operator==(const GamePieceCacheUpdateDate& left, const GamePieceCacheUpdateDate& right) {
    return left.userId_ == right.userId_ && left.updateDate_ == right.updateDate_;
  }

private:
  std::uint64_t userId_;
  fundamentals::chrono_algorithms::EpochTimePoint updateDate_;
};

// True when the stored text is new or differs. A piece without value (or user, or language)
// is not stored.
bool storeGamePieceInDb(sql_fundamentals::DatabaseSession& session, const UserGamePiece& piece);
bool storeGamePieceInDb(sql_fundamentals::DatabaseSession& session, const GamePiece& piece);
// Gives the piece the stored value; untouched without a row. Unreadable text throws.
void fillGamePieceFromDb(sql_fundamentals::DatabaseSession& session, UserGamePiece& piece);
void fillGamePieceFromDb(sql_fundamentals::DatabaseSession& session, GamePiece& piece);
// Rows of the user and rows of no user, in every language.
void removePieceIfExists(sql_fundamentals::DatabaseSession& session, std::uint64_t userId,
                         const fundamentals::GameReleaseKey& key, const std::string& type);
std::set<fundamentals::GameReleaseKey> allCachedGrks(sql_fundamentals::DatabaseSession& session,
                                                     fundamentals::language::Language language);
// Neutral rows and rows in the language; where a piece has both, the one in the language.
std::unordered_map<GamePieceFullId, GamePieceStringSerialisation> allCachedData(
    sql_fundamentals::DatabaseSession& session, fundamentals::language::Language language);

}  // namespace tavrel::user_library::internals
