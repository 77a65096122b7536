#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/network/http_client.h"
#include "peer/zarn_utils/threading/thread_factory.h"
#include "tests/support/test_backend.h"

namespace {

using tavrel::test_support::CannedResponse;
using tavrel::test_support::TestBackend;
using zarn_1_92_2::HttpRequest;

class ResponseRecorder : public zarn_1_92_2::IHttpClient::IResponseListener {
public:
  void OnResponse(const zarn::HttpRequest& request, const zarn::HttpResponse& response) override {
    events.push_back(request.GetResource() + ":" + std::to_string(response.GetResponseCode()));
  }
  void OnError(const zarn::HttpRequest& request) override { events.push_back(request.GetResource() + ":error"); }

  std::vector<std::string> events;
};

TEST(PeerHttpValuesTest, RequestsStartWithThreeResendsAndThePeersPolicyNames) {
  HttpRequest request;
  EXPECT_EQ(request.GetRetriesLeft(), 3);
  EXPECT_EQ(request.GetPriority(), 0);
  EXPECT_EQ(request.GetDownloadPolicy(), HttpRequest::DownloadPolicy::DECODE_GZIP);
  EXPECT_EQ(request.GetUploadPolicy(), HttpRequest::UploadPolicy::NO_COMPRESSION);
  EXPECT_TRUE(request.IsAuthenticationRequired());
  for (int use = 0; use < 3; ++use) EXPECT_TRUE(request.UseRetry());
  EXPECT_FALSE(request.UseRetry());
  request.SetRetryMode(HttpRequest::RetryMode::RETRY);
  EXPECT_EQ(request.GetRetriesLeft(), 3);
  request.SetRetryMode(HttpRequest::RetryMode::NO_RETRY);
  EXPECT_FALSE(request.UseRetry());

  request.SetUploadPolicy(HttpRequest::UploadPolicy::COMPRESS_GZIP);
  request.SetDownloadPolicy(HttpRequest::DownloadPolicy::KEEP_GZIP);
  const zarn::HttpRequest& asSent = request;  // what the client reads
  EXPECT_EQ(asSent.GetUploadPolicy(), zarn::HttpRequest::UploadPolicy::GZIP);
  EXPECT_EQ(asSent.GetDownloadPolicy(), zarn::HttpRequest::DownloadPolicy::GZIP_KEPT);

  request.GetHeaders()
      .add("accept", zarn_1_92_2::CONTENT_TYPE_APPLICATION_JSON)
      .add(zarn_1_92_2::HTTP_HEADER_NAME_ACCEPT, "text/plain");
  EXPECT_EQ(request.GetHeaders().count("ACCEPT"), 2u);
  EXPECT_TRUE(request.GetHeaders().remove("ACCEPT").empty());
}

TEST(PeerHttpValuesTest, ConfigurationTimesTransfersOutAfterTenSeconds) {
  EXPECT_EQ(zarn_1_92_2::HttpClientConfiguration().ToString(),
            "(threadCount=8, timeout=10000 ms, retryTimeoutFactor=1.500000)");
}

class PeerHttpClientTest : public ::testing::Test {
protected:
  void MakeClient(std::uint32_t threads) {
    zarn_1_92_2::HttpClientConfiguration configuration;
    configuration.SetThreadCount(threads);
    client = std::make_unique<zarn_1_92_2::ThreadedHttpClient>(zarn_1_92_2::internals::PeerThreadFactory(), root,
                                                               &manager, application, configuration,
                                                               std::make_shared<zarn::Random>(), std::nullopt);
  }
  HttpRequest Get(const std::string& url) {
    HttpRequest request;
    request.SetMethod(zarn_1_92_2::HttpMethod::GET);
    EXPECT_TRUE(zarn_1_92_2::Url::Parse(url, request.GetUrl()));
    return request;
  }
  bool Pump(std::size_t events) {
    return zarn::testing::PumpUntil(manager, [&] { return listener->events.size() >= events; });
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn_1_92_2::DataProcessorManager manager;
  const zarn_1_92_2::ApplicationInfo application{"Game", "1.0", {{"Proto", "2"}}};
  std::unique_ptr<zarn_1_92_2::ThreadedHttpClient> client;
  std::shared_ptr<ResponseRecorder> listener = std::make_shared<ResponseRecorder>();
  TestBackend backend;
};

TEST_F(PeerHttpClientTest, ServerErrorsAreResentThreeTimesEachAttemptWithItsOwnRequestId) {
  MakeClient(2);
  backend.route("GET", "/flaky", {{.status = 500}, {.status = 503}, {.status = 500}, {.status = 200}});
  backend.route("GET", "/down", CannedResponse{.status = 502});
  HttpRequest flaky = Get(backend.url("/flaky"));
  flaky.GetHeaders().add(zarn_1_92_2::HTTP_HEADER_NAME_X_OPERATION, "op");
  client->SendRequest(flaky, listener, nullptr);
  ASSERT_TRUE(Pump(1));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/flaky:200"}));
  const auto attempts = backend.requests("/flaky");
  ASSERT_EQ(attempts.size(), 4u);
  std::set<std::string> ids;
  for (const auto& attempt : attempts) {
    ids.insert(attempt.query);
    EXPECT_EQ(attempt.header("X-Operation"), "op");
    EXPECT_EQ(attempt.header("User-Agent"), "Game/1.0 (MacOSX_64bit) Proto/2");
    EXPECT_TRUE(attempt.header("X-Schedule-Time").has_value());
    EXPECT_TRUE(attempt.header("X-Send-Time").has_value());
  }
  EXPECT_EQ(ids.size(), 4u);

  HttpRequest down = Get(backend.url("/down"));
  client->SendRequest(down, listener, nullptr);
  ASSERT_TRUE(Pump(2));
  EXPECT_EQ(listener->events.back(), "/down:502");  // the last server error goes to OnResponse
  EXPECT_EQ(backend.requests("/down").size(), 4u);
}

// A request cancelled while it waits for a worker is reported as failed, once, and never sent.
TEST_F(PeerHttpClientTest, CancellingAQueuedRequestReportsAnErrorWithoutSendingIt) {
  MakeClient(1);
  backend.route("GET", "/slow", CannedResponse{.status = 200, .delay = std::chrono::milliseconds(300)});
  HttpRequest slow = Get(backend.url("/slow"));
  client->SendRequest(slow, listener, nullptr);
  ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));  // the only worker is busy
  HttpRequest queued = Get(backend.url("/queued"));
  auto controller = client->SendRequest(queued, listener, nullptr);
  controller->Cancel();
  controller->Cancel();
  ASSERT_TRUE(Pump(2));
  for (int pass = 0; pass < 50; ++pass) manager.ProcessData();
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/slow:200", "/queued:error"}));
  EXPECT_TRUE(backend.requests("/queued").empty());
}

