#include "http/http_client_manager.h"

#include "fundamentals/string_algorithms.h"
#include "http/http_constants.h"
#include "scheduling/sleep_controller.h"
#include "service_library/logger.h"
#include "threads/thread.h"

namespace tavrel::http {
namespace {

using fundamentals::string_algorithms::obfuscate;
using service_library::Logger;

constexpr auto servicePeriod = std::chrono::milliseconds(50);

}  // namespace

// Handed to the authenticated client; forwards every event to the manager.
class HttpClientManager::AuthListener : public internals::AuthenticationListener {
public:
  explicit AuthListener(HttpClientManager* manager) : manager_(manager) {}
  void onAuthSuccess(const AuthenticationTokens& tokens) override { manager_->onAuthSuccess(tokens); }
  void onAuthFailure(const AuthenticationTokens& tokens) override { manager_->onAuthFailure(tokens); }
  void onAuthLost() override { manager_->onAuthLost(); }
  void onAuthRefresh(const AuthenticationTokens& tokens) override { manager_->onAuthRefresh(tokens); }
  void onAuthRefreshFailure(const AuthenticationTokens& tokens) override { manager_->onAuthRefreshFailure(tokens); }
  void onAccessTokenExpired() override { manager_->onAccessTokenExpired(); }

private:
  HttpClientManager* manager_;
};

HttpClientManager::HttpClientManager(std::string_view clientId, std::string_view clientSecret,
                                     std::uint32_t gameDownloadProcessorCount,
                                     fundamentals::Optional<BytesPerSecond> bandwidthLimit,
                                     const fundamentals::PauseSignal& pauseSignal,
                                     scheduling::SleepController& sleepController, std::uint32_t normalProcessorCount,
                                     fundamentals::Optional<std::string> eTagSuffix,
                                     fundamentals::Optional<std::string> userAgent,
                                     internals::AuthenticatedHttpClient::RefreshFunction refresh, QObject* parent)
    : HttpManager(parent),
      client_(std::make_unique<internals::AuthenticatedHttpClient>(
          std::string(clientId), std::string(clientSecret), clock_, userAgent, gameDownloadProcessorCount,
          bandwidthLimit, pauseSignal, eTagSuffix, normalProcessorCount, std::make_shared<AuthListener>(this),
          std::move(refresh))) {
  listenerProcessor_ = std::thread([this] { runListenerProcessor(); });
  threads::setThreadName(listenerProcessor_, "Http Client Manager Listener Processor");
  requestScheduler_ = std::thread([this] { runRequestScheduler(); });
  threads::setThreadName(requestScheduler_, "Http Client Manager Request Scheduler");
  connect(client_.get(), &internals::AuthenticatedHttpClient::speedUpdated, this,
          &HttpClientManager::downloadSpeedUpdate);
  connect(client_.get(), &internals::AuthenticatedHttpClient::receivedNotAcceptableResponse, this,
          &HttpClientManager::receivedNotAcceptableResponse, Qt::DirectConnection);
  connect(&sleepController, &scheduling::SleepController::sleep, this, &HttpClientManager::sleep, Qt::DirectConnection);
  connect(&sleepController, &scheduling::SleepController::wake, this, &HttpClientManager::wake, Qt::DirectConnection);
}

HttpClientManager::~HttpClientManager() {
  Logger::Trace("Aborting HTTP client manager.");
  stopping_.store(true);
  abortAllRequests();
  Logger::Trace("Waiting for the request scheduler to complete.");
  requestScheduler_.join();
  Logger::Trace("Waiting for the listener processor to complete.");
  listenerProcessor_.join();
  Logger::Trace("Destruction of HTTP client manager completed.");
  client_->disconnect(this);
  client_.reset();
}

void HttpClientManager::runListenerProcessor() {
  while (!stopping_.load()) {
    try {
      client_->processListeners();
      std::this_thread::sleep_for(servicePeriod);
    } catch (const std::exception& error) {
      Logger::Critical("An exception occurred while processing request listeners. {}",
                       error_handling::shortErrorMessage(error));
    }
  }
}

void HttpClientManager::runRequestScheduler() {
  while (!stopping_.load()) {
    try {
      client_->scheduleRequests();
      std::this_thread::sleep_for(servicePeriod);
    } catch (const std::exception& error) {
      Logger::Error("An exception occurred while scheduling requests. {}", error_handling::shortErrorMessage(error));
    }
  }
}

void HttpClientManager::sendRequest(HttpRequest& request, std::shared_ptr<ResponseListener> listener) {
  client_->sendRequest(request, std::move(listener));
}

void HttpClientManager::sendRequestAfter(std::chrono::milliseconds delay, HttpRequest& request,
                                         std::shared_ptr<ResponseListener> listener) {
  client_->sendRequestAfter(delay, request, std::move(listener));
}

void HttpClientManager::sendRequestAt(std::chrono::steady_clock::time_point time, HttpRequest& request,
                                      std::shared_ptr<ResponseListener> listener) {
  client_->sendRequestAt(time, request, std::move(listener));
}

void HttpClientManager::abortAllRequests() {
  Logger::Trace("Aborting all outstanding requests.");
  client_->abortAllRequests();
}

void HttpClientManager::addExtraHeadersProvider(ExtraHeadersProvider provider) {
  client_->addExtraHeadersProvider(std::move(provider));
}

bool HttpClientManager::isSignedIn() const { return signInState_.load() == SignInState::SignedIn; }
bool HttpClientManager::isAccessTokenValid() const { return client_->isAccessTokenValid(); }
const std::string& HttpClientManager::refreshToken() const { return client_->refreshToken(); }
const std::string& HttpClientManager::accessToken() const { return client_->accessToken(); }
const TokenState& HttpClientManager::accessTokenState() const { return client_->accessTokenState(); }
std::uint64_t HttpClientManager::userId() const { return client_->userId(); }
const fundamentals::Optional<std::string>& HttpClientManager::sessionId() const { return client_->sessionId(); }

void HttpClientManager::signOut() {
  signInState_.store(SignInState::SignedOut);
  client_->signOut();
}

void HttpClientManager::clearAuthentication() {
  signInState_.store(SignInState::SignedOut);
  client_->clearAuthentication();
}

void HttpClientManager::setAsAuthenticated(const AuthenticationTokens& tokens) {
  Logger::ChannelInfo(securityChannel,
                      "HttpClientManager::setAsAuthenticated with user ID {}, refresh token {}, access token {}",
                      tokens.userId(), obfuscate(tokens.refreshToken()), obfuscate(tokens.accessToken()));
  signInState_.store(SignInState::SignedIn);
  client_->setAsAuthenticated(tokens);
}

void HttpClientManager::setAsAuthenticatedOffline(std::uint64_t userId) { client_->setAsAuthenticatedOffline(userId); }

void HttpClientManager::registerAuthListener(std::shared_ptr<internals::AuthenticationListener> listener) {
  client_->registerAuthListener(std::move(listener));
}

void HttpClientManager::deregisterAuthListener(std::shared_ptr<internals::AuthenticationListener> listener) {
  client_->unregisterAuthListener(listener);
}

void HttpClientManager::changeNormalProcessorCount(std::uint32_t count) { client_->changeNormalProcessorCount(count); }

void HttpClientManager::changeGameDownloadProcessorCount(std::uint32_t count) {
  client_->changeGameDownloadProcessorCount(count);
}

void HttpClientManager::changeBandwidthLimit(fundamentals::Optional<BytesPerSecond> limit) {
  client_->changeBandwidthLimit(limit);
}

bool HttpClientManager::isBandwidthLimitActive() const { return client_->isBandwidthLimitActive(); }

void HttpClientManager::changeEnableDownloadSpeedCalculations(bool shouldEnable) {
  if (shouldEnable) {
    client_->enableDownloadSpeedCalculations();
  } else {
    client_->disableDownloadSpeedCalculations();
  }
}

void HttpClientManager::sleep() { Logger::Debug("Sleep occurred. Should stop HttpClientManager."); }

void HttpClientManager::wake(const std::chrono::seconds&) {
  Logger::Debug("Wake occurred. Should restart HttpClientManager.");
}

void HttpClientManager::onAuthSuccess(const AuthenticationTokens& tokens) {
  signInState_.store(SignInState::SignedIn);
  emit authSuccess(tokens);
}

void HttpClientManager::onAuthFailure(const AuthenticationTokens&) { signInState_.store(SignInState::NotSignedIn); }

void HttpClientManager::onAuthLost() {
  signInState_.store(SignInState::NotSignedIn);
  emit authLost();
}

void HttpClientManager::onAuthRefresh(const AuthenticationTokens& tokens) {
  signInState_.store(SignInState::SignedIn);
  emit accessTokenRefreshed(tokens);
}

void HttpClientManager::onAuthRefreshFailure(const AuthenticationTokens&) {
  Logger::Warning("HttpClientManager authentication refresh token failed.");
}

void HttpClientManager::onAccessTokenExpired() {
  signInState_.store(SignInState::NotSignedIn);
  emit accessTokenExpired();
}

}  // namespace tavrel::http
