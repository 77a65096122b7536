#pragma once
// The steps of a synchronisation that talk to the cloud: the listing, the transfers chosen by the
// decisions (downloads, uploads cut to the free quota, due remote deletions, local deletions the
// backend confirms) with progress, the storages' new times, and the share request of a file share.
//
//   RemoteFileOperations transfers(loggerRoot, &context, remote, local, database,
//                                  [](std::uint32_t done, std::uint32_t total) { ... });
//   while (!transfers.IsFinished()) transfers.ProcessData();   // one main-loop pass per call
//
// Every per-file operation is owned by a shared pointer: it hands the remote client a share of
// itself as the listener and finishes when the one reply of its request arrives. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "communication_service/service/storage/local_file_system_client.h"
#include "communication_service/service/storage/synchronization_data.h"
#include "communication_service/tavrel_common/cloud_storage_remote_client.h"
#include "communication_service/tavrel_common/shared_files_http_client.h"
#include "communication_service/zarn_utils/data_processor/data_processing_operation.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace tavrel::communication_service {

class ICloudStorageMetadataDatabase;

// One request to the cloud, driven by its reply.
class RemoteFileOperation : public zarn::DataProcessingOperationBase {
public:
  // Marks the operation aborted; one that never sent its request finishes at its next step.
  void Abort() override;

protected:
  RemoteFileOperation(const std::string& loggerName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot);
  // True exactly once, on the first step of an operation that was not aborted before it.
  bool Start();
  bool IsAborted() const { return failed_ && failureReason_ == zarn::FailureReason::ABORTED; }
  // Finishes failed with `reason`, unless an abort already decided the reason.
  void FailUnlessAborted(zarn::FailureReason reason);

  zarn::ContextLogger logger_;
  bool started_ = false;
};

class DownloadRemoteFileOperation : public RemoteFileOperation,
                                    public common::ICloudStorageGetFileListener,
                                    public std::enable_shared_from_this<DownloadRemoteFileOperation> {
public:
  DownloadRemoteFileOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                              std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                              std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                              ICloudStorageMetadataDatabase* database, common::FileMetadata metadata, bool newFile);
  void ProcessData() override;
  void OnGetFileSuccess(const common::FileMetadata& metadata,
                        const std::shared_ptr<zarn::IStringStream>& content) override;
  void OnGetFileFailure(const common::FileSpecifier& specifier, zarn::FailureReason reason) override;

  const common::FileMetadata& GetMetadata() const { return metadata_; }

private:
  void CloseTemporaryFile();

  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
  ICloudStorageMetadataDatabase* database_;
  common::FileMetadata metadata_;
  bool newFile_;
  std::shared_ptr<FileStreamFactory> streams_;
};

class UploadRemoteFileOperation : public RemoteFileOperation,
                                  public common::ICloudStorageStoreFileListener,
                                  public std::enable_shared_from_this<UploadRemoteFileOperation> {
public:
  UploadRemoteFileOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::FileMetadata metadata, bool newFile,
                            std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                            std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                            ICloudStorageMetadataDatabase* database);
  void ProcessData() override;
  void OnStoreFileSuccess(const common::FileMetadata& metadata) override;
  void OnStoreFileFailure(const common::FileSpecifier& specifier, zarn::FailureReason reason) override;

  const common::FileMetadata& GetMetadata() const { return metadata_; }

private:
  common::FileMetadata metadata_;
  bool newFile_;
  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
  ICloudStorageMetadataDatabase* database_;
};

class DeleteRemoteFileOperation : public RemoteFileOperation,
                                  public common::ICloudStorageDeleteFileListener,
                                  public std::enable_shared_from_this<DeleteRemoteFileOperation> {
public:
  DeleteRemoteFileOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::FileMetadata metadata,
                            std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                            ICloudStorageMetadataDatabase* database);
  void ProcessData() override;
  void OnDeleteFileSuccess(const common::FileSpecifier& specifier, const zarn::Time& deletionTime) override;
  void OnDeleteFileFailure(const common::FileSpecifier& specifier, zarn::FailureReason reason) override;

  const common::FileMetadata& GetMetadata() const { return metadata_; }

private:
  common::FileMetadata metadata_;
  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
  ICloudStorageMetadataDatabase* database_;
};

// Deletes a file on disk that the listing no longer holds, once the backend confirms it has none.
class DeleteLocalFileOnlineOperation : public RemoteFileOperation,
                                       public common::ICloudStorageGetFileListener,
                                       public std::enable_shared_from_this<DeleteLocalFileOnlineOperation> {
public:
  DeleteLocalFileOnlineOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                 std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                                 std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                                 ICloudStorageMetadataDatabase* database, common::FileMetadata metadata);
  void ProcessData() override;
  void OnGetFileSuccess(const common::FileMetadata& metadata,
                        const std::shared_ptr<zarn::IStringStream>& content) override;
  void OnGetFileFailure(const common::FileSpecifier& specifier, zarn::FailureReason reason) override;

