#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/compression/zlib.h"
#include "communication_service/zarn_utils/configuration/config_parser.h"
#include "communication_service/zarn_utils/configuration/config_reader.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/network/traffic_dump.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace zarn {
namespace {

using tavrel::test_support::CannedResponse;
using tavrel::test_support::TestBackend;
using testing::RecordingLoggerRoot;

class ResponseRecorder : public IHttpClient::IResponseListener {
public:
  void OnResponse(const HttpRequest& request, const HttpResponse& response) override {
    events.push_back(request.GetResource() + ":" + std::to_string(response.GetResponseCode()));
    bodies.push_back(response.GetContent());
    headers.push_back(response.GetHeaders());
  }
  void OnError(const HttpRequest& request) override { events.push_back(request.GetResource() + ":error"); }

  std::vector<std::string> events;
  std::vector<std::string> bodies;
  std::vector<HttpHeaders> headers;
};

// libcurl takes trust anchors as a folder of certificates named by their subject hash.
std::string HashedCaDirectory(const std::filesystem::path& folder) {
  FILE* file = std::fopen(TestBackend::caCertificateFile().c_str(), "r");
  X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
  std::fclose(file);
  char name[32];
  std::snprintf(name, sizeof(name), "%08lx.0", X509_subject_name_hash(certificate));
  X509_free(certificate);
  std::filesystem::copy_file(TestBackend::caCertificateFile(), folder / name);
  return folder.string();
}

class HttpClientTest : public ::testing::Test {
protected:
  void MakeClient(std::uint32_t threads = 4, std::optional<std::string> caDirectory = std::nullopt) {
    configuration.SetThreadCount(threads);
    client = std::make_unique<ThreadedHttpClient>(threadFactory, root, &manager, application, configuration, random,
                                                  caDirectory);
  }
  HttpRequest Get(const std::string& path, TestBackend& server) {
    HttpRequest request;
    request.SetMethod(HttpMethod::GET);
    EXPECT_TRUE(Url::Parse(server.url(path), request.GetUrl()));
    return request;
  }
  std::shared_ptr<RequestController> Send(HttpRequest request) {
    return client->SendRequest(request, listener, nullptr);
  }
  bool WaitForEvents(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return testing::PumpUntil(
        manager, [&] { return listener->events.size() >= count; }, timeout);
  }
  std::vector<std::string> TrafficLines() const {
    std::vector<std::string> lines;
    for (const auto& line : root->lines) {
      if (line.context == "HttpClientTraffic" && line.raw) lines.push_back(line.message);
    }
    return lines;
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  DataProcessorManager manager;
  threading::DefaultThreadFactory threadFactory;
  ApplicationInfo application{"ZARNTavrelCommunicationService", "1.2.3", {}};
  HttpClientConfiguration configuration;
  std::shared_ptr<Random> random = std::make_shared<Random>();
  std::shared_ptr<ResponseRecorder> listener = std::make_shared<ResponseRecorder>();
  TestBackend backend;
  std::unique_ptr<ThreadedHttpClient> client;
};

TEST_F(HttpClientTest, ResendsAServerErrorOnceAsTheSameOperationWithANewRequestId) {
  backend.route("GET", "/stats", std::vector<CannedResponse>{{.status = 503}, {.status = 200, .body = "{}"}});
  MakeClient();
  HttpRequest request = Get("/stats?x=1", backend);
  Send(request);
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/stats:200"}));
  EXPECT_EQ(listener->bodies[0], "{}");

  const auto requests = backend.requests("/stats");
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& received : requests) {
    EXPECT_EQ(received.header("User-Agent").value_or(""), "ZARNTavrelCommunicationService/1.2.3 (MacOSX_64bit)");
    EXPECT_EQ(received.header("X-Operation"), requests[0].header("X-Operation"));
    EXPECT_EQ(received.header("X-Schedule-Time"), requests[0].header("X-Schedule-Time"));
    EXPECT_TRUE(received.header("X-Send-Time").has_value());
    EXPECT_NE(received.query.find("x=1"), std::string::npos);
  }
  EXPECT_NE(requests[0].query, requests[1].query);  // "_zarn_request_id" drawn per attempt
  EXPECT_NE(requests[0].query.find("_zarn_request_id="), std::string::npos);
}

TEST_F(HttpClientTest, ResendStretchesTheTimeOutAndARequestWithoutResendsFails) {
  configuration.SetTimeout(TimeInterval(1000 * 1000));
  configuration.SetRetryTimeoutFactor(2.5F);  // the resend waits ceil(2.5) = 3 s
  backend.route("GET", "/slow", CannedResponse{.status = 200, .delay = std::chrono::milliseconds(1600)});
  MakeClient();
  HttpRequest once = Get("/slow", backend);
  once.SetRetryMode(HttpRequest::RetryMode::NO_RESEND);
  once.SetResource("/slow");
  Send(once);
  Send(Get("/slow", backend));
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/slow:error", "/slow:200"}));
}

TEST_F(HttpClientTest, HigherPriorityLeavesTheQueueFirst) {
  backend.route("GET", "/busy", CannedResponse{.status = 200, .delay = std::chrono::milliseconds(300)});
  MakeClient(1);
  Send(Get("/busy", backend));
  ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));
  for (const int priority : {100, 300, 500}) {
    HttpRequest request = Get("/p" + std::to_string(priority), backend);
    request.SetPriority(priority);
    Send(request);
  }
  ASSERT_TRUE(WaitForEvents(4));
  const auto requests = backend.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[1].path, "/p500");
  EXPECT_EQ(requests[2].path, "/p300");
  EXPECT_EQ(requests[3].path, "/p100");
}

