#pragma once
// The cloud-storage clients of the communication service. The service keeps one container per
// user and game ("/v1/<user id>/<client id>"); it holds the game's saved files as objects named
// by storage name and path, and a little metadata of its own (quota, usage, the last local
// change of each storage name). `CloudStorageRemoteClient` speaks the service's REST interface;
// the cloud-save synchronisation wraps it in the compressing client and sees only
// `ICloudStorageRemoteClient`.
//
//   auto remote = tavrel::common::CloudStorageRemoteClient::Create(loggerRoot, authenticatedClient,
//       endpoints->GetFileStorageEndpoint(), registry, identity, clientId, applicationInfo, true, 100);
//   remote->GetFilesMetadata(listener, {"saves"});            // pages through the listing
//   remote->GetFile(FileSpecifier("saves", "slot1.sav"), fileStreams, listener);
//
// Each request reports once, to the caller's listener and then to the registered listeners of
// its interface; replies that arrive after the client is gone are dropped. Storage names and
// paths that would change the resource path, and user-field names that cannot be header names,
// make the request fail (reason 0) without being sent. Main-loop thread.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/http_client.h"
#include "communication_service/zarn_utils/network/http_client_configuration.h"
#include "communication_service/zarn_utils/network/http_message.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {
class ApplicationInfo;
class IStringStream;
class IStringStreamFactory;
}  // namespace zarn

