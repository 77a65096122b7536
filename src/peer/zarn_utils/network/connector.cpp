#include "peer/zarn_utils/network/connector.h"

namespace zarn_1_92_2 {

class TcpSocketConnector::TcpSocketManagerListener : public ITcpSocketManagerListener {
public:
  explicit TcpSocketManagerListener(std::shared_ptr<IConnectorListener> listener) : listener_(std::move(listener)) {}

  void OnConnectionEstablished(std::shared_ptr<ITransport> transport, bool /*accepted*/) override {
    listener_->OnConnectionEstablished(std::move(transport));
  }
  void OnConnectionFailed(const ServiceEndpoint& /*endpoint*/) override { listener_->OnConnectionFailed(); }

private:
  std::shared_ptr<IConnectorListener> listener_;
};

TcpSocketConnector::TcpSocketConnector(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                       IDataProcessorManager* dataProcessorManager, zarn::Scheduler* scheduler,
                                       const ServiceEndpoint& endpoint)
    : socketManager_(std::make_shared<TcpSocketManager>(name, std::move(loggerRoot), dataProcessorManager, scheduler)),
      endpoint_(endpoint) {}

void TcpSocketConnector::Connect(std::shared_ptr<IConnectorListener> listener) {
  socketManager_->Connect(endpoint_, std::make_shared<TcpSocketManagerListener>(std::move(listener)));
}

}  // namespace zarn_1_92_2
