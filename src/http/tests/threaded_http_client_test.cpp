#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "etags_caching/etags_db.h"
#include "http/http_client.h"
#include "http/tests/http_test_support.h"
#include "http/threaded_http_client.h"
#include "tests/support/log_capture.h"

namespace tavrel::http::internals {
namespace {

using test_support::CannedResponse;
using test_support::TestBackend;
using testing::HasSubstr;
using testing_support::RecordingListener;
using testing_support::requestTo;
using ErrorType = ResponseListener::ErrorType;

TAVREL_QT_APPLICATION_FOR_TESTS();

const auto& steadyClock = fundamentals::stdChronoClock<std::chrono::steady_clock>;
constexpr const char* eTagSuffix = "-tests";

class ThreadedHttpClientTest : public testing::Test {
protected:
  static void SetUpTestSuite() { etags_caching::createOrUpgradeETagsDbIfNeeded(eTagSuffix); }

  std::unique_ptr<ThreadedHttpClient> makeClient(std::uint32_t gameDownloadThreads = 2,
                                                 fundamentals::Optional<BytesPerSecond> limit = fundamentals::nullopt,
                                                 std::uint32_t normalThreads = 2) {
    return std::make_unique<ThreadedHttpClient>(steadyClock, std::string("TavrelTests/1.0"), gameDownloadThreads, limit,
                                                pause_, std::string(eTagSuffix), normalThreads);
  }

  std::shared_ptr<RecordingListener> send(ThreadedHttpClient& client, HttpRequest request) {
    auto listener = std::make_shared<RecordingListener>();
    client.selectSender(request.type()).sendRequest(request, listener);
    return listener;
  }

