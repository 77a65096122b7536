#include "communication_service/tavrel_common/shared_files_http_client.h"

#include "communication_service/tavrel_common/backend_response_listener.h"
#include "communication_service/zarn_utils/network/url.h"

namespace tavrel::common {

class SharedFilesHttpClient::ShareFileListener
    : public internals::BackendResponseListener<ISharedFilesShareFileListener> {
public:
  ShareFileListener(std::shared_ptr<zarn::ILoggerRoot> root, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                    const UserID& userId, std::string fileName, std::shared_ptr<ISharedFilesShareFileListener> listener)
      : BackendResponseListener("SharedFilesHttpClient::ShareFileListener", std::move(root), std::move(registry),
                                std::move(listener)),
        userId_(userId.ToString()),
        fileName_(std::move(fileName)) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to share file: invalid response code of %u; userID=%s, fileName=%s",
                      static_cast<unsigned>(response.GetResponseCode()), userId_.c_str(), fileName_.c_str());
      return Fail();
    }
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          return reply.Get("file_id", handle_, &SharedFileID::Parse, true);
        })) {
      logger_.Warning("Failed to share file: invalid data; userID=%s, fileName=%s", userId_.c_str(), fileName_.c_str());
      return Fail();
    }
    logger_.Debug("Succeeded to share file: userID=%s, fileName=%s", userId_.c_str(), fileName_.c_str());
    caller_.CallListeners(&ISharedFilesShareFileListener::OnFileSharedSuccess, fileName_, handle_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Got an error on a share file request: userID=%s, fileName=%s", userId_.c_str(), fileName_.c_str());
    Fail();
  }

private:
  void Fail() {
    caller_.CallListeners(&ISharedFilesShareFileListener::OnFileSharedFailure, fileName_,
                          zarn::FailureReason::GENERAL_FAILURE);
  }

  std::string userId_;
  std::string fileName_;
  SharedFileID handle_;
};

class SharedFilesHttpClient::GetSharedFileInfoListener
    : public internals::BackendResponseListener<ISharedFilesGetSharedFileInfoListener> {
public:
  GetSharedFileInfoListener(std::shared_ptr<zarn::ILoggerRoot> root,
                            std::shared_ptr<zarn::GenericListenerRegistry> registry, std::uint64_t handle,
                            std::shared_ptr<ISharedFilesGetSharedFileInfoListener> listener)
      : BackendResponseListener("SharedFilesHttpClient::GetSharedFileInfoListener", std::move(root),
                                std::move(registry), std::move(listener)),
        handle_(handle) {}

  void OnResponse(const zarn::HttpRequest&, const zarn::HttpResponse& response) override {
    const auto handle = static_cast<unsigned long long>(handle_);
    if (!response.IsSuccess()) {
      logger_.Warning("Failed to get shared file info: invalid response code of %u; sharedFileHandle=%llu",
                      static_cast<unsigned>(response.GetResponseCode()), handle);
      return Fail();
    }
    if (!ReadReply(response, [this](zarn::JsonObject& reply) {
          return reply.Get("filename", info_.fileName, &FileSpecifier::Parse, true) &&
                 reply.Get("url", info_.url, true) && reply.Get("user_id", info_.owner, &UserID::Parse, true) &&
                 reply.Get("client_id", info_.clientId, true) &&
                 reply.Get("date_expiration", info_.expiration, &zarn::Time::ParseISO8601String, true);
        })) {
      logger_.Warning("Failed to get shared file info: invalid data; sharedFileHandle=%llu", handle);
      return Fail();
    }
    logger_.Debug("Succeeded to get shared file info: sharedFileHandle=%llu", handle);
    caller_.CallListeners(&ISharedFilesGetSharedFileInfoListener::OnGetSharedFileInfoSuccess, handle_, info_);
  }

  void OnError(const zarn::HttpRequest&) override {
    logger_.Error("Got an error on get shared file info request: sharedFileHandle=%llu",
                  static_cast<unsigned long long>(handle_));
    Fail();
  }

private:
  void Fail() {
    caller_.CallListeners(&ISharedFilesGetSharedFileInfoListener::OnGetSharedFileInfoFailure, handle_,
                          zarn::FailureReason::GENERAL_FAILURE);
  }

  std::uint64_t handle_;
  SharedFileInfo info_;
};

SharedFilesHttpClient::SharedFilesHttpClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                             std::shared_ptr<zarn::IHttpClient> httpClient,
                                             const zarn::ServiceEndpoint& endpoint,
                                             std::shared_ptr<zarn::GenericListenerRegistry> registry,
                                             std::string clientId)
    : loggerRoot_(loggerRoot),
      logger_("SharedFilesHttpClient", std::move(loggerRoot)),
      httpClient_(std::move(httpClient)),
      endpoint_(endpoint),
      registry_(std::move(registry)),
      clientId_(std::move(clientId)) {}

void SharedFilesHttpClient::ShareFile(const UserID& userId, const std::string& fileName,
                                      std::shared_ptr<ISharedFilesShareFileListener> listener) {
  logger_.Debug("Performing a share file request");
  zarn::ResourceStringBuilder resource;
  resource.AddPart("clients").AddPart(clientId_).AddPart("users").AddPart(userId.ToString()).AddPart("files");
  resource.AddPath(fileName);
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::POST);
  request.SetResource(resource);
  Send(request, std::make_shared<ShareFileListener>(loggerRoot_, registry_, userId, fileName, std::move(listener)));
}

void SharedFilesHttpClient::GetSharedFileInfo(std::uint64_t handle,
                                              std::shared_ptr<ISharedFilesGetSharedFileInfoListener> listener) {
  logger_.Debug("Performing a get shared file url request");
  zarn::ResourceStringBuilder resource;
  resource.AddPart("shared_files").AddPart(std::to_string(handle));
  zarn::HttpRequest request;
  request.SetMethod(zarn::HttpMethod::GET);
  request.SetResource(resource);
  Send(request, std::make_shared<GetSharedFileInfoListener>(loggerRoot_, registry_, handle, std::move(listener)));
}

void SharedFilesHttpClient::Send(zarn::HttpRequest& request,
                                 std::shared_ptr<zarn::IHttpClient::IResponseListener> listener) {
  internals::SendJsonRequest(*httpClient_, endpoint_, request, std::move(listener));
}

}  // namespace tavrel::common
