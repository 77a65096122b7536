#include "user_library/query_piece.h"

#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "sql_fundamentals/database_stream.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "user_library/query_piece_storage.h"

namespace tavrel::user_library::internals {
namespace {

using fundamentals::chrono_algorithms::EpochTimePoint;
using std::chrono::seconds;

TEST(QueryPieceFactoryTest, UnusableRequestsGiveUnknownPiecesWithTheNextDataId) {
  QueryPieceFactory factory;
  struct Request {
    std::string type;
    QueryParameters parameters;
    bool known;
  };
  const std::vector<Request> requests{
      {"news", {{"limit", 20}}, true},
      {"news", {}, false},
      {"news", {{"limit", "many"}}, false},
      {"scoreboard", {{"period", "week"}}, false},
      {"scoreboards", {{"period", "last_7_days"}}, true},
      {"scoreboards", {}, false},
      // The period becomes part of a backend path: only a plain segment passes.
      {"scoreboards", {{"period", ""}}, false},
      {"scoreboards", {{"period", "../users"}}, false},
      {"scoreboards", {{"period", "week?x=1"}}, false},
      {"scoreboards", {{"period", "a b"}}, false},
      {"scoreboards", {{"period", "a%2F"}}, false},
      {"scoreboards", {{"period", "a\\b"}}, false},
      {"recentlyPopular", {}, true},
      {"storeLocale", {{"ignored", 1}}, true},
  };
  std::uint64_t dataId = 0;
  for (const auto& request : requests) {
    SCOPED_TRACE(request.type);
    auto piece = factory.createEmpty(request.type, 7, request.parameters);
    EXPECT_EQ(dynamic_cast<UnknownQueryPiece*>(piece.get()) == nullptr, request.known);
    EXPECT_EQ(piece->identifier(), request.type);
    EXPECT_EQ(piece->dataId, ++dataId);
    EXPECT_EQ(piece->requestId(), 7u);
    EXPECT_EQ(piece->responseStatus(), QueryPieceResponseStatus::NotImplemented);
    EXPECT_EQ(piece->responseDate(), piece->creationTime);
    EXPECT_FALSE(piece->hasValue());
  }
  auto pieces = factory.createEmpty(
      QueryPiecesPullRequest{3, "storeLocale", {}, data_pieces::DataPieceQuerySource::FrontendRefresh});
  EXPECT_EQ(pieces.size(), 1u);
}

TEST(QueryPieceTest, IdentityValuesAndUsers) {
  ScoreboardQueryPiece scores(1, "week", {fundamentals::ScoreboardType::GamesAcquired}, 0);
  scores.setValue("{}");
  EXPECT_FALSE(scores.hasValue());
  scores.setUserId(4);
  EXPECT_TRUE(scores.hasValue());
  RecentlyPopularQueryPiece popular(1);
  EXPECT_EQ(toString(popular.fullId()), "QueryPieceId: { key: 'recentlyPopular', userId: '<NULL>' }");
  EXPECT_EQ(toString(ScoreboardQueryPiece(1, "w", {}, 0).fullId()),
            "QueryPieceId: { key: 'scoreboards', userId: '0' }");
  EXPECT_NE(ScoreboardQueryPiece(1, "w", {}, 0).fullId(), (QueryPieceFullId{"scoreboards", fundamentals::nullopt}));

  NewsQueryPiece news(1, 2);
  news.setValue(json::Array<json::Object>().add(json::Object().set("id", 1)));
  EXPECT_EQ(news.value()->serialized(), R"({"items":[{"id":1}]})");
  StoreLocaleQueryPiece locale(1);
  locale.setValue({{"PL"}, {"PLN"}});
  EXPECT_EQ(locale.value()->serialized(), R"({"country":"PL","currency":"PLN"})");
}

class QueryPieceStorageTest : public sql_fundamentals::test_fixtures::ProductTablesTest {};

TEST_F(QueryPieceStorageTest, FoundAgainByTypeUserAndParameterValues) {
  NewsQueryPiece ten(1, 10);
  ten.setValue(json::Array<json::Object>());
  EXPECT_TRUE(storeQueryPieceInDb(session, ten));
  RecentlyPopularQueryPiece popular(1);
  popular.setValue(R"({"games":[]})");
  EXPECT_TRUE(storeQueryPieceInDb(session, popular));

  NewsQueryPiece twenty(2, 20);
  fillQueryPieceFromDb(session, twenty);
  EXPECT_FALSE(twenty.hasValue());
  NewsQueryPiece tenAgain(2, 10);
  fillQueryPieceFromDb(session, tenAgain);
  EXPECT_EQ(tenAgain.value()->serialized(), R"({"items":[]})");
  RecentlyPopularQueryPiece popularAgain(2);
  fillQueryPieceFromDb(session, popularAgain);
  EXPECT_EQ(popularAgain.value()->serialized(), R"({"games":[]})");

  using fundamentals::ScoreboardType;
  ScoreboardQueryPiece scores(1, "week", {ScoreboardType::GamesAcquired, ScoreboardType::GameTime100H}, 7);
  scores.setValue(R"({"rows":1})");
  EXPECT_TRUE(storeQueryPieceInDb(session, scores));
  ScoreboardQueryPiece otherUser(2, "week", {ScoreboardType::GameTime100H, ScoreboardType::GamesAcquired}, 8);
  fillQueryPieceFromDb(session, otherUser);
  EXPECT_FALSE(otherUser.QueryPiece::hasValue());
  ScoreboardQueryPiece sameUser(2, "week", {ScoreboardType::GameTime100H, ScoreboardType::GamesAcquired}, 7);
  fillQueryPieceFromDb(session, sameUser);
  EXPECT_TRUE(sameUser.hasValue());
  EXPECT_EQ(rowsIn("QueryPieceParameters"), 4);

  QueryPieceStringSerialization("news", {{"itemLimit", "10"}}, 0).remove(session);
  EXPECT_EQ(rowsIn("QueryPieceParameters"), 3);
  QueryPieceStringSerialization("news", {{"itemLimit", "10"}}, 0).remove(session);
}

TEST_F(QueryPieceStorageTest, SameValueKeepsItsDateNewValueReplacesIt) {
  RecentlyPopularQueryPiece first(1);
  first.setValue("[1]");
  first.setResponseDate(EpochTimePoint(seconds(1000)));
  EXPECT_TRUE(storeQueryPieceInDb(session, first));
  first.setResponseDate(EpochTimePoint(seconds(2000)));
  EXPECT_FALSE(storeQueryPieceInDb(session, first));
  RecentlyPopularQueryPiece read(2);
  fillQueryPieceFromDb(session, read);
  EXPECT_EQ(read.responseDate(), EpochTimePoint(seconds(1000)));

  first.setValue("[2]");
  EXPECT_TRUE(storeQueryPieceInDb(session, first));
  fillQueryPieceFromDb(session, read);
  EXPECT_EQ(read.value()->serialized(), "[2]");
  EXPECT_EQ(read.responseDate(), EpochTimePoint(seconds(2000)));
  EXPECT_EQ(rowsIn("QueryPieces"), 1);

  ScoreboardQueryPiece noUser(1, "week", {}, 0);
  noUser.setValue("{}");
  EXPECT_FALSE(storeQueryPieceInDb(session, noUser));
  RecentlyPopularQueryPiece blank(1);
  blank.setValue("  ");
  EXPECT_THROW(storeQueryPieceInDb(session, blank), error_handling::TracedError);
}

}  // namespace
}  // namespace tavrel::user_library::internals
