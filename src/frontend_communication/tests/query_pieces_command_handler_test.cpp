#include "frontend_communication/query_pieces_command_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "error_handling/traced_error.h"
#include "frontend_communication/tests/page_test_support.h"
#include "user_library/query_pieces_actions.h"

namespace tavrel::user_library {
namespace {

using frontend_communication::testing_support::drainBus;
using testing::HasSubstr;

class QueryPiecesCommandHandlerTest
    : public frontend_communication::testing_support::CommandHandlerFixture<QueryPiecesCommandHandler> {};

TEST_F(QueryPiecesCommandHandlerTest, CommandsPublishTheirRequestWithItsSource) {
  send("GetCached", R"({"requestId": 4, "query": "storeLocale", "queryParams": {}})");
  const auto& cached = recorder.only<GetCachedQueryPiecesAction>().request();
  EXPECT_EQ(cached.requestId, 4u);
  EXPECT_EQ(cached.type, "storeLocale");
  EXPECT_TRUE(cached.parameters.empty());
  EXPECT_EQ(cached.source, data_pieces::DataPieceQuerySource::FrontendQuery);
  recorder.actions.clear();

  send("Fetch", R"({"requestId": 5, "query": "news", "queryParams": {"extra": "x"}})");
  const auto& fetch = recorder.only<FetchQueryPiecesAction>();
  EXPECT_EQ(fetch.request().parameters.at("extra").toString(), "x");
  EXPECT_EQ(fetch.request().source, data_pieces::DataPieceQuerySource::FrontendRefresh);
  const auto copy = fetch.clone();
  const auto& cloned = dynamic_cast<const FetchQueryPiecesAction&>(*copy);
  EXPECT_NE(&cloned.request(), &fetch.request());
  EXPECT_EQ(cloned.request().requestId, 5u);
}

TEST_F(QueryPiecesCommandHandlerTest, MalformedCommandsPublishNothing) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"requestId": 1, "query": "news"})", "'GetCached'/'Fetch' JSON did not contain property: 'queryParams'"},
      {R"({"requestId": 1, "query": "news", "queryParams": []})",
       "'GetCached'/'Fetch' JSON did not contain property: 'queryParams'"},
      {R"({"requestId": -1, "query": "news", "queryParams": {}})", "'GetCached'/'Fetch' JSON malformed: "},
      {R"({"requestId": 4294967296, "query": "news", "queryParams": {}})", "'GetCached'/'Fetch' JSON malformed: "},
      {R"({"query": "news", "queryParams": {}})", "'GetCached'/'Fetch' JSON malformed: "},
      {"", "'GetCached'/'Fetch' JSON malformed: "},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(arguments);
    try {
      send("Fetch", arguments);
      ADD_FAILURE() << "accepted";
    } catch (const error_handling::TracedError& error) {
      EXPECT_THAT(error.message(), HasSubstr(message));
    }
  }
  drainBus();
  EXPECT_TRUE(recorder.actions.empty());
}

TEST(SendQueryPiecesActionTest, NeedsAPieceAndIsNeverCloned) {
  EXPECT_THROW(SendQueryPiecesAction(nullptr), error_handling::TracedError);
  SendQueryPiecesAction action(std::make_unique<internals::UnknownQueryPiece>("news", 3));
  EXPECT_EQ(action.piece().requestId(), 3u);
  try {
    action.clone();
    FAIL() << "cloned";
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Can't clone SendQueryPiecesAction");
  }
}

}  // namespace
}  // namespace tavrel::user_library