TEST_F(HttpClientTest, CanceledRequestReachesOnErrorWithoutBeingSent) {
  backend.route("GET", "/busy", CannedResponse{.status = 200, .delay = std::chrono::milliseconds(200)});
  MakeClient(1);
  Send(Get("/busy", backend));
  ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));
  HttpRequest once = Get("/once", backend);
  once.SetRetryMode(HttpRequest::RetryMode::NO_RESEND);
  Send(once)->Cancel();
  Send(Get("/twice", backend))->Cancel();  // its one resend is skipped too
  ASSERT_TRUE(WaitForEvents(3));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/busy:200", "/once:error", "/twice:error"}));
  EXPECT_EQ(backend.requestCount(), 1u);
}

TEST_F(HttpClientTest, RequestsThatWouldNotSayWhatTheyMeanAreRefusedWithAnError) {
  MakeClient();
  HttpRequest injected = Get("/headers", backend);
  injected.GetHeaders().add("X-Object-Meta-User-Field-slot:evil", "1");
  HttpRequest split = Get("/values", backend);
  split.GetHeaders().add("X-Session", "1\r\nAuthorization: Bearer stolen");
  HttpRequest climbing = Get("/v1/7/../../admin", backend);
  HttpRequest built = Get("/", backend);
  built.SetResource(ResourceStringBuilder().AddPart("v1").AddPart("client/other").AddPath("saves/slot"));
  for (auto& request : {injected, split, climbing, built}) Send(request);
  ASSERT_TRUE(WaitForEvents(4));
  for (const auto& event : listener->events) EXPECT_NE(event.find(":error"), std::string::npos) << event;
  EXPECT_EQ(backend.requestCount(), 0u);
  EXPECT_TRUE(root->Logged("Refused to send a request: "));
}

TEST_F(HttpClientTest, UploadsGzipAndAsksOldServersToKeepTheConnection) {
  backend.route("POST", "/upload", [](const tavrel::test_support::RecordedRequest& request) {
    return CannedResponse{.status = 201, .body = request.body};
  });
  backend.route("GET", "/old", CannedResponse{.status = 200});
  MakeClient();
  HttpRequest upload = Get("/upload", backend);
  upload.SetMethod(HttpMethod::POST);
  upload.SetUploadPolicy(HttpRequest::UploadPolicy::GZIP);
  upload.SetContent("hello, cloud");
  Send(upload);
  HttpRequest old = Get("/old", backend);
  old.SetVersion(HttpVersion::HTTP_1_0);
  Send(old);
  ASSERT_TRUE(WaitForEvents(2));

  const auto uploaded = backend.requests("/upload").at(0);
  EXPECT_EQ(uploaded.header("Content-Encoding").value_or(""), "gzip");
  StringStream packed;
  packed.Write(uploaded.body.data(), uploaded.body.size());
  StringStream plain;
  ASSERT_EQ(compression::zlib::Decompress(packed, plain, compression::zlib::FORMAT_GZIP), 0);
  EXPECT_EQ(plain.ToString(), "hello, cloud");
  EXPECT_EQ(backend.requests("/old").at(0).header("Connection").value_or(""), "keep-alive");
}

TEST_F(HttpClientTest, HttpsTrustsOnlyTheGivenAuthorities) {
  TestBackend secure(TestBackend::Scheme::Https);
  secure.route("GET", "/secure", CannedResponse{.status = 200, .body = "ok"});
  tavrel::test_support::TemporaryFolder anchors;
  MakeClient(2, HashedCaDirectory(anchors.path()));
  Send(Get("/secure", secure));
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/secure:200"}));

  client.reset();
  listener->events.clear();
  MakeClient(2);  // the system's authorities do not know the test's
  Send(Get("/secure", secure));
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(listener->events, (std::vector<std::string>{"/secure:error"}));
}

