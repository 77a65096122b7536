#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "communication_service/zarn_utils/network/threaded_http_client.h"
#include "communication_service/zarn_utils/random.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/tests/fake_time_provider.h"
#include "communication_service/zarn_utils/tests/loopback_peer.h"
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
using testing::RecordingLoggerRoot;

constexpr const char* kClientSecret = "SECRET-FROM-SETTINGS";
using testing::kSecond;

class AuthRecorder : public IAuthInternalListener,
                     public IAuthLostInternalListener,
                     public IAccessTokenChangedInternalListener,
                     public IRefreshAccessTokenInternalListener,
                     public IHttpClient::IResponseListener {
public:
  void OnAuthSuccess() override { events.push_back("signed in"); }
  void OnAuthFailureConnectionFailure() override { events.push_back("no connection"); }
  void OnAuthFailureNoLicense() override { events.push_back("no license"); }
  void OnAuthFailureInvalidCredentials() override { events.push_back("invalid credentials"); }
  void OnAuthFailureAccountNotRegistered(const std::string& token) override { events.push_back("register:" + token); }
  void OnAuthFailureUnspecifiedReason(const RetryHint&) override { events.push_back("unspecified"); }
  void OnAuthLost() override { events.push_back("auth lost"); }
  void OnAccessTokenChanged(const std::string& access, const std::string&, const std::string&) override {
    events.push_back("token:" + access);
  }
  void OnRefreshAccessTokenSuccess(const std::string&) override { events.push_back("refreshed"); }
  void OnRefreshAccessTokenFailure(FailureReason) override { events.push_back("refresh failed"); }
  void OnResponse(const HttpRequest& request, const HttpResponse& response) override {
    events.push_back(request.GetResource() + ":" + std::to_string(response.GetResponseCode()));
  }
  void OnError(const HttpRequest& request) override { events.push_back(request.GetResource() + ":error"); }

  std::vector<std::string> events;
};

std::string TokenReply(int number, std::uint32_t expiresIn = 3600) {
  return "{\"session_id\":\"77\",\"access_token\":\"access-" + std::to_string(number) +
         "\",\"refresh_token\":\"refresh-" + std::to_string(number) + "\",\"expires_in\":" + std::to_string(expiresIn) +
         "}";
}

class AuthenticatedHttpClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    routes_ = routesFolder_.path() / "route";
    SetNetwork(true);
    backend.route("GET", "/token", [this](const RecordedRequest&) {
      return CannedResponse{.status = 200, .body = TokenReply(++tokensIssued)};
    });
    client = MakeClient();
  }
  void TearDown() override { ::unsetenv(tavrel::platform::reachability::routeTableVariable); }

  void SetNetwork(bool available) {
    tavrel::test_support::writeTextFile(
        routes_, std::string("Iface\tDestination\tGateway\tFlags\n") +
                     (available ? "eth0\t00000000\t010200C0\t0003\n" : "eth0\t000200C0\t00000000\t0001\n"));
    ::setenv(tavrel::platform::reachability::routeTableVariable, routes_.c_str(), 1);
  }
  std::shared_ptr<AuthenticatedHttpClient> MakeClient() {
    auto made = AuthenticatedHttpClient::Create(root, &manager, "tavrel-client", kClientSecret, inner,
                                                ServiceEndpoint(false, backend.host(), backend.port()), registry,
                                                &scheduler, random, &clock);
    made->AddAccessTokenChangedListener(recorder);
    made->AddRefreshAccessTokenListener(recorder);
    made->AddAuthLostListener(recorder);
    return made;
  }
  bool Pump(const std::function<bool()>& done) { return testing::PumpUntil(manager, done); }
  bool WaitForEvent(const std::string& event) {
    return Pump(
        [&] { return std::find(recorder->events.begin(), recorder->events.end(), event) != recorder->events.end(); });
  }
  void SignIn() {
    client->SignInWithPassword("me@example.com", "pw", AuthScopes{"a"}, recorder);
    ASSERT_TRUE(WaitForEvent("signed in"));
    recorder->events.clear();
  }
  void Get(const std::string& path, bool authenticationRequired = true) {
    HttpRequest request;
    request.SetMethod(HttpMethod::GET);
    request.SetEndpoint(ServiceEndpoint(false, backend.host(), backend.port()));
    request.SetResource(path);
    request.SetAuthenticationRequired(authenticationRequired);
    client->SendRequest(request, recorder, nullptr);
  }
  // The queries a path received, without the request id that every attempt draws anew.
  std::vector<std::string> Queries(const std::string& path) const {
    std::vector<std::string> queries;
    for (const auto& request : backend.requests(path)) {
      std::string query = request.query;
      const std::size_t id = query.find("_zarn_request_id=");
      if (id != std::string::npos) {
        const std::size_t end = query.find('&', id);
        query.erase(id, end == std::string::npos ? std::string::npos : end - id + 1);
      }
      queries.push_back(query);
    }
    return queries;
  }
  bool LogsContain(const std::string& text) const {
    return std::any_of(root->lines.begin(), root->lines.end(),
                       [&](const auto& line) { return line.message.find(text) != std::string::npos; });
  }

  tavrel::test_support::TemporaryFolder routesFolder_;
  std::filesystem::path routes_;
  std::shared_ptr<RecordingLoggerRoot> root = std::make_shared<RecordingLoggerRoot>();
  testing::FakeTimeProvider clock{TimeProvider::GetInstance().GetTime().GetMicroseconds()};
  DataProcessorManager manager;
  Scheduler scheduler{&manager, &clock};
  threading::DefaultThreadFactory threads;
  std::shared_ptr<Random> random = std::make_shared<Random>();
  std::shared_ptr<ThreadedHttpClient> inner = std::make_shared<ThreadedHttpClient>(
      threads, root, &manager, ApplicationInfo("ZARNTavrelCommunicationService", "1.0", {}), HttpClientConfiguration(),
      random, std::nullopt);
  std::shared_ptr<GenericListenerRegistry> registry = std::make_shared<GenericListenerRegistry>(root);
  std::shared_ptr<AuthRecorder> recorder = std::make_shared<AuthRecorder>();
  TestBackend backend;
  std::atomic<int> tokensIssued{0};
  std::shared_ptr<AuthenticatedHttpClient> client;
};

