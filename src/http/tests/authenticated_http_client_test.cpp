#include <atomic>
#include <thread>

#include <Poco/JSON/Object.h>
#include <Poco/JSON/Parser.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "communication/action_publisher.h"
#include "communication/client_monitor_registry.h"
#include "http/authenticated_http_client.h"
#include "http/http_client_manager.h"
#include "http/tests/http_test_support.h"
#include "problem_reports/problem_report.h"
#include "problem_reports/problem_report_sender.h"
#include "scheduling/sleep_controller.h"

namespace tavrel::http {
namespace {

using namespace std::chrono_literals;
using test_support::CannedResponse;
using test_support::RecordedRequest;
using test_support::TestBackend;
using testing_support::RecordingListener;
using testing_support::requestTo;
using ErrorType = ResponseListener::ErrorType;
using AuthenticationMethod = HttpRequest::AuthenticationMethod;

TAVREL_QT_APPLICATION_FOR_TESTS();

AuthenticationTokens tokensFor(const std::string& accessToken, std::chrono::seconds expiresIn = 3600s) {
  return AuthenticationTokens(accessToken, "refresh-" + accessToken, 42, expiresIn, std::string("session-1"),
                              AuthenticationTokens::Status::Success);
}

// Stands in for the sign-in's refresh request: a blocking GET of the backend's "/token".
AuthenticationTokens refreshThrough(const TestBackend& backend, RequestSender& sender,
                                    const std::string& refreshToken) {
  auto request = requestTo(backend, "/token?refresh_token=" + refreshToken);
  const auto listener = std::make_shared<RecordingListener>();
  sender.sendRequest(request, listener);
  if (!listener->waitForOutcome(10s)) return AuthenticationTokens(AuthenticationTokens::Status::TimedOut);
  switch (listener->status()) {
    case 200:
      break;
    case 400:
      return AuthenticationTokens(AuthenticationTokens::Status::InvalidRequest);
    case 403:
      return AuthenticationTokens(AuthenticationTokens::Status::Denied);
    default:
      return AuthenticationTokens(AuthenticationTokens::Status::Error);
  }
  const auto answer = Poco::JSON::Parser()
                          .parse(listener->outcome().response->content.toStdString())
                          .extract<Poco::JSON::Object::Ptr>();
  return tokensFor(answer->getValue<std::string>("access_token"),
                   std::chrono::seconds(answer->getValue<int>("expires_in")));
}

class RecordingAuthListener : public internals::AuthenticationListener {
public:
  void onAuthSuccess(const AuthenticationTokens&) override { record("success"); }
  void onAuthFailure(const AuthenticationTokens&) override { record("failure"); }
  void onAuthLost() override { record("lost"); }
  void onAuthRefresh(const AuthenticationTokens&) override { record("refresh"); }
  void onAuthRefreshFailure(const AuthenticationTokens&) override { record("refreshFailure"); }
  void onAccessTokenExpired() override { record("expired"); }

  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

private:
  void record(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

class AuthenticatedClientTest : public testing::Test {
protected:
  AuthenticatedClientTest() {
    // "/data" accepts only the token that "/token" handed out last.
    backend_.route("GET", "/token", [this](const RecordedRequest&) {
      if (tokenAnswer_ != 200) return CannedResponse{.status = tokenAnswer_};
      const auto issued = "fresh-" + std::to_string(++issued_);
      std::lock_guard lock(mutex_);
      accepted_ = issued;
      return CannedResponse{.headers = {{"Content-Type", "application/json"}},
                            .body = R"({"access_token":")" + issued + R"(","expires_in":3600})",
                            .delay = tokenDelay_};
    });
    backend_.route("*", "/data", [this](const RecordedRequest& request) {
      std::lock_guard lock(mutex_);
      if (request.header("Authorization") != "Bearer " + accepted_) return CannedResponse{.status = 401};
      return CannedResponse{.body = "data"};
    });
  }

  std::unique_ptr<HttpClientManager> makeManager(std::uint32_t normalProcessors = 2) {
    auto manager = std::make_unique<HttpClientManager>(
        "12345678901234567", "client-secret", 0, fundamentals::nullopt, fundamentals::PauseSignal::nonPauseable_,
        scheduling::SleepController::nonSleepable_, normalProcessors, fundamentals::nullopt, "TavrelTests/1.0",
        [this](RequestSender& sender, const std::string& refreshToken, std::string_view, std::string_view,
               const fundamentals::Optional<std::string>&) {
          if (refreshTimesOut_) return AuthenticationTokens(AuthenticationTokens::Status::TimedOut);
          if (refreshInvalid_) return AuthenticationTokens(AuthenticationTokens::Status::InvalidRequest);
          return refreshThrough(backend_, sender, refreshToken);
        });
    manager->registerAuthListener(events_);
    return manager;
  }

  std::shared_ptr<RecordingListener> send(HttpManager& manager, const std::string& path,
                                          AuthenticationMethod method = AuthenticationMethod::AuthorizationHeader) {
    auto request = requestTo(backend_, path, HttpMethod::Get, method);
    auto listener = std::make_shared<RecordingListener>();
    manager.sendRequest(request, listener);
    return listener;
  }

  std::vector<std::string> sentAuthorizations(const std::string& path) const {
    std::vector<std::string> values;
    for (const auto& request : backend_.requests(path)) values.push_back(request.header("Authorization").value_or(""));
    return values;
  }

  void acceptOnly(const std::string& token) {
    std::lock_guard lock(mutex_);
    accepted_ = token;
  }

  TestBackend backend_{TestBackend::Scheme::Https};
  std::mutex mutex_;
  std::string accepted_ = "valid";
  std::atomic<int> issued_{0};
  std::atomic<int> tokenAnswer_{200};
  std::chrono::milliseconds tokenDelay_{0};
  std::atomic<bool> refreshTimesOut_{false};
  std::atomic<bool> refreshInvalid_{false};
  std::shared_ptr<RecordingAuthListener> events_ = std::make_shared<RecordingAuthListener>();
};

TEST_F(AuthenticatedClientTest, BeforeSignInAuthenticatedRequestsFailAtOnceAndOthersGoWithoutCredentials) {
  backend_.route("GET", "/public", CannedResponse{.body = "public"});
  auto manager = makeManager();
  EXPECT_FALSE(manager->isSignedIn());
  EXPECT_EQ(TokenState::NotAvailable, manager->accessTokenState());

  const auto refused = send(*manager, "/data");
  ASSERT_TRUE(refused->hasOutcome());
  EXPECT_EQ(ErrorType::Other, refused->outcome().error);

  const auto open = send(*manager, "/public", AuthenticationMethod::NoAuthentication);
  ASSERT_TRUE(open->waitForOutcome());
  EXPECT_EQ(200, open->status());
  EXPECT_TRUE(backend_.requests("/data").empty());
  EXPECT_FALSE(backend_.requests("/public").at(0).header("Authorization"));
}

TEST_F(AuthenticatedClientTest, AValidTokenTravelsOnceAsBearerHeaderOrAsTheTokenParameter) {
  backend_.route("GET", "/by-parameter", CannedResponse{.body = "ok"});
  auto manager = makeManager();
  manager->setAsAuthenticated(tokensFor("valid"));
  EXPECT_TRUE(manager->isSignedIn());
  EXPECT_EQ(42u, manager->userId());

  auto request = requestTo(backend_, "/data", HttpMethod::Get, AuthenticationMethod::AuthorizationHeader);
  request.headers.add("authorization", "Bearer something-else");
  const auto listener = std::make_shared<RecordingListener>();
  manager->sendRequest(request, listener);
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(200, listener->status());
  EXPECT_EQ(std::vector<std::string>{"Bearer valid"}, backend_.requests("/data").at(0).headerValues("Authorization"));

  const auto byParameter = send(*manager, "/by-parameter?token=stale", AuthenticationMethod::TokenParameter);
  ASSERT_TRUE(byParameter->waitForOutcome());
  EXPECT_EQ("token=valid", backend_.requests("/by-parameter").at(0).query);
}

TEST_F(AuthenticatedClientTest, AnUnauthorizedRequestIsSentAgainWithTheRefreshedToken) {
  auto manager = makeManager();
  std::atomic<int> refreshed{0};
  QObject::connect(manager.get(), &HttpManager::accessTokenRefreshed,
                   [&](const AuthenticationTokens&) { ++refreshed; });
  manager->setAsAuthenticated(tokensFor("stale"));

  const auto listener = send(*manager, "/data");
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(200, listener->status());
  EXPECT_EQ((std::vector<std::string>{"Bearer stale", "Bearer fresh-1"}), sentAuthorizations("/data"));
  EXPECT_EQ(1u, backend_.requests("/token").size());
  EXPECT_EQ("refresh_token=refresh-stale", backend_.requests("/token").at(0).query);
  EXPECT_EQ("fresh-1", manager->accessToken());
  EXPECT_EQ(1, refreshed.load());
  EXPECT_THAT(events_->events(), testing::ElementsAre("refresh"));
}

TEST_F(AuthenticatedClientTest, RequestsParkWhileOneRefreshRunsAndLeaveInOrderWithTheNewToken) {
  tokenDelay_ = 400ms;
  auto manager = makeManager(1);
  manager->setAsAuthenticated(tokensFor("expired", 0s));
  ASSERT_TRUE(
      testing_support::processEventsUntil([&] { return manager->accessTokenState() == TokenState::Invalid; }, 2s));
  EXPECT_FALSE(manager->isSignedIn());

  std::vector<std::shared_ptr<RecordingListener>> listeners(3);
  // The request that is parked first refreshes the token on its own thread.
  std::thread first([&] { listeners[0] = send(*manager, "/data?n=0"); });
  ASSERT_TRUE(backend_.waitForRequests(1, 2s));
  listeners[1] = send(*manager, "/data?n=1");
  listeners[2] = send(*manager, "/data?n=2");
  first.join();
  for (const auto& listener : listeners) {
    ASSERT_TRUE(listener->waitForOutcome());
    EXPECT_EQ(200, listener->status());
  }
  EXPECT_EQ(1u, backend_.requests("/token").size());
  std::vector<std::string> order;
  for (const auto& request : backend_.requests("/data")) order.push_back(request.query);
  EXPECT_EQ((std::vector<std::string>{"n=0", "n=1", "n=2"}), order);
  EXPECT_EQ((std::vector<std::string>(3, "Bearer fresh-1")), sentAuthorizations("/data"));
  EXPECT_THAT(events_->events(), testing::ElementsAre("expired", "refresh"));
}

TEST_F(AuthenticatedClientTest, TheFourthUnauthorizedAnswerReachesTheListener) {
  backend_.route("GET", "/forbidden-forever", CannedResponse{.status = 401});
  auto manager = makeManager();
  manager->setAsAuthenticated(tokensFor("valid"));
  acceptOnly("valid");
  const auto listener = send(*manager, "/forbidden-forever");
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(401, listener->status());
  EXPECT_EQ(4u, backend_.requests("/forbidden-forever").size());
  EXPECT_EQ(3u, backend_.requests("/token").size());
}

TEST_F(AuthenticatedClientTest, ADeniedRefreshFailsTheParkedRequests) {
  tokenAnswer_ = 403;
  auto manager = makeManager();
  manager->setAsAuthenticated(tokensFor("stale"));
  const auto listener = send(*manager, "/data");
  ASSERT_TRUE(listener->waitForOutcome());
  EXPECT_EQ(ErrorType::Other, listener->outcome().error);
  EXPECT_FALSE(listener->outcome().response);
  EXPECT_EQ(TokenState::Invalid, manager->accessTokenState());
  // The parked requests are failed before the listeners hear of the failure.
  testing_support::processEventsUntil([&] { return !events_->events().empty(); }, 2s);
  EXPECT_THAT(events_->events(), testing::ElementsAre("refreshFailure"));
}

TEST_F(AuthenticatedClientTest, SigningOutLosesTheAuthenticationOnce) {
  auto manager = makeManager();
  std::atomic<int> lost{0};
  QObject::connect(manager.get(), &HttpManager::authLost, [&] { ++lost; });
  manager->setAsAuthenticated(tokensFor("valid"));
  manager->signOut();
  EXPECT_FALSE(manager->isSignedIn());
  EXPECT_EQ(TokenState::NotAvailable, manager->accessTokenState());
  EXPECT_EQ(0u, manager->userId());
  EXPECT_EQ(1, lost.load());
  manager->signOut();
  EXPECT_EQ(1, lost.load());
  manager->clearAuthentication();
  EXPECT_EQ(2, lost.load());
}

TEST_F(AuthenticatedClientTest, ARefreshWithoutAnswerFailsTheParkedRequestsAsTimedOut) {
  refreshTimesOut_ = true;
  auto manager = makeManager();
  manager->setAsAuthenticated(tokensFor("expired", 0s));
  ASSERT_TRUE(
      testing_support::processEventsUntil([&] { return manager->accessTokenState() == TokenState::Invalid; }, 2s));
  const auto parked = send(*manager, "/data");
  ASSERT_TRUE(parked->waitForOutcome(2s));
  EXPECT_EQ(ErrorType::Timeout, parked->outcome().error);
  EXPECT_TRUE(backend_.requests("/data").empty());
}

TEST_F(AuthenticatedClientTest, RequestsStillParkedWhenTheClientGoesAreCancelled) {
  refreshInvalid_ = true;
  auto manager = makeManager();
  manager->setAsAuthenticated(tokensFor("expired", 0s));
  ASSERT_TRUE(
      testing_support::processEventsUntil([&] { return manager->accessTokenState() == TokenState::Invalid; }, 2s));
  const auto parked = send(*manager, "/data");
  EXPECT_FALSE(parked->waitForOutcome(200ms));
  manager.reset();
  ASSERT_TRUE(parked->hasOutcome());
  EXPECT_EQ(ErrorType::BrokenDueToPauseOrAbort, parked->outcome().error);
  EXPECT_TRUE(backend_.requests("/data").empty());
}

TEST_F(AuthenticatedClientTest, ProblemReportsCarryTheAuthorizationOnlyWhileTheTokenIsValid) {
  struct Recording : problem_reports::ReportTransport {
    void post(const problem_reports::ReportId&, const Poco::JSON::Object& body,
              const problem_reports::ReportHeaders& headers) override {
      std::ostringstream text;
      body.stringify(text);
      bodies.push_back(text.str());
      sent.push_back(headers);
    }
    std::vector<std::string> bodies;
    std::vector<problem_reports::ReportHeaders> sent;
  };
  class Report : public problem_reports::ProblemReport {
  public:
    explicit Report(std::string subtype) : ProblemReport("client_application_failed", std::move(subtype)) {}
    void fillReportData(Poco::JSON::Object& data) const override { data.set("context", "test"); }
  };
  auto& sender = problem_reports::ProblemReportSender::instance();
  sender.setMinimumInterval(0s);
  const auto transport = std::make_shared<Recording>();
  const auto previous = sender.setTransport(transport);

  auto manager = makeManager();
  manager->setAsAuthenticated(tokensFor("report-token"));
  sender.send<Report>("while valid");
  manager->clearAuthentication();
  sender.send<Report>("after sign-out");
  manager.reset();
  sender.setTransport(previous);

  ASSERT_EQ(2u, transport->sent.size());
  EXPECT_EQ("Bearer report-token", transport->sent[0].at("Authorization"));
  EXPECT_EQ(std::string::npos, transport->bodies[0].find("report-token"));
  EXPECT_FALSE(transport->sent[1].contains("Authorization"));
}

TEST_F(AuthenticatedClientTest, TheMeasuredDownloadSpeedReachesTheBusAsAnAction) {
  backend_.route("GET", "/chunk", CannedResponse{.body = std::string(200000, 'c')});
  HttpClientManager manager("12345678901234567", "client-secret", 1, fundamentals::nullopt,
                            fundamentals::PauseSignal::nonPauseable_, scheduling::SleepController::nonSleepable_, 1,
                            fundamentals::nullopt, fundamentals::nullopt,
                            [](RequestSender&, const std::string&, std::string_view, std::string_view,
                               const fundamentals::Optional<std::string>&) {
                              return AuthenticationTokens(AuthenticationTokens::Status::TimedOut);
                            });
  // The composition root's part: every speed update becomes an action on the bus.
  communication::ActionPublisher publisher;
  QObject::connect(&manager, &HttpClientManager::downloadSpeedUpdate, [&](const BytesPerSecond& speed) {
    publisher.publishAction<DownloadSpeedChangedAction>(speed, manager.isBandwidthLimitActive());
  });
  class SpeedMonitor : public communication::ActionMonitor, public communication::ActionVisitor {
  public:
    void handleAction(const communication::Action& action) override { action.clone()->execute(*this); }
    void visit(const DownloadSpeedChangedAction& action) override { speeds.push_back(action.speed().bytesPs()); }
    std::vector<std::uint64_t> speeds;
  } monitor;

  manager.changeEnableDownloadSpeedCalculations(true);
  auto request = requestTo(backend_, "/chunk", HttpMethod::Get, AuthenticationMethod::NoAuthentication,
                           HttpRequest::Type::GameDownload);
  // The first tick after a start measures its bytes against the clock's origin (a speed near 0),
  // so downloads go on until a later second shows its bytes.
  std::shared_ptr<RecordingListener> listener;
  const auto download = [&] {
    listener = std::make_shared<RecordingListener>();
    manager.sendRequest(request, listener);
  };
  download();
  ASSERT_TRUE(testing_support::processEventsUntil(
      [&] {
        communication::ClientMonitorRegistry::Instance().serviceCalls();
        if (listener->hasOutcome()) download();
        return !monitor.speeds.empty() && monitor.speeds.back() > 0;
      },
      20s));
  ASSERT_TRUE(listener->waitForOutcome());
}

class FakeSteadyClock : public fundamentals::SteadyClock {
public:
  time_point now() const override { return now_; }
  void advance(duration by) { now_ += by; }

private:
  time_point now_ = time_point(std::chrono::hours(1000));
};

TEST(AuthenticatedHttpClientExpiry, TheTokenIsValidUpToItsExpiryTimeAndExpiresOneTickLater) {
  FakeSteadyClock clock;
  const auto events = std::make_shared<RecordingAuthListener>();
  internals::AuthenticatedHttpClient client("id", "secret", clock, fundamentals::nullopt, 0, fundamentals::nullopt,
                                            fundamentals::PauseSignal::nonPauseable_, fundamentals::nullopt, 1, events,
                                            [](RequestSender&, const std::string&, std::string_view, std::string_view,
                                               const fundamentals::Optional<std::string>&) {
                                              return AuthenticationTokens(AuthenticationTokens::Status::TimedOut);
                                            });
  client.setAsAuthenticated(tokensFor("token", 10s));
  clock.advance(10s);
  client.processListeners();
  EXPECT_TRUE(client.isAccessTokenValid());
  clock.advance(std::chrono::nanoseconds(1));
  EXPECT_FALSE(client.isAccessTokenValid());
  EXPECT_TRUE(client.hasAccessTokenExpired());
  client.processListeners();
  client.processListeners();
  EXPECT_EQ(TokenState::Invalid, client.accessTokenState());
  EXPECT_EQ(std::vector<std::string>{"expired"}, events->events());
}

}  // namespace
}  // namespace tavrel::http
