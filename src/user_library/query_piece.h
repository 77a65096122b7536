#pragma once
// Query pieces: answers to the pages' questions that belong to no game release (news, recently
// popular games, the user's scoreboards, the store locale), with the status and date of the
// answer, and the factory that makes them from a page request.
//
//   QueryPieceFactory factory;
//   auto news = factory.createEmpty("news", requestId, {{"limit", 20}});   // a NewsQueryPiece
//   auto odd = factory.createEmpty("scoreboard", requestId, {});            // an UnknownQueryPiece
//   news->responseStatus();                                                 // 501 until answered
//
// A request the factory cannot use (unknown name, missing or bad parameter) is never an error:
// it gets an `UnknownQueryPiece`, which nobody fills.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <Poco/Dynamic/Var.h>

#include "data_pieces/data_piece.h"
#include "data_pieces/data_pieces_collection.h"
#include "fundamentals/chrono_algorithms.h"
#include "fundamentals/optional.h"
#include "fundamentals/scoreboard_type.h"
#include "json/object.h"
#include "website_data/store_locale.h"

namespace tavrel::user_library::internals {

class QueryPiece;
class NewsQueryPiece;
class RecentlyPopularQueryPiece;
class ScoreboardQueryPiece;
class StoreLocaleQueryPiece;
class UnknownQueryPiece;

extern const std::string newsQueryPieceName;
extern const std::string recentlyPopularQueryPieceName;
extern const std::string scoreboardQueryPieceName;
extern const std::string storeLocaleQueryPieceName;

// HTTP status numbers.
enum class QueryPieceResponseStatus : std::int32_t {
  Ok = 200,
  Unauthorized = 401,
  NotFound = 404,
  InternalError = 500,
  NotImplemented = 501,
};

struct QueryPieceFullId {
  std::string key;
  fundamentals::Optional<std::uint64_t> userId;
  friend bool operator==(const QueryPieceFullId&, const QueryPieceFullId&) = default;
};

// "QueryPieceId: { key: '<key>', userId: '<id or <NULL>>' }"
std::string toString(const QueryPieceFullId& id);
std::ostream& operator<<(std::ostream& stream, const QueryPieceFullId& id);

class QueryPieceVisitorInterface {
public:
  virtual ~QueryPieceVisitorInterface() = default;
  void process(QueryPiece& piece);
  virtual void visit(NewsQueryPiece& piece) = 0;
  virtual void visit(RecentlyPopularQueryPiece& piece) = 0;
  virtual void visit(ScoreboardQueryPiece& piece) = 0;
  virtual void visit(StoreLocaleQueryPiece& piece) = 0;
  virtual void visit(UnknownQueryPiece& piece) = 0;
};

class ConstQueryPieceVisitorInterface {
public:
  virtual ~ConstQueryPieceVisitorInterface() = default;
  void process(const QueryPiece& piece);
  virtual void visit(const NewsQueryPiece& piece) = 0;
  virtual void visit(const RecentlyPopularQueryPiece& piece) = 0;
  virtual void visit(const ScoreboardQueryPiece& piece) = 0;
  virtual void visit(const StoreLocaleQueryPiece& piece) = 0;
  virtual void visit(const UnknownQueryPiece& piece) = 0;
};

class QueryPieceVisitor : public QueryPieceVisitorInterface {
public:
  void visit(NewsQueryPiece&) override {}
  void visit(RecentlyPopularQueryPiece&) override {}
  void visit(ScoreboardQueryPiece&) override {}
  void visit(StoreLocaleQueryPiece&) override {}
  void visit(UnknownQueryPiece&) override {}
};

class ConstQueryPieceVisitor : public ConstQueryPieceVisitorInterface {
public:
  void visit(const NewsQueryPiece&) override {}
  void visit(const RecentlyPopularQueryPiece&) override {}
  void visit(const ScoreboardQueryPiece&) override {}
  void visit(const StoreLocaleQueryPiece&) override {}
  void visit(const UnknownQueryPiece&) override {}
};

class QueryPiece : public data_pieces::DataPiece<std::string> {
public:
  QueryPiece(std::string identifier, std::uint32_t requestId, std::unique_ptr<data_pieces::DataPieceValue> value);

  const std::string& identifier() const override { return key; }
  virtual void accept(ConstQueryPieceVisitorInterface& visitor) const = 0;
  virtual void accept(QueryPieceVisitorInterface& visitor) = 0;
  virtual QueryPieceFullId fullId() const { return {key, fundamentals::nullopt}; }

