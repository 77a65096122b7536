#include "user_library/query_piece.h"

#include <ostream>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/optional_formatter.h"
#include "fundamentals/user.h"
#include "service_library/logger.h"

namespace tavrel::user_library::internals {

const std::string newsQueryPieceName = "news";
const std::string recentlyPopularQueryPieceName = "recentlyPopular";
const std::string scoreboardQueryPieceName = "scoreboards";
const std::string storeLocaleQueryPieceName = "storeLocale";

namespace {

using service_library::Logger;

std::unique_ptr<data_pieces::DataPieceValue> queryText(std::string text) {
  return std::make_unique<data_pieces::UniversalPieceValue>(std::move(text));
}

// The period goes into the path of the scoreboard request: only a plain path segment passes.
bool isPlainPathSegment(const std::string& text) {
  if (text.empty() || text.find("..") != std::string::npos) return false;
  for (const unsigned char character : text) {
    if (character <= ' ' || character == 0x7f ||
        std::string_view("/\\?#%").find(static_cast<char>(character)) != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

const QueryParameters::mapped_type& parameter(const QueryParameters& parameters, const std::string& name,
                                              const std::string& type) {
  const auto found = parameters.find(name);
  if (found == parameters.end() || found->second.isEmpty()) errorMissingParameter(name, type);
  return found->second;
}

template <typename Piece>
std::unique_ptr<QueryPiece> queryPieceConstructor(std::uint32_t requestId, const QueryParameters& parameters) {
  if constexpr (std::is_same_v<Piece, NewsQueryPiece>) {
    return std::make_unique<NewsQueryPiece>(requestId, parameters);
  } else if constexpr (std::is_same_v<Piece, ScoreboardQueryPiece>) {
    auto period = parameter(parameters, "period", scoreboardQueryPieceName).convert<std::string>();
    if (!isPlainPathSegment(period)) errorMissingParameter("period", scoreboardQueryPieceName);
    using fundamentals::ScoreboardType;
    return std::make_unique<ScoreboardQueryPiece>(
        requestId, std::move(period),
        std::unordered_set<ScoreboardType>{ScoreboardType::GamesAcquired, ScoreboardType::AchievementsTotal,
                                           ScoreboardType::Achievements100, ScoreboardType::AchievementsLegendary,
                                           ScoreboardType::GameTimeTotal, ScoreboardType::GameTime100H},
        fundamentals::UserEmptyId);
  } else {
    return std::make_unique<Piece>(requestId);
  }
}

}  // namespace

std::string toString(const QueryPieceFullId& id) {
  return fmt::format("QueryPieceId: {{ key: '{}', userId: '{}' }}", id.key, id.userId);
}

std::ostream& operator<<(std::ostream& stream, const QueryPieceFullId& id) { return stream << toString(id); }

void QueryPieceVisitorInterface::process(QueryPiece& piece) { piece.accept(*this); }
void ConstQueryPieceVisitorInterface::process(const QueryPiece& piece) { piece.accept(*this); }

QueryPiece::QueryPiece(std::string identifier, std::uint32_t requestId,
                       std::unique_ptr<data_pieces::DataPieceValue> value)
    : DataPiece(std::move(identifier), std::move(value)), requestId_(requestId) {
  creationTime = fundamentals::chrono_algorithms::epochNow();
  responseDate_ = creationTime;
}

UserQueryPiece::UserQueryPiece(std::string identifier, std::uint32_t requestId, std::uint64_t userId,
                               std::unique_ptr<data_pieces::DataPieceValue> value)
    : QueryPiece(std::move(identifier), requestId, std::move(value)), userId_(userId) {}

NewsQueryPiece::NewsQueryPiece(std::uint32_t requestId, std::uint64_t limit)
    : QueryPiece(newsQueryPieceName, requestId, nullptr), limit_(limit) {}

NewsQueryPiece::NewsQueryPiece(std::uint32_t requestId, const QueryParameters& parameters)
    : QueryPiece(newsQueryPieceName, requestId, nullptr) {
  const auto found = parameters.find("limit");
  if (found == parameters.end()) throw error_handling::TracedError("Missing 'limit' parameter for news query piece");
  limit_ = found->second.convert<std::uint64_t>();
}

void NewsQueryPiece::setValue(const json::Array<json::Object>& items) {
  storeValue(queryText(json::Object().set("items", items).stringify()));
}

RecentlyPopularQueryPiece::RecentlyPopularQueryPiece(std::uint32_t requestId)
    : QueryPiece(recentlyPopularQueryPieceName, requestId, nullptr) {}

void RecentlyPopularQueryPiece::setValue(const std::string& text) { storeValue(queryText(text)); }

ScoreboardQueryPiece::ScoreboardQueryPiece(std::uint32_t requestId, std::string period,
                                           std::unordered_set<fundamentals::ScoreboardType> types, std::uint64_t userId)
    : UserQueryPiece(scoreboardQueryPieceName, requestId, userId, nullptr),
      period_(std::move(period)),
      types_(std::move(types)) {}

void ScoreboardQueryPiece::setValue(const std::string& text) { storeValue(queryText(text)); }

StoreLocaleQueryPiece::StoreLocaleQueryPiece(std::uint32_t requestId)
    : QueryPiece(storeLocaleQueryPieceName, requestId, nullptr) {}

void StoreLocaleQueryPiece::setValue(const website_data::StoreLocale& locale) {
  storeValue(queryText(json::Object()
                           .set("country", fmt::format("{}", locale.country))
                           .set("currency", fmt::format("{}", locale.currency))
                           .stringify()));
}

UnknownQueryPiece::UnknownQueryPiece(std::string type, std::uint32_t requestId)
    : QueryPiece(std::move(type), requestId, nullptr) {}

void errorMissingParameter(const std::string& parameter, const std::string& type) {
  throw error_handling::TracedError(fmt::format("Missing parameter '{}' for query piece '{}'", parameter, type));
}

QueryPieceFactory::QueryPieceFactory()
    : constructors_{{newsQueryPieceName, &queryPieceConstructor<NewsQueryPiece>},
                    {recentlyPopularQueryPieceName, &queryPieceConstructor<RecentlyPopularQueryPiece>},
                    {scoreboardQueryPieceName, &queryPieceConstructor<ScoreboardQueryPiece>},
                    {storeLocaleQueryPieceName, &queryPieceConstructor<StoreLocaleQueryPiece>}} {}

std::unique_ptr<QueryPiece> QueryPieceFactory::createEmpty(const std::string& type, std::uint32_t requestId,
                                                           const QueryParameters& parameters) {
  std::unique_ptr<QueryPiece> piece;
  if (const auto found = constructors_.find(type); found == constructors_.end()) {
    Logger::Error("Unrecognized name '{}' of piece. Will create UnknownQueryPiece.", type);
  } else {
    try {
      piece = found->second(requestId, parameters);
    } catch (const std::exception& error) {
      Logger::Error("Failed to create query piece '{}'. Will create UnknownQueryPiece. {}", type, error.what());
    }
  }
  if (!piece) piece = std::make_unique<UnknownQueryPiece>(type, requestId);
  piece->dataId = ++counter_;
  return piece;
}

QueryPiecesCollection QueryPieceFactory::createEmpty(const QueryPiecesPullRequest& request) {
  QueryPiecesCollection pieces;
  auto piece = createEmpty(request.type, request.requestId, request.parameters);
  piece->source = request.source;
  pieces.add(std::move(piece));
  return pieces;
}

}  // namespace tavrel::user_library::internals

std::size_t std::hash<tavrel::user_library::internals::QueryPieceFullId>::operator()(
    const tavrel::user_library::internals::QueryPieceFullId& id) const {
  auto hash = std::hash<std::string>{}(id.key);
  if (id.userId) hash ^= static_cast<std::size_t>(*id.userId);
  return hash;
}
