#include "communication_service/tavrel_common/cloud_storage_remote_client.h"

#include <strings.h>

#include <algorithm>
#include <optional>

#include "communication_service/tavrel_common/json_converters.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/encoding/zarn_hex.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/json/json_object.h"
#include "communication_service/zarn_utils/network/request_controller.h"
#include "communication_service/zarn_utils/streaming/string_stream.h"

namespace tavrel::common {

namespace internals {

constexpr zarn::FailureReason kStorageGeneralFailure = zarn::FailureReason::GENERAL_FAILURE;
constexpr const char* kUserFieldPrefix = "X-Object-Meta-User-Field-";
constexpr std::int32_t kDiskFullStreamError = 3;

std::optional<std::string> FindHeader(const zarn::HttpHeaders& headers, const std::string& name) {
  const auto found = headers.find(name);
  if (found == headers.end()) return std::nullopt;
  return found->second;
}

// A required header whose value `parse` accepts.
template <typename Value, typename Parse>
bool ReadHeader(const zarn::HttpHeaders& headers, const std::string& name, Value& value, Parse parse) {
  const auto text = FindHeader(headers, name);
  return text && parse(*text, value);
}

bool TakeText(const std::string& text, std::string& value) {
  value = text;
  return true;
}

bool ParseUnsignedDecimal(const std::string& text, std::uint64_t& value) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  std::uint64_t number = 0;
  for (const char digit : text) {
    const auto digitValue = static_cast<std::uint64_t>(digit - '0');
    if (number > (UINT64_MAX - digitValue) / 10) return false;
    number = number * 10 + digitValue;
  }
  value = number;
  return true;
}

bool ParseQuotaAndUsage(const zarn::HttpHeaders& headers, ContainerInfo& container) {
  std::uint64_t quota = ContainerInfo::MAX_QUOTA_BYTES;
  std::uint64_t used = 0;
  const auto quotaText = FindHeader(headers, CloudStorageRemoteClient::QUOTA_BYTES);
  const auto usedText = FindHeader(headers, CloudStorageRemoteClient::BYTES_USED);
  if ((quotaText && !ParseUnsignedDecimal(*quotaText, quota)) || (usedText && !ParseUnsignedDecimal(*usedText, used))) {
    return false;
  }
  container.SetQuotaAndUsage(quota, used);
  return true;
}

// What every response listener of the client does first: nothing at all once the client is
// gone; otherwise the request leaves the client's pending requests.
template <typename Interface>
class CloudStorageResponseListener : public zarn::IHttpClient::IResponseListener {
public:
  CloudStorageResponseListener(const std::string& className, std::shared_ptr<zarn::ILoggerRoot> root,
                               std::weak_ptr<CloudStorageRemoteClient> client,
                               std::shared_ptr<zarn::GenericListenerRegistry> registry,
                               std::shared_ptr<Interface> listener)
      : logger_("CloudStorageRemoteClient::" + className, std::move(root)),
        client_(std::move(client)),
        caller_(std::move(registry), std::move(listener)) {}

  void OnResponse(const zarn::HttpRequest& request, const zarn::HttpResponse& response) final {
    auto client = client_.lock();
    if (!client) return;
    client->ForgetRequest(request);
    HandleResponse(*client, request, response);
  }

  void OnError(const zarn::HttpRequest& request) final {
    auto client = client_.lock();
    if (!client) return;
    client->ForgetRequest(request);
    // A cancelled request still ends with its one failure, so that whoever waits on it finishes.
    const auto& controller = request.GetController();
    HandleError(controller && controller->IsCanceled() ? zarn::FailureReason::ABORTED : kStorageGeneralFailure);
  }

protected:
  virtual void HandleResponse(CloudStorageRemoteClient& client, const zarn::HttpRequest& request,
                              const zarn::HttpResponse& response) = 0;
  virtual void HandleError(zarn::FailureReason reason) = 0;

  zarn::ContextLogger logger_;
  std::weak_ptr<CloudStorageRemoteClient> client_;
  zarn::ListenerCaller<Interface> caller_;
};

}  // namespace internals

