#pragma once
// `CloudStorageCompressingClient`: the cloud-storage client that the cloud-save synchronisation
// uses, wrapped around the REST client (made with its compress flag set). Uploads go out
// gzip-compressed as they are read, with the MD5 of the compressed bytes as their version hash
// when the caller gives none; downloads report the MD5 of the bytes written into the caller's
// stream as the raw data hash.
//
//   auto storage = tavrel::common::CloudStorageCompressingClient::Create(loggerRoot, &scheduler, registry, remote);
//   storage->StoreFile(metadata, fileStream, listener);     // Etag = MD5 of the gzip bytes sent
//
// The gzip encoding of one content is always the same bytes (fixed header, default
// compression), so the digest taken in a first pass is that of the bytes sent in the second.
// Content is never held whole in memory. Main-loop thread.

#include <memory>
#include <set>
#include <string>

#include "communication_service/tavrel_common/cloud_storage_remote_client.h"
#include "communication_service/zarn_utils/streaming/string_stream_factory.h"

namespace zarn {
class Scheduler;
}  // namespace zarn

namespace tavrel::common {

// Makes the caller's streams, each wrapped so that what is written into it is hashed.
class CalculatingMd5StreamFactory : public zarn::IStringStreamFactory {
public:
  explicit CalculatingMd5StreamFactory(std::shared_ptr<zarn::IStringStreamFactory> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<zarn::IStringStream> Create() override;

private:
  std::shared_ptr<zarn::IStringStreamFactory> inner_;
};

class CloudStorageCompressingClient : public ICloudStorageRemoteClient,
                                      public std::enable_shared_from_this<CloudStorageCompressingClient> {
public:
  class GetFilesMetadataListener;
  class GetFileListener;
  class StoreFileListener;
  class DeleteFileListener;
  class SetNamespaceLastModifiedHostTimeFileListener;

  static std::shared_ptr<CloudStorageCompressingClient> Create(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                               zarn::Scheduler* scheduler,
                                                               std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                                               std::shared_ptr<ICloudStorageRemoteClient> client);

  void GetFilesMetadata(std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener,
                        const std::set<std::string>& storageNames) override;
  void GetFile(const FileSpecifier& specifier, std::shared_ptr<zarn::IStringStreamFactory> streams,
               std::shared_ptr<ICloudStorageGetFileListener> listener) override;
  // Passed through; no digest is taken.
  void GetFileMetadata(const FileSpecifier& specifier, const std::string& context,
                       std::shared_ptr<ICloudStorageGetFileListener> listener) override;
  // A content that cannot be read while its hash is computed fails at the scheduler's next pass,
  // with nothing sent.
  void StoreFile(const FileMetadata& metadata, std::shared_ptr<zarn::IStringStream> content,
                 std::shared_ptr<ICloudStorageStoreFileListener> listener) override;
  void DeleteFile(const FileSpecifier& specifier, std::shared_ptr<ICloudStorageDeleteFileListener> listener,
                  const std::string& expectedTag) override;
  void SetNamespaceLastModifiedHostTime(
      const StorageNameTimes& times,
      std::shared_ptr<ICloudStorageSetNamespaceLastModifiedHostTimeListener> listener) override;
  void CancelAllRequests() override;

private:
  CloudStorageCompressingClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
                                std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                std::shared_ptr<ICloudStorageRemoteClient> client);

  zarn::ContextLogger logger_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::shared_ptr<ICloudStorageRemoteClient> client_;
};

}  // namespace tavrel::common
