#pragma once
// `TcpSocketManager`: everything TCP that runs on one asio I/O context, polled from the main
// loop. It listens on numeric endpoints and accepts connections, and it resolves and connects
// to host names asynchronously; every connection reaches the listener as a transport that is
// already non-blocking and registered with the data-processor manager.
//
//   zarn::TcpSocketManager sockets("SessionServer", loggerRoot, &dataProcessorManager, &scheduler);
//   sockets.StartListening(zarn::ServiceEndpoint(false, "127.0.0.1", 9977), listener);
//   sockets.Connect(zarn::ServiceEndpoint(true, "broker.example", 443), listener);   // TLS
//
// An outgoing connection (resolution, connect and the TLS handshake together) fails with
// `OnConnectionFailed` once its connect time-out has passed; nothing of it blocks the loop.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "communication_service/zarn_utils/data_processor/data_processor.h"
#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/time/time.h"

namespace boost::asio {
class io_context;
}

namespace zarn {

class ITransport;
class Scheduler;
class TcpSocket;

class ITcpSocketManagerListener {
public:
  virtual ~ITcpSocketManagerListener() = default;
  // `accepted`: true for an incoming connection, false for one made by `Connect`.
  virtual void OnConnectionEstablished(std::shared_ptr<ITransport> transport, bool accepted) = 0;
  virtual void OnConnectionFailed(const ServiceEndpoint& endpoint) = 0;
};

class ITcpSocketManager {
public:
  virtual ~ITcpSocketManager() = default;
  virtual bool StartListening(const ServiceEndpoint& endpoint, std::shared_ptr<ITcpSocketManagerListener> listener) = 0;
  virtual void StopListening(const ServiceEndpoint& endpoint) = 0;
  virtual void Connect(const ServiceEndpoint& endpoint, std::shared_ptr<ITcpSocketManagerListener> listener) = 0;
};

class TcpSocketManager : public ITcpSocketManager, public SelfRegisteringDataProcessor {
public:
  TcpSocketManager(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                   IDataProcessorManager* dataProcessorManager, Scheduler* scheduler);
  ~TcpSocketManager() override;

  // The host must be a numeric address; TLS listening is not offered.
  bool StartListening(const ServiceEndpoint& endpoint, std::shared_ptr<ITcpSocketManagerListener> listener) override;
  void StopListening(const ServiceEndpoint& endpoint) override;
  void Connect(const ServiceEndpoint& endpoint, std::shared_ptr<ITcpSocketManagerListener> listener) override;
  // Runs every ready completion without waiting.
  void ProcessData() override;

  // Bound on one outgoing connection from `Connect` to its outcome; default 30 s.
  void SetConnectTimeout(TimeInterval timeout) { connectTimeout_ = timeout; }
  // PEM trust anchors for outgoing TLS connections; empty (the default) for the system's store.
  void SetTlsCaFile(const std::string& caFile) { tlsCaFile_ = caFile; }
  // Asked with the native handle of every accepted socket before anything is read from it; a
  // socket it refuses is closed at once.
  void SetAcceptFilter(std::function<bool(int nativeHandle)> filter) { acceptFilter_ = std::move(filter); }

private:
  struct Acceptor;
  struct Connector;
  struct AsioParts;

  void AcceptNext(const std::shared_ptr<Acceptor>& acceptor);
  void AcceptHandlerImpl(const std::shared_ptr<Acceptor>& acceptor, const std::shared_ptr<TcpSocket>& socket);
  void ConnectHandler(const std::shared_ptr<Connector>& connector);
  void ContinueTlsHandshake(const std::shared_ptr<Connector>& connector);
  void FinishConnection(const std::shared_ptr<Connector>& connector);
  void FailConnection(const std::shared_ptr<Connector>& connector);

  ContextLogger logger_;
  std::shared_ptr<ILoggerRoot> loggerRoot_;
  IDataProcessorManager* dataProcessorManager_;
  Scheduler* scheduler_;
  std::shared_ptr<boost::asio::io_context> ioContext_;
  std::unique_ptr<AsioParts> asio_;
  std::map<ServiceEndpoint, std::shared_ptr<Acceptor>> acceptors_;
  std::set<std::shared_ptr<Connector>> connectors_;
  TimeInterval connectTimeout_;
  std::string tlsCaFile_;
  std::function<bool(int)> acceptFilter_;
  bool shuttingDown_ = false;
};

}  // namespace zarn
