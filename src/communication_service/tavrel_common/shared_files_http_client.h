#pragma once
// The REST client of the file-sharing service: shares a file already in the user's cloud
// storage (the service answers a shared-file handle) and reads a shared file's information by
// its handle. Results go to the given listener and to those registered for its interface.
//
//   SharedFilesHttpClient client(loggerRoot, authenticatedHttp, endpoints->GetFileSharingEndpoint(), registry, "123");
//   client.ShareFile(user, FileSpecifier("saves", "slot1/data.bin").ToString(), listener);
//   ... listener->OnFileSharedSuccess("saves/slot1/data.bin", SharedFileID(987));
//
// Every failure reaches the listeners with reason 0; nothing is retried. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/failure_reason.h"
#include "communication_service/zarn_utils/listeners/listener_registry.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {
class HttpRequest;
class IHttpClient;
}  // namespace zarn

namespace tavrel::common {

struct SharedFileInfo {
  UserID owner;
  std::string clientId;
  FileSpecifier fileName;
  std::string url;
  zarn::Time expiration;
};

class ISharedFilesShareFileListener : public zarn::TypeAwareListener<81> {
public:
  virtual void OnFileSharedSuccess(const std::string& fileName, const SharedFileID& handle) = 0;
  virtual void OnFileSharedFailure(const std::string& fileName, zarn::FailureReason reason) = 0;
};

// The end of a file share of the storage client: the file as "<storage>/<path>" text.
class IShareFileListener : public zarn::TypeAwareListener<75> {
public:
  virtual void OnShareFileSuccess(const std::string& file, const SharedFileID& sharedFileId) = 0;
  virtual void OnShareFileFailure(const std::string& file, zarn::FailureReason reason) = 0;
};

class ISharedFilesGetSharedFileInfoListener : public zarn::TypeAwareListener<82> {
public:
  virtual void OnGetSharedFileInfoSuccess(std::uint64_t handle, const SharedFileInfo& info) = 0;
  virtual void OnGetSharedFileInfoFailure(std::uint64_t handle, zarn::FailureReason reason) = 0;
};

class ISharedFilesHttpClient {
public:
  virtual ~ISharedFilesHttpClient() = default;
  virtual void ShareFile(const UserID& userId, const std::string& fileName,
                         std::shared_ptr<ISharedFilesShareFileListener> listener) = 0;
  virtual void GetSharedFileInfo(std::uint64_t handle,
                                 std::shared_ptr<ISharedFilesGetSharedFileInfoListener> listener) = 0;
};

class SharedFilesHttpClient : public ISharedFilesHttpClient {
public:
  class ShareFileListener;
  class GetSharedFileInfoListener;

  SharedFilesHttpClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::shared_ptr<zarn::IHttpClient> httpClient,
                        const zarn::ServiceEndpoint& endpoint, std::shared_ptr<zarn::GenericListenerRegistry> registry,
                        std::string clientId);

  // POST clients/<client>/users/<user>/files/<storage>/<path>; the name's "/" make segments.
  void ShareFile(const UserID& userId, const std::string& fileName,
                 std::shared_ptr<ISharedFilesShareFileListener> listener) override;
  // GET shared_files/<handle>.
  void GetSharedFileInfo(std::uint64_t handle,
                         std::shared_ptr<ISharedFilesGetSharedFileInfoListener> listener) override;

private:
  void Send(zarn::HttpRequest& request, std::shared_ptr<zarn::IHttpClient::IResponseListener> listener);

  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::IHttpClient> httpClient_;
  zarn::ServiceEndpoint endpoint_;
  std::shared_ptr<zarn::GenericListenerRegistry> registry_;
  std::string clientId_;
};

}  // namespace tavrel::common
