#include "user_library/query_pieces_request_scheduler.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "product_storage/tavrel_db.h"
#include "sql_fundamentals/tests/product_tables_fixture.h"
#include "tests/support/log_capture.h"
#include "user_library/query_piece_storage.h"
#include "user_library/query_pieces_actions.h"
#include "user_library/tests/games_pieces_scheduler_fixture.h"

namespace tavrel::user_library {
namespace {

using data_pieces::DataPieceQuerySource;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::UnorderedElementsAre;

// "type:status:value|null" of every answered piece, as the bus delivers them.
class AnswerRecorder : public communication::ActionMonitor, public communication::ActionVisitor {
public:
  void handleAction(const communication::Action& action) override { action.execute(*this); }
  void visit(const SendQueryPiecesAction& action) override {
    const auto& piece = action.piece();
    answers.push_back(piece.identifier() + ":" + std::to_string(static_cast<int>(piece.responseStatus())) + ":" +
                      (piece.hasValue() ? "value" : "null"));
  }
  std::vector<std::string> answers;
};

class QueryPiecesRequestSchedulerTest : public testing::Test {
protected:
  std::vector<std::string> answersAfter(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recorder.answers.size() < count && std::chrono::steady_clock::now() < deadline) {
      scheduler->sendPendingPieces();
      communication::ClientMonitorRegistry::Instance().serviceCalls();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return recorder.answers;
  }
  template <typename Action>
  void ask(const std::string& type, internals::QueryParameters parameters, DataPieceQuerySource source) {
    communication::ActionPublisher().publishAction<Action>(
        internals::QueryPiecesPullRequest{9, type, std::move(parameters), source});
    communication::ClientMonitorRegistry::Instance().serviceCalls();
  }

  testing_support::GamesPiecesSchedulerServices services;
  AnswerRecorder recorder;
  std::unique_ptr<QueryPiecesRequestScheduler> scheduler = std::make_unique<QueryPiecesRequestScheduler>(
      services.sender, services.onlineState, [] { return std::uint64_t{7}; },
      data_pieces::ClientLanguageProvider([] { return fundamentals::language::Language("en-US"); }),
      data_pieces::StoreLocaleProvider([] { return fundamentals::Optional<website_data::StoreLocale>{}; }));
};

TEST_F(QueryPiecesRequestSchedulerTest, EveryRequestIsAnsweredOnItsRoad) {
  ask<GetCachedQueryPiecesAction>("news", {{"limit", 3}}, DataPieceQuerySource::FrontendQuery);
  ask<FetchQueryPiecesAction>("storeLocale", {}, DataPieceQuerySource::FrontendRefresh);
  ask<GetCachedQueryPiecesAction>("scoreboard", {}, DataPieceQuerySource::FrontendQuery);
  EXPECT_THAT(answersAfter(3), UnorderedElementsAre("news:404:null", "storeLocale:500:null", "scoreboard:501:null"));
}

TEST_F(QueryPiecesRequestSchedulerTest, DestructionStopsEveryThreadFirst) {
  for (int index = 0; index < 200; ++index) {
    ask<GetCachedQueryPiecesAction>("news", {{"limit", index + 1}}, DataPieceQuerySource::FrontendQuery);
  }
  scheduler.reset();
  EXPECT_EQ(recorder.answers.size(), 0u);
}

class QueryPiecesCacherTest : public sql_fundamentals::test_fixtures::ProductTablesTest {};

TEST_F(QueryPiecesCacherTest, APieceWithoutValueIsLoggedAndTheBatchStillCached) {
  internals::QueryPiecesCacher cacher(session, internals::isQueryPiecesPullerResultForCaching);
  internals::QueryPiecesCollection pieces;
  auto popular = std::make_unique<internals::RecentlyPopularQueryPiece>(1);
  popular->storeValue(std::make_unique<data_pieces::UniversalPieceValue>(R"({"items":[]})"));
  pieces.add(std::move(popular));
  pieces.add(std::make_unique<internals::NewsQueryPiece>(2, 5));
  test_support::LogCapture log;
  auto outcome = cacher.cache(std::move(pieces));
  EXPECT_EQ(outcome.updated.size(), 1u);
  EXPECT_EQ(outcome.upToDate.size(), 1u);
  EXPECT_THAT(log.lines(), HasSubstr("Requested caching of empty query piece of type 'news'."));
  EXPECT_TRUE(cacher.shouldCachePuller(typeid(internals::BackendQueryPiecesPuller)));
  EXPECT_FALSE(cacher.shouldCachePuller(typeid(internals::CachedQueryPiecesPuller)));
}

}  // namespace
}  // namespace tavrel::user_library
