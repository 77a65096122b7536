#pragma once
// The local steps that prepare a synchronisation's data before the decisions, and the offline
// step that replaces the online sequence when the cloud listing failed. Each works on the
// synchronisation's context and is advanced by its queue.
//
//   GetLocalMetadataOperation listing(loggerRoot, &context, localClient, database);
//   HashCalculationOperations hashing(loggerRoot, &context, localClient);
//   while (!hashing.IsFinished()) hashing.ProcessData();   // one file per step

#include <map>
#include <memory>
#include <string>

#include "communication_service/service/storage/synchronization_data.h"
#include "communication_service/zarn_utils/data_processor/data_processing_operation.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace tavrel::communication_service {

class ICloudStorageLocalFileSystemClient;
class ICloudStorageMetadataDatabase;

// The remote hash by which the backend marks a file as not to be synchronised.
extern const char* const DONT_SYNC_REMOTE_HASH;

class RemoveDontSyncMarkedFilesOperation : public zarn::DataProcessingOperationBase {
public:
  RemoveDontSyncMarkedFilesOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, SynchronizationDataContext* context,
                                     ICloudStorageMetadataDatabase* database);
  void ProcessData() override;
  void Abort() override;

private:
  zarn::ContextLogger logger_;
  SynchronizationDataContext* context_;
  bool started_ = false;
  ICloudStorageMetadataDatabase* database_;
};

class GetLocalMetadataOperation : public zarn::DataProcessingOperationBase {
public:
  GetLocalMetadataOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, SynchronizationDataContext* context,
                            std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                            ICloudStorageMetadataDatabase* database);
  void ProcessData() override;
  void Abort() override;

private:
  zarn::ContextLogger logger_;
  SynchronizationDataContext* context_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
  ICloudStorageMetadataDatabase* database_;
};

class HashCalculationOperation : public zarn::DataProcessingOperationBase {
public:
  HashCalculationOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::FileSpecifier file,
                           bool calculateRemoteHash, std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient);
  void ProcessData() override;
  void Abort() override;

  const std::string& GetRawHash() const { return rawHash_; }
  const std::string& GetRemoteHash() const { return remoteHash_; }

private:
  zarn::ContextLogger logger_;
  common::FileSpecifier file_;
  bool calculateRemoteHash_;
  std::string rawHash_;
  std::string remoteHash_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
};

// Hashes the local files whose modification time differs from the one remembered with a hash,
// one file per step; files left without a hash are dropped from the local list.
class HashCalculationOperations : public zarn::DataProcessingOperationQueue<HashCalculationOperation> {
public:
  HashCalculationOperations(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, SynchronizationDataContext* context,
                            std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient);
  bool Initialize() override;
  void OnFinished() override;

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  SynchronizationDataContext* context_;
  std::map<common::FileSpecifier, std::shared_ptr<HashCalculationOperation>> operations_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
};

class DeleteLocalFilesOfflineOperation : public zarn::DataProcessingOperationBase {
public:
  DeleteLocalFilesOfflineOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, SynchronizationDataContext* context,
                                   ICloudStorageMetadataDatabase* database);
  void ProcessData() override;
  void Abort() override;

private:
  zarn::ContextLogger logger_;
  SynchronizationDataContext* context_;
  ICloudStorageMetadataDatabase* database_;
};

}  // namespace tavrel::communication_service
