#pragma once
// `ZarnPbConnectionManager`: turns the TCP socket manager's sockets into framed protobuf
// connections. Every accepted or connected socket becomes one `ZarnPbConnection`, handed to
// the caller's listener uninitialised: the receiver calls `Initialize` with its message
// listener (and `SetListener` to hear of the close).
//
//   zarn::ZarnPbConnectionManager connections("Session", loggerRoot, tcpSocketManager, &scheduler);
//   connections.StartListening(zarn::ServiceEndpoint(false, "127.0.0.1", 9977), listener);
//   // listener->OnConnectionAccepted(connection) for every peer

#include <memory>
#include <string>

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace zarn {

class IZarnPbConnection;
class ITcpSocketManager;
class Scheduler;

class IZarnPbConnectionManagerListener {
public:
  virtual ~IZarnPbConnectionManagerListener() = default;
  virtual void OnConnectionAccepted(std::shared_ptr<IZarnPbConnection> connection) = 0;
  virtual void OnConnectionEstablished(std::shared_ptr<IZarnPbConnection> connection) = 0;
  virtual void OnConnectionFailed(const ServiceEndpoint& endpoint) = 0;
};

class IZarnPbConnectionManager {
public:
  virtual ~IZarnPbConnectionManager() = default;
  virtual bool StartListening(const ServiceEndpoint& endpoint,
                              std::shared_ptr<IZarnPbConnectionManagerListener> listener) = 0;
  virtual void StopListening(const ServiceEndpoint& endpoint) = 0;
  virtual void Connect(const ServiceEndpoint& endpoint, std::shared_ptr<IZarnPbConnectionManagerListener> listener) = 0;
};

// Must outlive every listening endpoint and connection attempt it started.
class ZarnPbConnectionManager : public IZarnPbConnectionManager {
public:
  ZarnPbConnectionManager(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                          std::shared_ptr<ITcpSocketManager> tcpSocketManager, Scheduler* scheduler);

  bool StartListening(const ServiceEndpoint& endpoint,
                      std::shared_ptr<IZarnPbConnectionManagerListener> listener) override;
  void StopListening(const ServiceEndpoint& endpoint) override;
  void Connect(const ServiceEndpoint& endpoint, std::shared_ptr<IZarnPbConnectionManagerListener> listener) override;

private:
  class ConnectionManagerListener;

  std::string name_;
  ContextLogger logger_;
  std::shared_ptr<ITcpSocketManager> tcpSocketManager_;
  Scheduler* scheduler_;
};

}  // namespace zarn
