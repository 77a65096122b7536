#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "communication_service/zarn_utils/network/authenticated_web_socket_manager.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/network/web_socket.h"
#include "communication_service/zarn_utils/network/web_socket_manager.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/memory_transport.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "communication_service/zarn_utils/threading/thread.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "platform/reachability/reachability.h"
#include "tests/support/temporary_root.h"
#include "tests/support/test_backend.h"

namespace zarn {
namespace {

using tavrel::test_support::CannedResponse;
using tavrel::test_support::RecordedRequest;
using tavrel::test_support::TestBackend;
using tavrel::test_support::WebSocketFrame;
using testing::FakeTimeProvider;
using testing::MemoryTransport;
using testing::RecordingLoggerRoot;

using testing::kSecond;

class TransportRecorder : public ITransportListener {
public:
  void OnDataReceived() override { ++received; }
  void OnClosed() override { ++closed; }
  int received = 0;
  int closed = 0;
};

struct ClientFrame {
  int opcode = -1;
  bool masked = false;
  int lengthCode = 0;
  std::string key;
  std::string payload;
};

// Takes the first frame off `bytes`, as a server reads it.
std::optional<ClientFrame> TakeFrame(std::string& bytes) {
  if (bytes.size() < 2) return std::nullopt;
  ClientFrame frame;
  frame.opcode = static_cast<std::uint8_t>(bytes[0]) & 0x0F;
  frame.masked = (static_cast<std::uint8_t>(bytes[1]) & 0x80) != 0;
  frame.lengthCode = static_cast<std::uint8_t>(bytes[1]) & 0x7F;
  std::size_t offset = 2;
  std::uint64_t length = static_cast<std::uint64_t>(frame.lengthCode);
  const std::size_t extra = frame.lengthCode == 126 ? 2 : frame.lengthCode == 127 ? 8 : 0;
  if (extra != 0) {
    length = 0;
    for (std::size_t index = 0; index < extra; ++index)
      length = (length << 8) | static_cast<std::uint8_t>(bytes[2 + index]);
    offset += extra;
  }
  if (frame.masked) {
    frame.key = bytes.substr(offset, 4);
    offset += 4;
  }
  frame.payload = bytes.substr(offset, length);
  for (std::size_t index = 0; frame.masked && index < frame.payload.size(); ++index) {
    frame.payload[index] = static_cast<char>(frame.payload[index] ^ frame.key[index % 4]);
  }
  bytes.erase(0, offset + length);
  return frame;
}

std::string ServerFrame(int firstByte, const std::string& payload) {
  std::string frame(1, static_cast<char>(firstByte));
  frame += static_cast<char>(payload.size());
  return frame + payload;
}

std::string StatusBytes(std::uint16_t code) {
  return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
}

class WebSocketFrameTest : public ::testing::Test {
protected:
  std::shared_ptr<WebSocket> Open() {
    inner = std::make_shared<MemoryTransport>(root);
    auto webSocket = WebSocket::Create(root, inner, &scheduler, TimeInterval(30 * kSecond), true);
    webSocket->SetListener(recorder);
    return webSocket;
  }
  std::vector<ClientFrame> SentFrames() {
    std::vector<ClientFrame> frames;
    while (auto frame = TakeFrame(inner->sent)) frames.push_back(*frame);
    return frames;
  }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  FakeTimeProvider clock;
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &clock};
  std::shared_ptr<MemoryTransport> inner;
  std::shared_ptr<TransportRecorder> recorder = std::make_shared<TransportRecorder>();
};

TEST_F(WebSocketFrameTest, SendsEachPayloadAsOneMaskedFinalBinaryFrameInTheShortestLengthForm) {
  auto webSocket = Open();
  const struct {
    std::size_t length;
    int lengthCode;
  } cases[] = {{0, 0}, {125, 125}, {126, 126}, {65535, 126}, {65536, 127}};
  std::vector<std::string> keys;
  for (const auto& entry : cases) {
    const std::string payload(entry.length, 'p');
    EXPECT_EQ(webSocket->Send(payload), entry.length);
    ASSERT_EQ(static_cast<std::uint8_t>(inner->sent[0]), 0x82) << entry.length;
    const auto frame = TakeFrame(inner->sent);
    ASSERT_TRUE(frame.has_value());
    EXPECT_TRUE(frame->masked);
    EXPECT_EQ(frame->lengthCode, entry.lengthCode) << entry.length;
    EXPECT_EQ(frame->payload, payload);
    keys.push_back(frame->key);
  }
  EXPECT_TRUE(inner->sent.empty());
  // A fresh key per frame.
  EXPECT_NE(keys[1], keys[2]);
  EXPECT_NE(keys[2], keys[3]);
}

TEST_F(WebSocketFrameTest, DeliversWholeMessagesAndAnswersPings) {
  auto webSocket = Open();
  // A text frame and its continuation in one delivery: one notification, after the last frame.
  inner->Deliver(ServerFrame(0x01, "hel") + ServerFrame(0x80, "lo"));
  EXPECT_EQ(recorder->received, 1);
  std::string message;
  ASSERT_TRUE(webSocket->ReadData(message, 5));
  EXPECT_EQ(message, "hello");

  // A frame that arrives in pieces waits for its last byte.
  const std::string whole = ServerFrame(0x82, "abcdef");
  inner->Deliver(whole.substr(0, 4));
  EXPECT_EQ(webSocket->GetDataSize(), 0u);
  inner->Deliver(whole.substr(4));
  EXPECT_EQ(webSocket->GetDataSize(), 6u);
  EXPECT_EQ(recorder->received, 2);

  inner->Deliver(ServerFrame(0x89, "12345"));
  const auto frames = SentFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].opcode, WebSocket::PONG);
  EXPECT_EQ(frames[0].payload, "12345");
  EXPECT_EQ(recorder->received, 2);
}

