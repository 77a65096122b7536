#include "communication_service/tavrel_common/base_zarn_pb_session.h"

#include <google/protobuf/message_lite.h>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/exception.hpp>
#include <exception>

#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/string.h"

namespace tavrel::common {

namespace {

constexpr std::uint32_t kForwardedRequestTimeoutSeconds = 600;

}  // namespace

class BaseZarnPbSession::MessageListener : public zarn::IZarnPbMessageListener {
public:
  MessageListener(const std::string& sessionName, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                  std::weak_ptr<BaseZarnPbSession> session)
      : logger_(sessionName + "::MessageListener", std::move(loggerRoot)), session_(std::move(session)) {}

  void OnMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override {
    auto session = session_.lock();
    if (!session) return;
    const std::uint32_t sort = message->GetSort();
    const std::uint32_t type = message->GetType();
    const std::uint32_t id = message->GetMessageID();
    zarn::ZarnPbResponseCode code = zarn::ZarnPbResponseCode::NOT_IMPLEMENTED;
    try {
      if (session->GetMessageHandlerRegistry().HandleMessage(message)) return;
      logger_.Warning("Failed to handle request: sort=%u, type=%u, id=%u", sort, type, id);
    } catch (const zarn::IError& error) {
      code = zarn::ZarnPbResponseCode::INTERNAL_ERROR;
      logger_.Error("Caught exception while handling request: sort=%u, type=%u, id=%u, zarn::IError=%s", sort, type, id,
                    error.ToString().c_str());
    } catch (const boost::exception& error) {
      code = zarn::ZarnPbResponseCode::INTERNAL_ERROR;
      logger_.Error("Caught exception while handling request: sort=%u, type=%u, id=%u, boost::exception=%s", sort, type,
                    id, boost::diagnostic_information(error).c_str());
    } catch (const std::exception& error) {
      code = zarn::ZarnPbResponseCode::INTERNAL_ERROR;
      logger_.Error("Caught while handling request: sort=%u, type=%u, id=%u, std::exception=%s", sort, type, id,
                    error.what());
    } catch (...) {
      code = zarn::ZarnPbResponseCode::INTERNAL_ERROR;
      logger_.Error("Caught exception of unknown type while handling request: sort=%u, type=%u, id=%u", sort, type, id);
    }
    if (id != 0) session->SendResponseEchoMessage(message, code);
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<BaseZarnPbSession> session_;
};

BaseZarnPbSession::BaseZarnPbSession(const std::string& name, std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                     std::shared_ptr<zarn::IZarnPbConnection> connection)
    : logger_(name, loggerRoot), connection_(std::move(connection)), registry_(std::move(loggerRoot)) {}

BaseZarnPbSession::~BaseZarnPbSession() = default;

std::shared_ptr<zarn::IZarnPbMessageListener> BaseZarnPbSession::CreateMessageListener() {
  return std::make_shared<MessageListener>(logger_.GetContextName(), logger_.GetLoggerRoot(), shared_from_this());
}

void BaseZarnPbSession::SendResponse(std::shared_ptr<zarn::ZarnPbResponseMessage> response,
                                     const google::protobuf::MessageLite* body) {
  if (body != nullptr) {
    std::string& content = response->GetContent();
    content.clear();
    content.reserve(body->ByteSizeLong());
    if (!body->IsInitialized() || !body->AppendToString(&content)) {
      logger_.Error("Failed to serialize response message");
      response->SetCode(zarn::ZarnPbResponseCode::INTERNAL_ERROR);
      content.clear();
    }
  }
  connection_->SendResponseMessage(std::move(response));
}

void BaseZarnPbSession::SendResponseEchoMessage(const std::shared_ptr<const zarn::ZarnPbMessage>& request,
                                                zarn::ZarnPbResponseCode code) {
  auto response = std::make_shared<zarn::ZarnPbResponseMessage>();
  response->SetSort(request->GetSort());
  response->SetType(request->GetType());
  response->SetReferenceMessageID(request->GetMessageID());
  response->SetCode(code);
  connection_->SendResponseMessage(std::move(response));
}

class ZarnPbMessageForwarder::MessageResponseListener : public zarn::IZarnPbResponseListener {
public:
  MessageResponseListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::weak_ptr<zarn::IZarnPbConnection> source)
      : logger_("ForwardingZarnPbSortHandlerMessageResponseListener", std::move(loggerRoot)),
        source_(std::move(source)) {}

