#include "http/authenticated_http_client.h"

#include <fmt/format.h>

#include "fundamentals/string_algorithms.h"
#include "http/http_constants.h"
#include "http/threaded_http_client.h"
#include "problem_reports/problem_report_sender.h"
#include "service_library/logger.h"

namespace tavrel::http::internals {
namespace {

using fundamentals::string_algorithms::obfuscate;
using service_library::Logger;

constexpr std::uint32_t authenticationRetryLimit = 4;

}  // namespace

// Wraps the caller's listener on requests sent with authentication, so that a 401 can send the
// request round again without the caller hearing of it.
class AuthenticatedHttpClient::OnResponseSniffer : public ResponseListener {
public:
  OnResponseSniffer(AuthenticatedHttpClient& client, std::shared_ptr<ResponseListener> wrapped)
      : client_(client), wrapped_(std::move(wrapped)) {}

  void onStarted(const HttpRequest& request) override {
    if (wrapped_) wrapped_->onStarted(request);
  }
  void onResponse(const HttpRequest& request, const HttpResponse& response) override {
    if (client_.checkResponse(request, response, wrapped_) && wrapped_) wrapped_->onResponse(request, response);
  }
  void onError(const HttpRequest& request, const ErrorType& error,
               const fundamentals::Optional<HttpResponse>& response) override {
    if (wrapped_) wrapped_->onError(request, error, response);
  }

private:
  AuthenticatedHttpClient& client_;
  std::shared_ptr<ResponseListener> wrapped_;
};

AuthenticatedHttpClient::AuthenticatedHttpClient(
    std::string clientId, std::string clientSecret, const fundamentals::SteadyClock& clock,
    const fundamentals::Optional<std::string>& userAgent, std::uint32_t gameDownloadProcessorCount,
    fundamentals::Optional<BytesPerSecond> bandwidthLimit, const fundamentals::PauseSignal& pauseSignal,
    const fundamentals::Optional<std::string>& eTagSuffix, std::uint32_t normalProcessorCount,
    std::shared_ptr<AuthenticationListener> listener, RefreshFunction refresh)
    : clientId_(std::move(clientId)),
      clientSecret_(std::move(clientSecret)),
      clock_(clock),
      threadedClient_(std::make_unique<ThreadedHttpClient>(clock, userAgent, gameDownloadProcessorCount, bandwidthLimit,
                                                           pauseSignal, eTagSuffix, normalProcessorCount)),
      listeners_{std::move(listener)},
      refresh_(std::move(refresh)) {
  connect(threadedClient_.get(), &ThreadedHttpClient::speedUpdated, this, &AuthenticatedHttpClient::speedUpdated);
  connect(threadedClient_.get(), &ThreadedHttpClient::receivedNotAcceptableResponse, this,
          &AuthenticatedHttpClient::receivedNotAcceptableResponse);
  try {
    problem_reports::ProblemReportSender::instance().registerProviderForKey(
        std::string(authorization::headerAuthorization), [this]() -> fundamentals::Optional<std::string> {
          std::lock_guard lock(mutex_);
          if (!isAccessTokenValid()) return fundamentals::nullopt;
          return authorizationHeader_;
        });
    reportsAuthorization_ = true;
  } catch (const error_handling::TracedError& error) {
    // Another authenticated client of this process already provides it.
    Logger::Warning("Problem reports will not carry this client's authorization: {}", error.message());
  }
}

AuthenticatedHttpClient::~AuthenticatedHttpClient() {
  Logger::Trace("Destroying authenticated HTTP client.");
  if (reportsAuthorization_) {
    Logger::Trace("Unregistering authorisation key provider.");
    try {
      problem_reports::ProblemReportSender::instance().unregisterProviderForKey(
          std::string(authorization::headerAuthorization));
    } catch (const std::exception& error) {
      Logger::Error("Failed to unregister the authorization provider: {}", error_handling::shortErrorMessage(error));
    }
  }
  // The threaded client goes first: its listener calls may still use this client. Its last speed
  // report (0, as its calculators go) must not reach listeners of a client that is half gone.
  abortAllRequests();
  threadedClient_->disconnect(this);
  threadedClient_.reset();
  failScheduledRequests(ResponseListener::ErrorType::BrokenDueToPauseOrAbort);
  Logger::Trace("Authenticated HTTP client destruction complete.");
}

RequestSender& AuthenticatedHttpClient::senderFor(HttpRequest::Type type) {
  return threadedClient_->selectSender(type);
}

void AuthenticatedHttpClient::sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener) {
  send(request, std::move(listener), {});
}

