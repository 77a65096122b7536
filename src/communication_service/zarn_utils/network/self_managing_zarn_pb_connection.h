#pragma once
// `SelfManagingZarnPbConnection`: a client-side framed protobuf connection that connects by
// itself. It asks its connector for a transport when it needs one, runs a fresh
// `ZarnPbConnection` over each transport it gets, reconnects after failures with a growing
// delay (100, 200, 400, 800, 800 ... ms), and keeps requests sent while no connection exists
// until one comes up.
//
//   auto connection = zarn::SelfManagingZarnPbConnection::Create("Broker", loggerRoot, &scheduler, connector,
//       zarn::SelfManagingZarnPbConnection::MODE_ON_DEMAND | zarn::SelfManagingZarnPbConnection::MODE_RECONNECT,
//       establishedListener, connectionListener);
//   connection->Initialize(messageListener);
//   connection->SendRequestMessage(request, responseListener);   // connects first when needed
//
// A request keeps its own time-out and retry budget (shared with the inner connection through
// its header) across reconnections, and is reported to its listener exactly once. Ad-hoc
// messages and responses are dropped while there is no connection. Main-loop thread.

#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/connector.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {

class IDeferredTask;
class Scheduler;

class IZarnPbConnectionEstablishedListener {
public:
  virtual ~IZarnPbConnectionEstablishedListener() = default;
  virtual void OnConnectionEstablished() = 0;
};

class ISelfManagingZarnPbConnectionFactory {
public:
  virtual ~ISelfManagingZarnPbConnectionFactory() = default;
  // `options`: the mode flags of `SelfManagingZarnPbConnection`.
  virtual std::shared_ptr<IZarnPbConnection> Create(const std::string& name, std::int32_t options,
                                                    std::shared_ptr<IZarnPbConnectionEstablishedListener> established,
                                                    std::shared_ptr<IZarnPbConnectionListener> connectionListener) = 0;
};

class SelfManagingZarnPbConnection : public IZarnPbConnection,
                                     public std::enable_shared_from_this<SelfManagingZarnPbConnection> {
public:
  // Set: connect only when a request finds no connection. Clear: connect at `Initialize` and
  // right after a loss.
  static constexpr std::int32_t MODE_ON_DEMAND = 1;
  // Set: connect again after an established connection was lost. Clear: never again.
  static constexpr std::int32_t MODE_RECONNECT = 2;
  // The older names of the two flags.
  static constexpr std::int32_t CONNECT_ON_DEMAND = MODE_ON_DEMAND;
  static constexpr std::int32_t ALLOW_RECONNECT = MODE_RECONNECT;
  static constexpr std::uint64_t CONNECTION_RENEWAL_DELAY_DEFAULT = 100 * 1000;
  static constexpr std::uint64_t CONNECTION_RENEWAL_DELAY_MAX = 800 * 1000;

  class RequestContext;
  class ConnectorListener;
  class ZarnPbConnectionListener;

  static std::shared_ptr<SelfManagingZarnPbConnection> Create(
      const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot, Scheduler* scheduler,
      std::shared_ptr<IConnector> connector, std::int32_t mode,
      std::shared_ptr<IZarnPbConnectionEstablishedListener> established,
      std::shared_ptr<IZarnPbConnectionListener> connectionListener);
  ~SelfManagingZarnPbConnection() override;

  void Initialize(std::shared_ptr<IZarnPbMessageListener> messageListener) override;
  bool IsInitialized() const override { return messageListener_ != nullptr; }
  void SetListener(std::shared_ptr<IZarnPbConnectionListener> listener) override;
  void SendAdHocMessage(std::shared_ptr<ZarnPbMessage> message) override;
  void SendRequestMessage(std::shared_ptr<ZarnPbRequestMessage> request,
                          std::shared_ptr<IZarnPbResponseListener> listener) override;
  void SendResponseMessage(std::shared_ptr<ZarnPbResponseMessage> response) override;
  // Closes the inner connection; the loss is handled like any other.
  void Close() override;

private:
  SelfManagingZarnPbConnection(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot, Scheduler* scheduler,
                               std::shared_ptr<IConnector> connector, std::int32_t mode,
                               std::shared_ptr<IZarnPbConnectionEstablishedListener> established,
                               std::shared_ptr<IZarnPbConnectionListener> connectionListener);

  void RequestForConnection();
  void HandleConnectionEstablished(std::shared_ptr<ITransport> transport);
  void HandleConnectionFailed();
  void HandleConnectionClosed();
  void ScheduleRequestForConnection();
  void SendScheduledMessages();
  void SendRequest(const std::shared_ptr<RequestContext>& context);
  void InitializeTimeout(const std::shared_ptr<RequestContext>& context);
  void ScheduleRetry(const std::shared_ptr<RequestContext>& context);
  void RemoveFromQueue(const RequestContext* context);

  std::string name_;
  ContextLogger logger_;
  Scheduler* scheduler_;
  std::int32_t mode_;
  bool connectAllowed_ = true;
  std::shared_ptr<IConnector> connector_;
  std::shared_ptr<IZarnPbConnectionEstablishedListener> established_;
  std::shared_ptr<IZarnPbConnectionListener> connectionListener_;
  std::shared_ptr<IZarnPbMessageListener> messageListener_;
  std::shared_ptr<IZarnPbConnection> inner_;
  std::shared_ptr<IDeferredTask> reconnectTask_;
  TimeInterval reconnectDelay_{CONNECTION_RENEWAL_DELAY_DEFAULT};
  std::list<std::shared_ptr<RequestContext>> queue_;
};

}  // namespace zarn
