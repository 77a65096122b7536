#pragma once
// `ZarnPbSessionManager`: the service's session server. It listens on the loopback endpoint,
// makes one `ZarnPbSession` per accepted connection of this user, keeps the live sessions, tells
// the game session manager when a game's or the desktop client's session goes away, and stops
// the service (`StopServingException`) once no session has been alive for 30 s.
//
//   ZarnPbSessionManager server(loggerRoot, context, endpointProvider->GetCommunicationServiceEndpoint());
//   // ... the main loop polls the application's data processors and scheduler
//
// Only loopback addresses are listened on, and a connection whose peer socket belongs to
// another user is closed before any message is read. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/tcp_peer_owner.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection_manager.h"

namespace zarn {
class LifecycleManager;
class TcpSocketManager;
}  // namespace zarn

namespace tavrel::communication_service {

class CommunicationServiceContext;
class ZarnPbSession;

namespace internals {
using zarn::GetTcpPeerOwner;
// True for an address of 127.0.0.0/8 or "localhost".
bool IsLoopbackHost(const std::string& host);
// The configured endpoint when it is a plain loopback one ("localhost" as 127.0.0.1); otherwise
// 127.0.0.1 with the configured port, after a warning.
zarn::ServiceEndpoint LoopbackSessionEndpoint(const zarn::ServiceEndpoint& configured, zarn::ContextLogger& logger);
}  // namespace internals

class ZarnPbSessionManager {
public:
  static constexpr std::uint64_t IDLE_STOP_INTERVAL_MICROSECONDS = 30'000'000;

  // Throws zarn::RuntimeError "Failed to start listening on address %s".
  ZarnPbSessionManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                       std::shared_ptr<CommunicationServiceContext> serviceContext,
                       const zarn::ServiceEndpoint& endpoint);
  ~ZarnPbSessionManager();
  ZarnPbSessionManager(const ZarnPbSessionManager&) = delete;
  ZarnPbSessionManager& operator=(const ZarnPbSessionManager&) = delete;

  void AddSession(const std::shared_ptr<zarn::IZarnPbConnection>& connection);
  void DeleteSession(const std::shared_ptr<zarn::IZarnPbConnection>& connection);

  const zarn::ServiceEndpoint& GetEndpoint() const { return endpoint_; }
  const std::vector<std::shared_ptr<ZarnPbSession>>& GetSessions() const { return sessions_; }

  class ZarnPbConnectionManagerListener : public zarn::IZarnPbConnectionManagerListener {
  public:
    ZarnPbConnectionManagerListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSessionManager* manager);
    void OnConnectionAccepted(std::shared_ptr<zarn::IZarnPbConnection> connection) override;
    void OnConnectionEstablished(std::shared_ptr<zarn::IZarnPbConnection> connection) override;
    void OnConnectionFailed(const zarn::ServiceEndpoint& endpoint) override;

  private:
    zarn::ContextLogger logger_;
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
    ZarnPbSessionManager* manager_;
  };

  class ZarnPbConnectionListener : public zarn::IZarnPbConnectionListener {
  public:
    ZarnPbConnectionListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSessionManager* manager,
                             std::weak_ptr<zarn::IZarnPbConnection> connection);
    void OnConnectionClosed() override;

  private:
    zarn::ContextLogger logger_;
    ZarnPbSessionManager* manager_;
    std::weak_ptr<zarn::IZarnPbConnection> connection_;
  };

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<CommunicationServiceContext> serviceContext_;
  std::shared_ptr<zarn::TcpSocketManager> socketManager_;
  std::unique_ptr<zarn::ZarnPbConnectionManager> connectionManager_;
  std::shared_ptr<ZarnPbConnectionManagerListener> connectionManagerListener_;
  std::vector<std::shared_ptr<ZarnPbSession>> sessions_;
  zarn::ServiceEndpoint endpoint_;
  std::unique_ptr<zarn::LifecycleManager> lifecycleManager_;
};

}  // namespace tavrel::communication_service