private:
  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
  ICloudStorageMetadataDatabase* database_;
  common::FileMetadata metadata_;
};

// The share request that follows a file share's upload.
class ShareFileSuboperation : public RemoteFileOperation,
                              public common::ISharedFilesShareFileListener,
                              public std::enable_shared_from_this<ShareFileSuboperation> {
public:
  ShareFileSuboperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, common::UserID userId,
                        common::FileSpecifier file, common::SharedFileID& sharedFileId,
                        std::shared_ptr<common::ISharedFilesHttpClient> sharedFilesClient);
  void ProcessData() override;
  void OnFileSharedSuccess(const std::string& fileName, const common::SharedFileID& handle) override;
  void OnFileSharedFailure(const std::string& fileName, zarn::FailureReason reason) override;

private:
  common::UserID userId_;
  common::FileSpecifier file_;
  common::SharedFileID& sharedFileId_;
  std::shared_ptr<common::ISharedFilesHttpClient> sharedFilesClient_;
};

// A per-file queue whose finished operations its owner reads.
template <typename T>
class RemoteFileQueue : public zarn::DataProcessingOperationQueue<T> {
public:
  using zarn::DataProcessingOperationQueue<T>::DataProcessingOperationQueue;
  using zarn::DataProcessingOperationQueue<T>::GetFinished;
};

class RemoteFileOperations : public zarn::DataProcessingOperationQueue<zarn::IDataProcessingOperation> {
public:
  using ProgressFunction = std::function<void(std::uint32_t, std::uint32_t)>;

  RemoteFileOperations(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, SynchronizationDataContext* context,
                       std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient,
                       std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient,
                       ICloudStorageMetadataDatabase* database, ProgressFunction progress);

  void ProcessData() override;
  void Abort() override;
  bool Initialize() override;
  void OnFinished() override;

  // Newest first, smaller first between equal times; cut where the free quota ends.
  std::vector<StorageActionData> SortAndFilterUploadActions(std::vector<StorageActionData> uploads);

private:
  bool SetupRemoteDeletions(std::set<common::FileSpecifier>& handled);
  void UpdateProgress();
  void FailWith(zarn::FailureReason reason);
  bool EndEarly();

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  SynchronizationDataContext* context_;
  std::uint32_t total_ = 0;
  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
  std::shared_ptr<ICloudStorageLocalFileSystemClient> localClient_;
  ICloudStorageMetadataDatabase* database_;
  ProgressFunction progress_;
  std::uint32_t reported_ = 0;
  std::shared_ptr<RemoteFileQueue<DownloadRemoteFileOperation>> downloads_;
  std::shared_ptr<RemoteFileQueue<UploadRemoteFileOperation>> uploads_;
  std::shared_ptr<RemoteFileQueue<DeleteRemoteFileOperation>> remoteDeletions_;
  std::shared_ptr<RemoteFileQueue<DeleteLocalFileOnlineOperation>> localDeletions_;
};

// The cloud listing of the synchronisation's storages, with the backend's time and quota. A
// failed listing does not fail the step: the context records it and the offline branch runs.
class DownloadRemoteFilesMetadataOperation : public RemoteFileOperation,
                                             public common::ICloudStorageGetFilesMetadataListener,
                                             public std::enable_shared_from_this<DownloadRemoteFilesMetadataOperation> {
public:
  DownloadRemoteFilesMetadataOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                       SynchronizationDataContext* context,
                                       std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient);
  void ProcessData() override;
  // Ends the step at once; the reply that may still come is ignored.
  void Abort() override;
  void OnGetFilesMetadataSuccess(const common::FilesMetadata& files, const zarn::Time& serverTime,
                                 const common::ContainerInfo& container) override;
  void OnGetFilesMetadataFailure(zarn::FailureReason reason) override;

private:
  SynchronizationDataContext* context_;
  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
  bool aborted_ = false;
};

class SetNamespaceLastModifiedHostTimeOperation
    : public RemoteFileOperation,
      public common::ICloudStorageSetNamespaceLastModifiedHostTimeListener,
      public std::enable_shared_from_this<SetNamespaceLastModifiedHostTimeOperation> {
public:
  // `times` is read when the step runs.
  SetNamespaceLastModifiedHostTimeOperation(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                            const std::map<std::string, zarn::Time>& times,
                                            std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient);
  void ProcessData() override;
  void OnSetNamespaceLastModifiedHostTimeSuccess() override;
  void OnSetNamespaceLastModifiedHostTimeFailure(zarn::FailureReason reason) override;

private:
  const std::map<std::string, zarn::Time>& times_;
  std::shared_ptr<common::ICloudStorageRemoteClient> remoteClient_;
};

}  // namespace tavrel::communication_service