namespace tavrel::common {

class IUserIdentityProvider;

namespace internals {
template <typename Interface>
class CloudStorageResponseListener;
}  // namespace internals

using StorageNameTimes = std::map<std::string, zarn::Time>;

class ICloudStorageGetFileListener : public zarn::TypeAwareListener<76> {
public:
  virtual void OnGetFileSuccess(const FileMetadata& metadata, const std::shared_ptr<zarn::IStringStream>& content) = 0;
  virtual void OnGetFileFailure(const FileSpecifier& specifier, zarn::FailureReason reason) = 0;
};

class ICloudStorageGetFilesMetadataListener : public zarn::TypeAwareListener<77> {
public:
  virtual void OnGetFilesMetadataSuccess(const FilesMetadata& files, const zarn::Time& serverTime,
                                         const ContainerInfo& container) = 0;
  virtual void OnGetFilesMetadataFailure(zarn::FailureReason reason) = 0;
};

class ICloudStorageStoreFileListener : public zarn::TypeAwareListener<78> {
public:
  virtual void OnStoreFileSuccess(const FileMetadata& metadata) = 0;
  virtual void OnStoreFileFailure(const FileSpecifier& specifier, zarn::FailureReason reason) = 0;
};

class ICloudStorageDeleteFileListener : public zarn::TypeAwareListener<79> {
public:
  virtual void OnDeleteFileSuccess(const FileSpecifier& specifier, const zarn::Time& deletionTime) = 0;
  virtual void OnDeleteFileFailure(const FileSpecifier& specifier, zarn::FailureReason reason) = 0;
};

class ICloudStorageSetNamespaceLastModifiedHostTimeListener : public zarn::TypeAwareListener<80> {
public:
  virtual void OnSetNamespaceLastModifiedHostTimeSuccess() = 0;
  virtual void OnSetNamespaceLastModifiedHostTimeFailure(zarn::FailureReason reason) = 0;
};

class ICloudStorageRemoteClient {
public:
  virtual ~ICloudStorageRemoteClient() = default;
  // The container's files of the given storage names, page by page; a missing container is
  // created and reported empty.
  virtual void GetFilesMetadata(std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener,
                                const std::set<std::string>& storageNames) = 0;
  // The body goes into a stream from `streams`.
  virtual void GetFile(const FileSpecifier& specifier, std::shared_ptr<zarn::IStringStreamFactory> streams,
                       std::shared_ptr<ICloudStorageGetFileListener> listener) = 0;
  // `context` tells the service why the metadata is asked for.
  virtual void GetFileMetadata(const FileSpecifier& specifier, const std::string& context,
                               std::shared_ptr<ICloudStorageGetFileListener> listener) = 0;
  virtual void StoreFile(const FileMetadata& metadata, std::shared_ptr<zarn::IStringStream> content,
                         std::shared_ptr<ICloudStorageStoreFileListener> listener) = 0;
  // Conditional on `expectedTag` when it is not empty.
  virtual void DeleteFile(const FileSpecifier& specifier, std::shared_ptr<ICloudStorageDeleteFileListener> listener,
                          const std::string& expectedTag) = 0;
  virtual void SetNamespaceLastModifiedHostTime(
      const StorageNameTimes& times,
      std::shared_ptr<ICloudStorageSetNamespaceLastModifiedHostTimeListener> listener) = 0;
  // Each request in flight then reports a failure.
  virtual void CancelAllRequests() = 0;
};

class CloudStorageRemoteClient : public ICloudStorageRemoteClient,
                                 public std::enable_shared_from_this<CloudStorageRemoteClient> {
public:
  // Downloads and uploads give up below 1024 bytes per second for 10 seconds, instead of having
  // an overall time-out.
  static constexpr zarn::HttpRequest::LowTrasnferSpeedLimit LOW_TRANSFER_SPEED_LIMIT{1024, 10};
  static constexpr const char* LOCAL_LAST_MODIFIED_PREFIX = "X-Container-Meta-LocalLastModified-";
  static constexpr const char* CONTAINER_USER_AGENT = "X-Container-Meta-User-Agent";
  static constexpr const char* QUOTA_BYTES = "X-Container-Meta-Quota-Bytes";
  static constexpr const char* BYTES_USED = "X-Container-Bytes-Used";
  static constexpr const char* LIMIT = "limit";
  static constexpr const char* MARKER = "marker";

  class GetFileListener;
  class StoreFileListener;
  class DeleteFileListener;
  class GetFilesMetadataListener;
  class CreateContainerListener;
  class SetNamespaceLastModifiedHostTimeFileListener;

  // Throws zarn::InvalidArgumentError for a page limit of 0, with which no page would be the last.
  static std::shared_ptr<CloudStorageRemoteClient> Create(
      std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::IHttpClient> httpClient,
      const zarn::ServiceEndpoint& endpoint, std::shared_ptr<zarn::GenericListenerRegistry> registry,
      std::shared_ptr<IUserIdentityProvider> userIdentityProvider, const std::string& clientId,
      const zarn::ApplicationInfo& applicationInfo, bool compress, std::uint64_t pageLimit);

  void GetFilesMetadata(std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener,
                        const std::set<std::string>& storageNames) override;
  void GetFile(const FileSpecifier& specifier, std::shared_ptr<zarn::IStringStreamFactory> streams,
               std::shared_ptr<ICloudStorageGetFileListener> listener) override;
  void GetFileMetadata(const FileSpecifier& specifier, const std::string& context,
                       std::shared_ptr<ICloudStorageGetFileListener> listener) override;
  void StoreFile(const FileMetadata& metadata, std::shared_ptr<zarn::IStringStream> content,
                 std::shared_ptr<ICloudStorageStoreFileListener> listener) override;
  void DeleteFile(const FileSpecifier& specifier, std::shared_ptr<ICloudStorageDeleteFileListener> listener,
                  const std::string& expectedTag) override;
  // Each time goes out twice: under the storage name in hexadecimal and under the name itself
  // (left out when the name cannot be part of a header name).
  void SetNamespaceLastModifiedHostTime(
      const StorageNameTimes& times,
      std::shared_ptr<ICloudStorageSetNamespaceLastModifiedHostTimeListener> listener) override;
  void CancelAllRequests() override;

  // Creates the missing container of a listing; the listing's listener hears the outcome.
  void CreateContainer(std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener);

private:
  template <typename Interface>
  friend class internals::CloudStorageResponseListener;

  CloudStorageRemoteClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::IHttpClient> httpClient,
                           const zarn::ServiceEndpoint& endpoint,
                           std::shared_ptr<zarn::GenericListenerRegistry> registry,
                           std::shared_ptr<IUserIdentityProvider> userIdentityProvider, std::string clientId,
                           const zarn::ApplicationInfo& applicationInfo, bool compress, std::uint64_t pageLimit);

  zarn::ResourceStringBuilder ContainerResource() const;
  zarn::ResourceStringBuilder ObjectResource(const FileSpecifier& specifier) const;
  void Send(zarn::HttpRequest& request, std::shared_ptr<zarn::IHttpClient::IResponseListener> listener,
            std::shared_ptr<zarn::IStringStreamFactory> streams = nullptr);
  void ForgetRequest(const zarn::HttpRequest& request);

  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::IHttpClient> httpClient_;
  zarn::ServiceEndpoint endpoint_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::shared_ptr<IUserIdentityProvider> userIdentityProvider_;
  std::string clientId_;
  zarn::UserAgent userAgent_;
  bool compress_;
  std::list<std::shared_ptr<zarn::RequestController>> pendingRequests_;
  std::uint64_t pageLimit_;
};

}  // namespace tavrel::common
