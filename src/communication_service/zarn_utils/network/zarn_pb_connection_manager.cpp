#include "communication_service/zarn_utils/network/zarn_pb_connection_manager.h"

#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"

namespace zarn {

class ZarnPbConnectionManager::ConnectionManagerListener : public ITcpSocketManagerListener {
public:
  ConnectionManagerListener(ZarnPbConnectionManager* manager,
                            std::shared_ptr<IZarnPbConnectionManagerListener> listener)
      : manager_(manager), listener_(std::move(listener)) {}

  void OnConnectionEstablished(std::shared_ptr<ITransport> transport, bool accepted) override {
    auto connection = ZarnPbConnection::Create(manager_->name_, manager_->logger_.GetLoggerRoot(), manager_->scheduler_,
                                               std::move(transport), nullptr);
    if (!listener_) return;
    if (accepted) {
      listener_->OnConnectionAccepted(std::move(connection));
    } else {
      listener_->OnConnectionEstablished(std::move(connection));
    }
  }

  void OnConnectionFailed(const ServiceEndpoint& endpoint) override {
    if (listener_) listener_->OnConnectionFailed(endpoint);
  }

private:
  ZarnPbConnectionManager* manager_;
  std::shared_ptr<IZarnPbConnectionManagerListener> listener_;
};

ZarnPbConnectionManager::ZarnPbConnectionManager(const std::string& name, std::shared_ptr<ILoggerRoot> loggerRoot,
                                                 std::shared_ptr<ITcpSocketManager> tcpSocketManager,
                                                 Scheduler* scheduler)
    : name_(name),
      logger_("ZarnPbConnectionManager(" + name + ")", std::move(loggerRoot)),
      tcpSocketManager_(std::move(tcpSocketManager)),
      scheduler_(scheduler) {}

bool ZarnPbConnectionManager::StartListening(const ServiceEndpoint& endpoint,
                                             std::shared_ptr<IZarnPbConnectionManagerListener> listener) {
  return tcpSocketManager_->StartListening(endpoint,
                                           std::make_shared<ConnectionManagerListener>(this, std::move(listener)));
}

void ZarnPbConnectionManager::StopListening(const ServiceEndpoint& endpoint) {
  tcpSocketManager_->StopListening(endpoint);
}

void ZarnPbConnectionManager::Connect(const ServiceEndpoint& endpoint,
                                      std::shared_ptr<IZarnPbConnectionManagerListener> listener) {
  tcpSocketManager_->Connect(endpoint, std::make_shared<ConnectionManagerListener>(this, std::move(listener)));
}

}  // namespace zarn