  TestBackend backend_{TestBackend::Scheme::Https};
  fundamentals::PauseSignal pause_;
};

TEST_F(ThreadedHttpClientTest, SendsOverHttpsWithTheStandardHeaders) {
  backend_.route("GET", "/users/7",
                 CannedResponse{.headers = {{"Content-Type", "application/json"}}, .body = R"({"id":7})"});
  auto client = makeClient();
  client->selectSender(HttpRequest::Type::Normal).addExtraHeadersProvider([] {
    return std::unordered_map<std::string, std::string>{{"X-Instance", "instance-1"}, {"Accept", "text/plain"}};
  });

  auto request = requestTo(backend_, "/users/7?fields=name");
  request.acceptEncoding = 0;
  request.headers.add("Accept", "application/json");
  const auto listener = send(*client, request);
  ASSERT_TRUE(listener->waitForOutcome());
  const auto outcome = listener->outcome();
  EXPECT_EQ(200, listener->status());
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(R"({"id":7})", outcome.response->content.toStdString());
  EXPECT_EQ(1, listener->startedCount());

  const auto received = backend_.requests().at(0);
  EXPECT_EQ("fields=name", received.query);
  EXPECT_EQ("TavrelTests/1.0", received.header("User-Agent").value_or(""));
  EXPECT_EQ("identity", received.header("Accept-Encoding").value_or(""));
  EXPECT_EQ("instance-1", received.header("X-Instance").value_or(""));
  EXPECT_EQ("text/plain", received.header("Accept").value_or(""));
  EXPECT_THAT(received.header("X-Schedule-Time").value_or(""), testing::EndsWith(" GMT"));
  EXPECT_THAT(received.header("X-Send-Time").value_or(""), testing::EndsWith(" GMT"));
}

TEST_F(ThreadedHttpClientTest, ReplaysTheCachedBodyWhenTheServerAnswersNotModified) {
  backend_.route("GET", "/catalogue", [](const test_support::RecordedRequest& request) {
    if (request.header("If-None-Match") == "\"v1\"") return CannedResponse{.status = 304};
    return CannedResponse{.headers = {{"ETag", "\"v1\""}}, .body = "first body"};
  });
  auto client = makeClient();
  auto cached = requestTo(backend_, "/catalogue");
  cached.useETagCache = true;

  const auto first = send(*client, cached);
  ASSERT_TRUE(first->waitForOutcome());
  EXPECT_EQ(200, first->status());

  auto again = requestTo(backend_, "/catalogue");
  again.useETagCache = true;
  const auto second = send(*client, again);
  ASSERT_TRUE(second->waitForOutcome());
  EXPECT_EQ(200, second->status());
  EXPECT_EQ("first body", second->outcome().response->content.toStdString());
  EXPECT_EQ("\"v1\"", backend_.requests().at(1).header("If-None-Match").value_or(""));

  const auto uncached = send(*client, requestTo(backend_, "/catalogue"));
  ASSERT_TRUE(uncached->waitForOutcome());
  EXPECT_FALSE(backend_.requests().at(2).header("If-None-Match"));
}

TEST_F(ThreadedHttpClientTest, FailuresReachTheListenerWithTheirKind) {
  backend_.route("GET", "/slow", CannedResponse{.body = "late", .delay = std::chrono::milliseconds(3000)});
  backend_.route("GET", "/cut",
                 CannedResponse{.body = std::string(4000, 'x'), .failure = CannedResponse::Failure::CutOff});
  backend_.route("GET", "/refuse", CannedResponse{.status = 406});
  auto client = makeClient();
  std::atomic<int> notAcceptable{0};
  QObject::connect(client.get(), &ThreadedHttpClient::receivedNotAcceptableResponse, [&] { ++notAcceptable; });

  auto slow = requestTo(backend_, "/slow");
  slow.timeout = 1;
  auto filled = requestTo(backend_, "/never");
  filled.path.clear();
  filled.setRequestFiller([](HttpRequest&) { return HttpRequest::FillResult::ServerProblemError; });

  const auto timedOut = send(*client, slow);
  const auto cutOff = send(*client, requestTo(backend_, "/cut"));
  const auto refused = send(*client, requestTo(backend_, "/refuse"));
  const auto unfilled = send(*client, filled);
  for (const auto* listener : {timedOut.get(), cutOff.get(), refused.get(), unfilled.get()}) {
    ASSERT_TRUE(listener->waitForOutcome());
  }
  EXPECT_EQ(ErrorType::Timeout, timedOut->outcome().error);
  EXPECT_TRUE(cutOff->outcome().error);
  EXPECT_EQ(406, refused->status());
  EXPECT_FALSE(refused->outcome().error);
  EXPECT_EQ(ErrorType::ServerProblemError, unfilled->outcome().error);
  EXPECT_TRUE(backend_.requests("/never").empty());
  testing_support::processEventsUntil([&] { return notAcceptable.load() == 1; }, std::chrono::seconds(2));
  EXPECT_EQ(1, notAcceptable.load());
}

TEST_F(ThreadedHttpClientTest, AnAbortedRequestRenewedForAnotherAttemptReallyGoesOut) {
  backend_.route("GET", "/retry", CannedResponse{.body = "second attempt"});
  auto client = makeClient();
  auto request = requestTo(backend_, "/retry");
  request.currentState()->abort();
  const auto aborted = send(*client, request);
  ASSERT_TRUE(aborted->waitForOutcome());
  EXPECT_EQ(ErrorType::BrokenDueToPauseOrAbort, aborted->outcome().error);
  EXPECT_EQ(0u, backend_.requestCount());

  request.renewState();
  const auto renewed = send(*client, request);
  ASSERT_TRUE(renewed->waitForOutcome());
  EXPECT_EQ(200, renewed->status());
  EXPECT_EQ(1u, backend_.requestCount());
}

TEST_F(ThreadedHttpClientTest, GameDownloadsPauseAndResumeWhileNormalRequestsGoOn) {
  backend_.route("GET", "/chunk", CannedResponse{.body = "chunk"});
  backend_.route("GET", "/news", CannedResponse{.body = "news"});
  auto client = makeClient();
  pause_.pause();
  const auto download =
      send(*client, requestTo(backend_, "/chunk", HttpMethod::Get, HttpRequest::AuthenticationMethod::NoAuthentication,
                              HttpRequest::Type::GameDownload));
  const auto news = send(*client, requestTo(backend_, "/news"));
  ASSERT_TRUE(news->waitForOutcome());
  EXPECT_FALSE(download->waitForOutcome(std::chrono::milliseconds(300)));
  EXPECT_TRUE(backend_.requests("/chunk").empty());

  pause_.unpause();
  ASSERT_TRUE(download->waitForOutcome(std::chrono::seconds(5)));
  EXPECT_EQ("chunk", download->outcome().response->content.toStdString());
}

TEST_F(ThreadedHttpClientTest, TheBandwidthLimitHoldsGameDownloadsToItsRate) {
  constexpr std::size_t size = 24000;
  backend_.route("GET", "/big", CannedResponse{.body = std::string(size, 'b')});
  auto client = makeClient(1, BytesPerSecond(16000));
  EXPECT_TRUE(client->isBandwidthLimitActive());
  const auto download = [&] {
    const auto start = std::chrono::steady_clock::now();
    const auto listener =
        send(*client, requestTo(backend_, "/big", HttpMethod::Get, HttpRequest::AuthenticationMethod::NoAuthentication,
                                HttpRequest::Type::GameDownload));
    EXPECT_TRUE(listener->waitForOutcome());
    EXPECT_EQ(size, static_cast<std::size_t>(listener->outcome().response->content.size()));
    return std::chrono::steady_clock::now() - start;
  };
  // 24000 bytes at 16000 B/s, less the 10 slices granted at once: about 1.4 s.
  EXPECT_GE(download(), std::chrono::milliseconds(1100));
  client->changeBandwidthLimit(fundamentals::nullopt);
  EXPECT_FALSE(client->isBandwidthLimitActive());
  EXPECT_LT(download(), std::chrono::milliseconds(1000));
}

TEST_F(ThreadedHttpClientTest, GameDownloadsWithoutADownloadProcessorGoToTheNormalOneWithAWarning) {
  backend_.route("GET", "/chunk", CannedResponse{.body = "chunk"});
  auto client = makeClient(0);
  EXPECT_EQ(0u, client->gameDownloadProcessorCount());
  test_support::LogCapture log;
  const auto listener =
      send(*client, requestTo(backend_, "/chunk", HttpMethod::Get, HttpRequest::AuthenticationMethod::NoAuthentication,
                              HttpRequest::Type::GameDownload));
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(200, listener->status());
  EXPECT_THAT(log.lines(), HasSubstr("no game download processor"));
}

TEST_F(ThreadedHttpClientTest, RequestsDroppedAtShutdownHearThatTheyWereCancelled) {
  backend_.route("GET", "/chunk", CannedResponse{.body = "chunk"});
  auto client = makeClient();
  pause_.pause();
  auto& downloads = client->selectSender(HttpRequest::Type::GameDownload);
  const auto queued =
      send(*client, requestTo(backend_, "/chunk", HttpMethod::Get, HttpRequest::AuthenticationMethod::NoAuthentication,
                              HttpRequest::Type::GameDownload));
  auto later = requestTo(backend_, "/chunk");
  const auto delayed = std::make_shared<RecordingListener>();
  client->selectSender(HttpRequest::Type::Normal).sendRequestAfter(std::chrono::minutes(5), later, delayed);

  downloads.abortAllRequests();
  auto afterAbort = requestTo(backend_, "/chunk", HttpMethod::Get, HttpRequest::AuthenticationMethod::NoAuthentication,
                              HttpRequest::Type::GameDownload);
  const auto refused = std::make_shared<RecordingListener>();
  downloads.sendRequest(afterAbort, refused);
  EXPECT_TRUE(refused->hasOutcome());
  EXPECT_EQ(ErrorType::BrokenDueToPauseOrAbort, refused->outcome().error);

  client.reset();
  for (const auto* listener : {queued.get(), delayed.get()}) {
    ASSERT_TRUE(listener->hasOutcome());
    EXPECT_EQ(ErrorType::BrokenDueToPauseOrAbort, listener->outcome().error);
  }
  EXPECT_TRUE(backend_.requests().empty());
}

TEST_F(ThreadedHttpClientTest, ARateLimitedEndpointWaitsForItsRetryAfterAndThenGoesOneAtATime) {
  backend_.route("GET", "/limited",
                 std::vector<CannedResponse>{{.status = 429, .headers = {{"Retry-After", "2"}}}, {.body = "fine"}});
  backend_.route("GET", "/free", CannedResponse{.body = "free"});
  auto client = makeClient();
  const auto first = send(*client, requestTo(backend_, "/limited"));
  ASSERT_TRUE(first->waitForOutcome());
  EXPECT_EQ(429, first->status());
  const auto throttledAt = std::chrono::steady_clock::now();

  const auto control = send(*client, requestTo(backend_, "/limited"));
  const auto next = send(*client, requestTo(backend_, "/limited"));
  const auto other = send(*client, requestTo(backend_, "/free"));
  ASSERT_TRUE(other->waitForOutcome());
  EXPECT_EQ(200, other->status());
  ASSERT_TRUE(control->waitForOutcome());
  ASSERT_TRUE(next->waitForOutcome());
  EXPECT_EQ(200, control->status());
  EXPECT_EQ(200, next->status());
  // Two workers may take them in either order: whichever is held first is the control request.
  const auto controlAt = control->outcome().at;
  const auto nextAt = next->outcome().at;
  const auto earlier = std::min(controlAt, nextAt);
  const auto later = std::max(controlAt, nextAt);
  EXPECT_GT(earlier, throttledAt);
  EXPECT_LT(other->outcome().at, earlier);
  EXPECT_GE(later - earlier, std::chrono::milliseconds(250));
  EXPECT_EQ(3u, backend_.requests("/limited").size());
}

TEST_F(ThreadedHttpClientTest, AnOverloadedHostHoldsEveryPathUntilItAnswersAgain) {
  backend_.route("GET", "/busy",
                 std::vector<CannedResponse>{{.status = 529, .headers = {{"Retry-After", "2"}}},
                                             {.status = 503, .headers = {{"Retry-After", "2"}}},
                                             {.body = "done"}});
  backend_.route("GET", "/elsewhere", CannedResponse{.body = "elsewhere"});
  auto client = makeClient();
  const auto overloaded = send(*client, requestTo(backend_, "/busy"));
  ASSERT_TRUE(overloaded->waitForOutcome());
  EXPECT_EQ(529, overloaded->status());

  const auto held = send(*client, requestTo(backend_, "/elsewhere"));
  EXPECT_FALSE(held->waitForOutcome(std::chrono::milliseconds(300)));
  EXPECT_TRUE(backend_.requests("/elsewhere").empty());
  ASSERT_TRUE(held->waitForOutcome(std::chrono::seconds(5)));
  EXPECT_EQ(200, held->status());

  // A 503 throttles its endpoint only.
  const auto unavailable = send(*client, requestTo(backend_, "/busy"));
  ASSERT_TRUE(unavailable->waitForOutcome());
  EXPECT_EQ(503, unavailable->status());
  const auto sameEndpoint = send(*client, requestTo(backend_, "/busy"));
  const auto otherPath = send(*client, requestTo(backend_, "/elsewhere"));
  ASSERT_TRUE(otherPath->waitForOutcome());
  EXPECT_FALSE(sameEndpoint->hasOutcome());
  ASSERT_TRUE(sameEndpoint->waitForOutcome(std::chrono::seconds(5)));
  EXPECT_EQ("done", sameEndpoint->outcome().response->content.toStdString());
}

TEST_F(ThreadedHttpClientTest, RedirectsAreFollowedAndDelayedRequestsKeepTheirOrder) {
  backend_.route("GET", "/old", CannedResponse{.status = 302, .headers = {{"Location", backend_.url("/new?x=1")}}});
  backend_.route("GET", "/new", CannedResponse{.body = "moved"});
  auto client = makeClient(0, fundamentals::nullopt, 1);
  const auto redirected = send(*client, requestTo(backend_, "/old"));
  ASSERT_TRUE(redirected->waitForOutcome());
  EXPECT_EQ(200, redirected->status());
  EXPECT_EQ("moved", redirected->outcome().response->content.toStdString());
  EXPECT_EQ("new", redirected->outcome().request.path.toStdString());

  backend_.clearRequests();
  auto& sender = client->selectSender(HttpRequest::Type::Normal);
  const auto at = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  std::vector<std::shared_ptr<RecordingListener>> listeners;
  for (const char* name : {"/new?n=first", "/new?n=second", "/new?n=third"}) {
    auto request = requestTo(backend_, name);
    listeners.push_back(std::make_shared<RecordingListener>());
    sender.sendRequestAt(at, request, listeners.back());
  }
  for (const auto& listener : listeners) ASSERT_TRUE(listener->waitForOutcome());
  std::vector<std::string> order;
  for (const auto& request : backend_.requests()) order.push_back(request.query);
  EXPECT_EQ((std::vector<std::string>{"n=first", "n=second", "n=third"}), order);
}

TEST_F(ThreadedHttpClientTest, OnlyTheFirstShutdownVacuumsTheETagCache) {
  auto client = makeClient(0);
  test_support::LogCapture log;
  client->selectSender(HttpRequest::Type::Normal).abortAllRequests();
  client->selectSender(HttpRequest::Type::Normal).abortAllRequests();
  const auto lines = log.lines();
  const auto first = lines.find("Vacuuming the ETags database.");
  ASSERT_NE(std::string::npos, first);
  EXPECT_EQ(std::string::npos, lines.find("Vacuuming the ETags database.", first + 1));
}

TEST_F(ThreadedHttpClientTest, ProcessorCountsChangeAtRunTime) {
  auto client = makeClient(0);
  test_support::LogCapture log;
  client->changeNormalProcessorCount(0);
  client->changeNormalProcessorCount(2);
  EXPECT_THAT(log.lines(), HasSubstr("The number of normal request queue processors is already at 2."));
  client->changeNormalProcessorCount(4);
  EXPECT_EQ(4u, client->normalProcessorCount());
  client->changeNormalProcessorCount(1);
  EXPECT_EQ(1u, client->normalProcessorCount());
  backend_.route("GET", "/after", CannedResponse{.body = "ok"});
  const auto listener = send(*client, requestTo(backend_, "/after"));
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(200, listener->status());
}

}  // namespace
}  // namespace tavrel::http::internals
