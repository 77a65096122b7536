#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
#include "communication_service/zarn_utils/tests/recording_logger_root.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/network/authenticated_web_socket_manager.h"
#include "peer/zarn_utils/random.h"
#include "peer/zarn_utils/scheduling/scheduler.h"
#include "peer/zarn_utils/threading/thread_factory.h"
#include "tests/support/test_backend.h"

namespace {

using tavrel::test_support::CannedResponse;
using tavrel::test_support::RecordedRequest;
using tavrel::test_support::TestBackend;
using zarn_1_92_2::AuthenticatedHttpClient;
using zarn_1_92_2::AuthScopes;

constexpr std::uint64_t kSecond = 1000 * 1000;

// Every listener of the client in one place, each call recorded as a word.
class Events : public zarn_1_92_2::IAuthInternalListener,
               public zarn_1_92_2::IAuthLostInternalListener,
               public zarn_1_92_2::IAccessTokenChangedInternalListener,
               public zarn_1_92_2::IRefreshAccessTokenInternalListener,
               public zarn_1_92_2::IHttpClient::IResponseListener {
public:
  void OnAuthSuccess() override { log.push_back("auth"); }
  void OnAuthFailureConnectionFailure() override { log.push_back("connection failure"); }
  void OnAuthFailureInvalidCredentials() override { log.push_back("invalid credentials"); }
  void OnAuthFailureAccountNotRegistered(const std::string& token) override {
    log.push_back("not registered " + token);
  }
  void OnAuthFailureUnspecifiedReason() override { log.push_back("unspecified"); }
  void OnAuthLost() override { log.push_back("lost"); }
  void OnAccessTokenChanged(const std::string& token) override { log.push_back("token " + token); }
  void OnRefreshAccessTokenSuccess(const std::string& token) override { log.push_back("refreshed " + token); }
  void OnRefreshAccessTokenFailure(zarn_1_92_2::FailureReason) override { log.push_back("refresh failed"); }
  void OnResponse(const zarn::HttpRequest& request, const zarn::HttpResponse& response) override {
    log.push_back(request.GetResource() + " " + std::to_string(response.GetResponseCode()));
  }
  void OnError(const zarn::HttpRequest& request) override { log.push_back(request.GetResource() + " error"); }

  std::vector<std::string> log;
};

// The inner client as the authenticated client sees it: records the order of hand-over, since
// the worker threads may put requests on the wire in another order.
class HandOverRecorder : public zarn_1_92_2::IHttpClient {
public:
  explicit HandOverRecorder(std::shared_ptr<zarn_1_92_2::IHttpClient> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<zarn_1_92_2::RequestController> SendRequest(
      zarn::HttpRequest& request, std::shared_ptr<IResponseListener> listener,
      std::shared_ptr<zarn_1_92_2::IStringStreamFactory> streamFactory) override {
    const auto n = request.GetParams().find("n");
    if (n != request.GetParams().end()) handedOver.push_back(n->second);
    return inner_->SendRequest(request, std::move(listener), std::move(streamFactory));
  }

  std::vector<std::string> handedOver;

private:
  std::shared_ptr<zarn_1_92_2::IHttpClient> inner_;
};

zarn::QueryParameters Query(const RecordedRequest& request) {
  zarn::QueryParameters parameters;
  zarn::Url::ParseQuery(request.query, parameters);
  parameters.remove("_zarn_request_id");
  return parameters;
}

std::string Param(const RecordedRequest& request, const std::string& name) {
  const auto parameters = Query(request);
  const auto found = parameters.find(name);
  return found == parameters.end() ? "(none)" : found->second;
}

class PeerAuthenticatedHttpClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each token answer carries the next token pair, so that tests tell the answers apart.
    backend.route("GET", "/token", [this](const RecordedRequest&) {
      const int number = ++tokens;
      return CannedResponse{.status = 200,
                            .body = R"({"session_id": "7", "access_token": "access)" + std::to_string(number) +
                                    R"(", "refresh_token": "refresh)" + std::to_string(number) +
                                    R"(", "expires_in": 3600})"};
    });
    backend.route("GET", "/data", [](const RecordedRequest& request) {
      return CannedResponse{.status = 200, .body = request.header("Authorization").value_or("none")};
    });
    zarn_1_92_2::HttpClientConfiguration configuration;
    configuration.SetThreadCount(2);
    http = std::make_shared<zarn_1_92_2::ThreadedHttpClient>(zarn_1_92_2::internals::PeerThreadFactory(), root,
                                                             &manager, application, configuration,
                                                             std::make_shared<zarn::Random>(), std::nullopt);
    handOver = std::make_shared<HandOverRecorder>(http);
    client = AuthenticatedHttpClient::Create(root, &manager, "game", "s3cret", handOver,
                                             zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", backend.port()), registry,
                                             &scheduler, std::make_shared<zarn_1_92_2::Random>(), &clock);
    registry->RegisterListener<zarn_1_92_2::IAuthInternalListener>(events);
    registry->RegisterListener<zarn_1_92_2::IAuthLostInternalListener>(events);
    registry->RegisterListener<zarn_1_92_2::IAccessTokenChangedInternalListener>(events);
    registry->RegisterListener<zarn_1_92_2::IRefreshAccessTokenInternalListener>(events);
  }

  bool Pump(const std::function<bool()>& done) { return zarn::testing::PumpUntil(manager, done); }
  bool PumpFor(std::size_t events) {
    return Pump([&] { return this->events->log.size() >= events; });
  }
  void SignIn() {
    client->SignInAsService(AuthScopes(), nullptr);
    ASSERT_TRUE(PumpFor(events->log.size() + 2));
    ASSERT_EQ(client->GetState(), AuthenticatedHttpClient::AUTHENTICATED);
  }
  void Send(const std::string& path, bool authenticationRequired = true) {
    zarn_1_92_2::HttpRequest request;
    request.SetMethod(zarn_1_92_2::HttpMethod::GET);
    request.SetAuthenticationRequired(authenticationRequired);
    zarn_1_92_2::Url::Parse(backend.url(path), request.GetUrl());
    controllers.push_back(client->SendRequest(request, events, nullptr));
  }

  std::shared_ptr<zarn::testing::RecordingLoggerRoot> root = std::make_shared<zarn::testing::RecordingLoggerRoot>();
  zarn::testing::FakeTimeProvider clock;
  zarn_1_92_2::DataProcessorManager manager;
  zarn_1_92_2::Scheduler scheduler{&manager, &clock};
  const zarn_1_92_2::ApplicationInfo application{"Game", "1.0", {}};
  std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry =
      std::make_shared<zarn_1_92_2::GenericListenerRegistry>(root);
  std::shared_ptr<Events> events = std::make_shared<Events>();
  std::vector<std::shared_ptr<zarn_1_92_2::RequestController>> controllers;
  std::atomic<int> tokens{0};
  TestBackend backend;
  std::shared_ptr<zarn_1_92_2::ThreadedHttpClient> http;
  std::shared_ptr<HandOverRecorder> handOver;
  std::shared_ptr<AuthenticatedHttpClient> client;
};