using internals::CloudStorageResponseListener;
using internals::kStorageGeneralFailure;

class CloudStorageRemoteClient::GetFileListener : public CloudStorageResponseListener<ICloudStorageGetFileListener> {
public:
  GetFileListener(std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<CloudStorageRemoteClient> client,
                  std::shared_ptr<zarn::GenericListenerRegistry> registry,
                  std::shared_ptr<ICloudStorageGetFileListener> listener, const FileSpecifier& specifier)
      : CloudStorageResponseListener("GetFileListener", std::move(root), std::move(client), std::move(registry),
                                     std::move(listener)),
        metadata_(specifier) {}

private:
  void HandleResponse(CloudStorageRemoteClient&, const zarn::HttpRequest&,
                      const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get file: invalid response code of %u", response.GetResponseCode());
      return Fail(response.GetResponseCode() == 404 ? zarn::FailureReason::NOT_FOUND : kStorageGeneralFailure);
    }
    if (!ReadMetadata(response.GetHeaders())) {
      logger_.Warning("Failed to get file: invalid data");
      return Fail(kStorageGeneralFailure);
    }
    const auto& content = response.GetContentStream();
    if (!content->IsValid()) {
      if (content->GetLastError() == internals::kDiskFullStreamError) {
        logger_.Warning("Failed to get file: no local disk space for received content");
        return Fail(zarn::FailureReason::NO_SPACE_ON_LOCAL_DISK);
      }
      logger_.Warning("Failed to get file: content stream error; lastError=%d", content->GetLastError());
      return Fail(kStorageGeneralFailure);
    }
    logger_.Debug("Succeeded to get file");
    caller_.CallListeners(&ICloudStorageGetFileListener::OnGetFileSuccess, metadata_, content);
  }

  void HandleError(zarn::FailureReason reason) override {
    logger_.Error("Got an error on a get file request");
    Fail(reason);
  }

  bool ReadMetadata(const zarn::HttpHeaders& headers) {
    std::string hash;
    zarn::Time remoteTime;
    zarn::Time hostTime;
    if (!internals::ReadHeader(headers, "Etag", hash, &internals::TakeText) ||
        !internals::ReadHeader(headers, "Last-Modified", remoteTime, &zarn::Time::ParseRFC5322String) ||
        !internals::ReadHeader(headers, "X-Object-Meta-LocalLastModified", hostTime, &zarn::Time::ParseISO8601String)) {
      return false;
    }
    metadata_.SetRemoteVersionHash(hash);
    metadata_.SetRemoteVersionTime(remoteTime);
    metadata_.SetLastModifiedHostTime(hostTime);
    const std::size_t prefixLength = std::char_traits<char>::length(internals::kUserFieldPrefix);
    for (const auto& [name, value] : headers) {
      if (name.size() > prefixLength && ::strncasecmp(name.c_str(), internals::kUserFieldPrefix, prefixLength) == 0) {
        metadata_.AddUserField(name.substr(prefixLength), value);
      }
    }
    return true;
  }

  void Fail(zarn::FailureReason reason) {
    caller_.CallListeners(&ICloudStorageGetFileListener::OnGetFileFailure, metadata_.GetSpecifier(), reason);
  }

  FileMetadata metadata_;
};

