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
#include "communication_service/zarn_utils/network/tcp_socket_manager.h"

namespace tavrel::communication_service {

namespace internals {

namespace {

// The forms in which /proc/net/tcp and /proc/net/tcp6 print an IPv4 address and port: the
// address as the native-order number of its network-order bytes.
std::vector<std::string> ProcNetAddressForms(const sockaddr_in& address) {
  char port[8];
  std::snprintf(port, sizeof port, "%04X", static_cast<unsigned>(ntohs(address.sin_port)));
  char plain[16];
  std::snprintf(plain, sizeof plain, "%08X", static_cast<unsigned>(address.sin_addr.s_addr));
  const std::uint32_t mappedMarker = htonl(0x0000FFFF);
  char mapped[40];
  std::snprintf(mapped, sizeof mapped, "0000000000000000%08X%08X", static_cast<unsigned>(mappedMarker),
                static_cast<unsigned>(address.sin_addr.s_addr));
  return {std::string(plain) + ":" + port, std::string(mapped) + ":" + port};
}

std::optional<std::uint32_t> FindSocketOwnerIn(const char* table, const std::vector<std::string>& localForms,
                                               const std::vector<std::string>& remoteForms) {
  std::ifstream file(table);
  std::string line;
  std::getline(file, line);  // column titles
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    const bool localMatches = std::find(localForms.begin(), localForms.end(), local) != localForms.end();
    const bool remoteMatches = std::find(remoteForms.begin(), remoteForms.end(), remote) != remoteForms.end();
    if (!localMatches || !remoteMatches) continue;
    try {
      return static_cast<std::uint32_t>(std::stoul(uid));
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> GetTcpPeerOwner(int nativeHandle) {
  sockaddr_in ours{};
  sockaddr_in theirs{};
  socklen_t oursLength = sizeof ours;
  socklen_t theirsLength = sizeof theirs;
  if (::getsockname(nativeHandle, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 ||
      ::getpeername(nativeHandle, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) != 0 ||
      ours.sin_family != AF_INET || theirs.sin_family != AF_INET)
    return std::nullopt;
  // The peer's own socket: its local end is our remote end and the other way round.
  const auto peerLocal = ProcNetAddressForms(theirs);
  const auto peerRemote = ProcNetAddressForms(ours);
  if (auto owner = FindSocketOwnerIn("/proc/net/tcp", peerLocal, peerRemote)) return owner;
  return FindSocketOwnerIn("/proc/net/tcp6", peerLocal, peerRemote);
}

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

namespace {

bool IsConnectionOfThisUser(int nativeHandle) {
  const auto owner = internals::GetTcpPeerOwner(nativeHandle);
  return owner && *owner == ::getuid();
}

}  // namespace

ZarnPbSessionManager::ZarnPbSessionManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                           std::shared_ptr<CommunicationServiceContext> serviceContext,
                                           const zarn::ServiceEndpoint& endpoint)
    : logger_("ZarnPbSessionManager", loggerRoot), serviceContext_(std::move(serviceContext)) {
  const Application& application = Application::GetInstance();
  socketManager_ = std::make_shared<zarn::TcpSocketManager>("ZarnPbSessionManager::TcpSocketManger", loggerRoot,
                                                            application.GetDataProcessorManager().get(),
                                                            application.GetScheduler().get());
  socketManager_->SetAcceptFilter(IsConnectionOfThisUser);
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
