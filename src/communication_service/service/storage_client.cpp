#include "communication_service/service/storage_client.h"

#include "communication_service/service/communication_service_context.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"

namespace tavrel::communication_service {

// One share: keeps the handle or the failure and passes them on.
class StorageClient::ShareFileOperation : public common::ISharedFilesShareFileListener {
public:
  ShareFileOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                     std::shared_ptr<common::ISharedFilesShareFileListener> listener)
      : logger_("StorageClient::ShareFileOperation", std::move(loggerRoot)), listener_(std::move(listener)) {}

  void OnFileSharedSuccess(const std::string& fileName, const common::SharedFileID& handle) override {
    handle_ = handle;
    logger_.Info("OnFileSharedSuccess: file shared; fileName=%s, sharedFileHandle=%s", fileName.c_str(),
                 handle.ToString().c_str());
    if (listener_) listener_->OnFileSharedSuccess(fileName, handle);
  }

  void OnFileSharedFailure(const std::string& fileName, zarn::FailureReason reason) override {
    reason_ = reason;
    logger_.Warning("OnFileSharingFailure: Failed to share file in the backend; name=%s, reason=%u", fileName.c_str(),
                    static_cast<unsigned>(reason));
    if (listener_) listener_->OnFileSharedFailure(fileName, reason);
  }

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<common::ISharedFilesShareFileListener> listener_;
  common::SharedFileID handle_;
  zarn::FailureReason reason_ = zarn::FailureReason::GENERAL_FAILURE;
};

StorageClient::StorageClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::IDataProcessorManager*,
                             zarn::Scheduler*, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                             std::shared_ptr<common::IUserIdentityProvider> identityProvider)
    : loggerRoot_(loggerRoot),
      logger_("StorageClient", std::move(loggerRoot)),
      registry_(std::move(registry)),
      identityProvider_(std::move(identityProvider)) {}

void StorageClient::ShareFile(const std::shared_ptr<CommunicationServiceContext>& context,
                              const common::FileSpecifier& file,
                              std::shared_ptr<common::ISharedFilesShareFileListener> listener) {
  common::SharedFilesHttpClient client(loggerRoot_, context->GetHttpClient(),
                                       context->GetEndpointProvider()->GetFileSharingEndpoint(), registry_,
                                       context->GetClientID());
  client.ShareFile(identityProvider_->GetUserIdentity(), file.ToString(),
                   std::make_shared<ShareFileOperation>(loggerRoot_, std::move(listener)));
}

SynchronizationContextManager::SynchronizationContextManager(
    const std::shared_ptr<CommunicationServiceContext>& context)
    : context_(context) {}

std::shared_ptr<CommunicationServiceContext> SynchronizationContextManager::CreateContext(
    const std::string& clientId, const std::string& clientSecret) {
  const auto context = context_.lock();
  if (!context) return nullptr;
  auto clone = context->CloneForCredentials(clientId, clientSecret);
  contexts_[clientId] = clone;
  return clone;
}

std::shared_ptr<CommunicationServiceContext> SynchronizationContextManager::FindContext(
    const std::string& clientId) const {
  const auto found = contexts_.find(clientId);
  return found == contexts_.end() ? nullptr : found->second.lock();
}

}  // namespace tavrel::communication_service
