#include "communication_service/service/auth_manager.h"

#include "communication_service/zarn_utils/network/http_response_hints.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace tavrel::communication_service {

AuthRetryStrategy::AuthRetryStrategy(zarn::TimeInterval firstDelay, zarn::TimeInterval maximumDelay,
                                     const zarn::ITimeProvider& timeProvider)
    : timeProvider_(timeProvider), baseDelay_(firstDelay), maximumDelay_(maximumDelay), nextDelay_(firstDelay) {}

void AuthRetryStrategy::ResetRequestRetryDelay() {
  nextDelay_ = baseDelay_;
  hintUsed_ = false;
  firstRetry_ = true;
}

void AuthRetryStrategy::SetNextRequestRetryDelay(const zarn::RetryHint& hint) {
  const zarn::Time now = timeProvider_.GetTime();
  if (hint.time.GetMicroseconds() != 0 && hint.time >= now) {
    nextDelay_ = hint.time - now;
    hintUsed_ = true;
  } else if (hintUsed_) {
    ResetRequestRetryDelay();
  } else if (firstRetry_) {
    firstRetry_ = false;
  } else {
    nextDelay_ = zarn::TimeInterval(std::min(nextDelay_.GetMicroseconds() * 2, maximumDelay_.GetMicroseconds()));
  }
}

bool AuthRequestDataContext::operator==(const AuthRequestDataContext& other) const {
  return refreshToken == other.refreshToken && userId.GetValue() == other.userId.GetValue() &&
         userName == other.userName && clientId == other.clientId && clientSecret == other.clientSecret &&
         gameProcessId == other.gameProcessId && openid == other.openid;
}

class AuthManager::AuthLostListener : public zarn::IAuthLostInternalListener {
public:
  AuthLostListener(const AuthManager& manager, std::string refreshToken, zarn::AuthScopes scopes,
                   std::shared_ptr<ILogOnStateChangeListener> logOnListener)
      : logger_(manager.logger_.GetContextName() + "::AuthLostListener", manager.loggerRoot_),
        manager_(std::const_pointer_cast<AuthManager>(manager.shared_from_this())),
        refreshToken_(std::move(refreshToken)),
        scopes_(std::move(scopes)),
        logOnListener_(std::move(logOnListener)) {}

  void OnAuthLost() override {
    auto manager = manager_.lock();
    if (!manager) return;
    logger_.Info("Sign-in lost; signing in again");
    manager->loggedOn_ = false;
    if (logOnListener_) logOnListener_->OnLogOnStateChange(false);
    manager->ScheduleSignIn(refreshToken_, scopes_, logOnListener_, zarn::TimeInterval(0), false);
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<AuthManager> manager_;
  std::string refreshToken_;
  zarn::AuthScopes scopes_;
  std::shared_ptr<ILogOnStateChangeListener> logOnListener_;
};

class AuthManager::AuthListener : public zarn::IAuthInternalListener {
public:
  AuthListener(const AuthManager& manager, std::string refreshToken, zarn::AuthScopes scopes,
               std::shared_ptr<IAuthListener> listener, std::shared_ptr<ILogOnStateChangeListener> logOnListener)
      : logger_(manager.logger_.GetContextName() + "::AuthListener", manager.loggerRoot_),
        manager_(std::const_pointer_cast<AuthManager>(manager.shared_from_this())),
        refreshToken_(std::move(refreshToken)),
        scopes_(std::move(scopes)),
        listener_(std::move(listener)),
        logOnListener_(std::move(logOnListener)) {}

  void OnAuthSuccess() override {
    logger_.Info("Succeeded to sign in");
    auto manager = manager_.lock();
    if (!manager) return;
    const bool wasAuthenticated = manager->authenticated_;
    manager->authenticated_ = true;
    manager->loggedOn_ = true;
    manager->inProgress_ = false;
    if (listener_) listener_->OnAuthSuccess(true);
    if (logOnListener_ && wasAuthenticated) logOnListener_->OnLogOnStateChange(true);
    if (!wasAuthenticated && !manager->authLostListener_) {
      manager->authLostListener_ = std::make_shared<AuthLostListener>(*manager, refreshToken_, scopes_, logOnListener_);
      manager->authClient_->AddAuthLostListener(manager->authLostListener_);
    }
  }

  void OnAuthFailureConnectionFailure() override {
    logger_.Warning("Failed to sign in: connection failure");
    if (auto manager = TemporaryFailure()) {
      manager->retryStrategy_.ResetRequestRetryDelay();
      Retry(*manager);
    }
  }

  void OnAuthFailureNoLicense() override { Refused("Failed to sign in: no license"); }

  void OnAuthFailureInvalidCredentials() override { Refused("Failed to sign in: invalid credentials"); }