TEST_F(WebSocketFrameTest, ProtocolViolationsAndOversizedFramesCloseTheConnection) {
  const struct {
    std::string name;
    std::string bytes;
    std::uint16_t status;
  } cases[] = {
      {"masked frame from the server", std::string("\x82\x81", 2) + "abcd" + "x", WebSocket::PROTOCOL_ERROR},
      {"unknown opcode", ServerFrame(0x83, "x"), WebSocket::UNSUPPORTED_DATA},
      {"frame above the maximum", std::string("\x82\x7F\x00\x00\x01\x00\x00\x00\x00\x00", 10),
       WebSocket::MESSAGE_TOO_BIG},
      {"length with the top bit set", std::string("\x82\x7F\x80\x00\x00\x00\x00\x00\x00\x01", 10),
       WebSocket::PROTOCOL_ERROR},
  };
  for (const auto& entry : cases) {
    recorder = std::make_shared<TransportRecorder>();
    auto webSocket = Open();
    inner->Deliver(entry.bytes);
    const auto frames = SentFrames();
    ASSERT_EQ(frames.size(), 1u) << entry.name;
    EXPECT_EQ(frames[0].opcode, WebSocket::CLOSE) << entry.name;
    EXPECT_EQ(frames[0].payload, StatusBytes(entry.status)) << entry.name;
    EXPECT_TRUE(inner->closed) << entry.name;
    EXPECT_EQ(recorder->closed, 1) << entry.name;
    EXPECT_EQ(webSocket->GetDataSize(), 0u) << entry.name;
    EXPECT_FALSE(webSocket->IsOpen()) << entry.name;
  }
}

TEST_F(WebSocketFrameTest, ACloseFrameIsAnsweredWithItsStatusCode) {
  const struct {
    std::string body;
    std::uint16_t answer;
  } cases[] = {
      {StatusBytes(1000), 1000},
      {StatusBytes(4000) + "going away for maintenance", 4000},
      {"", 1000},
  };
  for (const auto& entry : cases) {
    auto webSocket = Open();
    // Data before the close still reaches the listener first.
    inner->Deliver(ServerFrame(0x82, "last") + ServerFrame(0x88, entry.body));
    const auto frames = SentFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload, StatusBytes(entry.answer));
    EXPECT_TRUE(inner->closed);
    EXPECT_EQ(webSocket->GetDataSize(), 4u);
  }
}

