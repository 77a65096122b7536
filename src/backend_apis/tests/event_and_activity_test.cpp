#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_apis/event_reporter.h"
#include "backend_apis/friends_activity_api.h"
#include "backend_apis/tests/backend_api_test_support.h"
#include "backend_apis/website_api.h"
#include "fundamentals/constants.h"
#include "fundamentals/language.h"
#include "tests/support/log_capture.h"

namespace tavrel::backend_apis {
namespace {

using test_support::CannedResponse;
using testing::HasSubstr;
using testing_support::BackendApiTest;

TAVREL_QT_APPLICATION_FOR_TESTS();
[[maybe_unused]] const bool eventLogging = test_support::startTestLoggerBeforeTests({"HttpTraffic"});

class FriendsActivityApiTest : public BackendApiTest {
protected:
  FriendsActivityApi api_{abort_, *manager_};
};

TEST_F(FriendsActivityApiTest, AnswersAreReturnedUnparsedAndFailuresThrow) {
  const std::string path = "/users/7/games/g1/friends_recent_activity";
  backend_.route("GET", path, CannedResponse{.body = "not even json"});
  EXPECT_EQ("not even json", run([&] { return api_.friendsActivity(games_db_data::GameId("g1")); }));
  EXPECT_EQ("_version=2", onlyRequest(path).query);
  backend_.route("GET", "/users/7/friends_recently_played", CannedResponse{.status = 404});
  EXPECT_THROW(run([&] { return api_.friendsRecentPlaySessions(); }), http::ResponseFetcherError);

  const auto feed =
      http_request::createRetrieveActivityFeedRequest(games_db_data::GameId("g1"), 7, fundamentals::nullopt);
  EXPECT_EQ("api/v1/activities/users/7/games/g1", feed.path.toStdString());
  EXPECT_TRUE(feed.query.parameters.empty());
  const auto next = http_request::createRetrieveActivityFeedRequest(games_db_data::GameId("g1"), 7, "c2");
  EXPECT_EQ((http::QueryParameters::Map{{"after", "c2"}}), next.query.parameters);
}

class WebsiteApiTest : public BackendApiTest {
protected:
  std::vector<int> news(std::uint64_t limit) {
    const auto items = run([&] { return WebsiteApi(*manager_, abort_).news(english_, limit); });
    std::vector<int> ids;
    for (std::size_t index = 0; index < items.size(); ++index) ids.push_back(items.at(index).get<int>("id"));
    return ids;
  }

  const fundamentals::language::Language english_{"en-US"};
};

TEST_F(WebsiteApiTest, NewsArePagedUntilTheLimitIsReached) {
  backend_.routePages("GET", "/api/news", {R"([{"id":1},{"id":2}])", R"([{"id":3},{"id":4}])", R"([{"id":5}])"});
  EXPECT_EQ((std::vector<int>{1, 2, 3}), news(3));
  const auto requests = backend_.requests("/api/news");
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("language_code=en-US&limit=3", requests[0].query);
  EXPECT_EQ("language_code=en-US&limit=3&page_token=p2", requests[1].query);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), news(10));
}

// However many items the site would send, a limit of 0 lists none of them.
TEST_F(WebsiteApiTest, ALimitOfZeroListsNothing) {
  backend_.routePages("GET", "/api/news", {R"([{"id":1}])"});
  EXPECT_TRUE(news(0).empty());
}

class EventReporterTest : public BackendApiTest {
protected:
  ~EventReporterTest() override { EventReporter::Instance().shutdown(); }

  const fundamentals::ProductId product_{"1207664643"};
};

TEST_F(EventReporterTest, EventsArePostedAsOneQueryNameOnlyWhileASenderIsAttached) {
  backend_.route("POST", "/event/", CannedResponse{.status = 204});
  test_support::LogCapture log;
  EventReporter::Instance().productInstallPaused(product_, 7);
  EXPECT_THAT(log.lines(), HasSubstr("Cannot report event 'install_paused' for product '1207664643' for user '7': "
                                     "event reporter is not initialized."));
  EventReporter::Instance().initialize(*manager_);
  EventReporter::Instance().productInstallResumed(product_, 7);
  EventReporter::Instance().productInstallStarted(product_, 7);
  ASSERT_TRUE(backend_.waitForRequests(2, std::chrono::seconds(10)));
  // Two workers send them: either may arrive first.
  for (const auto& request : backend_.requests("/event/")) {
    EXPECT_THAT(request.query, testing::MatchesRegex("[0-9]{13},7,install_(resumed|started),1207664643"));
    EXPECT_FALSE(request.header("Authorization"));
  }
  EXPECT_TRUE(http::testing_support::processEventsUntil(
      [&] { return log.lines().find("Successfully reported event 'install_started'") != std::string::npos; },
      std::chrono::seconds(10)));

  backend_.route("POST", "/event/", CannedResponse{.status = 404});
  EventReporter::Instance().productInstallFailed(product_, 7);
  EXPECT_TRUE(http::testing_support::processEventsUntil(
      [&] {
        return log.lines().find(
                   "Failed reporting event 'install_failed' for product '1207664643' for user '7' with "
                   "HTTP code '404 - Not Found'") != std::string::npos;
      },
      std::chrono::seconds(10)));
  EventReporter::Instance().shutdown();
  EventReporter::Instance().productInstallAborted(product_, 7);
  EXPECT_EQ(3u, backend_.requests("/event/").size());
  EXPECT_TRUE(EventReporter::shouldReportEventsForProduct(fundamentals::constants::korvoId()));
  EXPECT_FALSE(EventReporter::shouldReportEventsForProduct(product_));
}

}  // namespace
}  // namespace tavrel::backend_apis