void AuthenticatedHttpClient::sendRequestAfter(std::chrono::milliseconds delay, HttpRequest& request,
                                               std::shared_ptr<ResponseListener> listener) {
  send(request, std::move(listener), {.delay = delay, .at = fundamentals::nullopt});
}

void AuthenticatedHttpClient::sendRequestAt(std::chrono::steady_clock::time_point time, HttpRequest& request,
                                            std::shared_ptr<ResponseListener> listener) {
  send(request, std::move(listener), {.delay = fundamentals::nullopt, .at = time});
}

void AuthenticatedHttpClient::send(HttpRequest& request, std::shared_ptr<ResponseListener> listener,
                                   const Timing& timing) {
  if (request.authenticationMethod == HttpRequest::AuthenticationMethod::NoAuthentication) {
    auto& sender = senderFor(request.type());
    if (timing.delay) {
      sender.sendRequestAfter(*timing.delay, request, std::move(listener));
    } else if (timing.at) {
      sender.sendRequestAt(*timing.at, request, std::move(listener));
    } else {
      sender.sendRequest(request, std::move(listener));
    }
    return;
  }
  TokenState state;
  bool usable = false;
  {
    std::lock_guard lock(mutex_);
    state = state_;
    usable = isAccessTokenValid();
  }
  if (state == TokenState::NotAvailable) {
    Logger::Critical("No request should be sent before any login action. Resource: {}", request.path.toStdString());
    if (listener) listener->onError(request, ResponseListener::ErrorType::Other, fundamentals::nullopt);
    return;
  }
  if (usable) {
    sendWithAuthentication(request, std::move(listener), timing);
  } else {
    park(request, std::move(listener), timing);
  }
}

void AuthenticatedHttpClient::sendWithAuthentication(HttpRequest& request, std::shared_ptr<ResponseListener> listener,
                                                     const Timing& timing) {
  addAuthorizationInfo(request);
  auto sniffer = std::make_shared<OnResponseSniffer>(*this, std::move(listener));
  auto& sender = senderFor(request.type());
  if (timing.delay) {
    sender.sendRequestAfter(*timing.delay, request, std::move(sniffer));
  } else if (timing.at) {
    sender.sendRequestAt(*timing.at, request, std::move(sniffer));
  } else {
    sender.sendRequest(request, std::move(sniffer));
  }
}

void AuthenticatedHttpClient::addAuthorizationInfo(HttpRequest& request) {
  std::string header;
  std::string token;
  {
    std::lock_guard lock(mutex_);
    header = authorizationHeader_;
    token = accessToken_;
  }
  if (request.authenticationMethod == HttpRequest::AuthenticationMethod::AuthorizationHeader) {
    request.headers.replace(std::string(authorization::headerAuthorization), header);
    Logger::ChannelInfo(httpTrafficChannel, "Sending request with authorization header: {}", obfuscate(header));
  } else if (request.authenticationMethod == HttpRequest::AuthenticationMethod::TokenParameter) {
    // A request sent again carries only the current token.
    request.query.parameters.erase(std::string(authorization::paramAuthorization));
    request.query.parameters.emplace(std::string(authorization::paramAuthorization), token);
    Logger::ChannelInfo(httpTrafficChannel, "Sending request with authorization param: {}", obfuscate(token));
  }
}

void AuthenticatedHttpClient::park(const HttpRequest& request, std::shared_ptr<ResponseListener> listener,
                                   const Timing& timing) {
  Logger::Info("Scheduling a request for sending later. URL: '{:uo}'", request);
  bool onlyOne = false;
  {
    std::lock_guard parkedLock(parkedMutex_);
    parked_.push_back({request, std::move(listener), timing});
    std::lock_guard lock(mutex_);
    onlyOne = state_ == TokenState::Invalid && parked_.size() == 1;
  }
  if (onlyOne) refresh();
}

