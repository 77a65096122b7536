#include "communication_service/service/storage_client.h"

#include <algorithm>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/configuration.h"
#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/service/db/local_storage_manager.h"
#include "communication_service/service/storage/local_file_system_client.h"
#include "communication_service/service/storage/remote_file_operations.h"
#include "communication_service/service/storage/storage_client_logic.h"
#include "communication_service/service/storage/synchronization_steps.h"
#include "communication_service/tavrel_common/cloud_storage_compressing_client.h"
#include "communication_service/tavrel_common/cloud_storage_remote_client.h"
#include "communication_service/tavrel_common/endpoint_provider.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace tavrel::communication_service {

namespace {

std::string ReasonText(const zarn::IDataProcessingOperation& operation) {
  return operation.IsFailure() ? std::to_string(static_cast<unsigned>(operation.GetFailureReason())) : "(none)";
}

zarn::Time Newest(const std::map<std::string, zarn::Time>& times) {
  std::uint64_t newest = 0;
  for (const auto& entry : times) newest = std::max(newest, entry.second.GetMicroseconds());
  return zarn::Time(newest);
}

}  // namespace

// What a synchronisation and a file share have in common: the clients they prepare on their
// first step, and one step at a time of their own steps.
class StorageClient::StorageOperation : public zarn::DataProcessingOperationQueue<zarn::IDataProcessingOperation> {
public:
  StorageOperation(const char* name, std::shared_ptr<zarn::ILoggerRoot> loggerRoot, StorageClient* client,
                   std::shared_ptr<CommunicationServiceContext> context, std::vector<StorageMetadata> storages,
                   std::uint64_t installationId)
      : DataProcessingOperationQueue(1),
        logger_(name, loggerRoot),
        loggerRoot_(std::move(loggerRoot)),
        client_(client),
        context_(std::move(context)),
        storages_(std::move(storages)),
        installationId_(installationId) {}

  const std::shared_ptr<CommunicationServiceContext>& GetContext() const { return context_; }
  // Tells the listeners of an operation that will never end by itself; nothing once it reported.
  virtual void ReportDropped() = 0;

protected:
  bool PrepareClients(bool useDatabase) {
    const common::UserID userId = client_->identityProvider_->GetUserIdentity();
    if (!PrepareFileMetadataDataManager(userId)) return false;
    if (useDatabase) {
      metadataDatabase_ = dataManager_->GetFileMetadataFacade();
      if (installationId_ != 0 && !HandleInstallationIdChange()) return false;
    } else {
      metadataDatabase_ = &db::NullCloudStorageMetadataDatabase::instance;
    }
    if (!PrepareLocalStoragesClient()) return false;
    PrepareRemoteStorageClient();
    return true;
  }

  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  StorageClient* client_;
  std::shared_ptr<CommunicationServiceContext> context_;
  std::vector<StorageMetadata> storages_;
  std::uint64_t installationId_;
  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
  std::shared_ptr<db::CloudStorageDataManager> dataManager_;
  ICloudStorageMetadataDatabase* metadataDatabase_ = nullptr;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;

private:
  bool PrepareFileMetadataDataManager(const common::UserID& userId) {
    logger_.Trace("PrepareFileMetadataDataManager");
    try {
      const zarn::Path path = db::LocalStorageManager::PrepareCloudStorageDatabasePath(userId, context_->GetClientID());
      zarn::db::DatabaseFactory opener(loggerRoot_, db::CloudStorageDatabaseScriptsProvider::GetInstance());
      db::CloudStorageDataManagerFactory factory(loggerRoot_, opener.GetDatabase(path));
      dataManager_ = factory.GetFileMetadataDataManager();
    } catch (const zarn::IError& error) {
      logger_.Error(error, "Cannot initialize storage: failed to prepare database");
      return false;
    }
    logger_.Trace("fileMedatadaDataManager created; userID=%s, clientID=%s", userId.ToString().c_str(),
                  context_->GetClientID().c_str());
    return true;
  }

  bool HandleInstallationIdChange() {
    auto* metadata = dataManager_->GetDatabaseMetadataFacade();
    const auto stored = metadata->GetInstallationID();
    if (!stored) {
      logger_.Error("Cannot initialize storage: failed to read installation ID from database metadata");
      return false;
    }
    if (*stored != installationId_ && !metadata->UpdateInstallationID(installationId_)) {
      logger_.Error("Cannot initialize storage: failed to update installation ID in database metadata");
      return false;
    }
    return true;
  }

