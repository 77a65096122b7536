#include "peer/storage_client.h"

#include "peer/protocols/communication_service.pb.h"
#include "peer/tavrel_common/zarn_pb_session.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"

namespace tavrel::peer {

namespace service = tavrel::protocols::communication_service;
using common_1_92_2::IShareFileListener;

namespace {
constexpr std::uint32_t kShareFileTimeoutSeconds = 60;
}

class StorageClient::ShareFileListener : public zarn_1_92_2::IZarnPbResponseListener {
public:
  ShareFileListener(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, std::string fileName,
                    zarn_1_92_2::ListenerCaller<IShareFileListener> caller)
      : logger_("StorageClient::ShareFileListener", std::move(loggerRoot)),
        caller_(std::move(caller)),
        fileName_(std::move(fileName)) {}

  void OnResponse(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>,
                  std::shared_ptr<const zarn_1_92_2::ZarnPbResponseMessage> response) override {
    const auto code = static_cast<std::uint32_t>(response->GetCode());
    if (code < 200 || code > 299) {
      logger_.Warning("Failed to share file: invalid response code of %u", code);
      return Fail();
    }
    service::ShareFileResponse content;
    if (!content.ParseFromString(response->GetContent())) {
      logger_.Warning("Failed to deserialize ShareFileResponse message");
      logger_.Warning("Failed to share file: invalid data");
      return Fail();
    }
    sharedFileID_ = common_1_92_2::SharedFileID(content.file_handle());
    logger_.Debug("Succeeded to get share file");
    caller_.CallListeners(&IShareFileListener::OnShareFileSuccess, fileName_, sharedFileID_);
  }

  void OnError(std::shared_ptr<const zarn_1_92_2::ZarnPbRequestMessage>) override {
    logger_.Error("Got an error on a file sharing request");
    Fail();
  }

private:
  void Fail() {
    caller_.CallListeners(&IShareFileListener::OnShareFileFailure, fileName_, zarn_1_92_2::FailureReason(0));
  }

  zarn_1_92_2::ContextLogger logger_;
  zarn_1_92_2::ListenerCaller<IShareFileListener> caller_;
  std::string fileName_;
  common_1_92_2::SharedFileID sharedFileID_;
};

StorageClient::StorageClient(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                             std::shared_ptr<tavrel::common::BaseZarnPbSession> session,
                             std::shared_ptr<zarn_1_92_2::GenericListenerRegistry> registry)
    : logger_("StorageClient", std::move(loggerRoot)), session_(std::move(session)), registry_(std::move(registry)) {}

void StorageClient::ShareFile(const std::string& fileName, std::shared_ptr<IShareFileListener> listener) {
  logger_.Debug("Performing a share file request");
  auto message = std::make_shared<zarn_1_92_2::ZarnPbRequestMessage>();
  message->SetSort(service::MESSAGE_SORT);
  message->SetType(service::SHARE_FILE_REQUEST);
  message->SetRetryMode(zarn_1_92_2::ZarnPbRequestHeader::NO_RETRY);
  message->SetTimeout(kShareFileTimeoutSeconds);
  service::ShareFileRequest request;
  request.set_filename(fileName);
  message->SetContent(request.SerializeAsString());
  auto responseListener = std::make_shared<ShareFileListener>(
      logger_.GetLoggerRoot(), fileName,
      zarn_1_92_2::ListenerCaller<IShareFileListener>(registry_, std::move(listener)));
  session_->GetConnection()->SendRequestMessage(message, responseListener);
}

}  // namespace tavrel::peer
