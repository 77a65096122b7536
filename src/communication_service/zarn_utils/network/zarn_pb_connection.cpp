#include "communication_service/zarn_utils/network/zarn_pb_connection.h"

#include <cstdint>
#include <optional>
#include <string_view>

#include "communication_service/zarn_utils/network/transport.h"
#include "communication_service/zarn_utils/network/zarn_pb_wire_header.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

namespace {

constexpr std::size_t kFrameLengthBytes = 2;
constexpr std::uint64_t kServerErrorResendDelayMicroseconds = 100 * 1000;

const char* Presence(bool present) { return present ? "present" : "not present"; }

}  // namespace

class ZarnPbConnection::TransportListener : public ITransportListener {
public:
  TransportListener(const std::string& contextName, std::shared_ptr<ILoggerRoot> loggerRoot,
                    const std::shared_ptr<ZarnPbConnection>& connection,
                    std::shared_ptr<IZarnPbMessageListener> messageListener)
      : logger_(contextName + "::TransportListener", std::move(loggerRoot)),
        connection_(connection),
        messageListener_(std::move(messageListener)) {}

  void OnDataReceived() override {
    auto connection = connection_.lock();
    logger_.Debug("Data received; protocol connection %s", Presence(connection != nullptr));
    if (!connection) return;
    while (!closed_ && connection->ReadFrame(*this)) {}
  }

  void OnClosed() override {
    closed_ = true;
    auto connection = connection_.lock();
    logger_.Debug("Transport connection closed; protocol connection %s", Presence(connection != nullptr));
    if (connection) connection->HandleTransportClosed();
  }

  std::optional<internals::ZarnPbWireHeader> pendingHeader;
  const std::shared_ptr<IZarnPbMessageListener>& GetMessageListener() const { return messageListener_; }

private:
  ContextLogger logger_;
  std::weak_ptr<ZarnPbConnection> connection_;
  std::shared_ptr<IZarnPbMessageListener> messageListener_;
  // No frame is read after the close, even when bytes are still buffered.
  bool closed_ = false;
};

class ZarnPbConnection::RequestContext : public std::enable_shared_from_this<RequestContext> {
public:
  enum class Outcome { Finished, Resending };

  RequestContext(const std::string& contextName, std::shared_ptr<ILoggerRoot> loggerRoot, ZarnPbConnection* connection,
                 std::shared_ptr<ZarnPbRequestMessage> request, std::shared_ptr<IZarnPbResponseListener> listener)
      : logger_(contextName + "::RequestContext", std::move(loggerRoot)),
        connection_(connection),
        request_(std::move(request)),
        listener_(std::move(listener)) {}

  // A context that leaves the pending list never fires again.
  ~RequestContext() {
    if (task_) task_->Deactivate();
  }

  const ZarnPbRequestMessage& GetRequest() const { return *request_; }