void AuthenticatedHttpClient::refresh() {
  std::string refreshToken;
  fundamentals::Optional<std::string> sessionId;
  {
    std::lock_guard lock(mutex_);
    refreshToken = refreshToken_;
    sessionId = sessionId_;
  }
  Logger::ChannelInfo(securityChannel, "Performing a refresh request: refresh token={}", obfuscate(refreshToken));
  const AuthenticationTokens tokens =
      refresh_(senderFor(HttpRequest::Type::Normal), refreshToken, clientId_, clientSecret_, sessionId);
  using Status = AuthenticationTokens::Status;
  switch (tokens.status()) {
    case Status::Success: {
      TokenState before;
      {
        std::lock_guard lock(mutex_);
        before = state_;
        takeTokens(tokens);
      }
      Logger::ChannelInfo(securityChannel, "Finished authentication: access token={}, refresh token={}",
                          obfuscate(tokens.accessToken()), obfuscate(tokens.refreshToken()));
      for (const auto& listener : listeners()) {
        if (before == TokenState::NotAvailable) {
          listener->onAuthSuccess(tokens);
        } else {
          listener->onAuthRefresh(tokens);
        }
      }
      return;
    }
    case Status::InvalidRequest:
      Logger::Warning("Authorization response is HTTP_INVALID_REQUEST; assuming our credentials are invalid.");
      for (const auto& listener : listeners()) listener->onAuthLost();
      return;
    case Status::Error:
    case Status::Denied: {
      const bool denied = tokens.status() == Status::Denied;
      bool signedOut = false;
      {
        std::lock_guard lock(mutex_);
        signedOut = state_ == TokenState::NotAvailable;
      }
      if (signedOut) {
        if (denied) {
          Logger::Info("Access is denied during authentication.");
        } else {
          Logger::Warning("Failed to authenticate.");
        }
        for (const auto& listener : listeners()) listener->onAuthFailure(tokens);
        return;
      }
      if (denied) {
        Logger::Info("Access is denied during refresh authentication.");
      } else {
        Logger::Warning("Failed to refresh authentication.");
      }
      failScheduledRequests(ResponseListener::ErrorType::Other);
      for (const auto& listener : listeners()) listener->onAuthRefreshFailure(tokens);
      return;
    }
    case Status::TimedOut:
      // Nothing would ever release them: their callers see a time-out and may try again.
      Logger::Warning("The token refresh got no answer.");
      failScheduledRequests(ResponseListener::ErrorType::Timeout);
      return;
  }
}

void AuthenticatedHttpClient::failScheduledRequests(ResponseListener::ErrorType error) {
  std::deque<ScheduledRequest> failed;
  {
    std::lock_guard lock(parkedMutex_);
    failed.swap(parked_);
  }
  if (failed.empty()) return;
  Logger::Info("Failing {} scheduled requests", failed.size());
  for (const auto& scheduled : failed) {
    if (!scheduled.listener) continue;
    try {
      scheduled.listener->onError(scheduled.request, error, fundamentals::nullopt);
    } catch (const std::exception& exception) {
      Logger::Error("A listener failed while its request was failed: {}", error_handling::shortErrorMessage(exception));
    }
  }
}

bool AuthenticatedHttpClient::checkResponse(const HttpRequest& request, const HttpResponse& response,
                                            const std::shared_ptr<ResponseListener>& listener) {
  std::unique_lock lock(mutex_);
  if (response.statusCode == HttpStatusCode::Unauthorized) {
    const auto sent = request.headers.find(std::string(authorization::headerAuthorization));
    if (state_ == TokenState::Valid && sent == authorizationHeader_) {
      Logger::Warning("It was the current authorization header that failed; invalidating access token.");
      changeAccessTokenState(TokenState::Invalid);
    }
    const auto count = ++authenticationRetries_[request.requestId()];
    if (count < authenticationRetryLimit) {
      lock.unlock();
      park(request, listener, {});
      return false;
    }
    Logger::Warning("Request {} exceeded authentication retry limit.", request.requestId());
  }
  authenticationRetries_.erase(request.requestId());
  return true;
}

void AuthenticatedHttpClient::scheduleRequests() {
  {
    std::lock_guard parkedLock(parkedMutex_);
    std::lock_guard lock(mutex_);
    if (parked_.empty() || state_ != TokenState::Valid) return;
    Logger::Info("Sending {} scheduled requests.", parked_.size());
  }
  for (;;) {
    fundamentals::Optional<ScheduledRequest> next;
    {
      std::lock_guard lock(parkedMutex_);
      if (parked_.empty()) return;
      next.emplace(std::move(parked_.front()));
      parked_.pop_front();
    }
    sendWithAuthentication(next->request, std::move(next->listener), next->timing);
  }
}

void AuthenticatedHttpClient::processListeners() {
  {
    std::lock_guard lock(mutex_);
    if (!hasAccessTokenExpired()) return;
    Logger::Info("Assuming that current access token has expired: now={}, expires={}",
                 clock_.now().time_since_epoch().count(), expiresAt_.time_since_epoch().count());
    changeAccessTokenState(TokenState::Invalid);
  }
  for (const auto& listener : listeners()) listener->onAccessTokenExpired();
}

void AuthenticatedHttpClient::changeAccessTokenState(TokenState state) {
  Logger::Info("Changing access token state from '{}' to '{}'.", state_, state);
  state_ = state;
}