TEST_F(WebSocketFrameTest, AnEmptyPongGoesOutAfterEachHeartbeatIntervalWithoutTraffic) {
  auto webSocket = Open();
  clock.Advance(29 * kSecond);
  manager.ProcessData();
  inner->Deliver(ServerFrame(0x82, "x"));
  clock.Advance(29 * kSecond);
  manager.ProcessData();
  EXPECT_TRUE(inner->sent.empty());
  clock.Advance(2 * kSecond);
  manager.ProcessData();
  const auto frames = SentFrames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].opcode, WebSocket::PONG);
  EXPECT_TRUE(frames[0].payload.empty());

  webSocket.reset();
  const auto closing = SentFrames();
  ASSERT_EQ(closing.size(), 1u);
  EXPECT_EQ(closing[0].payload, StatusBytes(1000));
  EXPECT_TRUE(inner->closed);
}

class ManagerRecorder : public IWebSocketManagerListener {
public:
  void OnConnectionEstablished(std::shared_ptr<WebSocket> established) override { webSocket = std::move(established); }
  void OnConnectionFailed(const std::string& failedAddress, FailureReason failure) override {
    address = failedAddress;
    reason = failure;
  }
  bool Done() const { return webSocket != nullptr || reason.has_value(); }

  std::shared_ptr<WebSocket> webSocket;
  std::string address;
  std::optional<FailureReason> reason;
};

class WebSocketConnectionTest : public ::testing::Test {
protected:
  WebSocketConnectionTest() { tcp->SetTlsCaFile(TestBackend::caCertificateFile().string()); }

  std::shared_ptr<WebSocketManager> MakeManager() {
    return std::make_shared<WebSocketManager>("Test", root, tcp, &scheduler, info, TimeInterval(30 * kSecond));
  }
  static Url UrlOf(const std::string& text) {
    Url url;
    EXPECT_TRUE(Url::Parse(text, url)) << text;
    return url;
  }
  static std::string WsUrl(const TestBackend& backend, const std::string& path) {
    return std::string(backend.scheme() == TestBackend::Scheme::Https ? "wss" : "ws") +
           "://127.0.0.1:" + std::to_string(backend.port()) + path;
  }
  std::shared_ptr<ManagerRecorder> Connect(const std::string& url, HttpHeaders headers = {}) {
    auto recorder = std::make_shared<ManagerRecorder>();
    manager->Connect(UrlOf(url), recorder, headers);
    EXPECT_TRUE(Pump([&] { return recorder->Done(); })) << url;
    return recorder;
  }
  bool Pump(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    return testing::PumpUntil(processors, done, timeout);
  }
  bool Logged(const std::string& text) const { return root->Logged(text); }

  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  DataProcessorManager processors;
  Scheduler scheduler{&processors, &TimeProvider::GetInstance()};
  std::shared_ptr<TcpSocketManager> tcp = std::make_shared<TcpSocketManager>("Test", root, &processors, &scheduler);
  ApplicationInfo info{"ZARNTavrelCommunicationService", "1.0", {}};
  std::shared_ptr<WebSocketManager> manager = MakeManager();
};

class WebSocketSchemeTest : public WebSocketConnectionTest,
                            public ::testing::WithParamInterface<TestBackend::Scheme> {};

TEST_P(WebSocketSchemeTest, HandshakeCarriesItsHeadersAndTheConnectionCarriesFramesBothWays) {
  TestBackend backend(GetParam());
  backend.webSocketRoute("/clients/1/users/2/push");
  HttpHeaders extra;
  extra.add("X-Extra", "one");
  auto recorder = Connect(WsUrl(backend, "/clients/1/users/2/push?capabilities=ack-n"), extra);
  ASSERT_NE(recorder->webSocket, nullptr);
  auto peer = backend.acceptWebSocket();
  ASSERT_NE(peer, nullptr);

  const RecordedRequest& request = peer->request();
  EXPECT_EQ(request.uri, "/clients/1/users/2/push?capabilities=ack-n");
  EXPECT_EQ(request.header("Host"), "127.0.0.1:" + std::to_string(backend.port()));
  EXPECT_EQ(request.header("Upgrade"), "websocket");
  EXPECT_EQ(request.header("Connection"), "Upgrade");
  EXPECT_EQ(request.header("Sec-WebSocket-Key").value_or("").size(), 24u);
  EXPECT_EQ(request.header("Origin"), "http://127.0.0.1");
  EXPECT_EQ(request.header("Sec-WebSocket-Version"), "13");
  EXPECT_EQ(request.header("User-Agent"), "ZARNTavrelCommunicationService/1.0 (MacOSX_64bit)");
  EXPECT_EQ(request.header("X-Extra"), "one");

  auto listener = std::make_shared<TransportRecorder>();
  recorder->webSocket->SetListener(listener);
  recorder->webSocket->Send("hello");
  processors.ProcessData();
  auto frame = peer->receive();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->opcode, WebSocketFrame::Binary);
  EXPECT_EQ(frame->payload, "hello");

  peer->send("world");
  ASSERT_TRUE(Pump([&] { return recorder->webSocket->GetDataSize() == 5; }));
  EXPECT_EQ(listener->received, 1);
  peer->send("abc", WebSocketFrame::Ping);
  Pump([] { return false; }, std::chrono::milliseconds(50));
  frame = peer->receive();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->opcode, WebSocketFrame::Pong);
  EXPECT_EQ(frame->payload, "abc");

  recorder->webSocket->Close();
  frame = peer->receive();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->opcode, WebSocketFrame::Close);
  EXPECT_EQ(frame->payload, StatusBytes(1000));
  EXPECT_EQ(listener->closed, 1);
}

