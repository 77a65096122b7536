#include "communication_service/service/storage/authorizing_storage_client.h"

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/lifecycle/lifecycle_manager.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/scheduling/deferred_task.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"

namespace tavrel::communication_service {

class AuthorizingStorageClient::AuthListener : public zarn::IAuthInternalListener {
public:
  AuthListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<AuthorizingStorageClient> client)
      : logger_("AuthorizingStorageClient::AuthListener", std::move(loggerRoot)), client_(std::move(client)) {
    logger_.Debug("constructor");
  }
  ~AuthListener() override { logger_.Debug("destructor"); }

  void OnAuthSuccess() override {
    if (client_->SignInAborted("OnAuthSuccess(): operation aborted")) return;
    logger_.Debug("Succeeded to authorize: staring synchronization itself");
    client_->HandOver();
  }
  void OnAuthFailureConnectionFailure() override {
    if (client_->SignInAborted("OnAuthFailureConnectionFailure(): Operation aborted")) return;
    logger_.Warning("Failed to sign in: connection failure, starting offline synchronization tasks");
    client_->HandOver();
  }
  void OnAuthFailureNoLicense() override {
    if (client_->SignInAborted("OnAuthFailureNoLicense(): operation aborted")) return;
    logger_.Warning("Failed to sign in: no license");
    client_->ReportFailure(zarn::FailureReason::SIGN_IN_REFUSED);
  }
  void OnAuthFailureInvalidCredentials() override {
    if (client_->SignInAborted("OnAuthFailureInvalidCredentials(): operation aborted")) return;
    logger_.Warning("Failed to sign in: invalid credentials");
    client_->ReportFailure(zarn::FailureReason::SIGN_IN_REFUSED);
  }
  void OnAuthFailureAccountNotRegistered(const std::string&) override {
    if (client_->SignInAborted("OnAuthFailureAccountNotRegistered(): operation aborted")) return;
    logger_.Warning(
        "Failed to sign in: Steam account not registered, however we were not supposed to be dealing with Steam");
    client_->ReportFailure(zarn::FailureReason::SIGN_IN_REFUSED);
  }
  void OnAuthFailureUnspecifiedReason(const zarn::RetryHint&) override {
    if (client_->SignInAborted("OnAuthFailureUnspecifiedReason(): operation aborted")) return;
    logger_.Warning("Failed to sign in: unspecified reason");
    client_->ReportFailure(zarn::FailureReason::SIGN_IN_REFUSED);
  }

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<AuthorizingStorageClient> client_;
};

class AuthorizingStorageClient::SynchronizeStorageListener : public IStorageClientSynchronizeListener {
public:
  SynchronizeStorageListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             std::shared_ptr<AuthorizingStorageClient> client)
      : logger_("AuthorizingStorageClient::SynchronizeStorageListener", std::move(loggerRoot)),
        client_(std::move(client)) {
    logger_.Debug("constructor");
  }
  ~SynchronizeStorageListener() override { logger_.Debug("destructor"); }

  void OnSynchronizationFinished() override {
    logger_.Debug("Succeeded to synchronize storage");
    Relay(&IStorageClientSynchronizeListener::OnSynchronizationFinished);
  }
  void OnSynchronizationError(zarn::FailureReason reason) override {
    logger_.Warning("Failed to synchronize storage: reason=%u", static_cast<unsigned>(reason));
    Relay(&IStorageClientSynchronizeListener::OnSynchronizationError, reason);
  }
  void OnSynchronizationConflict(const zarn::Time& localTime, const zarn::Time& remoteTime) override {
    logger_.Warning("Storage synchronization conflict");
    Relay(&IStorageClientSynchronizeListener::OnSynchronizationConflict, localTime, remoteTime);
  }
  void OnSynchronizationQuotaExceeded(const QuotaExceededDetails& details) override {
    logger_.Warning("Storage synchronization quota exceeded");
    Relay(&IStorageClientSynchronizeListener::OnSynchronizationQuotaExceeded, details);
  }
  void OnSynchronizationProgress(std::uint32_t numerator, std::uint32_t denominator) override {
    if (client_->listener_) client_->listener_->OnSynchronizationProgress(numerator, denominator);
  }

private:
  // A final report: the client stays alive until the scheduler's next pass, whatever the caller drops.
  template <typename... Parameters, typename... Arguments>
  void Relay(void (IStorageClientSynchronizeListener::*call)(Parameters...), const Arguments&... arguments) {
    client_->lifetimeExtender_.ExtendLifetimeOnce();
    if (client_->listener_) ((*client_->listener_).*call)(arguments...);
  }

  zarn::ContextLogger logger_;
  std::shared_ptr<AuthorizingStorageClient> client_;
};

