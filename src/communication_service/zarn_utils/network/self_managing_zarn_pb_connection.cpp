#include "communication_service/zarn_utils/network/self_managing_zarn_pb_connection.h"

#include <algorithm>

#include "communication_service/zarn_utils/network/transport.h"
#include "communication_service/zarn_utils/scheduling/scheduler.h"

namespace zarn {

namespace {

const char* PresenceText(bool present) { return present ? "present" : "not present"; }

}  // namespace

// One request from `SendRequestMessage` to its single report, across reconnections.
class SelfManagingZarnPbConnection::RequestContext : public IZarnPbResponseListener,
                                                     public std::enable_shared_from_this<RequestContext> {
public:
  RequestContext(std::shared_ptr<ILoggerRoot> loggerRoot, std::weak_ptr<SelfManagingZarnPbConnection> connection,
                 std::shared_ptr<ZarnPbRequestMessage> request, std::shared_ptr<IZarnPbResponseListener> listener)
      : logger_("SelfManagingZarnPbConnection::ResponseListener", std::move(loggerRoot)),
        connection_(std::move(connection)),
        request_(std::move(request)),
        listener_(std::move(listener)) {}

  ~RequestContext() override { DeactivateTimeout(); }

  const std::shared_ptr<ZarnPbRequestMessage>& GetRequestMessage() const { return request_; }
  bool IsTimeoutReached() const { return timeoutTask_ == nullptr; }

  void SetTimeoutTask(std::shared_ptr<IDeferredTask> task) {
    DeactivateTimeout();
    timeoutTask_ = std::move(task);
  }
  void DeactivateTimeout() {
    if (timeoutTask_) timeoutTask_->Deactivate();
  }

  void OnResponse(std::shared_ptr<const ZarnPbRequestMessage> request,
                  std::shared_ptr<const ZarnPbResponseMessage> response) override {
    if (!IsPending()) return;
    logger_.Debug("Request finished with a response: request=%s, response=%s", request_->ToString().c_str(),
                  response->ToString().c_str());
    Finish();
    if (listener_) listener_->OnResponse(std::move(request), std::move(response));
  }

  void OnError(std::shared_ptr<const ZarnPbRequestMessage> request) override {
    auto connection = connection_.lock();
    if (!IsPending() || !connection) return;
    if (request_->UseRetry()) {
      logger_.Warning("Request finished with an error: request=%s; scheduling the request for resending",
                      request_->ToString().c_str());
      connection->ScheduleRetry(shared_from_this());
      return;
    }
    logger_.Trace("Request finished with an error: request=%s; resending not desired", request_->ToString().c_str());
    Finish();
    if (listener_) listener_->OnError(std::move(request));
  }

  void OnTimeout() {
    timeoutTask_.reset();
    auto connection = connection_.lock();
    if (finished_ || !connection) return;
    if (request_->UseRetry()) {
      logger_.Warning("Request has reached timeout: request=%s; scheduling the request for resending",
                      request_->ToString().c_str());
      connection->ScheduleRetry(shared_from_this());
      return;
    }
    logger_.Trace("Request has reached timeout: request=%s; resending not desired", request_->ToString().c_str());
    finished_ = true;
    connection->RemoveFromQueue(this);
    if (listener_) listener_->OnError(request_);
  }

private:
  // Both levels may end the same request (a resend leaves an earlier copy pending in the
  // inner connection); only the first outcome is reported.
  bool IsPending() const { return !finished_ && !IsTimeoutReached(); }
  void Finish() {
    finished_ = true;
    DeactivateTimeout();
  }

  ContextLogger logger_;
  std::weak_ptr<SelfManagingZarnPbConnection> connection_;
  std::shared_ptr<ZarnPbRequestMessage> request_;
  std::shared_ptr<IZarnPbResponseListener> listener_;
  std::shared_ptr<IDeferredTask> timeoutTask_;
  bool finished_ = false;
};

class SelfManagingZarnPbConnection::ConnectorListener : public IConnectorListener {
public:
  ConnectorListener(std::shared_ptr<ILoggerRoot> loggerRoot, std::weak_ptr<SelfManagingZarnPbConnection> connection)
      : logger_("SelfManagingZarnPbConnection::ConnectorListener", std::move(loggerRoot)),
        connection_(std::move(connection)) {}