  void OnAuthFailureAccountNotRegistered(const std::string&) override {
    logger_.Warning(
        "Failed to sign in: Steam account not registered, however we were not supposed to be dealing with Steam");
    if (auto manager = TemporaryFailure()) {
      manager->retryStrategy_.SetNextRequestRetryDelay(zarn::RetryHint(false, zarn::Time()));
      Retry(*manager);
    }
  }

  void OnAuthFailureUnspecifiedReason(const zarn::RetryHint& retryHint) override {
    logger_.Warning("Failed to sign in: unspecified reason");
    if (auto manager = TemporaryFailure()) {
      manager->retryStrategy_.SetNextRequestRetryDelay(retryHint);
      Retry(*manager);
    }
  }

private:
  // The context stays usable offline.
  std::shared_ptr<AuthManager> TemporaryFailure() {
    auto manager = manager_.lock();
    if (!manager) return nullptr;
    manager->authenticated_ = true;
    manager->loggedOn_ = false;
    manager->inProgress_ = false;
    if (listener_) listener_->OnAuthSuccess(false);
    return manager;
  }

  void Refused(const char* line) {
    logger_.Warning("%s", line);
    auto manager = manager_.lock();
    if (!manager) return;
    manager->loggedOn_ = false;
    manager->inProgress_ = false;
    if (listener_) listener_->OnAuthFailure(zarn::FailureReason::UNAUTHORIZED);
  }

  void Retry(AuthManager& manager) {
    manager.ScheduleSignIn(refreshToken_, scopes_, logOnListener_, manager.retryStrategy_.GetNextRequestRetryDelay(),
                           true);
  }

  zarn::ContextLogger logger_;
  std::weak_ptr<AuthManager> manager_;
  std::string refreshToken_;
  zarn::AuthScopes scopes_;
  std::shared_ptr<IAuthListener> listener_;
  std::shared_ptr<ILogOnStateChangeListener> logOnListener_;
};

std::shared_ptr<AuthManager> AuthManager::Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                 const std::string& clientId, zarn::Scheduler* scheduler,
                                                 std::shared_ptr<zarn::IUserAuthenticatedClient> authClient,
                                                 zarn::TimeInterval firstRetryDelay, zarn::TimeInterval maxRetryDelay,
                                                 const zarn::ITimeProvider& timeProvider) {
  return std::shared_ptr<AuthManager>(new AuthManager(std::move(loggerRoot), clientId, scheduler, std::move(authClient),
                                                      firstRetryDelay, maxRetryDelay, timeProvider));
}

AuthManager::AuthManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, const std::string& clientId,
                         zarn::Scheduler* scheduler, std::shared_ptr<zarn::IUserAuthenticatedClient> authClient,
                         zarn::TimeInterval firstRetryDelay, zarn::TimeInterval maxRetryDelay,
                         const zarn::ITimeProvider& timeProvider)
    : loggerRoot_(loggerRoot),
      logger_("AuthManager(" + clientId + ")", std::move(loggerRoot)),
      scheduler_(scheduler),
      authClient_(std::move(authClient)),
      retryStrategy_(firstRetryDelay, maxRetryDelay, timeProvider) {}

AuthManager::~AuthManager() {
  if (authLostListener_) authClient_->RemoveAuthLostListener(authLostListener_);
}

void AuthManager::Authenticate(const std::string& refreshToken, const zarn::AuthScopes& scopes,
                               std::shared_ptr<IAuthListener> listener,
                               std::shared_ptr<ILogOnStateChangeListener> logOnListener) {
  if (authenticated_ || inProgress_) {
    scheduler_->Schedule(std::make_shared<zarn::UnsafeCallbackTask>(zarn::TimeInterval(0), false, true, [listener] {
      if (listener) listener->OnAuthFailure(zarn::FailureReason::PRECONDITION_FAILED);
    }));
    return;
  }
  retryStrategy_.ResetRequestRetryDelay();
  inProgress_ = true;
  authClient_->SignInWithRefreshToken(
      refreshToken, true, scopes, false,
      std::make_shared<AuthListener>(*this, refreshToken, scopes, std::move(listener), std::move(logOnListener)));
}

void AuthManager::ScheduleSignIn(const std::string& refreshToken, const zarn::AuthScopes& scopes,
                                 std::shared_ptr<ILogOnStateChangeListener> logOnListener, zarn::TimeInterval delay,
                                 bool disableRetries) {
  auto listener = std::make_shared<AuthListener>(*this, refreshToken, scopes, nullptr, std::move(logOnListener));
  scheduler_->Schedule(std::make_shared<zarn::UnsafeCallbackTask>(
      delay, false, false, [client = authClient_, refreshToken, scopes, disableRetries, listener] {
        client->SignInWithRefreshToken(refreshToken, true, scopes, disableRetries, listener);
      }));
}

}  // namespace tavrel::communication_service
