#pragma once
// Puts the signed-in user's access token on every request that asks for authentication.
//
// Requests without authentication pass straight to the threaded HTTP client. A request with
// authentication goes out at once while the access token is valid; while it is not (expired, or
// refused by the server), the request is parked, the first parked request refreshes the token
// with the refresh token, and the parked requests leave at the next `scheduleRequests` once the
// token is valid again. A request answered 401 is parked again, at most three times; the fourth
// 401 reaches its listener. Sign-in events go to the registered authentication listeners.
//
//   AuthenticatedHttpClient client(clientId, clientSecret, clock, userAgent, 4, limit, pause, "", 4,
//                                  managerListener, authentication::refreshAccessToken);
//   client.setAsAuthenticated(tokens);
//   client.sendRequest(request, listener);      // any thread
//   client.processListeners();                  // every 50 ms: expiry check
//   client.scheduleRequests();                  // every 50 ms: sends parked requests
//
// While the token is valid, every problem report carries the "Authorization" header (as a request
// header of the report, never in its body or a log). Requests still parked when the client goes
// are answered `BrokenDueToPauseOrAbort`.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

#include "fundamentals/optional.h"
#include "fundamentals/pause_signal.h"
#include "fundamentals/simple_clock.h"
#include "http/authentication_tokens.h"
#include "http/bytes_per_second.h"
#include "http/request_sender.h"

namespace tavrel::http::internals {

class ThreadedHttpClient;

class AuthenticatedHttpClient : public QObject {
  Q_OBJECT

public:
  // Performs the token refresh request through the given sender; blocks until it has an answer.
  using RefreshFunction = std::function<AuthenticationTokens(RequestSender& sender, const std::string& refreshToken,
                                                             std::string_view clientId, std::string_view clientSecret,
                                                             const fundamentals::Optional<std::string>& sessionId)>;

  AuthenticatedHttpClient(std::string clientId, std::string clientSecret, const fundamentals::SteadyClock& clock,
                          const fundamentals::Optional<std::string>& userAgent,
                          std::uint32_t gameDownloadProcessorCount,
                          fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                          const fundamentals::PauseSignal& pauseSignal,
                          const fundamentals::Optional<std::string>& eTagSuffix, std::uint32_t normalProcessorCount,
                          std::shared_ptr<AuthenticationListener> listener, RefreshFunction refresh);
  ~AuthenticatedHttpClient() override;

  void sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener);
  void sendRequestAfter(std::chrono::milliseconds delay, HttpRequest& request,
                        std::shared_ptr<ResponseListener> listener);
  void sendRequestAt(std::chrono::steady_clock::time_point time, HttpRequest& request,
                     std::shared_ptr<ResponseListener> listener);

  void setAsAuthenticated(const AuthenticationTokens& tokens);
  void setAsAuthenticatedOffline(std::uint64_t userId);
  void signOut();
  void clearAuthentication();

  bool isAccessTokenValid() const;
  bool hasAccessTokenExpired() const;
  const std::string& accessToken() const { return accessToken_; }
  const std::string& refreshToken() const { return refreshToken_; }
  const TokenState& accessTokenState() const { return state_; }
  std::uint64_t userId() const;
  const fundamentals::Optional<std::string>& sessionId() const { return sessionId_; }

  void registerAuthListener(std::shared_ptr<AuthenticationListener> listener);
  void unregisterAuthListener(const std::shared_ptr<AuthenticationListener>& listener);

  void changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit);
  bool isBandwidthLimitActive() const;
  void changeGameDownloadProcessorCount(std::uint32_t count);
  void changeNormalProcessorCount(std::uint32_t count);
  void enableDownloadSpeedCalculations();
  void disableDownloadSpeedCalculations();
  void abortAllRequests();
  void addExtraHeadersProvider(RequestSender::ExtraHeadersProvider provider);

  void processListeners();
  void scheduleRequests();

signals:
  void speedUpdated(const tavrel::http::BytesPerSecond& speed);
  void receivedNotAcceptableResponse();

private:
  struct Timing {
    fundamentals::Optional<std::chrono::milliseconds> delay;
    fundamentals::Optional<std::chrono::steady_clock::time_point> at;
  };
  struct ScheduledRequest {
    HttpRequest request;
    std::shared_ptr<ResponseListener> listener;
    Timing timing;
  };
  class OnResponseSniffer;

  void send(HttpRequest& request, std::shared_ptr<ResponseListener> listener, const Timing& timing);
  void sendWithAuthentication(HttpRequest& request, std::shared_ptr<ResponseListener> listener, const Timing& timing);
  void addAuthorizationInfo(HttpRequest& request);
  void park(const HttpRequest& request, std::shared_ptr<ResponseListener> listener, const Timing& timing);
  void refresh();
  void failScheduledRequests(ResponseListener::ErrorType error);
  // False when the response is a 401 that sends the request round again.
  bool checkResponse(const HttpRequest& request, const HttpResponse& response,
                     const std::shared_ptr<ResponseListener>& listener);
  void changeAccessTokenState(TokenState state);
  void takeTokens(const AuthenticationTokens& tokens);
  std::vector<std::shared_ptr<AuthenticationListener>> listeners() const;
  RequestSender& senderFor(HttpRequest::Type type);

  std::string clientId_;
  std::string clientSecret_;
  const fundamentals::SteadyClock& clock_;
  std::unique_ptr<ThreadedHttpClient> threadedClient_;
  mutable std::recursive_mutex mutex_;
  std::vector<std::shared_ptr<AuthenticationListener>> listeners_;
  std::mutex parkedMutex_;
  std::deque<ScheduledRequest> parked_;
  std::map<std::uint64_t, std::uint32_t> authenticationRetries_;
  TokenState state_ = TokenState::NotAvailable;
  std::string authorizationHeader_;
  std::string accessToken_;
  std::string refreshToken_;
  std::chrono::steady_clock::time_point expiresAt_{};
  RefreshFunction refresh_;
  std::uint64_t userId_ = 0;
  fundamentals::Optional<std::string> sessionId_;
  bool reportsAuthorization_ = false;
};

}  // namespace tavrel::http::internals
