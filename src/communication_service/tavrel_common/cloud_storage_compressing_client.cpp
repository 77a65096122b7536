#include "communication_service/tavrel_common/cloud_storage_compressing_client.h"

#include <array>

#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/security/digest.h"
#include "communication_service/zarn_utils/streaming/gzip_decompressing_stream.h"
#include "communication_service/zarn_utils/streaming/hashing_streams.h"

namespace tavrel::common {

namespace internals {

using Md5WriteStream = zarn::CalculateHashOnWriteStream<zarn::security::openssl::Md5>;
using Md5ReadStream = zarn::CalculateHashOnReadStream<zarn::security::openssl::Md5>;
constexpr std::size_t kHashingBlockSize = 4096;
constexpr zarn::FailureReason kCompressingGeneralFailure = zarn::FailureReason::GENERAL_FAILURE;

// A wrapper of the caller's listener: it does nothing once the client is gone, otherwise it logs
// the outcome and passes it on to the caller's listener and the registered ones.
template <typename Interface>
class CompressingListener : public Interface {
public:
  CompressingListener(const std::string& className, std::shared_ptr<zarn::ILoggerRoot> root,
                      std::weak_ptr<CloudStorageCompressingClient> client,
                      std::shared_ptr<zarn::GenericListenerRegistry> registry, std::shared_ptr<Interface> listener)
      : logger_("CloudStorageCompressingClient::" + className, std::move(root)),
        client_(std::move(client)),
        caller_(std::move(registry), std::move(listener)) {}

protected:
  bool ClientGone() const { return client_.expired(); }

  zarn::ContextLogger logger_;
  std::weak_ptr<CloudStorageCompressingClient> client_;
  zarn::ListenerCaller<Interface> caller_;
};

}  // namespace internals

using internals::CompressingListener;
using internals::kCompressingGeneralFailure;

std::shared_ptr<zarn::IStringStream> CalculatingMd5StreamFactory::Create() {
  auto stream = inner_->Create();
  if (!stream) return nullptr;
  return std::make_shared<internals::Md5WriteStream>(std::move(stream));
}

class CloudStorageCompressingClient::GetFilesMetadataListener
    : public CompressingListener<ICloudStorageGetFilesMetadataListener> {
public:
  using CompressingListener::CompressingListener;

  void OnGetFilesMetadataSuccess(const FilesMetadata& files, const zarn::Time& serverTime,
                                 const ContainerInfo& container) override {
    if (ClientGone()) return;
    logger_.Debug("Succeeded to get files metadata");
    caller_.CallListeners(&ICloudStorageGetFilesMetadataListener::OnGetFilesMetadataSuccess, files, serverTime,
                          container);
  }
  void OnGetFilesMetadataFailure(zarn::FailureReason reason) override {
    if (ClientGone()) return;
    logger_.Error("Failed to get files metadata");
    caller_.CallListeners(&ICloudStorageGetFilesMetadataListener::OnGetFilesMetadataFailure, reason);
  }
};

class CloudStorageCompressingClient::GetFileListener : public CompressingListener<ICloudStorageGetFileListener> {
public:
  using CompressingListener::CompressingListener;

  // The stream is the hashing one the factory made; the caller gets its own stream back.
  void OnGetFileSuccess(const FileMetadata& metadata, const std::shared_ptr<zarn::IStringStream>& content) override {
    if (ClientGone()) return;
    const std::string specifier = metadata.GetSpecifier().ToString();
    auto hashing = std::dynamic_pointer_cast<internals::Md5WriteStream>(content);
    zarn::security::Hash<16> digest;
    if (!hashing || !hashing->IsValid() || !hashing->GetHash(digest)) {
      logger_.Error("Failed to get file: specifier=%s", specifier.c_str());
      caller_.CallListeners(&ICloudStorageGetFileListener::OnGetFileFailure, metadata.GetSpecifier(),
                            kCompressingGeneralFailure);
      return;
    }
    FileMetadata hashed = metadata;
    hashed.SetRawDataHash(digest.ToString());
    logger_.Debug("Succeeded to get file: specifier=%s", specifier.c_str());
    caller_.CallListeners(&ICloudStorageGetFileListener::OnGetFileSuccess, hashed, hashing->GetInnerStream());
  }
  void OnGetFileFailure(const FileSpecifier& specifier, zarn::FailureReason reason) override {
    if (ClientGone()) return;
    logger_.Error("Failed to get file: specifier=%s", specifier.ToString().c_str());
    caller_.CallListeners(&ICloudStorageGetFileListener::OnGetFileFailure, specifier, reason);
  }
};

class CloudStorageCompressingClient::StoreFileListener : public CompressingListener<ICloudStorageStoreFileListener> {
public:
  using CompressingListener::CompressingListener;

