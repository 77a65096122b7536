#pragma once
// The broker's connection stack for one user, for the service's and the peer's connection
// factories: WebSocket manager "BrokerConnection", the authenticated manager on `client`'s
// token, the connector to `url` and the self-managing connection.

#include <cstdint>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/broker_client.h"
#include "communication_service/zarn_utils/application_info/application_info.h"
#include "communication_service/zarn_utils/network/authenticated_web_socket_manager.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"
#include "communication_service/zarn_utils/network/web_socket_manager.h"

namespace tavrel::common {

template <typename Client>
std::shared_ptr<zarn::IZarnPbConnection> CreateBrokerConnectionStack(
    const std::shared_ptr<zarn::ILoggerRoot>& loggerRoot, zarn::Scheduler* scheduler,
    std::shared_ptr<zarn::ITcpSocketManager> sockets, std::shared_ptr<Client> client,
    const zarn::ApplicationInfo& applicationInfo, const zarn::Url& url, const std::string& name, std::int32_t options,
    std::shared_ptr<zarn::IZarnPbConnectionEstablishedListener> established,
    std::shared_ptr<zarn::IZarnPbConnectionListener> connectionListener) {
  auto webSockets = std::make_shared<zarn::WebSocketManager>(
      "BrokerConnection", loggerRoot, std::move(sockets), scheduler, applicationInfo,
      zarn::TimeInterval(BrokerZarnPbConnectionFactory::HEARTBEAT_INTERVAL_MICROSECONDS));
  auto authenticated =
      zarn::AuthenticatedWebSocketManager::Create(loggerRoot, webSockets, scheduler, std::move(client));
  auto connector = std::make_shared<zarn::WebSocketConnector>(loggerRoot, authenticated, url);
  return zarn::SelfManagingZarnPbConnection::Create(name, loggerRoot, scheduler, connector, options,
                                                    std::move(established), std::move(connectionListener));
}

}  // namespace tavrel::common