class CloudStorageRemoteClient::StoreFileListener
    : public CloudStorageResponseListener<ICloudStorageStoreFileListener> {
public:
  StoreFileListener(std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<CloudStorageRemoteClient> client,
                    std::shared_ptr<zarn::GenericListenerRegistry> registry,
                    std::shared_ptr<ICloudStorageStoreFileListener> listener, const FileMetadata& metadata)
      : CloudStorageResponseListener("StoreFileListener", std::move(root), std::move(client), std::move(registry),
                                     std::move(listener)),
        metadata_(metadata) {}

private:
  void HandleResponse(CloudStorageRemoteClient&, const zarn::HttpRequest&,
                      const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to store file: invalid response code of %u", response.GetResponseCode());
      return Fail(response.GetResponseCode() == 413 ? zarn::FailureReason::QUOTA_EXCEEDED : kStorageGeneralFailure);
    }
    std::string hash;
    zarn::Time remoteTime;
    if (!internals::ReadHeader(response.GetHeaders(), "Etag", hash, &internals::TakeText) ||
        !internals::ReadHeader(response.GetHeaders(), "Last-Modified", remoteTime, &zarn::Time::ParseRFC5322String)) {
      logger_.Warning("Failed to store file: invalid data");
      return Fail(kStorageGeneralFailure);
    }
    metadata_.SetRemoteVersionHash(hash);
    metadata_.SetRemoteVersionTime(remoteTime);
    logger_.Debug("Succeeded to store file");
    caller_.CallListeners(&ICloudStorageStoreFileListener::OnStoreFileSuccess, metadata_);
  }

  void HandleError(zarn::FailureReason reason) override {
    logger_.Error("Got an error on a store file request");
    Fail(reason);
  }

  void Fail(zarn::FailureReason reason) {
    caller_.CallListeners(&ICloudStorageStoreFileListener::OnStoreFileFailure, metadata_.GetSpecifier(), reason);
  }

  FileMetadata metadata_;
};

class CloudStorageRemoteClient::DeleteFileListener
    : public CloudStorageResponseListener<ICloudStorageDeleteFileListener> {
public:
  DeleteFileListener(std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<CloudStorageRemoteClient> client,
                     std::shared_ptr<zarn::GenericListenerRegistry> registry,
                     std::shared_ptr<ICloudStorageDeleteFileListener> listener, const FileSpecifier& specifier)
      : CloudStorageResponseListener("DeleteFileListener", std::move(root), std::move(client), std::move(registry),
                                     std::move(listener)),
        specifier_(specifier) {}

private:
  // An object that is already gone counts as deleted.
  void HandleResponse(CloudStorageRemoteClient&, const zarn::HttpRequest&,
                      const zarn::HttpResponse& response) override {
    const auto code = response.GetResponseCode();
    if (!response.IsSuccess() && code != 404) {
      logger_.Warning("Failed to delete file: invalid response code of %u", code);
      return Fail(code == 412 ? zarn::FailureReason::PRECONDITION_FAILED : kStorageGeneralFailure);
    }
    if (!internals::ReadHeader(response.GetHeaders(), "Date", deletionTime_, &zarn::Time::ParseRFC5322String)) {
      logger_.Warning("Failed to delete file: invalid data");
      return Fail(kStorageGeneralFailure);
    }
    logger_.Debug("Succeeded to delete file");
    caller_.CallListeners(&ICloudStorageDeleteFileListener::OnDeleteFileSuccess, specifier_, deletionTime_);
  }

  void HandleError(zarn::FailureReason reason) override {
    logger_.Error("Got an error on a delete file request");
    Fail(reason);
  }

  void Fail(zarn::FailureReason reason) {
    caller_.CallListeners(&ICloudStorageDeleteFileListener::OnDeleteFileFailure, specifier_, reason);
  }

  FileSpecifier specifier_;
  zarn::Time deletionTime_;
};

