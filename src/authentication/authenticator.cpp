#include "authentication/authenticator.h"

#include <algorithm>

#include "authentication/refresh_token.h"
#include "authentication/token_requests.h"
#include "error_handling/traced_error.h"
#include "fundamentals/abort_signal.h"
#include "fundamentals/constants.h"
#include "http/http_manager.h"
#include "http/synchronous_request.h"
#include "service_library/logger.h"

namespace tavrel::authentication {

using fundamentals::AbortSignal;
using fundamentals::Optional;
using http::AuthenticationTokens;
using service_library::Logger;

namespace {

std::uint64_t timerSeconds(std::uint64_t lifetimeSeconds) { return 3 * lifetimeSeconds / 4; }

AuthenticationTokens refreshTokensFor(http::HttpManager& manager, const std::string& refreshToken) {
  try {
    return refreshAccessToken(manager, refreshToken, fundamentals::constants::environment::tavrelClientClientId(),
                              fundamentals::constants::environment::tavrelClientClientSecret(), manager.sessionId());
  } catch (const std::exception& error) {
    Logger::Error("Failed to refresh access token: {}", error.what());
    return AuthenticationTokens(AuthenticationTokens::Status::Error);
  }
}

AuthenticationTokens tokensOf(const SignInResult& result) {
  return AuthenticationTokens(result.accessToken, result.refreshToken, result.userId,
                              std::chrono::seconds(result.expiresIn), result.sessionId,
                              AuthenticationTokens::Status::Success);
}

SignInResult signInWithAuthStrategy(http::HttpManager& manager, internals::AuthStrategy& strategy,
                                    const AbortSignal& abortSignal) {
  SignInResult result;
  try {
    result = strategy.doSignIn(abortSignal);
    if (result.status == SignInResult::signedIn) {
      // The user's details decide whether the sign-in succeeded; only then do the tokens go on.
      if (internals::resolveUserDataWithOwnToken(manager, result, abortSignal))
        manager.setAsAuthenticated(tokensOf(result));
      else
        Logger::Error("Error while resolving user info.");
    }
  } catch (const std::exception& error) {
    Logger::Error("Failed to sign-in: {}", error.what());
    result.status = SignInResult::failed;
  }
  return result;
}

std::pair<connectivity::ApiStatus, Optional<SignInResult>> tryToAuthenticate(http::HttpManager& manager,
                                                                             const std::string& refreshToken,
                                                                             std::uint64_t seconds,
                                                                             const AbortSignal& abortSignal) {
  const auto status = connectivity::resolveHttpApiStatus(manager, abortSignal, http::RetryPolicy::SingleAttempt,
                                                         std::chrono::seconds(15));
  if (status != connectivity::ApiStatus::Online) return {connectivity::ApiStatus::Offline, fundamentals::nullopt};
  SignInResult result;
  if (manager.isSignedIn()) {
    result.userId = manager.userId();
    if (internals::resolveHttpUserData(manager, result, abortSignal)) {
      result.accessToken = manager.accessToken();
      result.refreshToken = manager.refreshToken();
      result.expiresIn = seconds;
    }
    return {connectivity::ApiStatus::Online, result};
  }
  if (refreshToken.empty()) return {connectivity::ApiStatus::Online, result};
  const auto tokens = refreshTokensFor(manager, refreshToken);
  if (!tokens.isSuccess()) {
    result.status = tokens.isTimedOut() ? SignInResult::refreshTimedOut : SignInResult::failed;
    return {connectivity::ApiStatus::Online, result};
  }
  result.accessToken = tokens.accessToken();
  result.refreshToken = tokens.refreshToken();
  result.expiresIn = static_cast<std::uint64_t>(tokens.expiresIn().count());
  result.userId = tokens.userId();
  result.sessionId = tokens.sessionId();
  if (internals::resolveUserDataWithOwnToken(manager, result, abortSignal))
    manager.setAsAuthenticated(tokens);
  else
    Logger::Warning("Failed to resolve the HTTP user data, but still returning what data was parsed.");
  return {connectivity::ApiStatus::Online, result};
}

}  // namespace

SignInResult internals::AuthorizationCodeAuthStrategy::doSignIn(const AbortSignal& abortSignal) {
  return exchangeAuthorizationCode(httpManager, code_, httpManager.sessionId(), abortSignal);
}

Authenticator::Authenticator(http::HttpManager& httpManager, std::function<void()> clearUserCredentials,
                             std::unique_ptr<RefreshToken> refreshTokenProvider, const fundamentals::SteadyClock& clock)
    : httpManager_(httpManager),
      clearUserCredentials_(std::move(clearUserCredentials)),
      refreshTokenProvider_(std::move(refreshTokenProvider)),
      executor_("Authenticator executor", 1),
      clock_(clock) {
  if (!clearUserCredentials_) throw error_handling::TracedError("'Clear user credentials' functor cannot be null!");
  if (!refreshTokenProvider_) throw error_handling::TracedError("Refresh token provider cannot be null!");
  qRegisterMetaType<AuthenticationMethod>("tavrel::authentication::AuthenticationMethod");
  qRegisterMetaType<SignInResult>("tavrel::authentication::SignInResult");
  connect(&httpManager_, &http::HttpManager::accessTokenExpired, this, &Authenticator::refreshAccessToken);
  connect(&httpManager_, &http::HttpManager::accessTokenRefreshed, this,
          &Authenticator::handleAccessTokenRefreshedExternally);
  connect(&httpManager_, &http::HttpManager::authLost, this, &Authenticator::signOutFinished);
}

Authenticator::~Authenticator() { executor_.shutdown(); }

void Authenticator::startAccessTokenTimer(std::uint64_t lifetimeSeconds) {
  accessTokenTimer_ = {true, clock_.now(), timerSeconds(lifetimeSeconds)};
}

bool Authenticator::accessTokenTimerRunOut() const {
  if (!accessTokenTimer_.running || accessTokenTimer_.durationSeconds == 0) return false;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock_.now() - accessTokenTimer_.start);
  return static_cast<std::uint64_t>(elapsed.count()) >= accessTokenTimer_.durationSeconds;
}

