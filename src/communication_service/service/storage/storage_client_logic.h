#pragma once
// The per-file decisions of a cloud-save synchronisation. Every file seen on disk (F), in
// "storage.db" (D) or in the cloud listing (R) gets one of thirteen scenarios and at most one
// action; conflicts are settled by the options' policy or stop the synchronisation.
//
//   StorageClientLogic logic(loggerRoot, context.remoteListingTime, context.options);
//   logic.CalculateAction(&local, &stored, &remote);
//   logic.uploadActions;   // what to send
//
//   ApplyLogicAndExecuteLocalActionsOperation step(loggerRoot, &context, localClient, database);
//   step.ProcessData();    // decides for every file, updates "storage.db", fills the context's actions

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "communication_service/service/storage/synchronization_data.h"
#include "communication_service/zarn_utils/data_processor/data_processing_operation.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/time/time.h"

namespace tavrel::communication_service {

class ICloudStorageLocalFileSystemClient;
class ICloudStorageMetadataDatabase;

class StorageClientLogic {
public:
  // The grace period of deferred work: one day.
  static const zarn::TimeInterval DEFERRED_OPERATION_DELAY;

  StorageClientLogic(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Time listingTime,
                     SynchronizationOptions options);

  // Any of the three may be null, not all; all describe the same file.
  void CalculateAction(const common::FileMetadata* fileSystem, const common::FileMetadata* database,
                       const common::FileMetadata* remote);

  zarn::Time listingTime;
  std::vector<StorageActionData> uploadActions;
  std::vector<StorageActionData> downloadActions;
  std::vector<StorageActionData> deleteLocalActions;
  std::vector<StorageActionData> deferredDeletionActions;
  std::vector<StorageActionData> cleanUpActions;
  std::vector<StorageActionData> restoreDatabaseActions;
  std::map<std::string, std::uint64_t> scenarioCounters;
  bool conflictDetected = false;
  std::set<std::string> missingStorageNames;

private:
  void Choose(const char* line, const std::string& file, const std::string& key);
  void Conflict(int scenario, SynchronizationOptions::PolicyType policy, const std::string& file,
                const common::FileMetadata* fileSystem, const common::FileMetadata* database,
                const common::FileMetadata* remote, bool marked);
  void HandleDeletedLocalFile(const common::FileMetadata& metadata, bool marked);
  void DownloadFile(const common::FileMetadata& metadata, bool newFile);
  void RestoreDeletedLocalFile(const common::FileMetadata& metadata);
  void DeleteLocalFile(const common::FileMetadata& metadata);
  void UploadFile(const common::FileMetadata& metadata, bool newFile, const common::FileMetadata* remote);
  void RestoreDatabaseEntry(const common::FileMetadata& metadata, bool newFile);
  bool Excluded(const common::FileMetadata& metadata, const char* direction) const;

  zarn::ContextLogger logger_;
  SynchronizationOptions options_;
  // Read once per decision pass rather than for every file.
  std::unordered_set<std::string> extensionBlacklist_;
};

class ApplyLogicAndExecuteLocalActionsOperation : public zarn::DataProcessingOperationBase {
public:
  ApplyLogicAndExecuteLocalActionsOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                            SynchronizationDataContext* context,
                                            std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                                            ICloudStorageMetadataDatabase* database);

  void ProcessData() override;
  void Abort() override;

private:
  // The reason the step fails with, or none.
  bool ApplyLogicAndExecuteLocalActions(zarn::FailureReason& reason);
  void PrepareActionsLists(StorageClientLogic& logic);
  void ReportScenarios(const StorageClientLogic& logic);
  // The rows the decisions change; false at the first failed write.
  bool WriteDecisions(const StorageClientLogic& logic);

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  SynchronizationDataContext* context_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
  ICloudStorageMetadataDatabase* database_;
};

}  // namespace tavrel::communication_service