TEST_F(AuthenticatedHttpClientTest, EachGrantSendsItsParametersInNameOrder) {
  const std::string base = "client_id=tavrel-client&client_secret=SECRET-FROM-SETTINGS&grant_type=";
  const struct {
    std::function<void(AuthenticatedHttpClient&)> signIn;
    std::string query;
  } grants[] = {
      {[&](auto& c) { c.SignInAsService(AuthScopes(), recorder); }, base + "client_credentials"},
      {[&](auto& c) {
         c.SignInWithPassword("me", "pw", AuthScopes{"a", "b"}, recorder);
       },
       base + "password&password=pw&scope=a%2Cb&username=me"},
      {[&](auto& c) { c.SignInWithSteamAppTicket("ticket", AuthScopes(), recorder); },
       base + "steam_ticket&steam_ticket=ticket"},
      {[&](auto& c) { c.SignInWithEpicAccessToken("epic", AuthScopes(), recorder); },
       "client_id=tavrel-client&client_secret=SECRET-FROM-SETTINGS&epic_access_token=epic&grant_type=epic_access_"
       "token"},
      {[&](auto& c) { c.SignInWithRefreshToken("r1", false, AuthScopes(), true, recorder); },
       base + "refresh_token&refresh_token=r1&without_new_session=1"},
      {[&](auto& c) { c.SignInWithRefreshToken("r2", true, AuthScopes(), false, recorder); },
       base + "refresh_token&refresh_token=r2"},
      {[&](auto& c) { c.SignInWithServerKey("key", AuthScopes(), recorder); },
       base + "extended_client_credentials&server_key=key"},
      {[&](auto& c) {
         c.SignInWithXboxXboxXstsTokenAndSignature("xsts", "sig", "m1", "en-US", "pc", AuthScopes(), recorder);
       },
       base + "xsts_token&locale=en-US&marketplace_id=m1&platform=pc"},
      {[&](auto& c) { c.SignInWithPSNAuthCode("psn", "code", -3, AuthScopes(), recorder); },
       base + "psn_auth_code&psn_auth_code=code&psn_client_id=psn&psn_issuer_id=-3"},
      {[&](auto& c) { c.AnonymousSignIn(AuthScopes{"x"}, recorder); }, base + "anonymous&scope=x"},
      {[&](auto& c) { c.SignInWithAuthorizationCode("code", "app://done", recorder); },
       "client_id=tavrel-client&client_secret=SECRET-FROM-SETTINGS&code=code&grant_type=authorization_code&redirect_"
       "uri="
       "app%3A%2F%2Fdone&scope=openid"},
  };
  for (const auto& grant : grants) {
    backend.clearRequests();
    recorder->events.clear();
    auto fresh = MakeClient();
    grant.signIn(*fresh);
    ASSERT_TRUE(WaitForEvent("signed in")) << grant.query;
    EXPECT_TRUE(fresh->IsAuthenticated());
    EXPECT_EQ(fresh->GetSessionID().GetValue(), 77u);
    EXPECT_EQ(fresh->GetAccessToken(), "access-" + std::to_string(tokensIssued));
    EXPECT_EQ(recorder->events.back(), "token:access-" + std::to_string(tokensIssued));
    ASSERT_EQ(Queries("/token").size(), 1u);
    EXPECT_EQ(Queries("/token")[0], grant.query);
    const auto request = backend.requests("/token")[0];
    EXPECT_EQ(request.header("Accept").value_or(""), "application/json");
  }
  EXPECT_FALSE(LogsContain(kClientSecret));
}

TEST_F(AuthenticatedHttpClientTest, XboxGrantSendsTokenAndSignatureAsHeaders) {
  client->SignInWithXboxXboxXstsTokenAndSignature("XBL3.0 x=1;tok", "sig==", "m", "pl-PL", "pc", AuthScopes(),
                                                  recorder);
  ASSERT_TRUE(WaitForEvent("signed in"));
  const auto request = backend.requests("/token").at(0);
  EXPECT_EQ(request.header("Authorization").value_or(""), "XBL3.0 x=1;tok");
  EXPECT_EQ(request.header("Signature").value_or(""), "sig==");
}

TEST_F(AuthenticatedHttpClientTest, FailedSignInsAreClassifiedByTheReply) {
  const struct {
    CannedResponse reply;
    bool steam;
    std::string event;
  } cases[] = {
      {{.status = 400}, false, "invalid credentials"},
      {{.status = 404}, false, "invalid credentials"},
      {{.status = 403}, false, "no license"},
      {{.status = 401}, false, "unspecified"},
      {{.status = 200, .body = R"({"session_id":"1","access_token":"a","refresh_token":"r"})"}, false, "unspecified"},
      {{.status = 200, .body = R"({"session_id":1,"access_token":"a","refresh_token":"r","expires_in":60})"},
       false,
       "unspecified"},
      {{.status = 404, .body = R"({"steam_registration_token":"reg-7"})"}, true, "register:reg-7"},
      {{.status = 404, .body = R"({"other":"x"})"}, true, "invalid credentials"},
  };
  for (const auto& entry : cases) {
    backend.route("GET", "/token", entry.reply);
    recorder->events.clear();
    auto fresh = MakeClient();
    if (entry.steam) {
      fresh->SignInWithSteamAppTicket("ticket", AuthScopes(), recorder);
    } else {
      fresh->SignInWithPassword("me", "pw", AuthScopes(), recorder);
    }
    ASSERT_TRUE(Pump([&] { return !recorder->events.empty(); })) << entry.event;
    EXPECT_EQ(recorder->events, (std::vector<std::string>{entry.event}));
    EXPECT_FALSE(fresh->IsAuthenticated());
    EXPECT_FALSE(fresh->IsTokenRequestInProgress());
  }
}