INSTANTIATE_TEST_SUITE_P(Schemes, WebSocketSchemeTest,
                         ::testing::Values(TestBackend::Scheme::Http, TestBackend::Scheme::Https));

TEST_F(WebSocketConnectionTest, FailedHandshakesReportWhyTheyFailed) {
  TestBackend backend;
  backend.route("GET", "/unauthorized", CannedResponse{.status = 401});
  backend.route("GET", "/forbidden", CannedResponse{.status = 403});
  backend.route("GET", "/forged",
                CannedResponse{.status = 101,
                               .headers = {{"Upgrade", "websocket"},
                                           {"Connection", "Upgrade"},
                                           {"Sec-WebSocket-Accept", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="}}});
  const struct {
    std::string url;
    IWebSocketManagerListener::FailureReason reason;
  } cases[] = {
      {WsUrl(backend, "/unauthorized"), IWebSocketManagerListener::UNAUTHORIZED},
      {WsUrl(backend, "/forbidden"), IWebSocketManagerListener::HANDSHAKE_FAILED},
      {WsUrl(backend, "/forged"), IWebSocketManagerListener::HANDSHAKE_FAILED},
      {"ws://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/push",
       IWebSocketManagerListener::CONNECTION_FAILED},
  };
  for (const auto& entry : cases) {
    auto recorder = Connect(entry.url);
    EXPECT_EQ(recorder->webSocket, nullptr) << entry.url;
    EXPECT_EQ(recorder->reason, entry.reason) << entry.url;
    EXPECT_EQ(recorder->address, "127.0.0.1") << entry.url;
  }
  EXPECT_TRUE(Logged("Wrong accept key received during handshake"));
  EXPECT_TRUE(Logged("Wrong response code: 403"));

  backend.route("GET", "/silent", CannedResponse{.status = 101, .delay = std::chrono::seconds(10)});
  manager->SetHandshakeTimeout(TimeInterval(100 * 1000));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Connect(WsUrl(backend, "/silent"))->reason, IWebSocketManagerListener::HANDSHAKE_FAILED);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

TEST_F(WebSocketConnectionTest, ExtraHeadersThatWouldBreakTheHandshakeAreRefused) {
  TestBackend backend;
  backend.webSocketRoute("/push");
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"X-Session", "1\r\nX-Injected: yes"}, {"X-Bad: name", "1"}, {"X\nName", "1"}}) {
    HttpHeaders headers;
    headers.add(name, value);
    auto recorder = Connect(WsUrl(backend, "/push"), headers);
    EXPECT_EQ(recorder->reason, IWebSocketManagerListener::HANDSHAKE_FAILED);
  }
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(WebSocketConnectionTest, RedirectsStayOnTheSameHostNeverLoseTlsAndAreBounded) {
  TestBackend backend;
  backend.webSocketRoute("/push");
  backend.route("GET", "/moved", CannedResponse{.status = 302, .headers = {{"Location", WsUrl(backend, "/push")}}});
  HttpHeaders credentials;
  credentials.add("Authorization", "Bearer token");
  auto followed = Connect(WsUrl(backend, "/moved"), credentials);
  ASSERT_NE(followed->webSocket, nullptr);
  auto peer = backend.acceptWebSocket();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer token");
  // Each handshake has a key of its own.
  EXPECT_NE(backend.requests("/moved")[0].header("Sec-WebSocket-Key"), peer->request().header("Sec-WebSocket-Key"));

  backend.route(
      "GET", "/elsewhere",
      CannedResponse{.status = 302,
                     .headers = {{"Location", "ws://localhost:" + std::to_string(backend.port()) + "/push"}}});
  backend.route("GET", "/loop", CannedResponse{.status = 302, .headers = {{"Location", WsUrl(backend, "/loop")}}});
  backend.clearRequests();
  EXPECT_EQ(Connect(WsUrl(backend, "/elsewhere"), credentials)->reason, IWebSocketManagerListener::HANDSHAKE_FAILED);
  EXPECT_EQ(Connect(WsUrl(backend, "/loop"))->reason, IWebSocketManagerListener::HANDSHAKE_FAILED);
  EXPECT_TRUE(backend.requests("/push").empty());
  EXPECT_EQ(backend.requests("/loop").size(), static_cast<std::size_t>(1 + WebSocketManager::MAX_REDIRECTS));

  TestBackend secure(TestBackend::Scheme::Https);
  secure.route("GET", "/downgrade", CannedResponse{.status = 302, .headers = {{"Location", WsUrl(backend, "/push")}}});
  backend.clearRequests();
  EXPECT_EQ(Connect(WsUrl(secure, "/downgrade"), credentials)->reason, IWebSocketManagerListener::HANDSHAKE_FAILED);
  EXPECT_EQ(backend.requestCount(), 0u);
  EXPECT_TRUE(Logged("Refused to follow a redirect"));
}

TEST_F(WebSocketConnectionTest, AFrameAnnouncingMoreThanTheMaximumClosesTheConnection) {
  TestBackend backend;
  backend.webSocketRoute("/push");
  auto recorder = Connect(WsUrl(backend, "/push"));
  ASSERT_NE(recorder->webSocket, nullptr);
  auto listener = std::make_shared<TransportRecorder>();
  recorder->webSocket->SetListener(listener);
  auto peer = backend.acceptWebSocket();
  ASSERT_NE(peer, nullptr);
  peer->sendRaw(std::string("\x82\x7F\x00\x00\x00\x02\x00\x00\x00\x00", 10) + "first bytes of a huge frame");
  ASSERT_TRUE(Pump([&] { return listener->closed == 1; }));
  const auto frame = peer->receive();
  ASSERT_TRUE(frame.has_value());
  EXPECT_EQ(frame->opcode, WebSocketFrame::Close);
  EXPECT_EQ(frame->payload, StatusBytes(WebSocket::MESSAGE_TOO_BIG));
}

class ConnectorRecorder : public IConnectorListener {
public:
  void OnConnectionEstablished(std::shared_ptr<ITransport> established) override { transport = std::move(established); }
  void OnConnectionFailed() override { ++failures; }
  std::shared_ptr<ITransport> transport;
  int failures = 0;
};

class AuthenticatedWebSocketTest : public WebSocketConnectionTest {
protected:
  void SetUp() override {
    tavrel::test_support::writeTextFile(routes_.path() / "route",
                                        "Iface\tDestination\tGateway\tFlags\neth0\t00000000\t010200C0\t0003\n");
    ::setenv(tavrel::platform::reachability::routeTableVariable, (routes_.path() / "route").c_str(), 1);
    backend.webSocketRoute("/push");
    backend.route("GET", "/token", [this](const RecordedRequest&) {
      const int number = ++tokensIssued;
      return CannedResponse{.status = 200,
                            .body = R"({"session_id":"77","access_token":"access-)" + std::to_string(number) +
                                    R"(","refresh_token":"refresh","expires_in":100})",
                            .delay = tokenDelay};
    });
  }
  void TearDown() override { ::unsetenv(tavrel::platform::reachability::routeTableVariable); }

  void SignIn() {
    client->SignInWithPassword("me", "pw", AuthScopes(), nullptr);
    ASSERT_TRUE(Pump([&] { return client->HasAccessToken(); }));
  }
  std::shared_ptr<ManagerRecorder> ConnectAuthenticated(const std::string& path) {
    auto recorder = std::make_shared<ManagerRecorder>();
    authenticated->Connect(UrlOf(WsUrl(backend, path)), recorder, HttpHeaders());
    EXPECT_TRUE(Pump([&] {
      clock.Advance(kSecond / 10);
      return recorder->Done();
    }));
    return recorder;
  }

  tavrel::test_support::TemporaryFolder routes_;
  TestBackend backend;
  std::atomic<int> tokensIssued{0};
  std::chrono::milliseconds tokenDelay{0};
  FakeTimeProvider clock{TimeProvider::GetInstance().GetTime().GetMicroseconds()};
  Scheduler clockScheduler{&processors, &clock};
  threading::DefaultThreadFactory threads;
  std::shared_ptr<Random> random = std::make_shared<Random>();
  std::shared_ptr<ThreadedHttpClient> http = std::make_shared<ThreadedHttpClient>(
      threads, root, &processors, info, HttpClientConfiguration(), random, std::nullopt);
  std::shared_ptr<AuthenticatedHttpClient> client = AuthenticatedHttpClient::Create(
      root, &processors, "client", "secret", http, ServiceEndpoint(false, "127.0.0.1", backend.port()),
      std::make_shared<GenericListenerRegistry>(root), &clockScheduler, random, &clock);
  std::shared_ptr<AuthenticatedWebSocketManager> authenticated =
      AuthenticatedWebSocketManager::Create(root, manager, &clockScheduler, client);
};