TEST_F(HttpClientTest, TrafficDumpMasksEveryCredential) {
  backend.route("POST", "/token",
                CannedResponse{.status = 200,
                               .headers = {{"Content-Type", "application/json"}},
                               .body = R"({"access_token":"ACCESS-TOKEN-VALUE-123"})"});
  MakeClient();
  HttpRequest request = Get("/token?client_secret=CLIENT-SECRET-VALUE&grant_type=password", backend);
  request.SetMethod(HttpMethod::POST);
  request.SetSensitiveDataInParams(true);
  request.SetSensitiveDataInResponse(true);
  request.GetHeaders().add("authorization", "Bearer BEARER-TOKEN-VALUE-0123456789");
  request.GetHeaders().add("X-Session", "SESSION-ID-VALUE-42");
  request.GetHeaders().add("Signature", "SIGNATURE-VALUE-XYZ");
  request.GetHeaders().add("Content-Type", "application/json");
  request.SetContent(R"({"refresh_token":"REFRESH-TOKEN-VALUE-9"})");
  Send(request);
  ASSERT_TRUE(WaitForEvents(1));

  std::string dump;
  for (const auto& line : TrafficLines()) dump += line;
  for (const char* secret : {"CLIENT-SECRET-VALUE", "BEARER-TOKEN-VALUE-0123456789", "SESSION-ID-VALUE-42",
                             "SIGNATURE-VALUE-XYZ", "REFRESH-TOKEN-VALUE-9", "ACCESS-TOKEN-VALUE-123"}) {
    EXPECT_EQ(dump.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(dump.find("[_zarn_request_id: "), std::string::npos);
  EXPECT_NE(dump.find("authorization: (Bearer BEARER-TO..., 36 chars)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("POST (/token?_..., "), std::string::npos) << dump;
  EXPECT_NE(dump.find("(41 bytes of sensitive data)"), std::string::npos) << dump;
  EXPECT_NE(dump.find("X-Receive-Time: "), std::string::npos);
}

TEST_F(HttpClientTest, QueuedRequestsAreDroppedWithTheClientAndZeroThreadsStillServe) {
  backend.route("GET", "/busy", CannedResponse{.status = 200, .delay = std::chrono::milliseconds(200)});
  backend.route("GET", "/queued", CannedResponse{.status = 200});
  MakeClient(0);
  Send(Get("/busy", backend));
  ASSERT_TRUE(backend.waitForRequests(1, std::chrono::seconds(5)));
  Send(Get("/queued", backend));
  client.reset();  // waits for the running transfer
  for (int pass = 0; pass < 3; ++pass) manager.ProcessData();
  EXPECT_TRUE(listener->events.empty());
  EXPECT_EQ(backend.requests("/queued").size(), 0u);
}

TEST(TrafficMasking, CoversHeaderValuesAndRequestTargets) {
  const struct {
    std::string text;
    std::string name;
    std::size_t visible;
    std::string masked;
  } headerCases[] = {
      {"GET / HTTP/1.1\r\nAuthorization: Bearer abcdefghijklmnopqrstuvwxyz\r\nHost: h\r\n", "Authorization", 16,
       "GET / HTTP/1.1\r\nAuthorization: (Bearer abcdefghi..., 33 chars)\r\nHost: h\r\n"},
      {"authorization:abcd\n", "Authorization", 16, "authorization:(ab..., 4 chars)\n"},
      {"X-Authorization: abcd\r\n", "Authorization", 16, "X-Authorization: abcd\r\n"},
      {"Host: h\r\n", "Authorization", 16, "Host: h\r\n"},
  };
  for (const auto& entry : headerCases) {
    std::string text = entry.text;
    CoverHttpHeaderData(text, entry.name, entry.visible);
    EXPECT_EQ(text, entry.masked);
  }
  const struct {
    std::string text;
    std::string masked;
  } lineCases[] = {
      {"GET /token?secret=x HTTP/1.1\r\nHost: h\r\n", "GET (/token?..., 15 chars) HTTP/1.1\r\nHost: h\r\n"},
      {"GARBAGE\r\nHost: h b c\r\n", "GARBAGE\r\nHost: h b c\r\n"},
      {"GET /only\r\n", "GET /only\r\n"},
  };
  for (const auto& entry : lineCases) {
    std::string text = entry.text;
    CoverUriInHttpRequestLine(text, 8);
    EXPECT_EQ(text, entry.masked);
  }
}

TEST(HttpClientConfiguration, ReadsIniAndJsonSettingsWithTheirUnits) {
  HttpClientConfiguration defaults;
  EXPECT_EQ(defaults.ToString(), "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)");

  auto root = std::make_shared<RecordingLoggerRoot>();
  tavrel::test_support::TemporaryFolder folder;
  const struct {
    std::string ini;
    bool read;
    std::string result;
  } iniCases[] = {
      {"HttpClient.threadCount=2\nHttpClient.timeout=30s\nHttpClient.retryTimeoutFactor=2\n", true,
       "(threadCount=2, timeout=30000 ms, retryTimeoutFactor=2.000000)"},
      {"HttpClient.timeout=30000ms\n", true, "(threadCount=8, timeout=30000 ms, retryTimeoutFactor=1.500000)"},
      {"HttpClient.timeout=30000\n", false, "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)"},
      {"HttpClient.threadCount=eight\nHttpClient.timeout=1s\n", false,
       "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)"},
  };
  for (const auto& entry : iniCases) {
    const auto file = folder.path() / "service.ini";
    tavrel::test_support::writeTextFile(file, "[DEFAULT]\n" + entry.ini);
    auto parser = ConfigParser::Create(root, file.string(), ConfigParser::DEFAULT_SECTION);
    ASSERT_TRUE(parser) << root->lines.back().message;
    ConfigReader top(root, parser, ConfigParser::DEFAULT_SECTION, "", '.');
    HttpClientConfiguration configuration;
    EXPECT_EQ(configuration.ReadFromConfig(ConfigReader(top, "HttpClient")), entry.read) << entry.ini;
    EXPECT_EQ(configuration.ToString(), entry.result) << entry.ini;
  }

  ContextLogger logger("Configuration", root);
  const struct {
    std::string json;
    bool lenient;
    bool read;
    std::string result;
  } jsonCases[] = {
      {R"({})", false, true, "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)"},
      {R"({"http_client":{}})", true, true, "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)"},
      {R"({"http_client":{}})", false, false, "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)"},
      {R"({"http_client":{"thread_count":3,"timeout":"2m","retry_timeout_factor":1.25}})", false, true,
       "(threadCount=3, timeout=120000 ms, retryTimeoutFactor=1.250000)"},
      {R"({"http_client":{"timeout":30000,"thread_count":3}})", false, false,
       "(threadCount=3, timeout=15000 ms, retryTimeoutFactor=1.500000)"},
      {R"({"http_client":{"timeout":"30000","retry_timeout_factor":3}})", true, true,
       "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=3.000000)"},
      {R"({"http_client":{"thread_count":null}})", false, true,
       "(threadCount=8, timeout=15000 ms, retryTimeoutFactor=1.500000)"},
  };
  for (const auto& entry : jsonCases) {
    JsonObject json;
    ASSERT_TRUE(JsonObject::Parse(entry.json, json));
    HttpClientConfiguration configuration;
    EXPECT_EQ(configuration.ReadFromJson(json, logger, entry.lenient), entry.read) << entry.json;
    EXPECT_EQ(configuration.ToString(), entry.result) << entry.json;
  }
}

TEST(UserAgent, NamesTheApplicationPlatformAndExtensions) {
  EXPECT_EQ(UserAgent(ApplicationInfo("App", "2.0", {})).ToString(), "App/2.0 (MacOSX_64bit)");
  EXPECT_EQ(UserAgent(ApplicationInfo("App", "2.0", {{"curl", "7.88"}, {"bare", ""}})).ToString(),
            "App/2.0 (MacOSX_64bit) curl/7.88 bare");
}

TEST(RemoteTimeHttpReader, PrefersXDateAndReportsMissingOrUnreadableDates) {
  struct Listener : IRemoteTimeListener {
    void OnRemoteTimeRead(Time time) override { results.push_back(std::to_string(time.GetMicroseconds())); }
    void OnRemoteTimeReadFailure(std::int32_t reason) override {
      results.push_back("failure" + std::to_string(reason));
    }
    std::vector<std::string> results;
  };
  auto listener = std::make_shared<Listener>();
  RemoteTimeHttpReader reader;
  reader.SetRemoteTimeListener(listener);
  HttpResponse both;
  both.GetHeaders().add("Date", "Wed, 01 May 2024 10:20:30 GMT");
  both.GetHeaders().add("x-date", "Tue, 14 Nov 2023 22:13:20 GMT");
  reader.ReadRemoteTime(both);
  reader.ReadRemoteTime(HttpResponse());
  HttpResponse unreadable;
  unreadable.GetHeaders().add("Date", "yesterday");
  reader.ReadRemoteTime(unreadable);
  EXPECT_EQ(listener->results, (std::vector<std::string>{"1700000000000000", "failure1", "failure2"}));
}

}  // namespace
}  // namespace zarn