TEST_F(AuthenticatedHttpClientTest, SignInWithoutNetworkFailsInALaterStepAndStateIsGuarded) {
  SetNetwork(false);
  client->SignInWithPassword("me", "pw", AuthScopes(), recorder);
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_THROW(client->SignInAsService(AuthScopes(), recorder), InvalidStateError);  // one in progress
  ASSERT_TRUE(WaitForEvent("no connection"));
  EXPECT_EQ(backend.requestCount(), 0u);

  SetNetwork(true);
  SignIn();
  EXPECT_THROW(client->SignInAsService(AuthScopes(), recorder), InvalidStateError);  // already signed in
}

TEST_F(AuthenticatedHttpClientTest, RequestsCarryTheTokenAndA401IsResentWithARefreshedOne) {
  backend.route("GET", "/data", [](const RecordedRequest& request) {
    return CannedResponse{.status = request.header("Authorization") == "Bearer access-2" ? 200 : 401};
  });
  SignIn();
  Get("/data");
  Get("/data");
  ASSERT_TRUE(Pump([&] { return recorder->events.size() >= 4; }));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"token:access-2", "refreshed", "/data:200", "/data:200"}));

  const auto data = backend.requests("/data");
  ASSERT_EQ(data.size(), 4u);  // both once with the old token, once with the new one
  EXPECT_EQ(data[0].header("X-Session").value_or(""), "77");
  EXPECT_EQ(data[3].header("Authorization").value_or(""), "Bearer access-2");
  const auto tokens = Queries("/token");
  ASSERT_EQ(tokens.size(), 2u);  // one sign-in, one refresh for both refusals
  EXPECT_EQ(tokens[1],
            "client_id=tavrel-client&client_secret=SECRET-FROM-SETTINGS&grant_type=refresh_token&refresh_token="
            "refresh-1&session_id=77");

  Get("/public", false);  // no authentication required: still gets the token
  ASSERT_TRUE(WaitForEvent("/public:404"));
  EXPECT_EQ(backend.requests("/public").at(0).header("Authorization").value_or(""), "Bearer access-2");
}

TEST_F(AuthenticatedHttpClientTest, PersistentRefusalEndsAfterABoundedNumberOfRefreshes) {
  backend.route("GET", "/data", CannedResponse{.status = 401});
  SignIn();
  Get("/data");
  ASSERT_TRUE(WaitForEvent("/data:401"));
  for (int pass = 0; pass < 20; ++pass) manager.ProcessData();
  EXPECT_EQ(backend.requests("/data").size(), 1u + AuthenticatedHttpClient::MAX_UNAUTHORIZED_RESENDS);
  EXPECT_EQ(Queries("/token").size(), 1u + AuthenticatedHttpClient::MAX_UNAUTHORIZED_RESENDS);
}

TEST_F(AuthenticatedHttpClientTest, RefreshRefusedEndsTheAuthenticationAndFailsWaitingRequests) {
  backend.route("GET", "/data", CannedResponse{.status = 401});
  SignIn();
  backend.route("GET", "/token", CannedResponse{.status = 400});
  Get("/data");
  ASSERT_TRUE(WaitForEvent("/data:error"));
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"auth lost", "refresh failed", "/data:error"}));
  EXPECT_FALSE(client->IsAuthenticated());
  EXPECT_TRUE(client->GetRefreshToken().empty());

  // A later sign-in (perhaps of another user) does not send what waited for the old token.
  backend.route("GET", "/token", [this](const RecordedRequest&) {
    return CannedResponse{.status = 200, .body = TokenReply(++tokensIssued)};
  });
  SignIn();
  for (int pass = 0; pass < 20; ++pass) manager.ProcessData();
  EXPECT_EQ(backend.requests("/data").size(), 1u);
}