  bool PrepareLocalStoragesClient() {
    for (const auto& storage : storages_) {
      if (!zarn::Filesystem::DirectoryExists(storage.location)) {
        logger_.Error("Storage location directory does not exists: storageLocation=%s",
                      storage.location.ToString().c_str());
        return false;
      }
    }
    localClient_ = std::make_shared<MultiNamespaceCloudStorageLocalFileSystemClient>(loggerRoot_, storages_);
    return true;
  }

  void PrepareRemoteStorageClient() {
    const auto configuration = Application::GetInstance().GetConfiguration();
    auto remote = common::CloudStorageRemoteClient::Create(
        loggerRoot_, context_->GetHttpClient(), configuration->GetEndpointProvider()->GetFileStorageEndpoint(),
        client_->registry_, client_->identityProvider_, context_->GetClientID(), *configuration->GetApplicationInfo(),
        true, configuration->GetCloudSavesGetFilesPageLimit());
    remoteClient_ =
        common::CloudStorageCompressingClient::Create(loggerRoot_, client_->scheduler_, client_->registry_, remote);
  }
};

class StorageClient::SynchronizationOperation : public StorageOperation {
public:
  SynchronizationOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, StorageClient* client,
                           std::shared_ptr<CommunicationServiceContext> context, std::vector<StorageMetadata> storages,
                           std::uint64_t installationId, const SynchronizationOptions& options,
                           std::shared_ptr<IStorageClientSynchronizeListener> listener)
      : StorageOperation("SynchronizationOperation", std::move(loggerRoot), client, std::move(context), storages,
                         installationId),
        caller_(client->registry_, std::move(listener)),
        data_(std::make_unique<SynchronizationDataContext>(std::move(storages), options,
                                                           zarn::TimeProvider::GetInstance().GetTime())) {}

  bool Initialize() override {
    logger_.Debug("Initialize");
    if (IsFailure() && GetFailureReason() == zarn::FailureReason::ABORTED) {
      logger_.Info("Attempt to start already aborted operation");
      return false;
    }
    if (!PrepareClients(data_->options.useDatabaseEnabled)) {
      failed_ = true;
      failureReason_ = zarn::FailureReason::GENERAL_FAILURE;
      return false;
    }
    if (!localClient_->ClearTemporaryFiles()) logger_.Warning("Failed to remove temporary files");
    SynchronizationDataContext* data = data_.get();
    Add(std::make_shared<DownloadRemoteFilesMetadataOperation>(loggerRoot_, data, remoteClient_));
    Add(std::make_shared<RemoveDontSyncMarkedFilesOperation>(loggerRoot_, data, metadataDatabase_));
    Add(std::make_shared<GetLocalMetadataOperation>(loggerRoot_, data, localClient_, metadataDatabase_));
    auto online = std::make_shared<zarn::DataProcessingOperationQueue<zarn::IDataProcessingOperation>>(1);
    online->Add(std::make_shared<HashCalculationOperations>(loggerRoot_, data, localClient_));
    online->Add(std::make_shared<ApplyLogicAndExecuteLocalActionsOperation>(loggerRoot_, data, localClient_,
                                                                            metadataDatabase_));
    online->Add(
        std::make_shared<RemoteFileOperations>(
            loggerRoot_, data, remoteClient_, localClient_, metadataDatabase_,
            [this](std::uint32_t numerator, std::uint32_t denominator) { UpdateProgress(numerator, denominator); }),
        zarn::FailureHandlingPolicy::CONTINUE);
    online->Add(std::make_shared<SetNamespaceLastModifiedHostTimeOperation>(
        loggerRoot_, data->namespaceLastModifiedHostTimeMap, remoteClient_));
    auto offline = std::make_shared<DeleteLocalFilesOfflineOperation>(loggerRoot_, data, metadataDatabase_);
    Add(std::make_shared<zarn::DataProcessingOperationIfElse>(online, offline, [data] { return !data->remoteFailed; }));
    return true;
  }

  void OnFinished() override {
    reported_ = true;
    logger_.Debug("OnFinished; failureReason=%s, context=%p", ReasonText(*this).c_str(),
                  static_cast<const void*>(data_.get()));
    if (!IsFailure()) {
      caller_.CallListeners(&IStorageClientSynchronizeListener::OnSynchronizationFinished);
    } else if (GetFailureReason() == zarn::FailureReason::QUOTA_EXCEEDED) {
      const auto details =
          data_->quotaExceededDetails.value_or(IStorageClientSynchronizeListener::QuotaExceededDetails());
      caller_.CallListeners(&IStorageClientSynchronizeListener::OnSynchronizationQuotaExceeded, details);
    } else if (GetFailureReason() == zarn::FailureReason::CONFLICT) {
      caller_.CallListeners(&IStorageClientSynchronizeListener::OnSynchronizationConflict,
                            Newest(data_->localNamespaceTimes), Newest(data_->remoteNamespaceTimes));
    } else {
      caller_.CallListeners(&IStorageClientSynchronizeListener::OnSynchronizationError, GetFailureReason());
    }
  }

  void ReportDropped() override {
    if (reported_) return;
    reported_ = true;
    Abort();
    caller_.CallListeners(&IStorageClientSynchronizeListener::OnSynchronizationError, zarn::FailureReason::ABORTED);
  }