class CloudStorageRemoteClient::GetFilesMetadataListener
    : public CloudStorageResponseListener<ICloudStorageGetFilesMetadataListener>,
      public std::enable_shared_from_this<GetFilesMetadataListener> {
public:
  GetFilesMetadataListener(std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<CloudStorageRemoteClient> client,
                           std::shared_ptr<zarn::GenericListenerRegistry> registry,
                           std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener,
                           std::set<std::string> storageNames, std::uint64_t pageLimit)
      : CloudStorageResponseListener("GetFilesMetadataListener", std::move(root), std::move(client),
                                     std::move(registry), listener),
        listener_(std::move(listener)),
        storageNames_(std::move(storageNames)),
        pageLimit_(pageLimit) {}

private:
  void HandleResponse(CloudStorageRemoteClient& client, const zarn::HttpRequest& request,
                      const zarn::HttpResponse& response) override {
    const auto code = response.GetResponseCode();
    if (code == 404) {
      logger_.Debug("Storage container not found");
      return client.CreateContainer(listener_);
    }
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get files metadata: invalid response code of %u", code);
      return Fail();
    }
    if (!ReadPage(response)) {
      logger_.Warning("Failed to get files metadata: invalid data");
      return Fail();
    }
    if (moreAvailable_) {
      logger_.Debug("Performing next get files metadata request, from %s", marker_.c_str());
      zarn::HttpRequest next = request;
      next.GetParams().remove(CloudStorageRemoteClient::MARKER);
      next.GetParams().add(CloudStorageRemoteClient::MARKER, marker_);
      return client.Send(next, shared_from_this());
    }
    logger_.Debug("Succeeded to get files metadata");
    caller_.CallListeners(&ICloudStorageGetFilesMetadataListener::OnGetFilesMetadataSuccess, files_, serverTime_,
                          container_);
  }

  void HandleError(zarn::FailureReason reason) override {
    logger_.Error("Got an error on a get files metadata request");
    Fail(reason);
  }

  bool ReadPage(const zarn::HttpResponse& response) {
    moreAvailable_ = false;
    marker_.clear();
    const zarn::HttpHeaders& headers = response.GetHeaders();
    if (!internals::ReadHeader(headers, "Date", serverTime_, &zarn::Time::ParseRFC5322String)) return false;
    for (const std::string& name : storageNames_) {
      zarn::Time& time = files_.GetStorageNameTimes()[name];
      time = zarn::Time();
      const std::string prefix = CloudStorageRemoteClient::LOCAL_LAST_MODIFIED_PREFIX;
      auto text = internals::FindHeader(headers, prefix + zarn::ZarnHex::Hex(name.data(), name.size()));
      if (!text) text = internals::FindHeader(headers, prefix + name);
      if (text && !zarn::Time::ParseRFC5322String(*text, time)) return false;
    }
    if (!internals::ParseQuotaAndUsage(headers, container_)) return false;
    if (response.GetResponseCode() == 204) return true;

    zarn::JsonArray page;
    if (!zarn::JsonArray::Parse(response.GetContent(), page)) {
      logger_.Warning("%s", page.GetErrorMessage().c_str());
      return false;
    }
    std::vector<FileMetadata> entries;
    if (!ObjectsListJsonConverter::Convert(page, entries)) {
      logger_.Warning("%s", page.GetErrorMessage().c_str());
      return false;
    }
    moreAvailable_ = entries.size() >= pageLimit_;
    if (!entries.empty()) marker_ = entries.back().GetSpecifier().ToString();
    for (auto& entry : entries) {
      if (storageNames_.contains(entry.GetSpecifier().GetStorageName())) files_.push_back(std::move(entry));
    }
    return true;
  }

  void Fail(zarn::FailureReason reason = kStorageGeneralFailure) {
    caller_.CallListeners(&ICloudStorageGetFilesMetadataListener::OnGetFilesMetadataFailure, reason);
  }

  std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener_;
  std::set<std::string> storageNames_;
  std::uint64_t pageLimit_;
  FilesMetadata files_;
  zarn::Time serverTime_;
  ContainerInfo container_;
  std::string marker_;
  bool moreAvailable_ = false;
};

class CloudStorageRemoteClient::CreateContainerListener
    : public CloudStorageResponseListener<ICloudStorageGetFilesMetadataListener> {
public:
  CreateContainerListener(std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<CloudStorageRemoteClient> client,
                          std::shared_ptr<zarn::GenericListenerRegistry> registry,
                          std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener)
      : CloudStorageResponseListener("CreateContainerListener", std::move(root), std::move(client), std::move(registry),
                                     std::move(listener)) {}

private:
  void HandleResponse(CloudStorageRemoteClient&, const zarn::HttpRequest&,
                      const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to create container: invalid response code of %u", response.GetResponseCode());
      return Fail();
    }
    if (!internals::ReadHeader(response.GetHeaders(), "Date", serverTime_, &zarn::Time::ParseRFC5322String) ||
        !internals::ParseQuotaAndUsage(response.GetHeaders(), container_)) {
      logger_.Warning("Failed to create container: invalid data");
      return Fail();
    }
    container_.SetJustCreated(true);
    logger_.Debug("Succeeded to create container");
    caller_.CallListeners(&ICloudStorageGetFilesMetadataListener::OnGetFilesMetadataSuccess, FilesMetadata(),
                          serverTime_, container_);
  }

  void HandleError(zarn::FailureReason reason) override {
    logger_.Error("Got an error on a create container request");
    Fail(reason);
  }

  void Fail(zarn::FailureReason reason = kStorageGeneralFailure) {
    caller_.CallListeners(&ICloudStorageGetFilesMetadataListener::OnGetFilesMetadataFailure, reason);
  }

  zarn::Time serverTime_;
  ContainerInfo container_;
};