// Credentials follow a redirect only within the request's scheme, host and port.
TEST_F(PeerHttpClientTest, RedirectsNeverTakeTheBearerTokenOrSessionToAnotherHost) {
  MakeClient(2);
  TestBackend elsewhere;
  elsewhere.route("GET", "/target", CannedResponse{.status = 200});
  backend.route("GET", "/away", CannedResponse{.status = 302, .headers = {{"Location", elsewhere.url("/target")}}});
  backend.route("GET", "/hop", CannedResponse{.status = 302, .headers = {{"Location", "/here"}}});
  backend.route("GET", "/here", CannedResponse{.status = 200});
  backend.route("GET", "/loop", CannedResponse{.status = 302, .headers = {{"Location", "/loop"}}});
  for (const std::string path : {"/away", "/hop", "/loop"}) {
    HttpRequest request = Get(backend.url(path));
    request.GetHeaders()
        .add(zarn_1_92_2::HTTP_HEADER_NAME_AUTHORIZATION, "Bearer secret-token")
        .add(zarn_1_92_2::HTTP_HEADER_NAME_X_SESSION, "77");
    client->SendRequest(request, listener, nullptr);
    ASSERT_TRUE(Pump(listener->events.size() + 1)) << path;
  }
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/away:302", "/hop:200", "/loop:302"}));
  EXPECT_TRUE(elsewhere.requests().empty());
  const auto followed = backend.requests("/here");
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].header("Authorization"), "Bearer secret-token");
  EXPECT_EQ(followed[0].header("X-Session"), "77");
  EXPECT_LE(backend.requests("/loop").size(), 6u);

  HttpRequest plain = Get(backend.url("/away"));  // nothing to protect: followed
  client->SendRequest(plain, listener, nullptr);
  ASSERT_TRUE(Pump(4));
  EXPECT_EQ(listener->events.back(), "/away:200");
  EXPECT_EQ(elsewhere.requests().size(), 1u);
}

}  // namespace