  void OnConnectionEstablished(std::shared_ptr<ITransport> transport) override {
    logger_.Info("Connection established");
    if (auto connection = connection_.lock()) connection->HandleConnectionEstablished(std::move(transport));
  }
  void OnConnectionFailed() override {
    logger_.Debug("Connection failed");
    if (auto connection = connection_.lock()) connection->HandleConnectionFailed();
  }

private:
  ContextLogger logger_;
  std::weak_ptr<SelfManagingZarnPbConnection> connection_;
};

class SelfManagingZarnPbConnection::ZarnPbConnectionListener : public IZarnPbConnectionListener {
public:
  explicit ZarnPbConnectionListener(std::weak_ptr<SelfManagingZarnPbConnection> connection)
      : connection_(std::move(connection)) {}

  void OnConnectionClosed() override {
    if (auto connection = connection_.lock()) connection->HandleConnectionClosed();
  }

private:
  std::weak_ptr<SelfManagingZarnPbConnection> connection_;
};

std::shared_ptr<SelfManagingZarnPbConnection> SelfManagingZarnPbConnection::Create(
    const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot, Scheduler* scheduler,
    std::shared_ptr<IConnector> connector, std::int32_t mode,
    std::shared_ptr<IZarnPbConnectionEstablishedListener> established,
    std::shared_ptr<IZarnPbConnectionListener> connectionListener) {
  return std::shared_ptr<SelfManagingZarnPbConnection>(
      new SelfManagingZarnPbConnection(name, std::move(loggerRoot), scheduler, std::move(connector), mode,
                                       std::move(established), std::move(connectionListener)));
}

SelfManagingZarnPbConnection::SelfManagingZarnPbConnection(
    const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot, Scheduler* scheduler,
    std::shared_ptr<IConnector> connector, std::int32_t mode,
    std::shared_ptr<IZarnPbConnectionEstablishedListener> established,
    std::shared_ptr<IZarnPbConnectionListener> connectionListener)
    : name_(name),
      logger_("SelfManagingZarnPbConnection(" + name + ")", std::move(loggerRoot)),
      scheduler_(scheduler),
      mode_(mode),
      connector_(std::move(connector)),
      established_(std::move(established)),
      connectionListener_(std::move(connectionListener)) {}

SelfManagingZarnPbConnection::~SelfManagingZarnPbConnection() {
  if (reconnectTask_) reconnectTask_->Deactivate();
}

void SelfManagingZarnPbConnection::Initialize(std::shared_ptr<IZarnPbMessageListener> messageListener) {
  logger_.Debug("Initializing, connection %s", PresenceText(inner_ != nullptr));
  messageListener_ = std::move(messageListener);
  if (inner_) inner_->Initialize(messageListener_);
  if ((mode_ & MODE_ON_DEMAND) == 0) RequestForConnection();
}

void SelfManagingZarnPbConnection::SetListener(std::shared_ptr<IZarnPbConnectionListener> listener) {
  connectionListener_ = std::move(listener);
}

void SelfManagingZarnPbConnection::SendAdHocMessage(std::shared_ptr<ZarnPbMessage> message) {
  if (!inner_) {
    logger_.Debug("Not sending ad-hoc message: no connection");
    return;
  }
  inner_->SendAdHocMessage(std::move(message));
}

void SelfManagingZarnPbConnection::SendRequestMessage(std::shared_ptr<ZarnPbRequestMessage> request,
                                                      std::shared_ptr<IZarnPbResponseListener> listener) {
  auto context = std::make_shared<RequestContext>(logger_.GetLoggerRoot(), weak_from_this(), std::move(request),
                                                  std::move(listener));
  InitializeTimeout(context);
  SendRequest(context);
}

void SelfManagingZarnPbConnection::SendResponseMessage(std::shared_ptr<ZarnPbResponseMessage> response) {
  if (!inner_) {
    logger_.Debug("Not sending response message: no connection");
    return;
  }
  inner_->SendResponseMessage(std::move(response));
}

void SelfManagingZarnPbConnection::Close() {
  if (inner_) inner_->Close();
}

void SelfManagingZarnPbConnection::RequestForConnection() {
  logger_.Debug("Requesting for a new connection now");
  if (!connectAllowed_) return;
  connectAllowed_ = false;
  if (reconnectTask_) {
    reconnectTask_->Deactivate();
    reconnectTask_.reset();
  }
  connector_->Connect(std::make_shared<ConnectorListener>(logger_.GetLoggerRoot(), weak_from_this()));
}

void SelfManagingZarnPbConnection::HandleConnectionEstablished(std::shared_ptr<ITransport> transport) {
  inner_ = ZarnPbConnection::Create(name_, logger_.GetLoggerRoot(), scheduler_, std::move(transport),
                                    std::make_shared<ZarnPbConnectionListener>(weak_from_this()));
  inner_->Initialize(messageListener_);
  if (established_) established_->OnConnectionEstablished();
  SendScheduledMessages();
  reconnectDelay_ = TimeInterval(CONNECTION_RENEWAL_DELAY_DEFAULT);
}

void SelfManagingZarnPbConnection::HandleConnectionFailed() {
  connectAllowed_ = true;
  ScheduleRequestForConnection();
  reconnectDelay_ =
      TimeInterval(std::min(reconnectDelay_.GetMicroseconds() * 2, std::uint64_t{CONNECTION_RENEWAL_DELAY_MAX}));
}

void SelfManagingZarnPbConnection::HandleConnectionClosed() {
  logger_.Info("Connection closed");
  if (connectionListener_) connectionListener_->OnConnectionClosed();
  inner_.reset();
  connectAllowed_ = (mode_ & MODE_RECONNECT) != 0;
  if ((mode_ & MODE_ON_DEMAND) == 0) RequestForConnection();
}

void SelfManagingZarnPbConnection::ScheduleRequestForConnection() {
  logger_.Debug("Requesting for a new connection in %f s", static_cast<double>(reconnectDelay_.GetMicroseconds()) /
                                                               TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
  std::weak_ptr<SelfManagingZarnPbConnection> weakSelf = weak_from_this();
  reconnectTask_ = std::make_shared<UnsafeCallbackTask>(reconnectDelay_, false, false, [weakSelf] {
    if (auto self = weakSelf.lock()) self->RequestForConnection();
  });
  scheduler_->Schedule(reconnectTask_);
}

void SelfManagingZarnPbConnection::SendScheduledMessages() {
  logger_.Info("Resending scheduled messages: requestMessageCount=%llu",
               static_cast<unsigned long long>(queue_.size()));
  while (!queue_.empty() && inner_) {
    auto context = queue_.front();
    queue_.pop_front();
    InitializeTimeout(context);
    inner_->SendRequestMessage(context->GetRequestMessage(), context);
  }
}

void SelfManagingZarnPbConnection::SendRequest(const std::shared_ptr<RequestContext>& context) {
  if (inner_) {
    inner_->SendRequestMessage(context->GetRequestMessage(), context);
    return;
  }
  logger_.Debug("Scheduling request message for sending later: no connection");
  // Queued once: a context queued twice would go out twice on the next connection.
  if (std::find(queue_.begin(), queue_.end(), context) == queue_.end()) queue_.push_back(context);
  RequestForConnection();
}

void SelfManagingZarnPbConnection::InitializeTimeout(const std::shared_ptr<RequestContext>& context) {
  const TimeInterval timeout(static_cast<std::uint64_t>(context->GetRequestMessage()->GetTimeout()) *
                             TimeHelper::NUMBER_OF_MICROSECONDS_IN_ONE_SECOND);
  std::weak_ptr<RequestContext> weakContext = context;
  auto task = std::make_shared<UnsafeCallbackTask>(timeout, false, false, [weakContext] {
    if (auto alive = weakContext.lock()) alive->OnTimeout();
  });
  context->SetTimeoutTask(task);
  scheduler_->Schedule(task);
}

void SelfManagingZarnPbConnection::ScheduleRetry(const std::shared_ptr<RequestContext>& context) {
  InitializeTimeout(context);
  std::weak_ptr<SelfManagingZarnPbConnection> weakSelf = weak_from_this();
  scheduler_->Schedule(std::make_shared<UnsafeCallbackTask>(TimeInterval(0), false, true, [weakSelf, context] {
    if (auto self = weakSelf.lock()) self->SendRequest(context);
  }));
}

void SelfManagingZarnPbConnection::RemoveFromQueue(const RequestContext* context) {
  std::erase_if(queue_, [context](const auto& entry) { return entry.get() == context; });
}

}  // namespace zarn