void AuthenticatedHttpClient::takeTokens(const AuthenticationTokens& tokens) {
  Logger::Debug("Setting user as authenticated with userId {}.", tokens.userId());
  changeAccessTokenState(TokenState::Valid);
  refreshToken_ = tokens.refreshToken();
  const auto now = clock_.now();
  accessToken_ = tokens.accessToken();
  expiresAt_ = now + tokens.expiresIn();
  authorizationHeader_ = authorization::constructAuthorizationHeader(accessToken_);
  userId_ = tokens.userId();
  sessionId_ = tokens.sessionId();
}

void AuthenticatedHttpClient::setAsAuthenticated(const AuthenticationTokens& tokens) {
  std::lock_guard lock(mutex_);
  takeTokens(tokens);
}

void AuthenticatedHttpClient::setAsAuthenticatedOffline(std::uint64_t userId) {
  Logger::Debug("Setting user as authenticated offline with userId {}.", userId);
  std::lock_guard lock(mutex_);
  userId_ = userId;
}

void AuthenticatedHttpClient::signOut() {
  {
    std::lock_guard lock(mutex_);
    if (state_ == TokenState::NotAvailable) return;
  }
  clearAuthentication();
}

void AuthenticatedHttpClient::clearAuthentication() {
  Logger::Info("Clearing authentication.");
  {
    std::lock_guard lock(mutex_);
    userId_ = 0;
    sessionId_.reset();
    changeAccessTokenState(TokenState::NotAvailable);
    accessToken_.clear();
    refreshToken_.clear();
    authorizationHeader_.clear();
  }
  for (const auto& listener : listeners()) listener->onAuthLost();
}

// The token counts as valid up to its expiry time, no margin.
bool AuthenticatedHttpClient::isAccessTokenValid() const {
  std::lock_guard lock(mutex_);
  return state_ == TokenState::Valid && clock_.now() <= expiresAt_;
}

bool AuthenticatedHttpClient::hasAccessTokenExpired() const {
  std::lock_guard lock(mutex_);
  return state_ == TokenState::Valid && expiresAt_ < clock_.now();
}

std::uint64_t AuthenticatedHttpClient::userId() const {
  std::lock_guard lock(mutex_);
  return userId_;
}

void AuthenticatedHttpClient::registerAuthListener(std::shared_ptr<AuthenticationListener> listener) {
  std::lock_guard lock(mutex_);
  listeners_.push_back(std::move(listener));
}

void AuthenticatedHttpClient::unregisterAuthListener(const std::shared_ptr<AuthenticationListener>& listener) {
  std::lock_guard lock(mutex_);
  std::erase(listeners_, listener);
}

std::vector<std::shared_ptr<AuthenticationListener>> AuthenticatedHttpClient::listeners() const {
  std::lock_guard lock(mutex_);
  return listeners_;
}

void AuthenticatedHttpClient::changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit) {
  threadedClient_->changeBandwidthLimit(limit);
}

bool AuthenticatedHttpClient::isBandwidthLimitActive() const { return threadedClient_->isBandwidthLimitActive(); }

void AuthenticatedHttpClient::changeGameDownloadProcessorCount(std::uint32_t count) {
  threadedClient_->changeGameDownloadProcessorCount(count);
}

void AuthenticatedHttpClient::changeNormalProcessorCount(std::uint32_t count) {
  threadedClient_->changeNormalProcessorCount(count);
}

void AuthenticatedHttpClient::enableDownloadSpeedCalculations() { threadedClient_->enableDownloadSpeedCalculations(); }

void AuthenticatedHttpClient::disableDownloadSpeedCalculations() {
  threadedClient_->disableDownloadSpeedCalculations();
}

void AuthenticatedHttpClient::abortAllRequests() {
  if (!threadedClient_) return;
  threadedClient_->selectSender(HttpRequest::Type::Normal).abortAllRequests();
  if (threadedClient_->gameDownloadProcessorCount() > 0) {
    threadedClient_->selectSender(HttpRequest::Type::GameDownload).abortAllRequests();
  }
}

void AuthenticatedHttpClient::addExtraHeadersProvider(RequestSender::ExtraHeadersProvider provider) {
  threadedClient_->selectSender(HttpRequest::Type::Normal).addExtraHeadersProvider(provider);
  if (threadedClient_->gameDownloadProcessorCount() > 0) {
    threadedClient_->selectSender(HttpRequest::Type::GameDownload).addExtraHeadersProvider(provider);
  }
}

}  // namespace tavrel::http::internals