private:
  void UpdateProgress(std::uint32_t numerator, std::uint32_t denominator) {
    caller_.CallListeners(&IStorageClientSynchronizeListener::OnSynchronizationProgress, numerator, denominator);
  }

  zarn::ListenerCaller<IStorageClientSynchronizeListener> caller_;
  std::unique_ptr<SynchronizationDataContext> data_;
  bool reported_ = false;
};

class StorageClient::ShareFileOperation : public StorageOperation {
public:
  ShareFileOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, StorageClient* client,
                     std::shared_ptr<CommunicationServiceContext> context, std::vector<StorageMetadata> storages,
                     common::FileSpecifier file, std::shared_ptr<common::IShareFileListener> listener)
      : StorageOperation("ShareFileOperation", std::move(loggerRoot), client, std::move(context), std::move(storages),
                         0),
        file_(std::move(file)),
        caller_(client->registry_, std::move(listener)) {}

  bool Initialize() override {
    logger_.Debug("Starting Initialize()");
    if (!PrepareClients(true)) {
      logger_.Error("Initialize: Failed to prepare clients");
      failed_ = true;
      failureReason_ = zarn::FailureReason::GENERAL_FAILURE;
      return false;
    }
    const auto configuration = Application::GetInstance().GetConfiguration();
    auto sharing = std::make_shared<common::SharedFilesHttpClient>(
        loggerRoot_, context_->GetHttpClient(), configuration->GetEndpointProvider()->GetFileSharingEndpoint(),
        client_->registry_, context_->GetClientID());
    common::FileMetadata metadata;
    const bool known = metadataDatabase_->FindFileMetadata(file_, metadata);
    if (!localClient_->GetFileMetadata(file_, metadata, false)) {
      logger_.Error("Initialize: Failed to read file metadata from filesystem; specifier=%s", file_.ToString().c_str());
      failed_ = true;
      failureReason_ = zarn::FailureReason::GENERAL_FAILURE;
      return false;
    }
    Add(std::make_shared<UploadRemoteFileOperation>(loggerRoot_, metadata, !known, remoteClient_, localClient_,
                                                    metadataDatabase_));
    Add(std::make_shared<ShareFileSuboperation>(loggerRoot_, client_->identityProvider_->GetUserIdentity(), file_,
                                                sharedFileId_, std::move(sharing)));
    return true;
  }

  void OnFinished() override {
    reported_ = true;
    logger_.Debug("Finished; failureReason=%s", ReasonText(*this).c_str());
    if (IsFailure()) {
      caller_.CallListeners(&common::IShareFileListener::OnShareFileFailure, file_.ToString(),
                            zarn::FailureReason::GENERAL_FAILURE);
    } else {
      caller_.CallListeners(&common::IShareFileListener::OnShareFileSuccess, file_.ToString(), sharedFileId_);
    }
  }

  void ReportDropped() override {
    if (reported_) return;
    reported_ = true;
    Abort();
    caller_.CallListeners(&common::IShareFileListener::OnShareFileFailure, file_.ToString(),
                          zarn::FailureReason::ABORTED);
  }

private:
  common::FileSpecifier file_;
  zarn::ListenerCaller<common::IShareFileListener> caller_;
  common::SharedFileID sharedFileId_;
  bool reported_ = false;
};