  void OnStoreFileSuccess(const FileMetadata& metadata) override {
    if (ClientGone()) return;
    logger_.Debug("Succeeded to store file: specifier=%s", metadata.GetSpecifier().ToString().c_str());
    caller_.CallListeners(&ICloudStorageStoreFileListener::OnStoreFileSuccess, metadata);
  }
  void OnStoreFileFailure(const FileSpecifier& specifier, zarn::FailureReason reason) override {
    if (ClientGone()) return;
    logger_.Error("Failed to store file: specifier=%s", specifier.ToString().c_str());
    caller_.CallListeners(&ICloudStorageStoreFileListener::OnStoreFileFailure, specifier, reason);
  }
};

class CloudStorageCompressingClient::DeleteFileListener : public CompressingListener<ICloudStorageDeleteFileListener> {
public:
  using CompressingListener::CompressingListener;

  void OnDeleteFileSuccess(const FileSpecifier& specifier, const zarn::Time& deletionTime) override {
    if (ClientGone()) return;
    logger_.Debug("Succeeded to delete file: specifier=%s", specifier.ToString().c_str());
    caller_.CallListeners(&ICloudStorageDeleteFileListener::OnDeleteFileSuccess, specifier, deletionTime);
  }
  void OnDeleteFileFailure(const FileSpecifier& specifier, zarn::FailureReason reason) override {
    if (ClientGone()) return;
    logger_.Error("Failed to delete file: specifier=%s", specifier.ToString().c_str());
    caller_.CallListeners(&ICloudStorageDeleteFileListener::OnDeleteFileFailure, specifier, reason);
  }
};

class CloudStorageCompressingClient::SetNamespaceLastModifiedHostTimeFileListener
    : public CompressingListener<ICloudStorageSetNamespaceLastModifiedHostTimeListener> {
public:
  using CompressingListener::CompressingListener;

  void OnSetNamespaceLastModifiedHostTimeSuccess() override {
    if (ClientGone()) return;
    logger_.Debug("Succeeded to set namespace last modified host time");
    caller_.CallListeners(
        &ICloudStorageSetNamespaceLastModifiedHostTimeListener::OnSetNamespaceLastModifiedHostTimeSuccess);
  }
  void OnSetNamespaceLastModifiedHostTimeFailure(zarn::FailureReason reason) override {
    if (ClientGone()) return;
    logger_.Error("Failed to set namespace last modified host time");
    caller_.CallListeners(
        &ICloudStorageSetNamespaceLastModifiedHostTimeListener::OnSetNamespaceLastModifiedHostTimeFailure, reason);
  }
};

std::shared_ptr<CloudStorageCompressingClient> CloudStorageCompressingClient::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::Scheduler* scheduler,
    std::shared_ptr<zarn::GenericListenerRegistry> registry, std::shared_ptr<ICloudStorageRemoteClient> client) {
  return std::shared_ptr<CloudStorageCompressingClient>(
      new CloudStorageCompressingClient(std::move(loggerRoot), scheduler, std::move(registry), std::move(client)));
}

CloudStorageCompressingClient::CloudStorageCompressingClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                             zarn::Scheduler* scheduler,
                                                             std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                                             std::shared_ptr<ICloudStorageRemoteClient> client)
    : logger_("CloudStorageCompressingClient", std::move(loggerRoot)),
      scheduler_(scheduler),
      registry_(std::move(registry)),
      client_(std::move(client)) {}

void CloudStorageCompressingClient::GetFilesMetadata(std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener,
                                                     const std::set<std::string>& storageNames) {
  logger_.Debug("Performing a get files metadata request");
  client_->GetFilesMetadata(
      std::make_shared<GetFilesMetadataListener>("GetFilesMetadataListener", logger_.GetLoggerRoot(), weak_from_this(),
                                                 registry_, std::move(listener)),
      storageNames);
}

