#pragma once
// The client's one HTTP stack: builds and owns the authenticated HTTP client, drives it from two
// service threads (the access-token expiry check and the release of parked requests, every
// 50 ms), tracks whether the user is signed in and turns sign-in events into Qt signals.
// Components hold it through `HttpManager` or `AuthenticatedRequestSender`.
//
//   HttpClientManager manager(clientId, clientSecret, 4, fundamentals::nullopt, pauseSignal,
//                             scheduling::SleepController::nonSleepable_, 4, std::string(""), userAgent,
//                             authentication::refreshAccessToken);
//   manager.setAsAuthenticated(tokens);
//   manager.sendRequest(request, listener);
//
// `DownloadSpeedChangedAction` carries the measured game-download speed to the user interface;
// the composition root publishes one for every `downloadSpeedUpdate`.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "communication/visited_action.h"
#include "fundamentals/optional.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/authenticated_http_client.h"
#include "http/http_manager.h"

namespace tavrel::scheduling {
class SleepController;
}

namespace tavrel::http {

class DownloadSpeedChangedAction final : public communication::VisitedAction<DownloadSpeedChangedAction> {
public:
  DownloadSpeedChangedAction(BytesPerSecond speed, bool bandwidthLimitActive)
      : speed_(speed), bandwidthLimitActive_(bandwidthLimitActive) {}
  BytesPerSecond speed() const { return speed_; }
  bool bandwidthLimitActive() const { return bandwidthLimitActive_; }

private:
  BytesPerSecond speed_;
  bool bandwidthLimitActive_;
};

class HttpClientManager : public HttpManager, private internals::AuthenticationListener {
  Q_OBJECT

public:
  enum class SignInState : std::int32_t { NotSignedIn = 0, SignedIn = 1, SignedOut = 2 };

  HttpClientManager(std::string_view clientId, std::string_view clientSecret, std::uint32_t gameDownloadProcessorCount,
                    fundamentals::Optional<BytesPerSecond> bandwidthLimit, const fundamentals::PauseSignal& pauseSignal,
                    scheduling::SleepController& sleepController, std::uint32_t normalProcessorCount,
                    fundamentals::Optional<std::string> eTagSuffix, fundamentals::Optional<std::string> userAgent,
                    internals::AuthenticatedHttpClient::RefreshFunction refresh, QObject* parent = nullptr);
  // Aborts every request and stops both service threads.
  ~HttpClientManager() override;

  void sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener) override;
  void sendRequestAfter(std::chrono::milliseconds delay, HttpRequest& request,
                        std::shared_ptr<ResponseListener> listener) override;
  void sendRequestAt(std::chrono::steady_clock::time_point time, HttpRequest& request,
                     std::shared_ptr<ResponseListener> listener) override;
  void abortAllRequests() override;
  void addExtraHeadersProvider(ExtraHeadersProvider provider) override;

  bool isSignedIn() const override;
  bool isAccessTokenValid() const override;
  const std::string& refreshToken() const override;
  const std::string& accessToken() const override;
  const TokenState& accessTokenState() const override;
  std::uint64_t userId() const override;
  const fundamentals::Optional<std::string>& sessionId() const override;

  void signOut() override;
  void clearAuthentication() override;
  void setAsAuthenticated(const AuthenticationTokens& tokens) override;
  void setAsAuthenticatedOffline(std::uint64_t userId) override;
  void registerAuthListener(std::shared_ptr<internals::AuthenticationListener> listener) override;
  void deregisterAuthListener(std::shared_ptr<internals::AuthenticationListener> listener) override;
  void changeNormalProcessorCount(std::uint32_t count) override;
  void changeGameDownloadProcessorCount(std::uint32_t count) override;
  void changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit) override;
  bool isBandwidthLimitActive() const override;

signals:
  void authSuccess(tavrel::http::AuthenticationTokens result);
  void downloadSpeedUpdate(tavrel::http::BytesPerSecond speed);
  void receivedNotAcceptableResponse();

public slots:
  void changeEnableDownloadSpeedCalculations(bool shouldEnable);
  void sleep();
  void wake(const std::chrono::seconds& sleepTime);

private:
  class AuthListener;

  void onAuthSuccess(const AuthenticationTokens& tokens) override;
  void onAuthFailure(const AuthenticationTokens& tokens) override;
  void onAuthLost() override;
  void onAuthRefresh(const AuthenticationTokens& tokens) override;
  void onAuthRefreshFailure(const AuthenticationTokens& tokens) override;
  void onAccessTokenExpired() override;

  void runListenerProcessor();
  void runRequestScheduler();

  fundamentals::StdChronoClock<std::chrono::steady_clock> clock_;
  std::atomic<SignInState> signInState_{SignInState::NotSignedIn};
  std::unique_ptr<internals::AuthenticatedHttpClient> client_;
  std::atomic<bool> stopping_{false};
  std::thread listenerProcessor_;
  std::thread requestScheduler_;
};

}  // namespace tavrel::http