TEST_F(PeerAuthenticatedHttpClientTest, EveryGrantAsksTheTokenEndpointWithItsParameters) {
  struct Grant {
    std::function<void()> signIn;
    std::vector<std::pair<std::string, std::string>> parameters;
  };
  const AuthScopes two{"read", "write"};
  const std::vector<Grant> grants = {
      {[&] { client->SignInAsService(two, nullptr); }, {{"grant_type", "client_credentials"}, {"scope", "read,write"}}},
      {[&] { client->SignInWithPassword("ann", "pw", AuthScopes(), nullptr); },
       {{"grant_type", "password"}, {"username", "ann"}, {"password", "pw"}, {"scope", "(none)"}}},
      {[&] { client->SignInWithSteamAppTicket("ticket", AuthScopes(), nullptr); },
       {{"grant_type", "steam_ticket"}, {"steam_ticket", "ticket"}}},
      {[&] { client->SignInWithRefreshToken("old", true, two, nullptr); },
       {{"grant_type", "refresh_token"},
        {"refresh_token", "old"},
        {"without_new_session", "(none)"},
        {"scope", "read,write"}}},
      {[&] { client->SignInWithRefreshToken("old", false, AuthScopes(), nullptr); },
       {{"grant_type", "refresh_token"}, {"without_new_session", "1"}, {"session_id", "7"}}},
      {[&] { client->SignInWithServerKey("key", AuthScopes(), nullptr); },
       {{"grant_type", "extended_client_credentials"}, {"server_key", "key"}}},
      {[&] {
         client->SignInWithXboxXboxXstsTokenAndSignature("xsts", "sig", "market", "en-US", AuthScopes(), nullptr);
       },
       {{"grant_type", "xsts_token"}, {"marketplace_id", "market"}, {"locale", "en-US"}}},
      {[&] { client->SignInWithPSNAuthCode("psn", "code", -3, AuthScopes(), nullptr); },
       {{"grant_type", "psn_auth_code"}, {"psn_client_id", "psn"}, {"psn_auth_code", "code"}, {"psn_issuer_id", "-3"}}},
      {[&] { client->AnonymousSignIn(AuthScopes(), nullptr); }, {{"grant_type", "anonymous"}}},
  };
  for (std::size_t index = 0; index < grants.size(); ++index) {
    grants[index].signIn();
    EXPECT_THROW(grants[index].signIn(), zarn_1_92_2::InvalidStateError);  // "Token request in progress"
    ASSERT_TRUE(PumpFor(events->log.size() + 2)) << index;
    ASSERT_EQ(events->log[events->log.size() - 2], "auth") << index;
    EXPECT_THROW(grants[index].signIn(), zarn_1_92_2::InvalidStateError);  // "Already signed in"
    const RecordedRequest sent = backend.requests("/token").back();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.header("Accept"), "application/json");
    EXPECT_EQ(Param(sent, "client_id"), "game");
    EXPECT_EQ(Param(sent, "client_secret"), "s3cret");
    for (const auto& [name, value] : grants[index].parameters) EXPECT_EQ(Param(sent, name), value) << index << name;
    if (index == 6) {
      EXPECT_EQ(sent.header("Authorization"), "xsts");
      EXPECT_EQ(sent.header("Signature"), "sig");
    }
    client->SignOut();
  }
  for (const auto& line : root->lines) {
    EXPECT_EQ(line.message.find("s3cret"), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("access1"), std::string::npos) << line.message;
  }
}

