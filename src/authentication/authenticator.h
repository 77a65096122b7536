#pragma once
// Signs the store user in and keeps the session alive: sign-in with an authorization code, with
// the stored refresh token or with one handed over, refresh of the access token at three quarters
// of its lifetime (or when the HTTP manager reports it expired), re-checks of the current user
// and sign-out. Network work runs one operation at a time on the authenticator's executor;
// results come back, as Qt signals, inside `serviceCalls` on the owner's thread.
//
//   Authenticator authenticator(manager, [&] { settings.forgetUser(); }, std::make_unique<ZarnRefreshToken>(),
//                               fundamentals::stdChronoClock<std::chrono::steady_clock>);
//   QObject::connect(&authenticator, &Authenticator::signInFinished, ...);
//   authenticator.signInWithAuthorizationCode(code);   // or signInWithPersistedRefreshToken()
//   ...                                                // each step of the owner's loop:
//   authenticator.serviceCalls();
//
// Tokens are handed to the HTTP manager only once the sign-in is known to have succeeded, and
// never reach a log.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QObject>

#include "authentication/sign_in_result.h"
#include "communication/visited_action.h"
#include "connectivity/internet_connectivity_checker.h"
#include "fundamentals/optional.h"
#include "fundamentals/simple_clock.h"
#include "http/authentication_tokens.h"
#include "scheduling/operation_executor.h"

namespace tavrel::http {
class HttpManager;
}  // namespace tavrel::http

namespace tavrel::authentication {

class RefreshToken;

enum class AuthenticationMethod : std::int32_t { PersistedRefreshToken = 0, AuthorizationCode = 1, CurrentUser = 2 };

// The client has finished signing in.
class ClientAuthenticatedAction final : public communication::VisitedAction<ClientAuthenticatedAction> {
public:
  explicit ClientAuthenticatedAction(AuthenticationMethod method) : method_(method) {}
  AuthenticationMethod method() const { return method_; }

private:
  AuthenticationMethod method_;
};

namespace internals {

class AuthStrategy {
public:
  explicit AuthStrategy(http::HttpManager& httpManager) : httpManager(httpManager) {}
  virtual ~AuthStrategy() = default;
  virtual SignInResult doSignIn(const fundamentals::AbortSignal& abortSignal) = 0;

protected:
  http::HttpManager& httpManager;
};

class AuthorizationCodeAuthStrategy : public AuthStrategy {
public:
  AuthorizationCodeAuthStrategy(http::HttpManager& httpManager, std::string code)
      : AuthStrategy(httpManager), code_(std::move(code)) {}
  SignInResult doSignIn(const fundamentals::AbortSignal& abortSignal) override;

private:
  std::string code_;
};

}  // namespace internals

class Authenticator : public QObject {
  Q_OBJECT

public:
  // A failed refresh is tried again after this, doubling up to `maximumRefreshBackOff`.
  static constexpr std::chrono::seconds firstRefreshBackOff{15};
  static constexpr std::chrono::seconds maximumRefreshBackOff{600};

  Authenticator(http::HttpManager& httpManager, std::function<void()> clearUserCredentials,
                std::unique_ptr<RefreshToken> refreshTokenProvider, const fundamentals::SteadyClock& clock);
  ~Authenticator() override;

  void signInWithAuthorizationCode(const std::string& code);
  // Throws `TracedError` when no token is stored.
  void signInWithPersistedRefreshToken();
  void signInWithExternalRefreshToken(const std::string& refreshToken);
  // True when it started an operation.
  bool authenticateCurrentUser();
  void refreshAccessToken();
  void handleAccessTokenRefreshedExternally(const http::AuthenticationTokens& tokens);
  // The owner's periodic step.
  void serviceCalls();
  // Keeps the stored refresh token.
  void signOut();
  void shutdown(bool clearCredentials);
  void clearPersistedCredentials();
  bool persistedRefreshTokenExists() const;
  fundamentals::Optional<std::string> storedRefreshToken() const;
  http::HttpManager& authenticationClient() const { return httpManager_; }

signals:
  void apiStatusChecked(tavrel::connectivity::ApiStatus status);
  void accessTokenRefreshed(tavrel::http::AuthenticationTokens tokens);
  void signInFinished(tavrel::authentication::AuthenticationMethod method, tavrel::authentication::SignInResult result);
  void signOutFinished();

private:
  struct AccessTokenTimer {
    bool running = false;
    std::chrono::steady_clock::time_point start;
    std::uint64_t durationSeconds = 0;
  };
  using ApiCheckedResult = std::pair<connectivity::ApiStatus, fundamentals::Optional<SignInResult>>;

  void startAccessTokenTimer(std::uint64_t lifetimeSeconds);
  bool accessTokenTimerRunOut() const;
  std::int64_t accessTokenSecondsLeft() const;
  void startRefreshWithToken(const std::string& refreshToken, AuthenticationMethod method, std::uint64_t seconds);
  void handleAccessTokenRefreshed(const http::AuthenticationTokens& tokens);
  void handleSignInFinished(AuthenticationMethod method, const SignInResult& result);

  http::HttpManager& httpManager_;
  std::function<void()> clearUserCredentials_;
  std::unique_ptr<RefreshToken> refreshTokenProvider_;
  mutable std::mutex mutex_;
  scheduling::OperationExecutor executor_;
  const fundamentals::SteadyClock& clock_;
  AccessTokenTimer accessTokenTimer_;
  // After a failed refresh: no timed refresh before this.
  fundamentals::Optional<std::chrono::steady_clock::time_point> nextRefreshAttempt_;
  std::chrono::seconds refreshBackOff_ = firstRefreshBackOff;
};

}  // namespace tavrel::authentication

Q_DECLARE_METATYPE(tavrel::authentication::AuthenticationMethod)
Q_DECLARE_METATYPE(tavrel::authentication::SignInResult)