class CloudStorageRemoteClient::SetNamespaceLastModifiedHostTimeFileListener
    : public CloudStorageResponseListener<ICloudStorageSetNamespaceLastModifiedHostTimeListener> {
public:
  SetNamespaceLastModifiedHostTimeFileListener(
      std::shared_ptr<zarn::ILoggerRoot> root, std::weak_ptr<CloudStorageRemoteClient> client,
      std::shared_ptr<zarn::GenericListenerRegistry> registry,
      std::shared_ptr<ICloudStorageSetNamespaceLastModifiedHostTimeListener> listener)
      : CloudStorageResponseListener("SetNamespaceLastModifiedHostTimeFileListener", std::move(root), std::move(client),
                                     std::move(registry), std::move(listener)) {}

private:
  void HandleResponse(CloudStorageRemoteClient&, const zarn::HttpRequest&,
                      const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to set namespace last modified host time: invalid response code of %u",
                      response.GetResponseCode());
      return Fail();
    }
    logger_.Debug("Succeeded to set namespace last modified host time");
    caller_.CallListeners(
        &ICloudStorageSetNamespaceLastModifiedHostTimeListener::OnSetNamespaceLastModifiedHostTimeSuccess);
  }

  void HandleError(zarn::FailureReason reason) override {
    logger_.Error("Got an error on a set namespace last modified host time request");
    Fail(reason);
  }

  void Fail(zarn::FailureReason reason = kStorageGeneralFailure) {
    caller_.CallListeners(
        &ICloudStorageSetNamespaceLastModifiedHostTimeListener::OnSetNamespaceLastModifiedHostTimeFailure, reason);
  }
};

std::shared_ptr<CloudStorageRemoteClient> CloudStorageRemoteClient::Create(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::IHttpClient> httpClient,
    const zarn::ServiceEndpoint& endpoint, std::shared_ptr<zarn::GenericListenerRegistry> registry,
    std::shared_ptr<IUserIdentityProvider> userIdentityProvider, const std::string& clientId,
    const zarn::ApplicationInfo& applicationInfo, bool compress, std::uint64_t pageLimit) {
  if (pageLimit == 0) throw zarn::InvalidArgumentError("Page limit must be at least 1");
  return std::shared_ptr<CloudStorageRemoteClient>(
      new CloudStorageRemoteClient(std::move(loggerRoot), std::move(httpClient), endpoint, std::move(registry),
                                   std::move(userIdentityProvider), clientId, applicationInfo, compress, pageLimit));
}

CloudStorageRemoteClient::CloudStorageRemoteClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                   std::shared_ptr<zarn::IHttpClient> httpClient,
                                                   const zarn::ServiceEndpoint& endpoint,
                                                   std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                                   std::shared_ptr<IUserIdentityProvider> userIdentityProvider,
                                                   std::string clientId, const zarn::ApplicationInfo& applicationInfo,
                                                   bool compress, std::uint64_t pageLimit)
    : logger_("CloudStorageRemoteClient", std::move(loggerRoot)),
      httpClient_(std::move(httpClient)),
      endpoint_(endpoint),
      registry_(std::move(registry)),
      userIdentityProvider_(std::move(userIdentityProvider)),
      clientId_(std::move(clientId)),
      userAgent_(applicationInfo),
      compress_(compress),
      pageLimit_(pageLimit) {}