  void Initialize() {
    logger_.Debug("Initialize: request=%s", request_->ToString().c_str());
    const TimeInterval timeout(static_cast<std::uint64_t>(request_->GetTimeout()) *
                               TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
    ArmTask(timeout, &RequestContext::OnTimeout);
  }

  Outcome HandleResponse(const ZarnPbResponseMessage& response) {
    if (!response.IsServerError() || !request_->UseRetry()) {
      logger_.Trace("Request finished with a response: request=%s, response=%s", request_->ToString().c_str(),
                    response.ToString().c_str());
      return Outcome::Finished;
    }
    const std::uint64_t delay = response.HasRetryAfter() && response.GetRetryAfter() != 0
                                    ? response.GetRetryAfter() * TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND
                                    : kServerErrorResendDelayMicroseconds;
    logger_.Warning(
        "Request finished with a server error response: request=%s, response=%s; scheduling the request for "
        "resending after %f s",
        request_->ToString().c_str(), response.ToString().c_str(),
        static_cast<double>(delay) / TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
    ArmTask(TimeInterval(delay), &RequestContext::Resend);
    return Outcome::Resending;
  }

  void NotifyResponse(std::shared_ptr<const ZarnPbResponseMessage> response) {
    if (listener_) listener_->OnResponse(request_, std::move(response));
  }

  void NotifyError() {
    if (listener_) listener_->OnError(request_);
  }

private:
  // The task holds the context weakly; the task it replaces is deactivated, so only one of
  // them can ever fire.
  void ArmTask(TimeInterval delay, void (RequestContext::*handler)()) {
    if (task_) task_->Deactivate();
    std::weak_ptr<RequestContext> weakSelf = shared_from_this();
    task_ = std::make_shared<UnsafeCallbackTask>(delay, false, false, [weakSelf, handler] {
      if (auto self = weakSelf.lock()) ((*self).*handler)();
    });
    connection_->scheduler_->Schedule(task_);
  }

  void OnTimeout() {
    if (request_->UseRetry()) {
      logger_.Warning("Reached request timeout: request=%s; scheduling the request for resending",
                      request_->ToString().c_str());
      Resend();
      return;
    }
    logger_.Trace("Reached request timeout: request=%s; resending not desired", request_->ToString().c_str());
    auto self = connection_->TakePending(this);
    NotifyError();
  }

  void Resend() {
    connection_->SendRequestMessage(request_);
    Initialize();
  }

  ContextLogger logger_;
  ZarnPbConnection* connection_;
  std::shared_ptr<ZarnPbRequestMessage> request_;
  std::shared_ptr<IZarnPbResponseListener> listener_;
  std::shared_ptr<IDeferredTask> task_;
};

std::shared_ptr<ZarnPbConnection> ZarnPbConnection::Create(const std::string& name,
                                                           std::shared_ptr<ILoggerRoot> loggerRoot,
                                                           Scheduler* scheduler, std::shared_ptr<ITransport> transport,
                                                           std::shared_ptr<IZarnPbConnectionListener> listener) {
  std::shared_ptr<ZarnPbConnection> connection(
      new ZarnPbConnection(name, std::move(loggerRoot), scheduler, std::move(transport), std::move(listener)));
  connection->lifetimeExtender_.Reset(connection);
  return connection;
}

ZarnPbConnection::ZarnPbConnection(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                   Scheduler* scheduler, std::shared_ptr<ITransport> transport,
                                   std::shared_ptr<IZarnPbConnectionListener> listener)
    : name_("ZarnPbConnection(" + name + ")"),
      logger_(name_, std::move(loggerRoot)),
      scheduler_(scheduler),
      transport_(std::move(transport)),
      listener_(std::move(listener)),
      lifetimeExtender_(scheduler) {}

ZarnPbConnection::~ZarnPbConnection() = default;

void ZarnPbConnection::Initialize(std::shared_ptr<IZarnPbMessageListener> messageListener) {
  transport_->SetListener(std::make_shared<TransportListener>(name_, logger_.GetLoggerRoot(), shared_from_this(),
                                                              std::move(messageListener)));
}

bool ZarnPbConnection::IsInitialized() const { return transport_->GetListener() != nullptr; }

void ZarnPbConnection::SetListener(std::shared_ptr<IZarnPbConnectionListener> listener) {
  listener_ = std::move(listener);
}

void ZarnPbConnection::Close() { transport_->Close(); }

void ZarnPbConnection::TranslateHeader(const ZarnPbHeader& header, internals::ZarnPbWireHeader& wireHeader) {
  wireHeader.sort = header.GetSort();
  wireHeader.type = header.GetType();
}

// A frame the format cannot carry (a header above 65535 bytes, content of 4 GiB or more) is
// refused whole rather than sent with a cut length.
bool ZarnPbConnection::SendFrame(const internals::ZarnPbWireHeader& header, const std::string& content) {
  logger_.Debug("Sending message: oseq=%u, sort=%u, type=%u, contentSize=%lu", header.oseq.value_or(0), header.sort,
                header.type, static_cast<unsigned long>(content.size()));
  std::string frame;
  try {
    frame = internals::WriteZarnPbFrame(header, content);
  } catch (const internals::ZarnPbWireError& error) {
    logger_.Error("Refused to send message: sort=%u, type=%u: %s", header.sort, header.type, error.what());
    return false;
  }
  transport_->Send(frame.data(), frame.size());
  return true;
}

void ZarnPbConnection::SendAdHocMessage(std::shared_ptr<ZarnPbMessage> message) {
  internals::ZarnPbWireHeader header;
  TranslateHeader(*message, header);
  SendFrame(header, message->GetContent());
}

void ZarnPbConnection::SendRequestMessage(std::shared_ptr<ZarnPbRequestMessage> request) {
  if (request->GetMessageID() == 0) request->SetMessageID(++requestCounter_);
  internals::ZarnPbWireHeader header;
  TranslateHeader(*request, header);
  header.oseq = request->GetMessageID();
  SendFrame(header, request->GetContent());
}

void ZarnPbConnection::SendRequestMessage(std::shared_ptr<ZarnPbRequestMessage> request,
                                          std::shared_ptr<IZarnPbResponseListener> listener) {
  SendRequestMessage(request);
  auto context = std::make_shared<RequestContext>(name_, logger_.GetLoggerRoot(), this, request, listener);
  context->Initialize();
  pending_.push_back(std::move(context));
}

void ZarnPbConnection::SendResponseMessage(std::shared_ptr<ZarnPbResponseMessage> response) {
  internals::ZarnPbWireHeader header;
  TranslateHeader(*response, header);
  header.rseq = response->GetReferenceMessageID();
  if (response->GetCode() != ZarnPbResponseCode::OK) header.code = static_cast<std::uint32_t>(response->GetCode());
  if (response->HasDescription()) header.description = response->GetDescription();
  if (response->HasRetryAfter()) header.retryAfter = response->GetRetryAfter();
  SendFrame(header, response->GetContent());
}

bool ZarnPbConnection::ReadFrame(TransportListener& reader) {
  if (!reader.pendingHeader) {
    std::uint8_t length[kFrameLengthBytes];
    if (transport_->PeekData(length, kFrameLengthBytes) < kFrameLengthBytes) return false;
    const std::size_t headerSize = (static_cast<std::size_t>(length[0]) << 8) | length[1];
    std::string bytes;
    if (!transport_->ReadData(bytes, kFrameLengthBytes + headerSize)) return false;
    try {
      reader.pendingHeader = internals::ParseZarnPbWireHeader(std::string_view(bytes).substr(kFrameLengthBytes));
    } catch (const internals::ZarnPbWireError&) {
      // A header that does not parse is the peer's fault and ends the connection quietly.
      transport_->Close();
      return false;
    }
    const auto& header = *reader.pendingHeader;
    logger_.Debug("Incoming header: oseq=%u, sort=%u, type=%u, size=%u", header.oseq.value_or(0), header.sort,
                  header.type, header.size.value_or(0));
    // Content above the limit would make the connection buffer without bound.
    if (header.size.value_or(0) > MAX_CONTENT_SIZE) {
      logger_.Error(
          "Incoming message refused, closing the connection: frame announces %u content bytes, more than "
          "the limit of %zu",
          *header.size, MAX_CONTENT_SIZE);
      reader.pendingHeader.reset();
      transport_->Close();
      return false;
    }
  }
  const internals::ZarnPbWireHeader header = *reader.pendingHeader;
  const std::uint32_t contentSize = header.size.value_or(0);
  if (transport_->GetDataSize() < contentSize) {
    logger_.Debug("Incoming data size is %u while expecting %u bytes of content; waiting for more data to come",
                  static_cast<unsigned>(transport_->GetDataSize()), contentSize);
    return false;
  }
  reader.pendingHeader.reset();
  if (header.rseq) {
    logger_.Debug("Identified Incoming message as a response: rseq=%u", *header.rseq);
    auto response = std::make_shared<ZarnPbResponseMessage>();
    response->SetSort(header.sort);
    response->SetType(header.type);
    response->SetReferenceMessageID(*header.rseq);
    response->SetCode(static_cast<ZarnPbResponseCode>(header.code.value_or(200)));
    if (header.description) response->SetDescription(*header.description);
    if (header.retryAfter) response->SetRetryAfter(*header.retryAfter);
    transport_->ReadData(response->GetContent(), contentSize);
    HandleResponse(std::move(response));
  } else {
    logger_.Debug("Identified incoming message as either a request or an ad-hoc message");
    auto message = std::make_shared<ZarnPbMessage>();
    message->SetSort(header.sort);
    message->SetType(header.type);
    if (header.oseq.value_or(0) != 0) message->SetMessageID(*header.oseq);
    transport_->ReadData(message->GetContent(), contentSize);
    if (reader.GetMessageListener()) reader.GetMessageListener()->OnMessage(std::move(message));
  }
  return true;
}

void ZarnPbConnection::HandleResponse(std::shared_ptr<const ZarnPbResponseMessage> response) {
  for (auto entry = pending_.begin(); entry != pending_.end(); ++entry) {
    const ZarnPbRequestMessage& request = (*entry)->GetRequest();
    if (request.GetSort() != response->GetSort() || request.GetMessageID() != response->GetReferenceMessageID()) {
      continue;
    }
    if ((*entry)->HandleResponse(*response) == RequestContext::Outcome::Resending) return;
    // Out of the list before the listener runs, so that a close from inside the listener does
    // not report the same request a second time.
    auto context = std::move(*entry);
    pending_.erase(entry);
    context->NotifyResponse(std::move(response));
    return;
  }
}

std::shared_ptr<ZarnPbConnection::RequestContext> ZarnPbConnection::TakePending(const RequestContext* context) {
  for (auto entry = pending_.begin(); entry != pending_.end(); ++entry) {
    if (entry->get() != context) continue;
    auto taken = std::move(*entry);
    pending_.erase(entry);
    return taken;
  }
  return nullptr;
}

void ZarnPbConnection::HandleTransportClosed() {
  auto failed = std::move(pending_);
  pending_.clear();
  for (const auto& context : failed) context->NotifyError();
  failed.clear();
  if (listener_) {
    lifetimeExtender_.ExtendLifetimeOnce();
    listener_->OnConnectionClosed();
  }
}

}  // namespace zarn
