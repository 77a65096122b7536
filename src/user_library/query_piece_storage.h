#pragma once
// The query-piece cache of the product database: one row per type, user (or none) and set of
// parameter values, holding the value text and the date it was obtained.
//
//   if (storeQueryPieceInDb(db.session(), newsPiece)) ...   // false when the same text was cached
//   fillQueryPieceFromDb(db.session(), scoreboardPiece);     // value and response date, if cached

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/optional.h"
#include "sql_fundamentals/entity.h"
#include "user_library/query_piece.h"

namespace tavrel::user_library::internals {

using QueryPieceParameters = std::unordered_multimap<std::string, std::string>;

class QueryPieceStringSerialization : public sql_fundamentals::Entity {
public:
  using Outcome = std::pair<sql_fundamentals::DatabaseOperationResult, std::string>;

  // Both throw `TracedError` for a blank type; the second also for a blank value.
  QueryPieceStringSerialization(const std::string& type, QueryPieceParameters parameters, std::uint64_t userId);
  QueryPieceStringSerialization(const std::string& type, QueryPieceParameters parameters, const std::string& value,
                                fundamentals::chrono_algorithms::EpochTimePoint createdAt, std::uint64_t userId);

  Outcome retrieve(sql_fundamentals::DatabaseSession& session) override;
  Outcome store(sql_fundamentals::DatabaseSession& session) const override;
  void remove(sql_fundamentals::DatabaseSession& session) const override;
  // Also remembers the row it found.
  bool exists(sql_fundamentals::DatabaseSession& session) const override;

  const std::string& key() const { return key_; }
  const std::string& value() const { return value_; }
  std::uint64_t userId() const { return userId_; }
  const QueryPieceParameters& parameters() const { return parameters_; }
  fundamentals::chrono_algorithms::EpochTimePoint createdAt() const { return createdAt_; }

  friend bool operator==(const QueryPieceStringSerialization& left, const QueryPieceStringSerialization& right);

private:
  Outcome update(sql_fundamentals::DatabaseSession& session) const;
  Outcome insert(sql_fundamentals::DatabaseSession& session) const;

  mutable fundamentals::Optional<std::uint32_t> databaseId_;
  std::string key_;
  QueryPieceParameters parameters_;
  std::string value_;
  std::uint64_t userId_;
  fundamentals::chrono_algorithms::EpochTimePoint createdAt_;
};

// "<key>: <value>"
std::string toString(const QueryPieceStringSerialization& record);

// True when the cache had no entry or another text; a piece without value (or user) is not stored.
bool storeQueryPieceInDb(sql_fundamentals::DatabaseSession& session, const QueryPiece& piece);
bool storeQueryPieceInDb(sql_fundamentals::DatabaseSession& session, const UserQueryPiece& piece);
// Value and response date from the cache; untouched without an entry.
void fillQueryPieceFromDb(sql_fundamentals::DatabaseSession& session, QueryPiece& piece);
void fillQueryPieceFromDb(sql_fundamentals::DatabaseSession& session, UserQueryPiece& piece);

}  // namespace tavrel::user_library::internals