zarn::ResourceStringBuilder CloudStorageRemoteClient::ContainerResource() const {
  zarn::ResourceStringBuilder resource;
  resource.AddPart("v1").AddPart(userIdentityProvider_->GetUserIdentity().ToString()).AddPart(clientId_);
  return resource;
}

// The storage name is one segment; the path keeps its folders, each checked.
zarn::ResourceStringBuilder CloudStorageRemoteClient::ObjectResource(const FileSpecifier& specifier) const {
  auto resource = ContainerResource();
  resource.AddPart(specifier.GetStorageName()).AddPath(specifier.GetFilePath());
  return resource;
}

void CloudStorageRemoteClient::Send(zarn::HttpRequest& request,
                                    std::shared_ptr<zarn::IHttpClient::IResponseListener> listener,
                                    std::shared_ptr<zarn::IStringStreamFactory> streams) {
  request.SetVersion(zarn::HttpVersion::HTTP_1_1);
  request.SetEndpoint(endpoint_);
  pendingRequests_.push_back(httpClient_->SendRequest(request, std::move(listener), std::move(streams)));
}

void CloudStorageRemoteClient::ForgetRequest(const zarn::HttpRequest& request) {
  const auto found = std::find(pendingRequests_.begin(), pendingRequests_.end(), request.GetController());
  if (found != pendingRequests_.end()) pendingRequests_.erase(found);
}

void CloudStorageRemoteClient::GetFile(const FileSpecifier& specifier,
                                       std::shared_ptr<zarn::IStringStreamFactory> streams,
                                       std::shared_ptr<ICloudStorageGetFileListener> listener) {
  logger_.Debug("Performing a get file request: specifier=%s", specifier.ToString().c_str());
  auto responseListener =
      std::make_shared<GetFileListener>(logger_.GetLoggerRoot(), weak_from_this(), registry_, listener, specifier);
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::GET);
  request.SetResource(ObjectResource(specifier));
  request.SetDownloadPolicy(zarn::HttpRequest::DownloadPolicy::GZIP_DECODED);
  request.SetLowTransferSpeedLimit(LOW_TRANSFER_SPEED_LIMIT);
  Send(request, std::move(responseListener), std::move(streams));
}

void CloudStorageRemoteClient::GetFileMetadata(const FileSpecifier& specifier, const std::string& context,
                                               std::shared_ptr<ICloudStorageGetFileListener> listener) {
  logger_.Debug("Performing a get metadata file request: specifier=%s", specifier.ToString().c_str());
  auto responseListener =
      std::make_shared<GetFileListener>(logger_.GetLoggerRoot(), weak_from_this(), registry_, listener, specifier);
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::HEAD);
  request.SetResource(ObjectResource(specifier));
  request.GetParams().add("commsrv_context", context);
  Send(request, std::move(responseListener));
}

void CloudStorageRemoteClient::StoreFile(const FileMetadata& metadata, std::shared_ptr<zarn::IStringStream> content,
                                         std::shared_ptr<ICloudStorageStoreFileListener> listener) {
  const std::string lastModified = metadata.GetLastModifiedHostTime().ToISO8601String();
  logger_.Debug(
      "Performing a store file request: specifier=%s, remoteVersionHash=%s, lastModifiedHostTime=%s, "
      "contentLength=%llu",
      metadata.GetSpecifier().ToString().c_str(), metadata.GetRemoteVersionHash().c_str(), lastModified.c_str(),
      static_cast<unsigned long long>(content ? content->GetSize() : 0));
  auto responseListener =
      std::make_shared<StoreFileListener>(logger_.GetLoggerRoot(), weak_from_this(), registry_, listener, metadata);
  zarn::HttpRequest request(std::move(content));
  request.SetMethod(zarn::HttpMethod::PUT);
  request.SetResource(ObjectResource(metadata.GetSpecifier()));
  request.SetUploadPolicy(zarn::HttpRequest::UploadPolicy::UNCHANGED);
  zarn::HttpHeaders& headers = request.GetHeaders();
  if (compress_) headers.add("Content-Encoding", "gzip");
  headers.add("Content-Type", "application/octet-stream");
  const bool useRemoteHash = compress_ || !metadata.GetRemoteVersionHash().empty();
  headers.add("Etag", useRemoteHash ? metadata.GetRemoteVersionHash() : metadata.GetRawDataHash());
  headers.add("X-Object-Meta-User-Agent", userAgent_.ToString());
  headers.add("X-Object-Meta-LocalLastModified", lastModified);
  for (const auto& [name, value] : metadata.GetUserFields()) {
    headers.add(internals::kUserFieldPrefix + name, value);
  }
  request.SetLowTransferSpeedLimit(LOW_TRANSFER_SPEED_LIMIT);
  Send(request, std::move(responseListener));
}