  std::uint32_t requestId() const { return requestId_; }
  QueryPieceResponseStatus responseStatus() const { return responseStatus_; }
  void setResponseStatus(QueryPieceResponseStatus status) { responseStatus_ = status; }
  fundamentals::chrono_algorithms::EpochTimePoint responseDate() const { return responseDate_; }
  void setResponseDate(fundamentals::chrono_algorithms::EpochTimePoint date) { responseDate_ = date; }

private:
  std::uint32_t requestId_;
  QueryPieceResponseStatus responseStatus_ = QueryPieceResponseStatus::NotImplemented;
  fundamentals::chrono_algorithms::EpochTimePoint responseDate_;
};

// A piece of one user; user 0 means not set yet.
class UserQueryPiece : public QueryPiece {
public:
  UserQueryPiece(std::string identifier, std::uint32_t requestId, std::uint64_t userId,
                 std::unique_ptr<data_pieces::DataPieceValue> value);
  bool hasValue() const override { return QueryPiece::hasValue() && userId_ != 0; }
  QueryPieceFullId fullId() const override { return {key, userId_}; }
  std::uint64_t userId() const { return userId_; }
  void setUserId(std::uint64_t userId) { userId_ = userId; }

private:
  std::uint64_t userId_;
};

#define TAVREL_QUERY_PIECE_VISITS                                                                \
  void accept(ConstQueryPieceVisitorInterface& visitor) const override { visitor.visit(*this); } \
  void accept(QueryPieceVisitorInterface& visitor) override { visitor.visit(*this); }

using QueryParameters = std::unordered_map<std::string, Poco::Dynamic::Var>;

class NewsQueryPiece : public QueryPiece {
public:
  NewsQueryPiece(std::uint32_t requestId, std::uint64_t limit);
  // Throws `TracedError` without "limit", the conversion error for one that is no number.
  NewsQueryPiece(std::uint32_t requestId, const QueryParameters& parameters);
  TAVREL_QUERY_PIECE_VISITS
  std::uint64_t limit() const { return limit_; }
  // {"items": [...]}
  void setValue(const json::Array<json::Object>& items);

private:
  std::uint64_t limit_;
};

class RecentlyPopularQueryPiece : public QueryPiece {
public:
  explicit RecentlyPopularQueryPiece(std::uint32_t requestId);
  TAVREL_QUERY_PIECE_VISITS
  void setValue(const std::string& text);
};

class ScoreboardQueryPiece : public UserQueryPiece {
public:
  ScoreboardQueryPiece(std::uint32_t requestId, std::string period,
                       std::unordered_set<fundamentals::ScoreboardType> types, std::uint64_t userId);
  TAVREL_QUERY_PIECE_VISITS
  const std::string& period() const { return period_; }
  const std::unordered_set<fundamentals::ScoreboardType>& types() const { return types_; }
  void setValue(const std::string& text);

private:
  std::string period_;
  std::unordered_set<fundamentals::ScoreboardType> types_;
};

class StoreLocaleQueryPiece : public QueryPiece {
public:
  explicit StoreLocaleQueryPiece(std::uint32_t requestId);
  TAVREL_QUERY_PIECE_VISITS
  void setValue(const website_data::StoreLocale& locale);
};

class UnknownQueryPiece : public QueryPiece {
public:
  UnknownQueryPiece(std::string type, std::uint32_t requestId);
  TAVREL_QUERY_PIECE_VISITS
};

#undef TAVREL_QUERY_PIECE_VISITS

class QueryPiecesCollection : public data_pieces::DataPiecesCollection<QueryPiecesCollection, QueryPiece> {};

struct QueryPiecesPullRequest {
  std::uint32_t requestId = 0;
  std::string type;
  QueryParameters parameters;
  data_pieces::DataPieceQuerySource source = data_pieces::DataPieceQuerySource::Unknown;
};

// Throws `TracedError` "Missing parameter '<parameter>' for query piece '<type>'".
[[noreturn]] void errorMissingParameter(const std::string& parameter, const std::string& type);

class QueryPieceFactory {
public:
  using Constructor = std::unique_ptr<QueryPiece> (*)(std::uint32_t, const QueryParameters&);

  QueryPieceFactory();
  std::unique_ptr<QueryPiece> createEmpty(const std::string& type, std::uint32_t requestId,
                                          const QueryParameters& parameters);
  QueryPiecesCollection createEmpty(const QueryPiecesPullRequest& request);

private:
  std::unordered_map<std::string, Constructor> constructors_;
  std::uint64_t counter_ = 0;
};

}  // namespace tavrel::user_library::internals

template <>
struct std::hash<tavrel::user_library::internals::QueryPieceFullId> {
  std::size_t operator()(const tavrel::user_library::internals::QueryPieceFullId& id) const;
};