TEST_F(PeerAuthenticatedHttpClientTest, FailedSignInsReachTheListenersByCause) {
  backend.route("GET", "/token",
                std::vector<CannedResponse>{
                    {.status = 200, .body = R"({"session_id": "7", "access_token": "a", "expires_in": 1})"},
                    {.status = 400},
                    {.status = 404, .body = R"({"steam_registration_token": "register-me"})"},
                    {.status = 404, .body = "{}"},
                    {.status = 409},
                });
  client->SignInAsService(AuthScopes(), nullptr);  // no refresh token in the answer
  ASSERT_TRUE(PumpFor(1));
  client->SignInWithPassword("ann", "wrong", AuthScopes(), nullptr);
  ASSERT_TRUE(PumpFor(2));
  client->SignInWithSteamAppTicket("ticket", AuthScopes(), nullptr);
  ASSERT_TRUE(PumpFor(3));
  client->SignInWithPSNAuthCode("psn", "code", 1, AuthScopes(), nullptr);
  ASSERT_TRUE(PumpFor(4));
  client->AnonymousSignIn(AuthScopes(), nullptr);
  ASSERT_TRUE(PumpFor(5));
  EXPECT_EQ(events->log, (std::vector<std::string>{"unspecified", "invalid credentials", "not registered register-me",
                                                   "invalid credentials", "unspecified"}));
  EXPECT_EQ(client->GetState(), AuthenticatedHttpClient::NOT_AUTHENTICATED);
  EXPECT_THROW(client->SignOut(), zarn_1_92_2::InvalidStateError);

  auto unreachable = AuthenticatedHttpClient::Create(
      root, &manager, "game", "s3cret", http,
      zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", zarn::testing::UnusedLoopbackPort()), registry, &scheduler,
      std::make_shared<zarn_1_92_2::Random>(), &clock);
  unreachable->AnonymousSignIn(AuthScopes(), nullptr);
  ASSERT_TRUE(PumpFor(6));
  EXPECT_EQ(events->log.back(), "connection failure");
}