void CloudStorageCompressingClient::GetFile(const FileSpecifier& specifier,
                                            std::shared_ptr<zarn::IStringStreamFactory> streams,
                                            std::shared_ptr<ICloudStorageGetFileListener> listener) {
  logger_.Debug("Performing a get file request: specifier=%s", specifier.ToString().c_str());
  client_->GetFile(specifier, std::make_shared<CalculatingMd5StreamFactory>(std::move(streams)),
                   std::make_shared<GetFileListener>("GetFileListener", logger_.GetLoggerRoot(), weak_from_this(),
                                                     registry_, std::move(listener)));
}

void CloudStorageCompressingClient::GetFileMetadata(const FileSpecifier& specifier, const std::string& context,
                                                    std::shared_ptr<ICloudStorageGetFileListener> listener) {
  logger_.Debug("Performing a get metadata file request: specifier=%s", specifier.ToString().c_str());
  client_->GetFileMetadata(specifier, context, std::move(listener));
}

void CloudStorageCompressingClient::StoreFile(const FileMetadata& metadata,
                                              std::shared_ptr<zarn::IStringStream> content,
                                              std::shared_ptr<ICloudStorageStoreFileListener> listener) {
  const std::string specifier = metadata.GetSpecifier().ToString();
  logger_.Debug(
      "Performing a store file request: specifier=%s, remoteVersionHash=%s, lastModifiedHostTime=%s, "
      "contentLength=%llu",
      specifier.c_str(), metadata.GetRemoteVersionHash().c_str(),
      metadata.GetLastModifiedHostTime().ToISO8601String().c_str(),
      static_cast<unsigned long long>(content->GetSize()));
  content->SeekFront();
  auto compressed = std::make_shared<zarn::GzipDecompressingStream>(content);
  FileMetadata copy = metadata;
  if (copy.GetRemoteVersionHash().empty()) {
    auto hashing = std::make_shared<internals::Md5ReadStream>(compressed);
    hashing->SeekFront();
    std::array<char, internals::kHashingBlockSize> block{};
    while (hashing->IsValid() && hashing->Read(block.data(), block.size()) > 0) {}
    zarn::security::Hash<16> digest;
    if (!hashing->IsValid() || !hashing->GetHash(digest)) {
      logger_.Warning("Failed to calculate checksum for storing file: specifier=%s", specifier.c_str());
      zarn::ListenerCaller<ICloudStorageStoreFileListener> caller(registry_, std::move(listener));
      const FileSpecifier failed = metadata.GetSpecifier();
      scheduler_->Schedule(
          std::make_shared<zarn::UnsafeCallbackTask>(zarn::TimeInterval(0), false, true, [caller, failed]() mutable {
            caller.CallListeners(&ICloudStorageStoreFileListener::OnStoreFileFailure, failed,
                                 kCompressingGeneralFailure);
          }));
      return;
    }
    copy.SetRemoteVersionHash(digest.ToString());
  }
  compressed->SeekFront();
  client_->StoreFile(copy, compressed,
                     std::make_shared<StoreFileListener>("StoreFileListener", logger_.GetLoggerRoot(), weak_from_this(),
                                                         registry_, std::move(listener)));
}

void CloudStorageCompressingClient::DeleteFile(const FileSpecifier& specifier,
                                               std::shared_ptr<ICloudStorageDeleteFileListener> listener,
                                               const std::string& expectedTag) {
  logger_.Debug("Performing a delete file request: specifier=%s", specifier.ToString().c_str());
  client_->DeleteFile(specifier,
                      std::make_shared<DeleteFileListener>("DeleteFileListener", logger_.GetLoggerRoot(),
                                                           weak_from_this(), registry_, std::move(listener)),
                      expectedTag);
}

void CloudStorageCompressingClient::SetNamespaceLastModifiedHostTime(
    const StorageNameTimes& times, std::shared_ptr<ICloudStorageSetNamespaceLastModifiedHostTimeListener> listener) {
  logger_.Debug("Performing a set namespace last modified host timestamp");
  client_->SetNamespaceLastModifiedHostTime(
      times, std::make_shared<SetNamespaceLastModifiedHostTimeFileListener>(
                 "SetNamespaceLastModifiedHostTimeFileListener", logger_.GetLoggerRoot(), weak_from_this(), registry_,
                 std::move(listener)));
}

void CloudStorageCompressingClient::CancelAllRequests() {
  logger_.Debug("Performing cancel all requests");
  client_->CancelAllRequests();
}

}  // namespace tavrel::common
