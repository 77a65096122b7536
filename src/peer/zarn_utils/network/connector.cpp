#include "peer/zarn_utils/network/connector.h"

#include "communication_service/zarn_utils/network/tcp_socket.h"

namespace zarn_1_92_2 {

class TcpSocketConnector::TcpSocketManagerListener : public ITcpSocketManagerListener {
public:
  TcpSocketManagerListener(std::shared_ptr<IConnectorListener> listener, std::function<bool(int)> peerFilter,
                           const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot)
      : listener_(std::move(listener)),
        peerFilter_(std::move(peerFilter)),
        logger_("TcpSocketConnector(" + name + ")", std::move(loggerRoot)) {}

  void OnConnectionEstablished(std::shared_ptr<ITransport> transport, bool /*accepted*/) override {
    if (peerFilter_ && !PeerAccepted(*transport)) {
      logger_.Warning("Refusing a connection whose far end is not a local program of this user");
      transport->Close();
      listener_->OnConnectionFailed();
      return;
    }
    listener_->OnConnectionEstablished(std::move(transport));
  }
  void OnConnectionFailed(const ServiceEndpoint& /*endpoint*/) override { listener_->OnConnectionFailed(); }

private:
  bool PeerAccepted(ITransport& transport) const {
    auto* socket = dynamic_cast<zarn::TcpSocket*>(&transport);
    if (socket == nullptr) return false;
    const auto asio = socket->GetSocket();
    return asio && peerFilter_(static_cast<int>(asio->native_handle()));
  }

  std::shared_ptr<IConnectorListener> listener_;
  std::function<bool(int)> peerFilter_;
  ContextLogger logger_;
};

TcpSocketConnector::TcpSocketConnector(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                       IDataProcessorManager* dataProcessorManager, zarn::Scheduler* scheduler,
                                       const ServiceEndpoint& endpoint)
    : socketManager_(std::make_shared<TcpSocketManager>(name, loggerRoot, dataProcessorManager, scheduler)),
      endpoint_(endpoint),
      name_(name),
      loggerRoot_(std::move(loggerRoot)) {}

void TcpSocketConnector::Connect(std::shared_ptr<IConnectorListener> listener) {
  socketManager_->Connect(
      endpoint_, std::make_shared<TcpSocketManagerListener>(std::move(listener), peerFilter_, name_, loggerRoot_));
}

}  // namespace zarn_1_92_2