TEST_F(PeerAuthenticatedHttpClientTest, RequestsCarryTheBearerTokenAndSessionOrFailWithoutSignIn) {
  Send("/data");
  EXPECT_TRUE(events->log.empty());  // never from within SendRequest
  Send("/data", false);
  ASSERT_TRUE(PumpFor(2));
  EXPECT_EQ(events->log[0], "/data error");
  EXPECT_EQ(events->log[1], "/data 200");
  EXPECT_EQ(backend.requests("/data").size(), 1u);
  EXPECT_FALSE(backend.requests("/data")[0].header("Authorization").has_value());

  SignIn();
  Send("/data");
  ASSERT_TRUE(PumpFor(5));
  const RecordedRequest sent = backend.requests("/data").back();
  EXPECT_EQ(sent.header("Authorization"), "Bearer access1");
  EXPECT_EQ(sent.header("X-Session"), "7");
}

TEST_F(PeerAuthenticatedHttpClientTest, TokenIsRefreshedBeforeItExpiresWhileRequestsWaitInOrder) {
  SignIn();
  const std::uint64_t lifetime = 3600 * kSecond;
  const std::uint64_t offset = client->GetRefreshTime().GetMicroseconds() - clock.GetTime().GetMicroseconds();
  EXPECT_GE(offset, lifetime * 8 / 10 - 1);
  EXPECT_LE(offset, lifetime * 9 / 10);

  backend.route("GET", "/token",
                CannedResponse{.status = 200,
                               .body = R"({"session_id": "8", "access_token": "access2",
                                                           "refresh_token": "refresh2", "expires_in": 3600})",
                               .delay = std::chrono::milliseconds(200)});
  clock.Advance(offset);
  manager.ProcessData();
  EXPECT_EQ(client->GetState(), AuthenticatedHttpClient::AUTHENTICATED);  // due only once it has passed
  clock.Advance(1);
  manager.ProcessData();
  EXPECT_EQ(client->GetState(), AuthenticatedHttpClient::ACCESS_TOKEN_INVALID);
  EXPECT_TRUE(client->IsRefreshAccessTokenRequestInProgress());
  for (const std::string path : {"/data?n=1", "/data?n=2", "/data?n=3"}) Send(path);
  ASSERT_TRUE(PumpFor(events->log.size() + 5));
  const RecordedRequest refresh = backend.requests("/token").back();
  EXPECT_EQ(Param(refresh, "grant_type"), "refresh_token");
  EXPECT_EQ(Param(refresh, "refresh_token"), "refresh1");
  EXPECT_EQ(Param(refresh, "session_id"), "7");
  const auto data = backend.requests("/data");
  ASSERT_EQ(data.size(), 3u);
  EXPECT_EQ(handOver->handedOver, (std::vector<std::string>{"1", "2", "3"}));  // in the order they waited
  for (std::size_t index = 0; index < 3; ++index) {
    EXPECT_EQ(data[index].header("Authorization"), "Bearer access2");
    EXPECT_EQ(data[index].header("X-Session"), "8");
  }
}

TEST_F(PeerAuthenticatedHttpClientTest, RefusedRequestGoesOutAgainWithTheNewTokenAFewTimesAtMost) {
  backend.route("GET", "/strict", [](const RecordedRequest& request) {
    return CannedResponse{.status = request.header("Authorization") == "Bearer access2" ? 200 : 401};
  });
  backend.route("GET", "/never", CannedResponse{.status = 401});
  SignIn();
  Send("/strict");
  ASSERT_TRUE(Pump([&] { return !events->log.empty() && events->log.back() == "/strict 200"; }));
  EXPECT_EQ(backend.requests("/strict").size(), 2u);
  EXPECT_EQ(events->log,
            (std::vector<std::string>{"auth", "token access1", "token access2", "refreshed access2", "/strict 200"}));

  Send("/never");
  ASSERT_TRUE(Pump([&] { return events->log.back() == "/never 401"; }));
  EXPECT_EQ(backend.requests("/never").size(), 1u + AuthenticatedHttpClient::MAX_UNAUTHORIZED_RESENDS);
  EXPECT_EQ(backend.requests("/token").size(), 2u + AuthenticatedHttpClient::MAX_UNAUTHORIZED_RESENDS);
}