  void OnResponse(std::shared_ptr<const zarn::ZarnPbRequestMessage> /*request*/,
                  std::shared_ptr<const zarn::ZarnPbResponseMessage> response) override {
    logger_.Debug("OnResponse");
    auto source = source_.lock();
    if (!source) {
      logger_.Warning("Source connection does not exist");
      return;
    }
    auto answer = std::make_shared<zarn::ZarnPbResponseMessage>();
    answer->SetSort(response->GetSort());
    answer->SetType(response->GetType());
    answer->SetReferenceMessageID(response->GetReferenceMessageID());
    answer->SetCode(response->GetCode());
    answer->SetDescription(response->GetDescription());
    answer->SetContent(response->GetContent());
    source->SendResponseMessage(std::move(answer));
  }

  void OnError(std::shared_ptr<const zarn::ZarnPbRequestMessage> request) override {
    logger_.Error("Failed to retrieve response to request: %u", request->GetMessageID());
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<zarn::IZarnPbConnection> source_;
};

void ZarnPbMessageForwarder::ForwardMessage(const zarn::ContextLogger& logger,
                                            const std::shared_ptr<zarn::IZarnPbConnection>& source,
                                            const std::shared_ptr<zarn::IZarnPbConnection>& target,
                                            const std::shared_ptr<const zarn::ZarnPbMessage>& message) {
  if (message->GetMessageID() != 0) {
    auto request = std::make_shared<zarn::ZarnPbRequestMessage>();
    request->SetSort(message->GetSort());
    request->SetType(message->GetType());
    request->SetMessageID(message->GetMessageID());
    request->SetContent(message->GetContent());
    request->SetRetryMode(zarn::ZarnPbRequestHeader::NO_RETRY);
    request->SetTimeout(kForwardedRequestTimeoutSeconds);
    target->SendRequestMessage(std::move(request),
                               std::make_shared<MessageResponseListener>(logger.GetLoggerRoot(), source));
    return;
  }
  auto copy = std::make_shared<zarn::ZarnPbMessage>();
  copy->SetSort(message->GetSort());
  copy->SetType(message->GetType());
  copy->SetContent(message->GetContent());
  target->SendAdHocMessage(std::move(copy));
}

ForwardingZarnPbSortHandler::ForwardingZarnPbSortHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t sort, std::shared_ptr<zarn::IZarnPbConnection> source,
    const std::string& sourceName, std::shared_ptr<zarn::IZarnPbConnection> target, const std::string& targetName)
    : logger_(zarn::String::Format("ForwardingZarnPbSortHandler(%u)", sort), std::move(loggerRoot)),
      sort_(sort),
      source_(std::move(source)),
      sourceName_(sourceName),
      target_(std::move(target)),
      targetName_(targetName) {}

void ForwardingZarnPbSortHandler::RegisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
  logger_.Error("Try to register message %u handler in forwarding sort handler", handler->GetMessageType());
  throw zarn::InvalidStateError("Try to register message %u handler in forwarding sort %u handler",
                                handler->GetMessageType(), sort_);
}

void ForwardingZarnPbSortHandler::UnregisterMessageHandler(std::shared_ptr<BaseZarnPbMessageHandler> handler) {
  logger_.Error("Try to unregister message %u handler in forwarding sort handler", handler->GetMessageType());
  throw zarn::InvalidStateError("Try to unregister message %u handler in forwarding sort %u handler",
                                handler->GetMessageType(), sort_);
}

bool ForwardingZarnPbSortHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  logger_.Debug("Forwarding message of type %u to %s", message->GetType(), targetName_.c_str());
  if (message->GetSort() != sort_) {
    logger_.Error("Received message has sort %u, which differ with expected message sort: %u", message->GetSort(),
                  sort_);
    return false;
  }
  ZarnPbMessageForwarder::ForwardMessage(logger_, source_, target_, message);
  return true;
}

}  // namespace tavrel::common