StorageClient::StorageClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             zarn::IDataProcessorManager* dataProcessorManager, zarn::Scheduler* scheduler,
                             std::shared_ptr<zarn::GenericListenerRegistry> registry,
                             std::shared_ptr<common::IUserIdentityProvider> identityProvider)
    : SelfRegisteringDataProcessor(dataProcessorManager),
      logger_("StorageClient", std::move(loggerRoot)),
      scheduler_(scheduler),
      registry_(std::move(registry)),
      identityProvider_(std::move(identityProvider)) {
  logger_.Debug("constructor");
}

StorageClient::~StorageClient() {
  logger_.Debug("destructor");
  // Whoever waits on a listed operation hears that it ends here.
  const auto operations = std::move(operations_);
  for (const auto& entry : operations) entry.first->ReportDropped();
}

std::shared_ptr<StorageClient::StorageOperation> StorageClient::FindSynchronizationOperation(
    const std::string& clientId) const {
  const auto found = std::find_if(operations_.begin(), operations_.end(),
                                  [&clientId](const auto& entry) { return entry.second == clientId; });
  return found == operations_.end() ? nullptr : found->first;
}

bool StorageClient::Synchronize(const std::shared_ptr<CommunicationServiceContext>& context,
                                const std::vector<StorageMetadata>& storages, std::uint64_t installationId,
                                const SynchronizationOptions& options,
                                std::shared_ptr<IStorageClientSynchronizeListener> listener) {
  const std::string& clientId = context->GetClientID();
  if (FindSynchronizationOperation(clientId)) {
    logger_.Warning("Synchronization already in progress: clientID=%s", clientId.c_str());
    return false;
  }
  operations_.emplace_back(std::make_shared<SynchronizationOperation>(context->GetLoggerRoot(), this, context, storages,
                                                                      installationId, options, std::move(listener)),
                           clientId);
  return true;
}

bool StorageClient::AbortSynchronization(const std::shared_ptr<CommunicationServiceContext>& context) {
  const std::string& clientId = context->GetClientID();
  logger_.Debug("Looking for sync operation for aborting: clientID=%s", clientId.c_str());
  const auto operation = FindSynchronizationOperation(clientId);
  if (!operation) return false;
  logger_.Debug("Aborting synchronization: clientID=%s", clientId.c_str());
  operation->Abort();
  return true;
}

void StorageClient::ShareFile(const std::shared_ptr<CommunicationServiceContext>& context, const zarn::Path& folder,
                              const common::FileSpecifier& file, std::shared_ptr<common::IShareFileListener> listener) {
  std::vector<StorageMetadata> storages{StorageMetadata("__default", folder)};
  operations_.emplace_back(std::make_shared<ShareFileOperation>(logger_.GetLoggerRoot(), this, context,
                                                                std::move(storages), file, std::move(listener)),
                           std::string());
}

void StorageClient::ProcessData() {
  if (operations_.empty()) return;
  // Held here: a listener may drop the last other reference during the step.
  const auto head = operations_.front().first;
  if (!head->IsFinished()) {
    head->ProcessData();
    return;
  }
  operations_.pop_front();
}

// ---- per-game contexts

SynchronizationContextManager::SynchronizationContextManager(
    const std::shared_ptr<CommunicationServiceContext>& context)
    : context_(context), logger_("SynchronizationContextManager", context->GetLoggerRoot()) {}

std::shared_ptr<CommunicationServiceContext> SynchronizationContextManager::CreateContext(
    const std::string& clientId, const std::string& clientSecret) {
  const auto context = context_.lock();
  if (!context) return nullptr;
  auto clone = context->CloneForCredentials(clientId, clientSecret);
  contexts_[clientId] = clone;
  logger_.Debug("Created new SynchronizationContext: clientID=%s", clientId.c_str());
  return clone;
}

std::shared_ptr<CommunicationServiceContext> SynchronizationContextManager::GetContext(
    const std::string& clientId) const {
  const auto found = contexts_.find(clientId);
  auto context = found == contexts_.end() ? nullptr : found->second.lock();
  if (context) {
    logger_.Debug("Found existing SynchronizationContext: clientID=%s", clientId.c_str());
  } else {
    logger_.Debug("SynchronizationContext not found: clientID=%s", clientId.c_str());
  }
  return context;
}

}  // namespace tavrel::communication_service
