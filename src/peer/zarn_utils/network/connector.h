#pragma once
// Connectors of the peer library: a source of transports to one fixed endpoint, asked again
// whenever its user (the self-managing framed connection) needs a new transport. The interfaces
// are the communication service's; `TcpSocketConnector` opens TCP or TLS sockets (by the
// endpoint's TLS flag) through a socket manager of its own.
//
//   auto connector = std::make_shared<zarn_1_92_2::TcpSocketConnector>(
//       "CommunicationService", loggerRoot, &dataProcessors, &scheduler,
//       zarn_1_92_2::ServiceEndpoint(false, "127.0.0.1", 9977));
//   connector->Connect(listener);   // later OnConnectionEstablished(transport) or OnConnectionFailed()
//
// Each `Connect` is one independent attempt: the connector neither retries nor keeps the
// transports it hands out.

#include <functional>
#include <memory>
#include <string>

#include "communication_service/zarn_utils/network/connector.h"
#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/network/tcp_socket.h"

namespace zarn {
class Scheduler;
}

namespace zarn_1_92_2 {

using zarn::IConnector;
using zarn::IConnectorListener;

class TcpSocketConnector : public IConnector {
public:
  TcpSocketConnector(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                     IDataProcessorManager* dataProcessorManager, zarn::Scheduler* scheduler,
                     const ServiceEndpoint& endpoint);

  void Connect(std::shared_ptr<IConnectorListener> listener) override;

  // A connection whose far end `filter` refuses (given the socket's native handle) is closed
  // before anything is sent on it and reported as failed.
  void SetPeerFilter(std::function<bool(int nativeHandle)> filter) { peerFilter_ = std::move(filter); }

  const ServiceEndpoint& GetEndpoint() const { return endpoint_; }
  // The manager that makes the connections, for its time-out and TLS trust settings.
  TcpSocketManager& GetSocketManager() { return *socketManager_; }

private:
  class TcpSocketManagerListener;

  std::shared_ptr<TcpSocketManager> socketManager_;
  ServiceEndpoint endpoint_;
  std::function<bool(int nativeHandle)> peerFilter_;
  std::string name_;
  std::shared_ptr<ILoggerRoot> loggerRoot_;
};

}  // namespace zarn_1_92_2
