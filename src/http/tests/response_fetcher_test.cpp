#include <Poco/JSON/Object.h>
#include <gtest/gtest.h>

#include "fundamentals/abort_signal.h"
#include "http/http_client_manager.h"
#include "http/response_fetcher.h"
#include "http/synchronous_request.h"
#include "http/tests/http_test_support.h"
#include "json/object.h"

namespace tavrel::http {
namespace {

using fundamentals::Optional;
using test_support::CannedResponse;
using test_support::RecordedRequest;
using test_support::TestBackend;
using testing_support::requestTo;
using testing_support::runOffMainThread;

TAVREL_QT_APPLICATION_FOR_TESTS();

class ResponseFetcherTest : public testing::Test {
protected:
  ResponseFetcherTest() {
    // Pages keyed by the query "page_token=..." or "page=...", the first one without a query.
    backend_.route("GET", "/list", [this](const RecordedRequest& request) {
      const auto page = pages_.find(request.query);
      if (page == pages_.end()) return CannedResponse{.status = 404};
      return CannedResponse{.body = page->second};
    });
  }

  HttpRequest pageRequest(const Optional<std::string>& token, const std::string& name = "page_token") {
    return requestTo(backend_, "/list" + (token ? "?" + name + "=" + *token : std::string()));
  }

  std::vector<int> tokenListing(int stopAt = 0) {
    std::vector<int> items;
    runOffMainThread([&] {
      fetcher_.fetchAndParsePaginatedResponse([&](const Optional<std::string>& token) { return pageRequest(token); },
                                              [&](const Poco::JSON::Object& item) {
                                                items.push_back(item.getValue<int>("id"));
                                                return items.back() != stopAt;
                                              });
    });
    return items;
  }

  std::vector<std::string> queries() const {
    std::vector<std::string> result;
    for (const auto& request : backend_.requests("/list")) result.push_back(request.query);
    return result;
  }

  TestBackend backend_{TestBackend::Scheme::Https};
  std::map<std::string, std::string> pages_;
  std::unique_ptr<HttpClientManager> manager_ = testing_support::makeTestManager();
  fundamentals::AbortSignal abort_;
  ResponseFetcher fetcher_{*manager_, abort_};
};

TEST_F(ResponseFetcherTest, TokenPagesAreFollowedUntilAPageHasNoNextToken) {
  pages_[""] = R"({"items":[{"id":1},{"id":2}],"next_page_token":"b"})";
  pages_["page_token=b"] = R"({"items":[{"id":3}],"page_token":"b","next_page_token":"c"})";
  pages_["page_token=c"] = R"({"items":[{"id":4}],"page_token":"c"})";
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), tokenListing());
  EXPECT_EQ((std::vector<std::string>{"", "page_token=b", "page_token=c"}), queries());
}

TEST_F(ResponseFetcherTest, AParserSayingStopOrAnEmptyPageEndsTheListing) {
  pages_[""] = R"({"items":[{"id":1},{"id":2},{"id":3}],"next_page_token":"b"})";
  EXPECT_EQ((std::vector<int>{1, 2}), tokenListing(2));
  pages_[""] = R"({"items":[],"next_page_token":"b"})";
  EXPECT_TRUE(tokenListing().empty());
  EXPECT_EQ(2u, backend_.requests("/list").size());
}

TEST_F(ResponseFetcherTest, ATokenLoopEndsTheListingWithAnError) {
  pages_[""] = R"({"items":[{"id":1}],"next_page_token":"b"})";
  pages_["page_token=b"] = R"({"items":[{"id":2}],"page_token":"b","next_page_token":"b"})";
  EXPECT_THROW(tokenListing(), ResponseFetcherError);
  EXPECT_EQ(2u, backend_.requests("/list").size());
}

TEST_F(ResponseFetcherTest, BadPagesFailWithTheStatusOrTheDeserialisationError) {
  const std::vector<std::pair<CannedResponse, std::string>> cases = {
      {{.status = 304}, "Failed performing request 'list' with HTTP 304 - Not Modified."},
      {{.body = "[1,2]"}, "Failed performing request 'list'. Error: Failed to deserialize response.."},
      {{.body = R"({"items":[7]})"},
       "Failed performing request 'list'. Error: Failed to parse individual response item.."},
  };
  for (const auto& [answer, text] : cases) {
    backend_.route("GET", "/list", answer);
    try {
      tokenListing();
      ADD_FAILURE() << "no error for " << text;
    } catch (const ResponseFetcherError& error) {
      EXPECT_NE(std::string::npos, std::string(error.what()).find(text)) << error.what();
    }
  }
}

TEST_F(ResponseFetcherTest, NumberedPagesGoUpToTheTotalLessOne) {
  pages_[""] = R"({"things":[{"id":1}],"pages":3})";
  pages_["page=1"] = R"({"things":[{"id":2}],"pages":3})";
  pages_["page=2"] = R"({"things":[{"id":3}]})";
  std::vector<int> items;
  runOffMainThread([&] {
    fetcher_.fetchAndParseNumberedPaginatedResponse(
        [&](const Optional<std::string>& page) { return pageRequest(page, "page"); },
        [&](const json::Object& item) {
          items.push_back(item.get<int>("id"));
          return true;
        },
        "things", "pages");
  });
  EXPECT_EQ((std::vector<int>{1, 2, 3}), items);
  EXPECT_EQ((std::vector<std::string>{"", "page=1", "page=2"}), queries());
}

TEST_F(ResponseFetcherTest, AnAbortedFetchGivesAnEmptyResponse) {
  abort_.signal(fundamentals::AbortReason::ClientShutdown);
  auto request = pageRequest(fundamentals::nullopt);
  const auto response = runOffMainThread([&] { return fetcher_.fetchResponse(request, RetryPolicy::SingleAttempt); });
  EXPECT_FALSE(response.statusCode);
  EXPECT_EQ(0u, backend_.requestCount());
}

}  // namespace
}  // namespace tavrel::http