TEST_F(PeerAuthenticatedHttpClientTest, FailedRefreshLosesTheAuthenticationAndWaitingRequestsWaitForTheNextSignIn) {
  SignIn();
  backend.route("GET", "/token", std::vector<CannedResponse>{{.status = 400}, {.status = 200, .body = R"({
      "session_id": "9", "access_token": "access3", "refresh_token": "refresh3", "expires_in": 3600})"}});
  backend.route("GET", "/never", CannedResponse{.status = 401});
  Send("/never");
  ASSERT_TRUE(PumpFor(4));
  EXPECT_EQ(events->log[2], "lost");
  EXPECT_EQ(events->log[3], "refresh failed");
  EXPECT_EQ(client->GetState(), AuthenticatedHttpClient::NOT_AUTHENTICATED);
  EXPECT_TRUE(client->GetRefreshToken().empty());
  EXPECT_THROW(client->RefreshAccessToken(zarn_1_92_2::SuperMap<>(), nullptr), zarn_1_92_2::InvalidStateError);

  client->SignInWithPassword("ann", "pw", AuthScopes(), nullptr);
  ASSERT_TRUE(Pump([&] { return events->log.back() == "/never 401"; }));
  EXPECT_EQ(backend.requests("/never").back().header("Authorization"), "Bearer access3");
}

// A sign-out while a refresh is in flight: the refresh's listeners hear that it failed, the
// late answer is dropped, and a new sign-in may start at once.
TEST_F(PeerAuthenticatedHttpClientTest, SignOutDuringARefreshLeavesTheClientFreeToSignInAgain) {
  SignIn();
  backend.route("GET", "/token",
                std::vector<CannedResponse>{{.status = 200,
                                             .body = R"({"session_id": "8", "access_token": "late",
                                                        "refresh_token": "late", "expires_in": 3600})",
                                             .delay = std::chrono::milliseconds(300)},
                                            {.status = 200, .body = R"({"session_id": "9", "access_token": "fresh",
                                                        "refresh_token": "fresh", "expires_in": 3600})"}});
  auto refreshListener = std::make_shared<Events>();
  client->RefreshAccessToken(zarn_1_92_2::SuperMap<>(), refreshListener);
  ASSERT_TRUE(backend.waitForRequests(2, std::chrono::seconds(5)));
  client->SignOut();
  EXPECT_EQ(refreshListener->log, (std::vector<std::string>{"refresh failed"}));
  EXPECT_FALSE(client->IsTokenRequestInProgress());
  client->SignInWithPassword("bob", "pw", AuthScopes(), nullptr);
  ASSERT_TRUE(Pump([&] { return client->GetAccessToken() == "fresh" && root->Logged("Parent client gone"); }));
  EXPECT_EQ(refreshListener->log.size(), 1u);
  EXPECT_EQ(client->GetSessionID().GetValue(), 9u);
}

TEST_F(PeerAuthenticatedHttpClientTest, WaitingRequestsAreBoundedAndACancelledOneIsNeverSent) {
  SignIn();
  backend.route("GET", "/token", CannedResponse{.status = 200, .delay = std::chrono::milliseconds(500)});
  client->RefreshAccessToken(zarn_1_92_2::SuperMap<>(), nullptr);
  clock.Advance(3600 * kSecond);
  manager.ProcessData();
  ASSERT_EQ(client->GetState(), AuthenticatedHttpClient::ACCESS_TOKEN_INVALID);
  for (std::size_t index = 0; index <= AuthenticatedHttpClient::MAX_SCHEDULED_REQUESTS; ++index) Send("/data");
  controllers.front()->Cancel();
  controllers.front()->Cancel();
  EXPECT_EQ(events->log.size(), 2u);  // errors come at the next pass
  manager.ProcessData();
  EXPECT_EQ(events->log, (std::vector<std::string>{"auth", "token access1", "/data error", "/data error"}));
}

class WebSocketEvents : public zarn_1_92_2::IWebSocketManagerListener {
public:
  void OnConnectionEstablished(std::shared_ptr<zarn_1_92_2::WebSocket> webSocket) override {
    webSockets.push_back(std::move(webSocket));
    log.push_back("established");
  }
  void OnConnectionFailed(const std::string& address, FailureReason reason) override {
    log.push_back("failed " + address + " " + std::to_string(reason));
  }

  std::vector<std::shared_ptr<zarn_1_92_2::WebSocket>> webSockets;
  std::vector<std::string> log;
};