std::shared_ptr<AuthorizingStorageClient> AuthorizingStorageClient::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<CommunicationServiceContext> context,
    std::shared_ptr<zarn::LifeMark> lifeMark) {
  std::shared_ptr<AuthorizingStorageClient> client(
      new AuthorizingStorageClient(std::move(loggerRoot), std::move(context), std::move(lifeMark)));
  client->lifetimeExtender_.Reset(client);
  return client;
}

AuthorizingStorageClient::AuthorizingStorageClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                   std::shared_ptr<CommunicationServiceContext> context,
                                                   std::shared_ptr<zarn::LifeMark> lifeMark)
    : logger_("AuthorizingStorageClient", std::move(loggerRoot)),
      context_(std::move(context)),
      lifeMark_(std::move(lifeMark)),
      scheduler_(Application::GetInstance().GetScheduler().get()),
      lifetimeExtender_(scheduler_) {
  logger_.Debug("constructor");
}

AuthorizingStorageClient::~AuthorizingStorageClient() { logger_.Debug("destructor"); }

bool AuthorizingStorageClient::Synchronize(const std::shared_ptr<CommunicationServiceContext>& context,
                                           const std::vector<StorageMetadata>& storages, std::uint64_t installationId,
                                           const SynchronizationOptions& options,
                                           std::shared_ptr<IStorageClientSynchronizeListener> listener) {
  if (signInRequest_) {
    logger_.Warning("Synchronization already in progress: clientID=%s", context->GetClientID().c_str());
    return false;
  }
  std::string refreshToken;
  std::uint64_t userId = 0;
  std::string userName;
  const auto& userData = context->GetCommunicationServiceImpl();
  if (!userData || !userData->getUserData(refreshToken, userId, userName)) {
    logger_.Error("Failed to read userData");
    return false;
  }
  storages_ = storages;
  installationId_ = installationId;
  options_ = options;
  listener_ = std::move(listener);
  auto authListener = std::make_shared<AuthListener>(logger_.GetLoggerRoot(), shared_from_this());
  try {
    signInRequest_ =
        context->GetAuthClient()->SignInWithRefreshToken(refreshToken, false, zarn::AuthScopes(), false, authListener);
  } catch (const zarn::IError& error) {
    // Accepted all the same: the caller hears the failure as the synchronisation's one end,
    // after this call has returned.
    logger_.Error(error, "Failed to start the sign-in");
    auto self = shared_from_this();
    scheduler_->Schedule(std::make_shared<zarn::UnsafeCallbackTask>(
        zarn::TimeInterval(0), false, true, [self] { self->ReportFailure(zarn::FailureReason::GENERAL_FAILURE); }));
  }
  return true;
}

bool AuthorizingStorageClient::SignInAborted(const char* line) const {
  if (!signInRequest_ || !signInRequest_->IsCanceled()) return false;
  logger_.Debug("%s", line);
  return true;
}

void AuthorizingStorageClient::HandOver() {
  signInRequest_.reset();
  const auto& storage = context_->GetStorageClient();
  auto listener = std::make_shared<SynchronizeStorageListener>(logger_.GetLoggerRoot(), shared_from_this());
  if (storage && storage->Synchronize(context_, storages_, installationId_, options_, std::move(listener))) return;
  // The caller waits for one final report; a refused hand-over is that report.
  logger_.Warning("Storage client refused the synchronization: clientID=%s", context_->GetClientID().c_str());
  ReportFailure(zarn::FailureReason::GENERAL_FAILURE);
}

void AuthorizingStorageClient::ReportFailure(zarn::FailureReason reason) {
  signInRequest_.reset();
  lifetimeExtender_.ExtendLifetimeOnce();
  if (listener_) listener_->OnSynchronizationError(reason);
}

bool AuthorizingStorageClient::AbortSynchronization(const std::shared_ptr<CommunicationServiceContext>& context) {
  if (signInRequest_ && !signInRequest_->IsCanceled()) {
    signInRequest_->Cancel();
    if (listener_) {
      const auto listener = std::move(listener_);
      listener_.reset();
      listener->OnSynchronizationError(zarn::FailureReason::ABORTED);
    }
    return true;
  }
  const auto& storage = context->GetStorageClient();
  return storage && storage->AbortSynchronization(context);
}

void AuthorizingStorageClient::ShareFile(const std::shared_ptr<CommunicationServiceContext>&, const zarn::Path&,
                                         const common::FileSpecifier&, std::shared_ptr<common::IShareFileListener>) {
  throw zarn::RuntimeError("Not implemented");
}

}  // namespace tavrel::communication_service