TEST_F(AuthenticatedHttpClientTest, RefreshIsDueBetween80And90PercentAndServerErrorsRetryLater) {
  SignIn();
  const std::uint64_t start = clock.GetTime().GetMicroseconds();
  const std::uint64_t lifetime = 3600 * kSecond;
  const std::uint64_t due = client->GetRefreshTime().GetMicroseconds() - start;
  EXPECT_GE(due, lifetime * 8 / 10);
  EXPECT_LE(due, lifetime * 9 / 10);
  EXPECT_EQ(client->GetExpiryTime().GetMicroseconds() - start, lifetime);

  backend.route("GET", "/token", CannedResponse{.status = 503, .headers = {{"Retry-After", "120"}}});
  clock.Advance(due);
  manager.ProcessData();
  ASSERT_TRUE(Pump([&] { return !client->IsRefreshAccessTokenRequestInProgress(); }));
  EXPECT_EQ(client->GetState(), AuthenticatedHttpClient::AuthenticationState::Authenticated);
  EXPECT_EQ(client->GetAccessToken(), "access-1");
  const auto retryIn = static_cast<std::int64_t>(client->GetRefreshTime().GetMicroseconds()) -
                       static_cast<std::int64_t>(clock.GetTime().GetMicroseconds());
  EXPECT_NEAR(retryIn, 120 * static_cast<std::int64_t>(kSecond), 10 * static_cast<std::int64_t>(kSecond));

  // Past its expiry the token is dropped; requests wait for the refresh and then go out.
  backend.route("GET", "/token", [this](const RecordedRequest&) {
    return CannedResponse{.status = 200, .body = TokenReply(++tokensIssued), .delay = std::chrono::milliseconds(100)};
  });
  backend.route("GET", "/data", CannedResponse{.status = 200});
  clock.Advance(lifetime);
  manager.ProcessData();
  EXPECT_EQ(client->GetState(), AuthenticatedHttpClient::AuthenticationState::TokenExpired);
  Get("/data");
  ASSERT_TRUE(WaitForEvent("/data:200"));
  EXPECT_EQ(backend.requests("/data").at(0).header("Authorization").value_or(""), "Bearer access-2");
}

TEST_F(AuthenticatedHttpClientTest, SignOutForgetsTokensAndATokenRequestInFlight) {
  EXPECT_THROW(client->SignOut(), InvalidStateError);
  EXPECT_THROW(client->RefreshAccessToken(nullptr), InvalidStateError);
  SignIn();
  client->RefreshAccessToken(recorder);
  backend.route("GET", "/token", [this](const RecordedRequest&) {
    return CannedResponse{.status = 200, .body = TokenReply(++tokensIssued), .delay = std::chrono::milliseconds(100)};
  });
  manager.ProcessData();
  EXPECT_TRUE(client->IsRefreshAccessTokenRequestInProgress());
  client->SignOut();
  EXPECT_FALSE(client->IsTokenRequestInProgress());
  EXPECT_FALSE(client->HasAccessToken());
  EXPECT_EQ(recorder->events, (std::vector<std::string>{"auth lost"}));

  Get("/data");  // needs authentication: fails in a later step, nothing is sent
  ASSERT_TRUE(WaitForEvent("/data:error"));
  client->SignInWithPassword("other", "pw", AuthScopes(), recorder);  // allowed at once
  ASSERT_TRUE(WaitForEvent("signed in"));
  EXPECT_EQ(std::count(recorder->events.begin(), recorder->events.end(), "refreshed"), 0);
  EXPECT_EQ(backend.requests("/data").size(), 0u);
}

}  // namespace
}  // namespace zarn