TEST_F(AuthenticatedWebSocketTest, WithoutASignedInUserTheFailureComesFromTheScheduler) {
  auto recorder = std::make_shared<ManagerRecorder>();
  const Url url = UrlOf(WsUrl(backend, "/push"));
  authenticated->Connect(url, recorder, HttpHeaders());
  EXPECT_FALSE(recorder->Done());
  ASSERT_TRUE(Pump([&] { return recorder->Done(); }));
  EXPECT_EQ(recorder->reason, IWebSocketManagerListener::UNAUTHORIZED);
  EXPECT_EQ(recorder->address, url.ToString());
  EXPECT_EQ(backend.requests("/push").size(), 0u);
}

TEST_F(AuthenticatedWebSocketTest, TheConnectorOpensTheConnectionWithTheBearerTokenAndSession) {
  SignIn();
  WebSocketConnector connector(root, authenticated, UrlOf(WsUrl(backend, "/push")));
  auto recorder = std::make_shared<ConnectorRecorder>();
  connector.Connect(recorder);
  ASSERT_TRUE(Pump([&] { return recorder->transport != nullptr; }));
  auto peer = backend.acceptWebSocket();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer access-1");
  EXPECT_EQ(peer->request().header("X-Session"), "77");
  for (const auto& line : root->lines) EXPECT_EQ(line.message.find("access-1"), std::string::npos) << line.message;
}

