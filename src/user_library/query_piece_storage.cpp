#include "user_library/query_piece_storage.h"

#include <algorithm>
#include <vector>

#include <Poco/Data/RecordSet.h>
#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/string_algorithms.h"
#include "json/masking.h"
#include "sql_fundamentals/database_columns.h"
#include "sql_fundamentals/database_session.h"
#include "sql_fundamentals/database_statement.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/user_serialization.h"

namespace tavrel::user_library::internals {

namespace {

namespace queryKeywords = Poco::Data::Keywords;
using sql_fundamentals::DatabaseOperationResult;
using sql_fundamentals::DatabaseSession;
using EpochTimePoint = fundamentals::chrono_algorithms::EpochTimePoint;

// What identifies a cached piece besides its type and user.
class ParameterStringifyVisitor : public ConstQueryPieceVisitor {
public:
  void visit(const NewsQueryPiece& piece) override { parameters.emplace("itemLimit", std::to_string(piece.limit())); }
  void visit(const ScoreboardQueryPiece& piece) override {
    parameters.emplace("period", piece.period());
    for (const auto type : piece.types()) parameters.emplace("types", fundamentals::string_algorithms::toString(type));
  }

  QueryPieceParameters parameters;
};

QueryPieceParameters parametersOf(const QueryPiece& piece) {
  ParameterStringifyVisitor visitor;
  visitor.process(piece);
  return std::move(visitor.parameters);
}

fundamentals::Optional<std::uint64_t> nullableUser(std::uint64_t userId) {
  if (userId == 0) return fundamentals::nullopt;
  return userId;
}

std::vector<std::pair<std::string, std::string>> sortedPairs(const QueryPieceParameters& parameters) {
  std::vector<std::pair<std::string, std::string>> pairs(parameters.begin(), parameters.end());
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

bool storeQueryPieceForUser(DatabaseSession& session, const QueryPiece& piece, std::uint64_t userId) {
  if (!piece.hasValue()) return false;
  auto parameters = parametersOf(piece);
  QueryPieceStringSerialization lookup(piece.identifier(), parameters, userId);
  const auto text = piece.value()->serialized();
  bool changed = true;
  if (sql_fundamentals::hasEntry(session, lookup)) {
    session >> lookup;
    changed = lookup.value() != text;
  }
  session << QueryPieceStringSerialization(piece.identifier(), std::move(parameters), text, piece.responseDate(),
                                           userId);
  return changed;
}

void fillQueryPieceFromDbForGivenSerialization(DatabaseSession& session, QueryPiece& piece,
                                               QueryPieceStringSerialization record) {
  if (!sql_fundamentals::hasEntry(session, record)) return;
  session >> record;
  piece.storeValue(std::make_unique<data_pieces::UniversalPieceValue>(record.value()));
  piece.setResponseDate(record.createdAt());
}

}  // namespace

QueryPieceStringSerialization::QueryPieceStringSerialization(const std::string& type, QueryPieceParameters parameters,
                                                             std::uint64_t userId)
    : key_(fundamentals::string_algorithms::trim(type)), parameters_(std::move(parameters)), userId_(userId) {
  if (key_.empty()) throw error_handling::TracedError("The type of the query piece cannot be empty.");
}

QueryPieceStringSerialization::QueryPieceStringSerialization(const std::string& type, QueryPieceParameters parameters,
                                                             const std::string& value, EpochTimePoint createdAt,
                                                             std::uint64_t userId)
    : QueryPieceStringSerialization(type, std::move(parameters), userId) {
  value_ = fundamentals::string_algorithms::trim(value);
  createdAt_ = createdAt;
  if (value_.empty()) {
    throw error_handling::TracedError("The value of the query piece type '" + key_ + "' cannot be empty.");
  }
}

bool operator==(const QueryPieceStringSerialization& left, const QueryPieceStringSerialization& right) {
  return left.key_ == right.key_ && left.value_ == right.value_ && left.userId_ == right.userId_ &&
         sortedPairs(left.parameters_) == sortedPairs(right.parameters_);
}

std::string toString(const QueryPieceStringSerialization& record) {
  return record.key() + ": " + json::maskedJsonText(record.value());
}

bool QueryPieceStringSerialization::exists(DatabaseSession& session) const {
  const auto user = nullableUser(userId_);
  sql_fundamentals::ReadStatement statement(session);
  if (parameters_.empty()) {
    statement >>
        "\nSELECT qp.id FROM QueryPieces AS qp\nWHERE\n\t(qp.userId = :userIdNonNull OR qp.userId IS NULL AND "
        ":userIdNull IS NULL)\n\tAND qp.queryPieceTypeId = (SELECT id FROM QueryPieceTypes WHERE [type] = "
        ":type)\n\tAND NOT EXISTS(SELECT queryPieceId FROM QueryPieceParameters WHERE queryPieceId = qp.id)\n",
        sql_fundamentals::optionals::bindNullableValue(user, "userIdNonNull"),
        sql_fundamentals::optionals::bindNullableValue(user, "userIdNull"), queryKeywords::bind(key_, "type"),
        queryKeywords::now;
  } else {
    std::string wanted;
    for (std::size_t index = 0; index < parameters_.size(); ++index) wanted += index == 0 ? "(?)" : ", (?)";
    statement >> ("WITH Wanted(value) AS (VALUES " + wanted +
                  ")\nSELECT qp.id AS id FROM QueryPieces AS qp\n"
                  "JOIN QueryPieceParameters AS qpp ON qpp.queryPieceId = qp.id\n"
                  "WHERE (qp.userId = ? OR qp.userId IS NULL AND ? IS NULL)\n"
                  "\tAND qp.queryPieceTypeId = (SELECT id FROM QueryPieceTypes WHERE [type] = ?)\n"
                  "GROUP BY qp.id\n"
                  "HAVING SUM(CASE WHEN qpp.value IN (SELECT value FROM Wanted) THEN 0 ELSE 1 END) = 0\n"
                  "\tAND COUNT(*) = ?;");
    for (const auto& [name, value] : parameters_) statement, queryKeywords::bind(value);
    const auto count = static_cast<std::int64_t>(parameters_.size());
    statement, sql_fundamentals::optionals::bindNullableValue(user, "userIdNonNull"),
        sql_fundamentals::optionals::bindNullableValue(user, "userIdNull"), queryKeywords::bind(key_),
        queryKeywords::bind(count), queryKeywords::now;
  }
  auto rows = statement.records();
  if (rows.rowCount() == 0) {
    databaseId_.reset();
  } else {
    databaseId_ = rows.value(0, 0).convert<std::uint32_t>();
  }
  return databaseId_.has_value();
}

QueryPieceStringSerialization::Outcome QueryPieceStringSerialization::retrieve(DatabaseSession& session) {
  if (!databaseId_ && !exists(session)) {
    return {DatabaseOperationResult::MissingEntity,
            fmt::format("Failed to locate query piece type '{}' for user {}.", key_, userId_)};
  }
  sql_fundamentals::ReadStatement statement(session);
  statement >> "\nSELECT [value], STRFTIME('%s', createdAt) AS createdAt FROM QueryPieces WHERE id = :id;\n",
      queryKeywords::bind(*databaseId_, "id"), queryKeywords::now;
  auto rows = statement.records();
  value_ = rows.value("value", 0).convert<std::string>();
  createdAt_ = EpochTimePoint(std::chrono::seconds(rows.value("createdAt", 0).convert<std::int64_t>()));
  return {DatabaseOperationResult::Retrieved, {}};
}

QueryPieceStringSerialization::Outcome QueryPieceStringSerialization::store(DatabaseSession& session) const {
  if (userId_ != 0) session << sql_fundamentals::UserSerialization(userId_);
  if (exists(session)) {
    QueryPieceStringSerialization stored(key_, parameters_, userId_);
    session >> stored;
    if (stored == *this) return {DatabaseOperationResult::AlreadyUpToDate, {}};
    return update(session);
  }
  return insert(session);
}

QueryPieceStringSerialization::Outcome QueryPieceStringSerialization::update(DatabaseSession& session) const {
  std::uint32_t changes = 0;
  const std::int64_t seconds = createdAt_.time_since_epoch().count();
  sql_fundamentals::WriteStatement(session)
      << "\nUPDATE QueryPieces\n\tSET\n\t\t[value] = :value,\n\t\tcreatedAt = DATETIME(:createdAt, 'unixepoch')\n\t"
         "WHERE id = :id;\n\nSELECT CHANGES();\n",
      queryKeywords::bind(value_, "value"), queryKeywords::bind(seconds, "createdAt"),
      queryKeywords::bind(*databaseId_, "id"), queryKeywords::into(changes), queryKeywords::now;
  if (changes == 0) return {DatabaseOperationResult::NoRecordsModified, "Failed to update " + toString(*this) + "."};
  return {DatabaseOperationResult::Updated, {}};
}

QueryPieceStringSerialization::Outcome QueryPieceStringSerialization::insert(DatabaseSession& session) const {
  std::uint32_t rowId = 0;
  const std::int64_t seconds = createdAt_.time_since_epoch().count();
  sql_fundamentals::WriteStatement(session)
      << "\nINSERT OR IGNORE INTO QueryPieceTypes([type]) VALUES(:insertType);\nINSERT INTO QueryPieces("
         "queryPieceTypeId, value, userId, createdAt)\n\tVALUES (\n\t\t\t(SELECT id FROM QueryPieceTypes WHERE "
         "[type] = :selectType),\n\t\t\t:value,\n\t\t\t:userId,\n\t\t\tDATETIME(:createdAt, 'unixepoch')\n\t\t);"
         "\n\nSELECT LAST_INSERT_ROWID();\n",
      queryKeywords::bind(key_, "insertType"), queryKeywords::bind(key_, "selectType"),
      queryKeywords::bind(value_, "value"),
      sql_fundamentals::optionals::bindNullableValue(nullableUser(userId_), "userId"),
      queryKeywords::bind(seconds, "createdAt"), queryKeywords::into(rowId), queryKeywords::now;
  if (rowId == 0) return {DatabaseOperationResult::NoRecordsModified, "Failed to insert " + toString(*this) + "."};
  databaseId_ = rowId;
  for (const auto& [name, value] : parameters_) {
    sql_fundamentals::WriteStatement(session)
        << "\nINSERT OR IGNORE INTO QueryPieceParameterNames([name]) VALUES(:insertName);\nINSERT INTO "
           "QueryPieceParameters(queryPieceId, parameterNameId, value)\n\tVALUES (\n\t\t\t:id,\n\t\t\t(SELECT id FROM "
           "QueryPieceParameterNames WHERE [name] = :selectName),\n\t\t\t:value\n\t\t);\n",
        queryKeywords::bind(name, "insertName"), queryKeywords::bind(rowId, "id"),
        queryKeywords::bind(name, "selectName"), queryKeywords::bind(value, "value"), queryKeywords::now;
  }
  return {DatabaseOperationResult::Inserted, {}};
}

void QueryPieceStringSerialization::remove(DatabaseSession& session) const {
  if (!exists(session)) return;
  sql_fundamentals::WriteStatement(session) << "DELETE FROM QueryPieces WHERE id = :id;",
      queryKeywords::bind(*databaseId_, "id"), queryKeywords::now;
}

bool storeQueryPieceInDb(DatabaseSession& session, const QueryPiece& piece) {
  return storeQueryPieceForUser(session, piece, 0);
}

bool storeQueryPieceInDb(DatabaseSession& session, const UserQueryPiece& piece) {
  return storeQueryPieceForUser(session, piece, piece.userId());
}

void fillQueryPieceFromDb(DatabaseSession& session, QueryPiece& piece) {
  fillQueryPieceFromDbForGivenSerialization(session, piece,
                                            QueryPieceStringSerialization(piece.identifier(), parametersOf(piece), 0));
}

void fillQueryPieceFromDb(DatabaseSession& session, UserQueryPiece& piece) {
  fillQueryPieceFromDbForGivenSerialization(
      session, piece, QueryPieceStringSerialization(piece.identifier(), parametersOf(piece), piece.userId()));
}

}  // namespace tavrel::user_library::internals
