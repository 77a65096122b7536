#include "communication_service/service/storage/synchronization_steps.h"

#include <algorithm>

#include "communication_service/service/db/cloud_storage_database.h"
#include "communication_service/service/storage/local_file_system_client.h"
#include "communication_service/zarn_utils/time/time_provider.h"

namespace tavrel::communication_service {

const char* const DONT_SYNC_REMOTE_HASH = "aadd86936a80ee8a369579c3926f1b3c";

// ---- files the backend marks as not to be synchronised

RemoveDontSyncMarkedFilesOperation::RemoveDontSyncMarkedFilesOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                       SynchronizationDataContext* context,
                                                                       ICloudStorageMetadataDatabase* database)
    : logger_("RemoveDontSyncMarkedFilesOperation", std::move(loggerRoot)), context_(context), database_(database) {}

void RemoveDontSyncMarkedFilesOperation::ProcessData() {
  if (started_ || finished_) return;
  started_ = true;
  auto& remote = context_->remoteFiles;
  const auto marked = std::partition(remote.begin(), remote.end(), [](const common::FileMetadata& file) {
    return file.GetRemoteVersionHash() != DONT_SYNC_REMOTE_HASH;
  });
  for (auto it = marked; it != remote.end(); ++it) {
    if (!database_->Delete(it->GetSpecifier())) {
      logger_.Warning("Fail to delete don't sync marked file from local database: %s",
                      it->GetSpecifier().ToString().c_str());
      Fail(zarn::FailureReason::GENERAL_FAILURE);
      return;
    }
  }
  remote.erase(marked, remote.end());
  finished_ = true;
}

void RemoveDontSyncMarkedFilesOperation::Abort() {
  if (!finished_) Fail(zarn::FailureReason::ABORTED);
}

// ---- disk and database listings

GetLocalMetadataOperation::GetLocalMetadataOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                     SynchronizationDataContext* context,
                                                     std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                                                     ICloudStorageMetadataDatabase* database)
    : logger_("GetLocalMetadataOperation", std::move(loggerRoot)),
      context_(context),
      localClient_(std::move(localClient)),
      database_(database) {}

void GetLocalMetadataOperation::ProcessData() {
  if (finished_) return;
  if (context_->containerInfo.IsJustCreated() && !database_->DeleteAll()) {
    logger_.Error("Failed to clear file metadata from database on container created");
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  if (!database_->FindAllByStorages(context_->storages, context_->databaseFiles)) {
    logger_.Error("Failed to read files metadata from database");
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  if (!localClient_->GetFilesMetadata(context_->localFiles)) {
    logger_.Error("Failed to read files metadata from filesystem");
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  finished_ = true;
}

void GetLocalMetadataOperation::Abort() {
  if (!finished_) Fail(zarn::FailureReason::ABORTED);
}

// ---- hashing

HashCalculationOperation::HashCalculationOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                   common::FileSpecifier file, bool calculateRemoteHash,
                                                   std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient)
    : logger_("HashCalculationOperation", std::move(loggerRoot)),
      file_(std::move(file)),
      calculateRemoteHash_(calculateRemoteHash),
      localClient_(std::move(localClient)) {}

void HashCalculationOperation::ProcessData() {
  if (finished_) return;
  if (!localClient_->CalculateHashes(file_, calculateRemoteHash_, rawHash_, remoteHash_)) {
    Fail(zarn::FailureReason::GENERAL_FAILURE);
    return;
  }
  logger_.Trace("hashes calculated; raw=%s, remote%s", rawHash_.c_str(), remoteHash_.c_str());
  finished_ = true;
}

void HashCalculationOperation::Abort() { Fail(zarn::FailureReason::ABORTED); }

HashCalculationOperations::HashCalculationOperations(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                     SynchronizationDataContext* context,
                                                     std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient)
    : DataProcessingOperationQueue(1),
      loggerRoot_(loggerRoot),
      logger_("HashCalculationOperations", loggerRoot),
      context_(context),
      localClient_(std::move(localClient)) {}

bool HashCalculationOperations::Initialize() {
  std::map<common::FileSpecifier, const common::FileMetadata*> known;
  if (!context_->options.verifyData) {
    for (const auto& entry : context_->databaseFiles) known.emplace(entry.GetSpecifier(), &entry);
  }
  for (const auto& entry : context_->remoteFiles) known.emplace(entry.GetSpecifier(), &entry);
  for (auto& file : context_->localFiles) {
    const auto found = known.find(file.GetSpecifier());
    const std::string text = file.GetSpecifier().ToString();
    if (found != known.end() && !found->second->GetRawDataHash().empty() &&
        found->second->GetLastModifiedHostTime() == file.GetLastModifiedHostTime()) {
      logger_.Debug("Timestamp hasn't changed; fileSpecifier=%s; skipping hash calculation", text.c_str());
      file.SetRawDataHash(found->second->GetRawDataHash());
      continue;
    }
    logger_.Debug("Timestamp changed; fileSpecifier=%s; calculating hash", text.c_str());
    const bool remote = found != known.end() && found->second->GetRawDataHash().empty();
    auto operation = std::make_shared<HashCalculationOperation>(loggerRoot_, file.GetSpecifier(), remote, localClient_);
    operations_[file.GetSpecifier()] = operation;
    Add(operation, zarn::FailureHandlingPolicy::STOP);
  }
  return true;
}

void HashCalculationOperations::OnFinished() {
  auto& local = context_->localFiles;
  for (auto& file : local) {
    const auto found = operations_.find(file.GetSpecifier());
    if (found == operations_.end() || !found->second->IsFinished() || found->second->IsFailure()) continue;
    file.SetRawDataHash(found->second->GetRawHash());
    if (!found->second->GetRemoteHash().empty()) file.SetRemoteVersionHash(found->second->GetRemoteHash());
  }
  local.erase(std::remove_if(local.begin(), local.end(),
                             [](const common::FileMetadata& file) { return file.GetRawDataHash().empty(); }),
              local.end());
}

// ---- offline

DeleteLocalFilesOfflineOperation::DeleteLocalFilesOfflineOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                   SynchronizationDataContext* context,
                                                                   ICloudStorageMetadataDatabase* database)
    : logger_("DeleteLocalFilesOfflineOperation", std::move(loggerRoot)), context_(context), database_(database) {}

void DeleteLocalFilesOfflineOperation::ProcessData() {
  if (finished_) return;
  finished_ = true;
  if (context_->remoteFailed) {
    failed_ = true;
    failureReason_ = context_->remoteFailureReason;
  }
  if (context_->options.restoringOfMissingFilesEnabled) return;
  const zarn::Time now = zarn::TimeProvider::GetInstance().GetTime();
  for (const auto& entry : context_->databaseFiles) {
    if (entry.IsMarkedForDeletion() || context_->localFiles.find(entry.GetSpecifier()) != context_->localFiles.end()) {
      continue;
    }
    if (!database_->MarkForDeferredDeletion(entry.GetSpecifier(), now)) {
      logger_.Error("Failed to mark file for deferred deletion: specifier=%s", entry.GetSpecifier().ToString().c_str());
      Fail(zarn::FailureReason::GENERAL_FAILURE);
      return;
    }
  }
}

void DeleteLocalFilesOfflineOperation::Abort() {
  // The next step still runs: a recorded remote failure then takes over.
  failed_ = true;
  failureReason_ = zarn::FailureReason::ABORTED;
}

}  // namespace tavrel::communication_service