std::int64_t Authenticator::accessTokenSecondsLeft() const {
  if (!accessTokenTimer_.running) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock_.now() - accessTokenTimer_.start);
  return static_cast<std::int64_t>(accessTokenTimer_.durationSeconds) - elapsed.count();
}

void Authenticator::signInWithAuthorizationCode(const std::string& code) {
  auto strategy = std::make_shared<internals::AuthorizationCodeAuthStrategy>(httpManager_, code);
  executor_.runProducer<SignInResult>(
      "Sign in with authorization code",
      [this, strategy](const AbortSignal& abort) { return signInWithAuthStrategy(httpManager_, *strategy, abort); },
      [this](SignInResult&& result) { handleSignInFinished(AuthenticationMethod::AuthorizationCode, result); },
      [](const std::exception& error) {
        Logger::Error("Unexpected error during sign-in with authorization code: {}", error.what());
      });
}

void Authenticator::signInWithPersistedRefreshToken() {
  const auto token = refreshTokenProvider_->tryLoad();
  if (!token) throw error_handling::TracedError("Cannot sign in with persisted refresh token because it doesn't exist");
  executor_.runProducer<ApiCheckedResult>(
      "Sign in with persisted refresh token",
      [this, token = *token](const AbortSignal& abort) { return tryToAuthenticate(httpManager_, token, 0, abort); },
      [this](ApiCheckedResult&& checked) {
        handleSignInFinished(AuthenticationMethod::PersistedRefreshToken, checked.second.value_or(SignInResult()));
      },
      [](const std::exception& error) {
        Logger::Error("Unexpected error during sign-in with refresh token: {}", error.what());
      });
}

void Authenticator::signInWithExternalRefreshToken(const std::string& refreshToken) {
  {
    std::lock_guard lock(mutex_);
    refreshTokenProvider_->store(refreshToken);
  }
  signInWithPersistedRefreshToken();
}

bool Authenticator::authenticateCurrentUser() {
  const auto left = accessTokenSecondsLeft();
  if (left <= 0 && httpManager_.isSignedIn()) {
    refreshAccessToken();
    return false;
  }
  if (left > 0 && httpManager_.isSignedIn()) {
    Logger::Debug("Omitting refreshing access token, as it is still valid (and token timer is not yet elapsed).");
    return false;
  }
  std::string token = httpManager_.refreshToken();
  if (token.empty()) {
    const auto stored = storedRefreshToken();
    if (!stored) return false;
    token = *stored;
  }
  const auto seconds = static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0));
  executor_.runProducer<ApiCheckedResult>(
      "Refresh access token to authenticate current user",
      [this, token, seconds](const AbortSignal& abort) {
        return tryToAuthenticate(httpManager_, token, seconds, abort);
      },
      [this](ApiCheckedResult&& checked) {
        emit apiStatusChecked(checked.first);
        if (checked.second) handleSignInFinished(AuthenticationMethod::CurrentUser, *checked.second);
      },
      [](const std::exception& error) { Logger::Error("Unexpected error during authentication: {}", error.what()); });
  return true;
}

