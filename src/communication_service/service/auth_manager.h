#pragma once
// Signs one context's authentication client in with a user's refresh token and keeps it
// signed in. "Authenticated" means the context may act for the user; "logged on" means the
// client holds a valid sign-in. A temporary failure (no connection, an unspecified backend
// failure) leaves it authenticated but offline and retries in the background with growing
// delays (`AuthRetryStrategy`); refused credentials end the attempts.
//
//   auto manager = AuthManager::Create(loggerRoot, clientId, &scheduler, authClient,
//                                      zarn::TimeInterval(30'000'000), zarn::TimeInterval(960'000'000), clock);
//   manager->Authenticate(refreshToken, {}, authListener, logOnListener);
//   ... authListener->OnAuthSuccess(loggedOn) once; logOnListener->OnLogOnStateChange(...) after ...
//
// Main thread: the listeners are called from the main loop's processing step.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {
class ITimeProvider;
class RetryHint;
class Scheduler;
}  // namespace zarn

namespace tavrel::communication_service {

class AuthRetryStrategy {
public:
  AuthRetryStrategy(zarn::TimeInterval firstDelay, zarn::TimeInterval maximumDelay,
                    const zarn::ITimeProvider& timeProvider);

  void ResetRequestRetryDelay();
  zarn::TimeInterval GetNextRequestRetryDelay() const { return nextDelay_; }
  // A retry time from the backend that is not past sets the delay; otherwise the delay stays
  // once, then doubles up to the maximum.
  void SetNextRequestRetryDelay(const zarn::RetryHint& hint);

private:
  const zarn::ITimeProvider& timeProvider_;
  zarn::TimeInterval baseDelay_;
  zarn::TimeInterval maximumDelay_;
  zarn::TimeInterval nextDelay_;
  bool hintUsed_ = false;
  bool firstRetry_ = true;
};

// One authentication request of a game, compared with a repeated one.
struct AuthRequestDataContext {
  std::string refreshToken;
  common::UserID userId;
  std::string userName;
  std::string clientId;
  std::string clientSecret;
  std::uint32_t gameProcessId = 0;
  bool openid = false;

  bool operator==(const AuthRequestDataContext& other) const;
};

class AuthManager : public std::enable_shared_from_this<AuthManager> {
public:
  class IAuthListener {
  public:
    virtual ~IAuthListener() = default;
    virtual void OnAuthSuccess(bool loggedOn) = 0;
    virtual void OnAuthFailure(zarn::FailureReason reason) = 0;
  };
  class ILogOnStateChangeListener {
  public:
    virtual ~ILogOnStateChangeListener() = default;
    virtual void OnLogOnStateChange(bool loggedOn) = 0;
  };
  class AuthListener;
  class AuthLostListener;

  static std::shared_ptr<AuthManager> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, const std::string& clientId,
                                             zarn::Scheduler* scheduler,
                                             std::shared_ptr<zarn::IUserAuthenticatedClient> authClient,
                                             zarn::TimeInterval firstRetryDelay, zarn::TimeInterval maxRetryDelay,
                                             const zarn::ITimeProvider& timeProvider);
  ~AuthManager();

  // Refused with reason PRECONDITION_FAILED (5), from the next scheduler pass, while already
  // authenticated or signing in.
  void Authenticate(const std::string& refreshToken, const zarn::AuthScopes& scopes,
                    std::shared_ptr<IAuthListener> listener, std::shared_ptr<ILogOnStateChangeListener> logOnListener);

  bool IsAuthenticated() const { return authenticated_; }
  bool IsLoggedOn() const { return loggedOn_; }
  bool IsAuthenticationInProgress() const { return inProgress_; }

private:
  AuthManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, const std::string& clientId, zarn::Scheduler* scheduler,
              std::shared_ptr<zarn::IUserAuthenticatedClient> authClient, zarn::TimeInterval firstRetryDelay,
              zarn::TimeInterval maxRetryDelay, const zarn::ITimeProvider& timeProvider);

  // A sign-in with a new listener that reports only log-on changes, after `delay`.
  void ScheduleSignIn(const std::string& refreshToken, const zarn::AuthScopes& scopes,
                      std::shared_ptr<ILogOnStateChangeListener> logOnListener, zarn::TimeInterval delay,
                      bool disableRetries);

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<zarn::IUserAuthenticatedClient> authClient_;
  AuthRetryStrategy retryStrategy_;
  bool authenticated_ = false;
  bool loggedOn_ = false;
  bool inProgress_ = false;
  std::shared_ptr<AuthLostListener> authLostListener_;
};

}  // namespace tavrel::communication_service
