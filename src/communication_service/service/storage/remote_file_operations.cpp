#include "communication_service/service/storage/remote_file_operations.h"

#include <algorithm>
#include <limits>

#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/service/storage/nfd_check.h"
#include "communication_service/service/storage/storage_client_logic.h"
#include "communication_service/zarn_utils/filesystem/file_stream.h"
#include "communication_service/zarn_utils/filesystem/filesystem.h"

namespace tavrel::communication_service {

namespace {

std::string OperationName(const char* kind, const common::FileMetadata& metadata) {
  return std::string(kind) + "(" + metadata.GetSpecifier().ToString() + ")";
}

template <typename Queue>
std::size_t FinishedCount(const std::shared_ptr<Queue>& queue) {
  return queue ? queue->GetFinished().size() : 0;
}

template <typename Queue>
std::size_t FailedCount(const std::shared_ptr<Queue>& queue) {
  if (!queue) return 0;
  const auto& finished = queue->GetFinished();
  return static_cast<std::size_t>(
      std::count_if(finished.begin(), finished.end(), [](const auto& operation) { return operation->IsFailure(); }));
}

}  // namespace

// ---- common ground

RemoteFileOperation::RemoteFileOperation(const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
    : logger_(loggerName, std::move(loggerRoot)) {}

void RemoteFileOperation::Abort() {
  failed_ = true;
  failureReason_ = zarn::FailureReason::ABORTED;
}

bool RemoteFileOperation::Start() {
  if (started_ || finished_) return false;
  started_ = true;
  // Aborted before its request went out: no reply will ever come to finish it.
  if (IsAborted()) {
    finished_ = true;
    return false;
  }
  return true;
}

void RemoteFileOperation::FailUnlessAborted(zarn::FailureReason reason) {
  if (!IsAborted()) Fail(reason);
  finished_ = true;
}

// ---- downloads

DownloadRemoteFileOperation::DownloadRemoteFileOperation(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
    std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient, ICloudStorageMetadataDatabase* database,
    common::FileMetadata metadata, bool newFile)
    : RemoteFileOperation(OperationName("DownloadRemoteFileOperation", metadata), loggerRoot),
      remoteClient_(std::move(remoteClient)),
      localClient_(localClient),
      database_(database),
      metadata_(std::move(metadata)),
      newFile_(newFile),
      streams_(std::make_shared<FileStreamFactory>(loggerRoot, metadata_.GetSpecifier().GetStorageName(),
                                                   std::move(localClient))) {}

void DownloadRemoteFileOperation::ProcessData() {
  if (!Start()) return;
  logger_.Trace("ProcessData: initialized");
  if (!zarn::Portability::IsFilenamePortable(metadata_.GetSpecifier().GetFilePath())) {
    logger_.Error("Specifier is incorrect");
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  remoteClient_->GetFile(metadata_.GetSpecifier(), streams_, shared_from_this());
}

void DownloadRemoteFileOperation::CloseTemporaryFile() {
  if (auto file = std::dynamic_pointer_cast<zarn::FileStream>(streams_->GetLastStream())) file->Close();
}

void DownloadRemoteFileOperation::OnGetFileSuccess(const common::FileMetadata& metadata,
                                                   const std::shared_ptr<zarn::IStringStream>&) {
  finished_ = true;
  if (!streams_->WasStreamCreated()) {
    logger_.Warning("Temporary file was not created");
    FailUnlessAborted(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  CloseTemporaryFile();
  const common::FileSpecifier& temporary = streams_->GetLastFileSpecifier();
  if (!localClient_->RenameFile(temporary, metadata.GetSpecifier())) {
    logger_.Error("Failed to rename temporary file; old=%s, new=%s", temporary.ToString().c_str(),
                  metadata.GetSpecifier().ToString().c_str());
    FailUnlessAborted(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  if (!localClient_->SetLastModifiedTime(metadata.GetSpecifier(), metadata.GetLastModifiedHostTime())) {
    logger_.Error("Failed to set last modified time after downloading file");
    FailUnlessAborted(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  if (!(newFile_ ? database_->Create(metadata) : database_->Update(metadata))) {
    logger_.Error(newFile_ ? "Failed to create the new file in database" : "Failed to update the file in database");
    FailUnlessAborted(zarn::FailureReason::GENERAL_FAILURE);
  }
}

void DownloadRemoteFileOperation::OnGetFileFailure(const common::FileSpecifier&, zarn::FailureReason reason) {
  FailUnlessAborted(reason);
  logger_.Warning("Failed to download file from the backend; reason=%u", static_cast<unsigned>(failureReason_));
  if (!streams_->WasStreamCreated()) return;
  CloseTemporaryFile();
  if (!localClient_->DeleteFile(streams_->GetLastFileSpecifier())) {
    logger_.Warning("Failed to delete created temporary file; specifier=%s",
                    streams_->GetLastFileSpecifier().ToString().c_str());
  }
}

// ---- uploads

UploadRemoteFileOperation::UploadRemoteFileOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                     common::FileMetadata metadata, bool newFile,
                                                     std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                                                     std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                                                     ICloudStorageMetadataDatabase* database)
    : RemoteFileOperation(OperationName("UploadRemoteFileOperation", metadata), std::move(loggerRoot)),
      metadata_(std::move(metadata)),
      newFile_(newFile),
      remoteClient_(std::move(remoteClient)),
      localClient_(std::move(localClient)),
      database_(database) {}

void UploadRemoteFileOperation::ProcessData() {
  if (!Start()) return;
  const std::string& path = metadata_.GetSpecifier().GetFilePath();
  if (!zarn::Portability::IsFilenamePortable(path)) {
    logger_.Error("Filepath is incorrect");
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  if (ExpandedOnNfd(path)) logger_.Info("Filepath is not in NFD form");
  auto content = localClient_->OpenFileStream(metadata_.GetSpecifier(), true);
  if (!content) {
    logger_.Error("Failed to open file stream in filesystem");
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  remoteClient_->StoreFile(metadata_, std::move(content), shared_from_this());
}

void UploadRemoteFileOperation::OnStoreFileSuccess(const common::FileMetadata& metadata) {
  finished_ = true;
  if (!(newFile_ ? database_->Create(metadata) : database_->Update(metadata))) {
    logger_.Error(newFile_ ? "Failed to create the new file in database" : "Failed to update the file in database");
    FailUnlessAborted(zarn::FailureReason::GENERAL_FAILURE);
  }
}

void UploadRemoteFileOperation::OnStoreFileFailure(const common::FileSpecifier&, zarn::FailureReason reason) {
  FailUnlessAborted(reason);
  logger_.Warning("Failed to upload file to the backend; reason=%u", static_cast<unsigned>(failureReason_));
}

// ---- remote deletions

DeleteRemoteFileOperation::DeleteRemoteFileOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                     common::FileMetadata metadata,
                                                     std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                                                     ICloudStorageMetadataDatabase* database)
    : RemoteFileOperation(OperationName("DeleteRemoteFileOperation", metadata), std::move(loggerRoot)),
      metadata_(std::move(metadata)),
      remoteClient_(std::move(remoteClient)),
      database_(database) {}

void DeleteRemoteFileOperation::ProcessData() {
  if (!Start()) return;
  remoteClient_->DeleteFile(metadata_.GetSpecifier(), shared_from_this(), std::string());
}

void DeleteRemoteFileOperation::OnDeleteFileSuccess(const common::FileSpecifier& specifier,
                                                    const zarn::Time& deletionTime) {
  finished_ = true;
  if (!database_->MarkDeletedRemotely(specifier, deletionTime)) {
    logger_.Error("Failed to mark file deleted remotely in database");
    FailUnlessAborted(zarn::FailureReason::GENERAL_FAILURE);
  }
}

void DeleteRemoteFileOperation::OnDeleteFileFailure(const common::FileSpecifier&, zarn::FailureReason reason) {
  // The backend's answer wins over an abort: it tells what became of the file.
  Fail(reason);
  logger_.Warning("Failed to delete file from the backend; reason=%u", static_cast<unsigned>(reason));
}

// ---- local deletions

DeleteLocalFileOnlineOperation::DeleteLocalFileOnlineOperation(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
    std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient, ICloudStorageMetadataDatabase* database,
    common::FileMetadata metadata)
    : RemoteFileOperation(OperationName("DeleteLocalFileOnlineOperation", metadata), std::move(loggerRoot)),
      remoteClient_(std::move(remoteClient)),
      localClient_(std::move(localClient)),
      database_(database),
      metadata_(std::move(metadata)) {}

void DeleteLocalFileOnlineOperation::ProcessData() {
  if (!Start()) return;
  logger_.Trace("ProcessData: initialized");
  remoteClient_->GetFileMetadata(metadata_.GetSpecifier(), "deletion", shared_from_this());
}

void DeleteLocalFileOnlineOperation::OnGetFileSuccess(const common::FileMetadata&,
                                                      const std::shared_ptr<zarn::IStringStream>&) {
  logger_.Warning("File not found in container but found in storage: do not delete local file; specifier=%s",
                  metadata_.GetSpecifier().ToString().c_str());
  FailUnlessAborted(zarn::FailureReason::GENERAL_FAILURE);
}

void DeleteLocalFileOnlineOperation::OnGetFileFailure(const common::FileSpecifier& specifier,
                                                      zarn::FailureReason reason) {
  finished_ = true;
  const std::string text = specifier.ToString();
  logger_.Trace("OnGetFileFailure: specifier=%s, failureReason=%d", text.c_str(), static_cast<int>(reason));
  if (reason == zarn::FailureReason::ABORTED) {
    FailUnlessAborted(reason);
    return;
  }
  if (reason != zarn::FailureReason::NOT_FOUND) {
    logger_.Warning(
        "File not found in container but fail to check it in storage: do not delete local file; specifier=%s; "
        "failureReason=%d",
        text.c_str(), static_cast<int>(reason));
    Fail(reason);
    return;
  }
  failed_ = false;
  failureReason_ = zarn::FailureReason::GENERAL_FAILURE;
  // A file still on disk keeps its row, so that a later synchronisation sees it again.
  if (!localClient_->DeleteFile(metadata_.GetSpecifier())) {
    logger_.Warning("Failed to delete local file; keeping its database entry: specifier=%s", text.c_str());
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  if (!database_->Delete(metadata_.GetSpecifier())) {
    logger_.Error("Failed to delete file metadata from database: specifier=%s", text.c_str());
    Fail(zarn::FailureReason::GENERAL_FAILURE);
  }
}

// ---- share request

ShareFileSuboperation::ShareFileSuboperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::UserID userId,
                                             common::FileSpecifier file, common::SharedFileID& sharedFileId,
                                             std::shared_ptr<common::ISharedFilesHttpClient> sharedFilesClient)
    : RemoteFileOperation("ShareFileSuboperation", std::move(loggerRoot)),
      userId_(userId),
      file_(std::move(file)),
      sharedFileId_(sharedFileId),
      sharedFilesClient_(std::move(sharedFilesClient)) {}

void ShareFileSuboperation::ProcessData() {
  if (!Start()) return;
  sharedFilesClient_->ShareFile(userId_, file_.ToString(), shared_from_this());
}

void ShareFileSuboperation::OnFileSharedSuccess(const std::string& fileName, const common::SharedFileID& handle) {
  finished_ = true;
  sharedFileId_ = handle;
  logger_.Debug("OnFileSharedSuccess: file shared; fileName=%s, sharedFileHandle=%s", fileName.c_str(),
                handle.ToString().c_str());
}

void ShareFileSuboperation::OnFileSharedFailure(const std::string& fileName, zarn::FailureReason reason) {
  Fail(reason);
  logger_.Warning("OnFileSharingFailure: Failed to share file in the backend; name=%s, reason=%u", fileName.c_str(),
                  static_cast<unsigned>(reason));
}

// ---- the transfers of one synchronisation

RemoteFileOperations::RemoteFileOperations(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                           SynchronizationDataContext* context,
                                           std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                                           std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                                           ICloudStorageMetadataDatabase* database, ProgressFunction progress)
    : DataProcessingOperationQueue(3),
      loggerRoot_(loggerRoot),
      logger_("RemoteFileOperations", loggerRoot),
      context_(context),
      remoteClient_(std::move(remoteClient)),
      localClient_(std::move(localClient)),
      database_(database),
      progress_(std::move(progress)) {}

void RemoteFileOperations::FailWith(zarn::FailureReason reason) {
  failed_ = true;
  failureReason_ = reason;
}

bool RemoteFileOperations::EndEarly() {
  // Nothing is transferred, so there is no progress to tell.
  total_ = 0;
  return false;
}

bool RemoteFileOperations::Initialize() {
  logger_.Debug("Initialization");
  std::set<common::FileSpecifier> handled;
  downloads_ = std::make_shared<RemoteFileQueue<DownloadRemoteFileOperation>>(16);
  for (const auto& action : context_->downloadActions) {
    logger_.Trace("SetupDownloadActions: add action; specifier=%s",
                  action.fileMetadata.GetSpecifier().ToString().c_str());
    handled.insert(action.fileMetadata.GetSpecifier());
    downloads_->Add(std::make_shared<DownloadRemoteFileOperation>(loggerRoot_, remoteClient_, localClient_, database_,
                                                                  action.fileMetadata, action.newFile));
    ++total_;
  }
  uploads_ = std::make_shared<RemoteFileQueue<UploadRemoteFileOperation>>(16);
  for (const auto& action : SortAndFilterUploadActions(context_->uploadActions)) {
    if (context_->options.pushingEnabled) {
      handled.insert(action.fileMetadata.GetSpecifier());
      uploads_->Add(std::make_shared<UploadRemoteFileOperation>(loggerRoot_, action.fileMetadata, action.newFile,
                                                                remoteClient_, localClient_, database_));
      ++total_;
      continue;
    }
    // Without pushing, an upload chosen against a known remote version is remembered instead.
    const auto& specifier = action.fileMetadata.GetSpecifier();
    common::FileMetadata row(specifier);
    row.SetReplaceableRemoteVersionHash(action.replaceableRemoteVersionHash);
    const bool stored = action.newFile
                            ? database_->Create(row)
                            : database_->MarkForReplacingRemoteVersion(specifier, action.replaceableRemoteVersionHash);
    if (!stored) {
      logger_.Error(action.newFile ? "Failed to mark new file for replacing remote version: specifier=%s, "
                                     "replaceableRemoteVersionHash=%s"
                                   : "Failed to mark existing file for replacing remote version: specifier=%s, "
                                     "replaceableRemoteVersionHash=%s",
                    specifier.ToString().c_str(), action.replaceableRemoteVersionHash.c_str());
      FailWith(zarn::FailureReason::GENERAL_FAILURE);
      return EndEarly();
    }
  }
  remoteDeletions_ = std::make_shared<RemoteFileQueue<DeleteRemoteFileOperation>>(UINT64_MAX);
  if (context_->options.pushingEnabled && !SetupRemoteDeletions(handled)) return EndEarly();
  localDeletions_ = std::make_shared<RemoteFileQueue<DeleteLocalFileOnlineOperation>>(UINT64_MAX);
  for (const auto& action : context_->deleteLocalActions) {
    localDeletions_->Add(std::make_shared<DeleteLocalFileOnlineOperation>(loggerRoot_, remoteClient_, localClient_,
                                                                          database_, action.fileMetadata));
    ++total_;
  }
  Add(downloads_);
  Add(uploads_);
  Add(remoteDeletions_);
  Add(localDeletions_);
  UpdateProgress();
  return true;
}

bool RemoteFileOperations::SetupRemoteDeletions(std::set<common::FileSpecifier>& handled) {
  const auto delay = StorageClientLogic::DEFERRED_OPERATION_DELAY.GetMicroseconds();
  const auto listed = context_->remoteListingTime.GetMicroseconds();
  const bool quotaCut = IsFailure() && GetFailureReason() == zarn::FailureReason::QUOTA_EXCEEDED;
  // A listing time within the first day has no limit to measure the delay from; nothing is
  // transferred on such a listing.
  if (!quotaCut && listed < delay) {
    logger_.Error("Remote listing time too early for deferred deletions: %s",
                  context_->remoteListingTime.ToISO8601String().c_str());
    FailWith(zarn::FailureReason::GENERAL_FAILURE);
    return false;
  }
  const zarn::Time limit(quotaCut ? listed : listed - delay);
  common::FilesMetadata due;
  if (!database_->FindMarkedForDeferredDeletion(due, limit)) {
    logger_.Error("Failed to find entries ready to deleteion on backend");
    FailWith(zarn::FailureReason::GENERAL_FAILURE);
    return false;
  }
  logger_.Debug("%d files ready to delete from backend", static_cast<int>(due.size()));
  for (const auto& row : due) {
    if (handled.contains(row.GetSpecifier())) continue;
    remoteDeletions_->Add(std::make_shared<DeleteRemoteFileOperation>(loggerRoot_, row, remoteClient_, database_));
    ++total_;
  }
  return true;
}

std::vector<StorageActionData> RemoteFileOperations::SortAndFilterUploadActions(
    std::vector<StorageActionData> uploads) {
  std::sort(uploads.begin(), uploads.end(), [](const StorageActionData& first, const StorageActionData& second) {
    const auto firstTime = first.fileMetadata.GetLastModifiedHostTime().GetMicroseconds();
    const auto secondTime = second.fileMetadata.GetLastModifiedHostTime().GetMicroseconds();
    if (firstTime != secondTime) return firstTime > secondTime;
    return first.fileMetadata.GetFileSize() < second.fileMetadata.GetFileSize();
  });
  const std::uint64_t freeBytes = context_->containerInfo.GetFreeBytes();
  std::uint64_t sum = 0;
  for (std::size_t index = 0; index < uploads.size(); ++index) {
    const std::uint64_t required = uploads[index].requiredBytes;
    if (required <= freeBytes && sum <= freeBytes - required) {
      sum += required;
      continue;
    }
    std::uint64_t total = sum;
    for (std::size_t rest = index; rest < uploads.size(); ++rest) total += uploads[rest].requiredBytes;
    logger_.Info(
        "Not enough quota for all uploads: containerInfo=%s; uploading %zu of %zu total files, %llu of %llu total "
        "bytes",
        context_->containerInfo.ToString().c_str(), index, uploads.size(), static_cast<unsigned long long>(sum),
        static_cast<unsigned long long>(total));
    FailWith(zarn::FailureReason::QUOTA_EXCEEDED);
    context_->quotaExceededDetails = IStorageClientSynchronizeListener::QuotaExceededDetails(
        context_->containerInfo.GetQuotaBytes(), context_->containerInfo.GetQuotaUsedBytes(), total, uploads.size());
    uploads.resize(index);
    break;
  }
  return uploads;
}

void RemoteFileOperations::ProcessData() {
  logger_.Trace("ProcessData; ready=%zu, active=%zu, finished=%zu", GetReadyCount(), GetActiveCount(),
                GetFinished().size());
  DataProcessingOperationQueue::ProcessData();
  UpdateProgress();
}

void RemoteFileOperations::Abort() {
  remoteClient_->CancelAllRequests();
  DataProcessingOperationQueue::Abort();
}

void RemoteFileOperations::UpdateProgress() {
  if (!progress_) return;
  const auto finished = static_cast<std::uint32_t>(FinishedCount(downloads_) + FinishedCount(uploads_) +
                                                   FinishedCount(remoteDeletions_) + FinishedCount(localDeletions_));
  while (reported_ <= finished && reported_ != total_) {
    progress_(reported_, total_);
    ++reported_;
  }
}

void RemoteFileOperations::OnFinished() {
  if (remoteDeletions_) {
    for (const auto& deletion : remoteDeletions_->GetFinished()) {
      if (deletion->IsFailure()) continue;
      context_->namespaceLastModifiedHostTimeMap[deletion->GetMetadata().GetSpecifier().GetStorageName()] =
          context_->synchronizationTime;
    }
  }
  std::uint64_t refusedBytes = 0;
  std::uint64_t refusedCount = 0;
  if (uploads_) {
    for (const auto& upload : uploads_->GetFinished()) {
      const auto& metadata = upload->GetMetadata();
      if (upload->IsFailure()) {
        if (upload->GetFailureReason() != zarn::FailureReason::QUOTA_EXCEEDED) continue;
        if (!IsFailure()) FailWith(zarn::FailureReason::QUOTA_EXCEEDED);
        refusedBytes += metadata.GetFileSize();
        ++refusedCount;
        continue;
      }
      const std::string& storage = metadata.GetSpecifier().GetStorageName();
      const zarn::Time& modified = metadata.GetLastModifiedHostTime();
      const auto remote = context_->remoteNamespaceTimes.find(storage);
      if (remote != context_->remoteNamespaceTimes.end() &&
          remote->second.GetMicroseconds() >= modified.GetMicroseconds()) {
        continue;
      }
      auto& recorded = context_->namespaceLastModifiedHostTimeMap[storage];
      if (recorded.GetMicroseconds() < modified.GetMicroseconds()) recorded = modified;
    }
  }
  if (IsFailure() && GetFailureReason() == zarn::FailureReason::QUOTA_EXCEEDED && !context_->quotaExceededDetails) {
    context_->quotaExceededDetails = IStorageClientSynchronizeListener::QuotaExceededDetails(
        context_->containerInfo.GetQuotaBytes(), context_->containerInfo.GetQuotaUsedBytes(), refusedBytes,
        refusedCount);
  }
  logger_.Info(
      "%s; downloads: %zu (%zu failed), uploads: %zu (%zu failed), deletions: %zu (%zu failed), local deletions: "
      "%zu (%zu failed)",
      IsFailure() ? "Failure" : "Success", FinishedCount(downloads_), FailedCount(downloads_), FinishedCount(uploads_),
      FailedCount(uploads_), FinishedCount(remoteDeletions_), FailedCount(remoteDeletions_),
      FinishedCount(localDeletions_), FailedCount(localDeletions_));
}

// ---- listing and storage times

DownloadRemoteFilesMetadataOperation::DownloadRemoteFilesMetadataOperation(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, SynchronizationDataContext* context,
    std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient)
    : RemoteFileOperation("DownloadRemoteFilesMetadataOperation", std::move(loggerRoot)),
      context_(context),
      remoteClient_(std::move(remoteClient)) {}

void DownloadRemoteFilesMetadataOperation::ProcessData() {
  if (!Start()) return;
  remoteClient_->GetFilesMetadata(shared_from_this(), context_->storageNames);
}

void DownloadRemoteFilesMetadataOperation::Abort() {
  if (aborted_ || finished_) return;
  aborted_ = true;
  if (started_) remoteClient_->CancelAllRequests();
  Fail(zarn::FailureReason::ABORTED);
  context_->remoteFailed = true;
  context_->remoteFailureReason = zarn::FailureReason::ABORTED;
}

void DownloadRemoteFilesMetadataOperation::OnGetFilesMetadataSuccess(const common::FilesMetadata& files,
                                                                     const zarn::Time& serverTime,
                                                                     const common::ContainerInfo& container) {
  // After an abort the synchronisation, and the context with it, may be gone.
  if (aborted_) return;
  logger_.Debug("OnGetFilesMetadataSuccess: downloadedMetadataSize=%zu, currentTime=%s, containerInfo=%s", files.size(),
                serverTime.ToISO8601String().c_str(), container.ToString().c_str());
  context_->remoteFiles = files;
  context_->remoteListingTime = serverTime;
  context_->containerInfo = container;
  finished_ = true;
}

void DownloadRemoteFilesMetadataOperation::OnGetFilesMetadataFailure(zarn::FailureReason reason) {
  if (aborted_) return;
  finished_ = true;
  if (!(context_->remoteFailed && context_->remoteFailureReason == zarn::FailureReason::ABORTED)) {
    context_->remoteFailed = true;
    context_->remoteFailureReason = reason;
  }
  logger_.Warning("OnGetFilesMetadataFailure: Failed to get files metadata from the backend; failureReason=%u",
                  static_cast<unsigned>(reason));
}

SetNamespaceLastModifiedHostTimeOperation::SetNamespaceLastModifiedHostTimeOperation(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, const std::map<std::string, zarn::Time>& times,
    std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient)
    : RemoteFileOperation("SetNamespaceLastModifiedHostTimeOperation", std::move(loggerRoot)),
      times_(times),
      remoteClient_(std::move(remoteClient)) {}

void SetNamespaceLastModifiedHostTimeOperation::ProcessData() {
  if (!Start()) return;
  if (times_.empty()) {
    logger_.Debug("namespaceLastModifiedHostTimeMap empty; noting to do");
    OnSetNamespaceLastModifiedHostTimeSuccess();
    return;
  }
  remoteClient_->SetNamespaceLastModifiedHostTime(times_, shared_from_this());
}

void SetNamespaceLastModifiedHostTimeOperation::OnSetNamespaceLastModifiedHostTimeSuccess() {
  logger_.Debug("Finished");
  finished_ = true;
}

void SetNamespaceLastModifiedHostTimeOperation::OnSetNamespaceLastModifiedHostTimeFailure(zarn::FailureReason reason) {
  FailUnlessAborted(reason);
  logger_.Warning("Failed to set last modified host time for namespace; reason=%u", static_cast<unsigned>(reason));
}

}  // namespace tavrel::communication_service
