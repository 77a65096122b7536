#include "tests/support/test_backend.h"

#include <sstream>

#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/WebSocket.h>
#include <Poco/StreamCopier.h>
#include <gtest/gtest.h>

namespace tavrel::test_support {
namespace {

struct Answer {
  int status;
  std::string body;
};

std::unique_ptr<Poco::Net::HTTPClientSession> sessionFor(const TestBackend& backend) {
  if (backend.scheme() == TestBackend::Scheme::Http) {
    return std::make_unique<Poco::Net::HTTPClientSession>(backend.host(), backend.port());
  }
  Poco::Net::Context::Params params;
  params.caLocation = TestBackend::caCertificateFile().string();
  params.verificationMode = Poco::Net::Context::VERIFY_STRICT;
  params.loadDefaultCAs = false;
  Poco::Net::Context::Ptr context = new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
  return std::make_unique<Poco::Net::HTTPSClientSession>(backend.host(), backend.port(), context);
}

Answer call(const TestBackend& backend, const std::string& method, const std::string& uri, const std::string& body = "",
            const std::string& range = "") {
  auto session = sessionFor(backend);
  Poco::Net::HTTPRequest request(method, uri, Poco::Net::HTTPMessage::HTTP_1_1);
  request.add("X-Test", "one");
  if (!range.empty()) request.add("Range", range);
  request.setContentLength(static_cast<std::streamsize>(body.size()));
  session->sendRequest(request) << body;
  Poco::Net::HTTPResponse response;
  std::ostringstream received;
  Poco::StreamCopier::copyStream(session->receiveResponse(response), received);
  return {static_cast<int>(response.getStatus()), received.str()};
}

class TestBackendTest : public testing::TestWithParam<TestBackend::Scheme> {};

TEST(TestBackendPages, PagesAreChainedByTokensAndUnknownTokensAreNotFound) {
  TestBackend backend;
  backend.routePages("GET", "/list", {R"([{"id":1}])", R"([{"id":2}])"});
  EXPECT_EQ(R"({"items":[{"id":1}],"next_page_token":"p2"})", call(backend, "GET", "/list?x=1").body);
  EXPECT_EQ(R"({"items":[{"id":2}],"page_token":"p2"})", call(backend, "GET", "/list?x=1&page_token=p2").body);
  EXPECT_EQ(404, call(backend, "GET", "/list?page_token=p3").status);
}

TEST_P(TestBackendTest, AnswersFromRoutesAndRecordsWhatItReceived) {
  TestBackend backend(GetParam());
  backend.route("GET", "/canned", CannedResponse{.status = 201, .body = "made"});
  backend.route("POST", "/echo", [](const RecordedRequest& request) { return CannedResponse{.body = request.body}; });
  backend.route("*", "/sequence", std::vector<CannedResponse>{{.status = 429}, {.status = 200, .body = "fine"}});

  EXPECT_EQ(201, call(backend, "GET", "/canned?x=1").status);
  EXPECT_EQ("hello", call(backend, "POST", "/echo", "hello").body);
  EXPECT_EQ(429, call(backend, "GET", "/sequence").status);
  EXPECT_EQ("fine", call(backend, "PUT", "/sequence").body);
  EXPECT_EQ("fine", call(backend, "GET", "/sequence").body);
  EXPECT_EQ(404, call(backend, "GET", "/nowhere").status);

  ASSERT_EQ(6u, backend.requestCount());
  const auto first = backend.requests().front();
  EXPECT_EQ("/canned", first.path);
  EXPECT_EQ("x=1", first.query);
  EXPECT_EQ("one", first.header("x-test").value_or(""));
  EXPECT_EQ(3u, backend.requests("/sequence").size());
}

TEST_P(TestBackendTest, FileRoutesServeWholeFilesAndByteRanges) {
  TestBackend backend(GetParam());
  backend.fileRoute("/files/a", "0123456789");
  EXPECT_EQ("0123456789", call(backend, "GET", "/files/a").body);
  const auto part = call(backend, "GET", "/files/a", "", "bytes=2-4");
  EXPECT_EQ(206, part.status);
  EXPECT_EQ("234", part.body);
  EXPECT_EQ("89", call(backend, "GET", "/files/a", "", "bytes=8-20").body);
  EXPECT_EQ(416, call(backend, "GET", "/files/a", "", "bytes=10-12").status);
}

TEST_P(TestBackendTest, SlowAndCutOffAnswers) {
  TestBackend backend(GetParam());
  backend.route("GET", "/slow", CannedResponse{.body = std::string(800, 'x'), .bytesPerSecond = 4000});
  backend.route("GET", "/cut",
                CannedResponse{.body = std::string(1000, 'x'), .failure = CannedResponse::Failure::CutOff});

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(800u, call(backend, "GET", "/slow").body.size());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_LT(call(backend, "GET", "/cut").body.size(), 1000u);
}

TEST_P(TestBackendTest, WebSocketRoutesHandConnectionsToTheTest) {
  TestBackend backend(GetParam());
  backend.webSocketRoute("/push");
  auto session = sessionFor(backend);
  Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, "/push?capabilities=ack-n",
                                 Poco::Net::HTTPMessage::HTTP_1_1);
  Poco::Net::HTTPResponse response;
  Poco::Net::WebSocket client(*session, request, response);
  auto peer = backend.acceptWebSocket();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->request().query, "capabilities=ack-n");

  client.sendFrame("hello", 5, Poco::Net::WebSocket::FRAME_BINARY);
  const auto frame = peer->receive();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->opcode, WebSocketFrame::Binary);
  EXPECT_EQ(frame->payload, "hello");

  peer->send("back");
  char buffer[16];
  int flags = 0;
  EXPECT_EQ(client.receiveFrame(buffer, sizeof buffer, flags), 4);
  EXPECT_EQ(std::string(buffer, 4), "back");
  peer.reset();
  EXPECT_EQ(backend.acceptWebSocket(std::chrono::milliseconds(10)), nullptr);
  // A plain GET of the path is no upgrade.
  EXPECT_EQ(call(backend, "GET", "/push").status, 400);
}

INSTANTIATE_TEST_SUITE_P(Schemes, TestBackendTest,
                         testing::Values(TestBackend::Scheme::Http, TestBackend::Scheme::Https));

}  // namespace
}  // namespace tavrel::test_support