void CloudStorageRemoteClient::DeleteFile(const FileSpecifier& specifier,
                                          std::shared_ptr<ICloudStorageDeleteFileListener> listener,
                                          const std::string& expectedTag) {
  logger_.Debug("Performing a delete file request: specifier=%s", specifier.ToString().c_str());
  auto responseListener =
      std::make_shared<DeleteFileListener>(logger_.GetLoggerRoot(), weak_from_this(), registry_, listener, specifier);
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::DELETE);
  request.SetResource(ObjectResource(specifier));
  if (!expectedTag.empty()) request.GetHeaders().add("If-Match", expectedTag);
  Send(request, std::move(responseListener));
}

void CloudStorageRemoteClient::GetFilesMetadata(std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener,
                                                const std::set<std::string>& storageNames) {
  logger_.Debug("Performing a get files metadata request");
  auto responseListener = std::make_shared<GetFilesMetadataListener>(logger_.GetLoggerRoot(), weak_from_this(),
                                                                     registry_, listener, storageNames, pageLimit_);
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::GET);
  request.SetResource(ContainerResource());
  request.GetParams().add(LIMIT, std::to_string(pageLimit_));
  request.GetHeaders().add("Accept", "application/json");
  Send(request, std::move(responseListener));
}

void CloudStorageRemoteClient::CreateContainer(std::shared_ptr<ICloudStorageGetFilesMetadataListener> listener) {
  logger_.Info("Performing a create container request: userID=%s, clientID=%s",
               userIdentityProvider_->GetUserIdentity().ToString().c_str(), clientId_.c_str());
  auto responseListener =
      std::make_shared<CreateContainerListener>(logger_.GetLoggerRoot(), weak_from_this(), registry_, listener);
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::PUT);
  request.SetResource(ContainerResource());
  request.GetHeaders().add(CONTAINER_USER_AGENT, userAgent_.ToString());
  Send(request, std::move(responseListener));
}

void CloudStorageRemoteClient::SetNamespaceLastModifiedHostTime(
    const StorageNameTimes& times, std::shared_ptr<ICloudStorageSetNamespaceLastModifiedHostTimeListener> listener) {
  logger_.Debug("Performing a set namespace last modified host time");
  auto responseListener = std::make_shared<SetNamespaceLastModifiedHostTimeFileListener>(
      logger_.GetLoggerRoot(), weak_from_this(), registry_, listener);
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::POST);
  request.SetResource(ContainerResource());
  zarn::HttpHeaders& headers = request.GetHeaders();
  headers.add(CONTAINER_USER_AGENT, userAgent_.ToString());
  for (const auto& [name, time] : times) {
    const std::string value = time.ToRFC5322String();
    const std::string prefix = LOCAL_LAST_MODIFIED_PREFIX;
    headers.add(prefix + zarn::ZarnHex::Hex(name.data(), name.size()), value);
    // The name's own form could break the header block; the hexadecimal one always says it.
    if (zarn::HttpMessage::IsSendableHeader(prefix + name, value)) {
      headers.add(prefix + name, value);
    } else {
      logger_.Warning("Storage name cannot be part of a header name; sent in hexadecimal only");
    }
  }
  Send(request, std::move(responseListener));
}

void CloudStorageRemoteClient::CancelAllRequests() {
  while (!pendingRequests_.empty()) {
    auto controller = pendingRequests_.front();
    pendingRequests_.pop_front();
    controller->Cancel();
  }
}

}  // namespace tavrel::common