TEST_F(AuthenticatedWebSocketTest, AnUnauthorizedAnswerStartsOneTokenRefresh) {
  SignIn();
  backend.route("GET", "/refused", CannedResponse{.status = 401});
  tokenDelay = std::chrono::milliseconds(300);
  EXPECT_EQ(ConnectAuthenticated("/refused")->reason, IWebSocketManagerListener::UNAUTHORIZED);
  ASSERT_TRUE(Pump([&] { return client->IsTokenRequestInProgress(); }));
  // A second refusal while that refresh runs starts none of its own.
  EXPECT_EQ(ConnectAuthenticated("/refused")->reason, IWebSocketManagerListener::UNAUTHORIZED);
  ASSERT_TRUE(Pump([&] { return !client->IsTokenRequestInProgress(); }));
  EXPECT_EQ(tokensIssued, 2);
  EXPECT_EQ(client->GetAccessToken(), "access-2");
}

TEST_F(AuthenticatedWebSocketTest, AnExpiredTokenIsAwaitedWhileItsRefreshRuns) {
  SignIn();
  tokenDelay = std::chrono::milliseconds(300);
  clock.Advance(101 * kSecond);
  ASSERT_TRUE(Pump([&] { return !client->HasAccessToken(); }));
  ASSERT_TRUE(client->IsTokenRequestInProgress());
  auto recorder = ConnectAuthenticated("/push");
  ASSERT_NE(recorder->webSocket, nullptr);
  auto peer = backend.acceptWebSocket();
  ASSERT_NE(peer, nullptr);
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer access-2");
  EXPECT_EQ(tokensIssued, 2);
}

}  // namespace
}  // namespace zarn
