#include "communication_service/service/zarn_pb_session_manager.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/game_session_manager.h"
#include "communication_service/service/stop_serving_exception.h"
#include "communication_service/service/zarn_pb_session.h"
#include "communication_service/zarn_utils/error.h"
#include "communication_service/zarn_utils/lifecycle/lifecycle_manager.h"
#include "communication_service/zarn_utils/network/tcp_peer_owner.h"
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"

namespace tavrel::communication_service {

namespace internals {

bool IsLoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  in_addr address{};
  return ::inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

zarn::ServiceEndpoint LoopbackSessionEndpoint(const zarn::ServiceEndpoint& configured, zarn::ContextLogger& logger) {
  if (internals::IsLoopbackHost(configured.GetHost()) && !configured.IsSecure()) {
    return configured.GetHost() == "localhost" ? zarn::ServiceEndpoint(false, "127.0.0.1", configured.GetPort())
                                               : configured;
  }
  // Local programs are served unauthenticated, so nobody beyond this machine may reach them.
  zarn::ServiceEndpoint loopback(false, "127.0.0.1", configured.GetPort());
  logger.Warning("Refusing to listen on %s: only a loopback address is served; listening on %s",
                 configured.ToString().c_str(), loopback.ToString().c_str());
  return loopback;
}

}  // namespace internals

ZarnPbSessionManager::ZarnPbSessionManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                           std::shared_ptr<CommunicationServiceContext> serviceContext,
                                           const zarn::ServiceEndpoint& endpoint)
    : logger_("ZarnPbSessionManager", loggerRoot), serviceContext_(std::move(serviceContext)) {
  const Application& application = Application::GetInstance();
  socketManager_ = std::make_shared<zarn::TcpSocketManager>("ZarnPbSessionManager::TcpSocketManger", loggerRoot,
                                                            application.GetDataProcessorManager().get(),
                                                            application.GetScheduler().get());
  socketManager_->SetAcceptFilter(zarn::IsTcpPeerOfThisUser);
  connectionManager_ = std::make_unique<zarn::ZarnPbConnectionManager>(
      "CommunicationService", loggerRoot, socketManager_, application.GetScheduler().get());
  connectionManagerListener_ = std::make_shared<ZarnPbConnectionManagerListener>(loggerRoot, this);
  endpoint_ = internals::LoopbackSessionEndpoint(endpoint, logger_);
  lifecycleManager_ = std::make_unique<zarn::LifecycleManager>(
      application.GetScheduler().get(),
      [] { throw common::StopServingException("No life marks after specified threshold period"); },
      zarn::TimeInterval(IDLE_STOP_INTERVAL_MICROSECONDS));
  if (!connectionManager_->StartListening(endpoint_, connectionManagerListener_))
    throw zarn::RuntimeError("Failed to start listening on address %s", endpoint_.ToString().c_str());
}

ZarnPbSessionManager::~ZarnPbSessionManager() {
  try {
    connectionManager_->StopListening(endpoint_);
  } catch (const std::exception& error) {
    logger_.Warning("Failed to stop listening: %s", error.what());
  }
  // Each session's end releases its life mark, which its manager must still hear.
  sessions_.clear();
  lifecycleManager_.reset();
}

void ZarnPbSessionManager::AddSession(const std::shared_ptr<zarn::IZarnPbConnection>& connection) {
  const auto existing = std::find_if(sessions_.begin(), sessions_.end(),
                                     [&](const auto& session) { return session->GetConnection() == connection; });
  if (existing != sessions_.end()) {
    logger_.Warning("Provided session already exists");
    return;
  }
  auto session = ZarnPbSession::Create(serviceContext_, connection, lifecycleManager_->CreateLifeMark());
  sessions_.push_back(session);
  connection->Initialize(session->CreateMessageListener());
}

void ZarnPbSessionManager::DeleteSession(const std::shared_ptr<zarn::IZarnPbConnection>& connection) {
  const auto found = std::find_if(sessions_.begin(), sessions_.end(),
                                  [&](const auto& session) { return session->GetConnection() == connection; });
  if (found == sessions_.end()) {
    logger_.Warning("Provided session does not exist");
    return;
  }
  const std::shared_ptr<ZarnPbSession> session = *found;
  if (const auto& games = serviceContext_->GetGameSessionManager()) {
    if (session->IsInitializedAsGameSession()) {
      games->UnregisterPeerSessionForPidAndStopForwarding(session->GetGamePid());
    } else if (games->GetClientSession().get() == session.get()) {
      games->UnregisterClientSessionAndStopForwarding();
    }
  }
  sessions_.erase(found);
}

ZarnPbSessionManager::ZarnPbConnectionManagerListener::ZarnPbConnectionManagerListener(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSessionManager* manager)
    : logger_("ZarnPbConnectionManagerListener", loggerRoot), loggerRoot_(std::move(loggerRoot)), manager_(manager) {}

void ZarnPbSessionManager::ZarnPbConnectionManagerListener::OnConnectionAccepted(
    std::shared_ptr<zarn::IZarnPbConnection> connection) {
  logger_.Debug("Connection accepted");
  connection->SetListener(std::make_shared<ZarnPbConnectionListener>(loggerRoot_, manager_, connection));
  manager_->AddSession(connection);
}

void ZarnPbSessionManager::ZarnPbConnectionManagerListener::OnConnectionEstablished(
    std::shared_ptr<zarn::IZarnPbConnection>) {
  logger_.Debug("Connection established");
}

void ZarnPbSessionManager::ZarnPbConnectionManagerListener::OnConnectionFailed(const zarn::ServiceEndpoint& endpoint) {
  logger_.Warning("Connection failed: address=%s", endpoint.ToString().c_str());
}

ZarnPbSessionManager::ZarnPbConnectionListener::ZarnPbConnectionListener(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSessionManager* manager,
    std::weak_ptr<zarn::IZarnPbConnection> connection)
    : logger_("ZarnPbConnectionListener", std::move(loggerRoot)),
      manager_(manager),
      connection_(std::move(connection)) {}

void ZarnPbSessionManager::ZarnPbConnectionListener::OnConnectionClosed() {
  logger_.Debug("Connection closed");
  if (const auto connection = connection_.lock()) manager_->DeleteSession(connection);
}

}  // namespace tavrel::communication_service