void Authenticator::refreshAccessToken() {
  std::lock_guard lock(mutex_);
  if (!executor_.empty()) {
    Logger::Debug("Won't refresh access token due to pending operations: {}", executor_.describe());
    return;
  }
  const auto token = refreshTokenProvider_->tryLoad();
  if (!token) {
    Logger::Debug("Won't refresh access token: refresh token has no value.");
    return;
  }
  executor_.runProducer<AuthenticationTokens>(
      "Refresh access token",
      [this, token = *token](const AbortSignal&) { return refreshTokensFor(httpManager_, token); },
      [this](AuthenticationTokens&& tokens) { handleAccessTokenRefreshed(tokens); },
      [](const std::exception& error) {
        Logger::Error("Unexpected error during refreshing access token: {}", error.what());
      });
}

void Authenticator::handleAccessTokenRefreshed(const AuthenticationTokens& tokens) {
  if (!tokens.isSuccess()) {
    Logger::Warning("Failed to refresh access token.");
    // Wait before the next timed attempt rather than hammering the endpoint at every step.
    nextRefreshAttempt_ = clock_.now() + refreshBackOff_;
    refreshBackOff_ = std::min(refreshBackOff_ * 2, maximumRefreshBackOff);
    return;
  }
  const auto lifetime = static_cast<std::uint64_t>(tokens.expiresIn().count());
  Logger::Info("Successfully refreshed access token. Setting accessTokenTimer to new expiration: {} seconds.",
               timerSeconds(lifetime));
  nextRefreshAttempt_.reset();
  refreshBackOff_ = firstRefreshBackOff;
  httpManager_.setAsAuthenticated(tokens);
  startAccessTokenTimer(lifetime);
  refreshTokenProvider_->store(tokens.refreshToken());
  emit accessTokenRefreshed(tokens);
}

void Authenticator::handleSignInFinished(AuthenticationMethod method, const SignInResult& result) {
  if (result.status == SignInResult::signedIn) {
    Logger::Info("Successfully Signed in. Setting accessTokenTimer to new expiration: {} seconds.",
                 timerSeconds(result.expiresIn));
    nextRefreshAttempt_.reset();
    refreshBackOff_ = firstRefreshBackOff;
    startAccessTokenTimer(result.expiresIn);
    refreshTokenProvider_->store(result.refreshToken);
  }
  emit signInFinished(method, result);
}

void Authenticator::handleAccessTokenRefreshedExternally(const AuthenticationTokens& tokens) {
  if (!tokens.isSuccess()) return;
  const auto lifetime = static_cast<std::uint64_t>(tokens.expiresIn().count());
  executor_.runProducer<bool>(
      "Updating timer for externally refreshed access token", [](const AbortSignal&) { return true; },
      [this, lifetime](bool&&) {
        Logger::Info("Resetting accessTokenTimer to new expiration: {} seconds.", timerSeconds(lifetime));
        startAccessTokenTimer(lifetime);
      },
      [](const std::exception&) {});
}

void Authenticator::serviceCalls() {
  if (accessTokenTimerRunOut() && (!nextRefreshAttempt_ || clock_.now() >= *nextRefreshAttempt_)) {
    Logger::Debug("Triggering access token refresh via service calls");
    refreshAccessToken();
  }
  executor_.runConsumers();
}

void Authenticator::signOut() {
  accessTokenTimer_.running = false;
  httpManager_.signOut();
}

void Authenticator::shutdown(bool clearCredentials) {
  if (clearCredentials) {
    Logger::Info("Clearing credentials on Authenticator shutdown.");
    clearUserCredentials_();
    refreshTokenProvider_->remove();
  }
  executor_.shutdown();
  accessTokenTimer_.running = false;
}

void Authenticator::clearPersistedCredentials() {
  clearUserCredentials_();
  refreshTokenProvider_->remove();
}

bool Authenticator::persistedRefreshTokenExists() const { return refreshTokenProvider_->exists(); }

Optional<std::string> Authenticator::storedRefreshToken() const {
  std::lock_guard lock(mutex_);
  return refreshTokenProvider_->tryLoad();
}

}  // namespace tavrel::authentication