class PeerAuthenticatedWebSocketTest : public PeerAuthenticatedHttpClientTest {
protected:
  void SetUp() override {
    PeerAuthenticatedHttpClientTest::SetUp();
    backend.webSocketRoute("/push");
    backend.route("GET", "/refusing", CannedResponse{.status = 401});
    manager_ = zarn_1_92_2::AuthenticatedWebSocketManager::Create(root, plain, &scheduler, client);
  }
  zarn_1_92_2::Url Url(const std::string& path) {
    zarn_1_92_2::Url url;
    zarn_1_92_2::Url::Parse("ws://127.0.0.1:" + std::to_string(backend.port()) + path, url);
    return url;
  }
  void Connect(const std::string& path) {
    zarn_1_92_2::HttpHeaders headers;
    headers.add("X-Game", "1");
    manager_->Connect(Url(path), listener, headers);
  }

  std::shared_ptr<zarn_1_92_2::TcpSocketManager> sockets =
      std::make_shared<zarn_1_92_2::TcpSocketManager>("TcpSocketWebSocketManager", root, &manager, &scheduler);
  std::shared_ptr<zarn_1_92_2::WebSocketManager> plain = std::make_shared<zarn_1_92_2::WebSocketManager>(
      "BrokerConnection", root, sockets, &scheduler, application, zarn_1_92_2::TimeInterval(30 * kSecond));
  std::shared_ptr<zarn_1_92_2::AuthenticatedWebSocketManager> manager_;
  std::shared_ptr<WebSocketEvents> listener = std::make_shared<WebSocketEvents>();
};

TEST_F(PeerAuthenticatedWebSocketTest, SignedOutConnectFailsAtTheNextPassWithoutAnyRequest) {
  Connect("/push");
  EXPECT_TRUE(listener->log.empty());
  manager.ProcessData();
  EXPECT_EQ(listener->log, (std::vector<std::string>{"failed " + Url("/push").ToString() + " 1"}));
  EXPECT_EQ(backend.requestCount(), 0u);
}

TEST_F(PeerAuthenticatedWebSocketTest, HandshakeCarriesTheTokenAndARefusalRenewsItForTheNextAttempt) {
  SignIn();
  Connect("/push");
  std::unique_ptr<tavrel::test_support::WebSocketPeer> peer;
  ASSERT_TRUE(Pump([&] { return (peer = backend.acceptWebSocket(std::chrono::milliseconds(1))) != nullptr; }));
  ASSERT_TRUE(Pump([&] { return !listener->log.empty(); }));
  EXPECT_EQ(listener->log.back(), "established");
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer access1");
  EXPECT_EQ(peer->request().header("X-Session"), "7");
  EXPECT_EQ(peer->request().header("X-Game"), "1");

  Connect("/refusing");
  ASSERT_TRUE(Pump([&] { return listener->log.size() == 2 && client->GetRefreshToken() == "refresh2"; }));
  EXPECT_EQ(listener->log.back(), "failed 127.0.0.1 1");
  Connect("/push");
  ASSERT_TRUE(Pump([&] { return (peer = backend.acceptWebSocket(std::chrono::milliseconds(1))) != nullptr; }));
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer access2");
  for (const auto& line : root->lines) EXPECT_EQ(line.message.find("access2"), std::string::npos) << line.message;
}

TEST_F(PeerAuthenticatedWebSocketTest, ConnectWaitsForATokenRequestInFlightAndUsesItsToken) {
  SignIn();
  backend.route("GET", "/token",
                CannedResponse{.status = 200,
                               .body = R"({"session_id": "8", "access_token": "access9",
                                                           "refresh_token": "refresh9", "expires_in": 3600})",
                               .delay = std::chrono::milliseconds(200)});
  clock.Advance(3600 * kSecond);
  manager.ProcessData();  // the refresh is due: the token is dropped and a refresh starts
  ASSERT_FALSE(client->HasAccessToken());
  ASSERT_TRUE(client->IsTokenRequestInProgress());
  Connect("/push");
  ASSERT_TRUE(Pump([&] { return client->HasAccessToken(); }));
  std::unique_ptr<tavrel::test_support::WebSocketPeer> peer;
  clock.Advance(kSecond);  // the second look finds the new token
  ASSERT_TRUE(Pump([&] { return (peer = backend.acceptWebSocket(std::chrono::milliseconds(1))) != nullptr; }));
  EXPECT_EQ(peer->request().header("Authorization"), "Bearer access9");
  EXPECT_EQ(peer->request().header("X-Session"), "8");
}

}  // namespace
