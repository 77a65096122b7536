#include "communication_service/service/game_session_manager.h"

#include "communication_service/service/overlay_link.h"
#include "communication_service/service/zarn_pb_session.h"
#include "communication_service/tavrel_common/overlay_pipe_name_provider.h"
#include "communication_service/zarn_utils/network/named_pipe.h"
#include "protocols/overlay_for_client.pb.h"
#include "protocols/overlay_for_peer.pb.h"

namespace tavrel::communication_service {

namespace {

constexpr std::size_t kOverlayPipeBufferSize = 65536;
constexpr std::uint32_t kOverlayForClientSort = protocols::overlay_for_client::MESSAGE_SORT;

}  // namespace

// The desktop client's requests for one game's overlay, forwarded to the overlay of the process
// that the request names.
template <typename Request, std::uint32_t Type, std::uint32_t Sort>
class ZarnPbClientToOverlayRequestForwardingHandler
    : public common::SubprotocolZarnPbMessageHandler<ZarnPbSession, Sort> {
public:
  ZarnPbClientToOverlayRequestForwardingHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session,
                                                std::shared_ptr<GameSessionManager> manager)
      : common::SubprotocolZarnPbMessageHandler<ZarnPbSession, Sort>(
            "ZarnPbClientToOverlayRequestForwardingHandler(" + std::to_string(Type) + ")", std::move(loggerRoot),
            session, Type),
        manager_(std::move(manager)) {}

  void HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) override {
    Request request;
    if (!request.ParseFromString(message->GetContent())) {
      this->logger_.Warning("Failed to parse %s", request.GetTypeName().c_str());
      return Refuse(*message);
    }
    const auto game = manager_->GetGameSession(request.process_id());
    if (game && game->GetOverlaySession()) {
      common::ZarnPbMessageForwarder::ForwardMessage(this->logger_, this->session_->GetConnection(),
                                                     game->GetOverlaySession()->GetConnection(), message);
      return;
    }
    this->logger_.Warning("Failed to get overlay session for process_id=%u", request.process_id());
    Refuse(*message);
  }

private:
  void Refuse(const zarn::ZarnPbMessage& request) {
    auto answer = std::make_shared<zarn::ZarnPbResponseMessage>();
    answer->SetSort(request.GetSort());
    answer->SetType(protocols::overlay_for_client::CLIENT_TO_OVERLAY_RESPONSE);
    answer->SetReferenceMessageID(request.GetMessageID());
    answer->SetCode(zarn::ZarnPbResponseCode::BAD_REQUEST);
    this->session_->SendResponse(std::move(answer), nullptr);
  }

  std::shared_ptr<GameSessionManager> manager_;
};

using ClientToOverlayRequestHandler =
    ZarnPbClientToOverlayRequestForwardingHandler<protocols::overlay_for_client::ClientToOverlayRequest,
                                                  protocols::overlay_for_client::CLIENT_TO_OVERLAY_REQUEST,
                                                  kOverlayForClientSort>;

GameSession::GameSession(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t gamePid,
                         std::weak_ptr<GameSessionManager> manager)
    : loggerRoot_(loggerRoot), logger_("GameSession", loggerRoot), gamePid_(gamePid), manager_(std::move(manager)) {}

GameSession::~GameSession() = default;

std::shared_ptr<ZarnPbSession> GameSession::GetClientSession() const {
  const auto manager = manager_.lock();
  return manager ? manager->GetClientSession() : nullptr;
}

void GameSession::RegisterPeerSessionAndTriggerForwarding(const std::shared_ptr<ZarnPbSession>& peer) {
  if (peerSession_.lock()) {
    logger_.Warning("Peer session already registered for game session with PID=%u", gamePid_);
    return;
  }
  peerSession_ = peer;
  EstablishTwoWayOverlayPeerForwarding();
  if (pendingOverlayState_ != common::OverlayState::NONE) peer->SendOverlayStateNotification(pendingOverlayState_);
}

void GameSession::RegisterOverlaySessionAndTriggerForwarding(const std::shared_ptr<OverlayZarnPbSession>& overlay) {
  if (overlaySession_) {
    logger_.Warning("Overlay session already registered for game session with PID=%u", gamePid_);
    return;
  }
  overlaySession_ = overlay;
  overlayClient_ = std::make_shared<OverlayClient>(loggerRoot_, overlay->GetConnection());
  EstablishTwoWayOverlayPeerForwarding();
  EstablishOverlayToClientForwarding();
}

bool GameSession::EstablishTwoWayOverlayPeerForwarding() {
  const auto peer = peerSession_.lock();
  if (!peer) {
    logger_.Debug("Overlay <-> Peer forwarding not established: gamePid=%d, null PeerSession",
                  static_cast<int>(gamePid_));
    return false;
  }
  if (!overlaySession_) {
    logger_.Debug("Overlay <-> Peer forwarding not established: gamePid=%d, null OverlaySession",
                  static_cast<int>(gamePid_));
    return false;
  }
  overlayPeerForwarder_.reset();
  overlayPeerForwarder_ = std::make_unique<TwoWaySelfRegisteringForwader>(
      loggerRoot_, protocols::overlay_for_peer::MESSAGE_SORT, overlaySession_,
      "Overlay(" + std::to_string(gamePid_) + ")", peer, "Peer");
  logger_.Debug("Overlay <-> Peer forwarding established successfully");
  return true;
}

bool GameSession::EstablishOverlayToClientForwarding() {
  const auto client = GetClientSession();
  if (!client) {
    logger_.Debug("Overlay -> Client forwarding not established: gamePid=%d, null ClientSession",
                  static_cast<int>(gamePid_));
    return false;
  }
  if (!overlaySession_) {
    logger_.Debug("Overlay -> Client forwarding not established: gamePid=%d, null OverlaySession",
                  static_cast<int>(gamePid_));
    return false;
  }
  overlaySession_->GetMessageHandlerRegistry().RegisterSortHandler(
      std::make_shared<common::ForwardingZarnPbSortHandler>(
          loggerRoot_, kOverlayForClientSort, overlaySession_->GetConnection(),
          "Overlay(" + std::to_string(gamePid_) + ")", client->GetConnection(), "Client"));
  logger_.Debug("Overlay -> Client forwarding established successfully");
  return true;
}

void GameSession::UnregisterOverlaySessionAndStopForwarding() {
  overlayPeerForwarder_.reset();
  overlayClient_.reset();
  if (overlaySession_ && overlaySession_->GetConnection()) overlaySession_->GetConnection()->Close();
  overlaySession_.reset();
}

void GameSession::UnregisterPeerSessionAndStopForwarding() {
  overlayPeerForwarder_.reset();
  peerSession_.reset();
}

bool GameSession::IsSessionFinished() const { return !peerSession_.lock() && !overlaySession_; }

void GameSession::NotifyOverlayStateChanged(common::OverlayState state) {
  if (const auto peer = peerSession_.lock()) {
    peer->SendOverlayStateNotification(state);
    return;
  }
  pendingOverlayState_ = state;
}

GameSessionManager::GameSessionManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                       zarn::IDataProcessorManager* dataProcessorManager, zarn::Scheduler* scheduler,
                                       std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry,
                                       std::shared_ptr<zarn::IUserAuthenticatedClient> userClient,
                                       std::shared_ptr<BrokerProxy> brokerProxy)
    : loggerRoot_(loggerRoot),
      logger_("GameSessionManager", loggerRoot),
      dataProcessorManager_(dataProcessorManager),
      scheduler_(scheduler),
      listenerRegistry_(std::move(listenerRegistry)),
      userClient_(std::move(userClient)),
      brokerProxy_(std::move(brokerProxy)) {}

GameSessionManager::~GameSessionManager() = default;

std::shared_ptr<GameSession> GameSessionManager::GetGameSession(std::uint32_t gamePid) const {
  const auto found = gameSessions_.find(gamePid);
  return found == gameSessions_.end() ? nullptr : found->second;
}

std::shared_ptr<GameSession> GameSessionManager::GetOrCreateGameSession(std::uint32_t gamePid) {
  auto& game = gameSessions_[gamePid];
  if (!game) game = std::make_shared<GameSession>(loggerRoot_, gamePid, GetPtr());
  return game;
}

void GameSessionManager::RegisterClientSessionAndTriggerForwarding(const std::shared_ptr<ZarnPbSession>& client) {
  if (clientSession_.lock()) return;
  clientSession_ = client;
  client->InitializeAsClientSession();
  if (!clientRequestHandlerInstalled_) {
    client->GetMessageHandlerRegistry().RegisterMessageHandler(
        std::make_shared<ClientToOverlayRequestHandler>(loggerRoot_, client.get(), GetPtr()));
    clientRequestHandlerInstalled_ = true;
  }
  for (const auto& [pid, game] : gameSessions_) game->EstablishOverlayToClientForwarding();
  logger_.Debug("Client <-> Overlay forwarding established successfully");
}

std::shared_ptr<GameSession> GameSessionManager::RegisterPeerSessionForPidAndTriggerForwarding(
    std::uint32_t gamePid, const std::shared_ptr<ZarnPbSession>& peer) {
  if (gamePid == 0) {
    logger_.Debug("RegisterPeerSessionForPid: Game PID is nil");
    return nullptr;
  }
  auto game = GetOrCreateGameSession(gamePid);
  game->RegisterPeerSessionAndTriggerForwarding(peer);
  return game;
}

bool GameSessionManager::InitializeOverlaySessionForPidAndTriggerForwarding(std::uint32_t gamePid,
                                                                            common::OverlaySupport support) {
  if (support != common::OverlaySupport::ENABLED) {
    logger_.Debug("Overlay is not enabled for gamePid=%d", static_cast<int>(gamePid));
    return true;
  }
  const auto game = GetOrCreateGameSession(gamePid);
  if (game->GetOverlaySession()) {
    logger_.Warning("Overlay session already exists for gamePid=%d", static_cast<int>(gamePid));
    return false;
  }
  const auto pipe = CreatePipeForOverlay(gamePid);
  if (!pipe) {
    logger_.Warning("Failed to create pipe for overlay");
    return false;
  }
  auto connection = zarn::ZarnPbConnection::Create("Overlay", loggerRoot_, scheduler_, pipe,
                                                   std::make_shared<OverlayPipeConnectionListener>(GetPtr(), gamePid));
  auto overlay = std::make_shared<OverlayZarnPbSession>(loggerRoot_, connection, userClient_, brokerProxy_, game);
  connection->Initialize(overlay->CreateMessageListener());
  game->RegisterOverlaySessionAndTriggerForwarding(overlay);
  return true;
}

std::shared_ptr<zarn::ipc::NamedPipe> GameSessionManager::CreatePipeForOverlay(std::uint32_t gamePid) {
  auto pipe = zarn::ipc::NamedPipe::Create(loggerRoot_, common::OverlayPipeNameProvider::GetOverlayPipeName(gamePid),
                                           scheduler_, kOverlayPipeBufferSize, kOverlayPipeBufferSize);
  if (!pipe->Open(zarn::ipc::NamedPipe::Mode::Server)) return nullptr;
  pipe->RegisterAsDataProcessor(dataProcessorManager_);
  return pipe;
}

void GameSessionManager::UnregisterClientSessionAndStopForwarding() {
  for (const auto& [pid, game] : gameSessions_) {
    if (const auto& overlay = game->GetOverlaySession()) {
      overlay->GetMessageHandlerRegistry().UnregisterSortHandler(kOverlayForClientSort);
    }
  }
  clientRequestHandlerInstalled_ = false;
}

void GameSessionManager::UnregisterPeerSessionForPidAndStopForwarding(std::uint32_t gamePid) {
  if (gamePid == 0) {
    logger_.Debug("UnregisterPeerSessionForPidAndCleanUp: Game PID is nil");
    return;
  }
  if (const auto game = GetGameSession(gamePid)) game->UnregisterPeerSessionAndStopForwarding();
  DeleteSessionIfFinished(gamePid);
}

void GameSessionManager::UnregisterOverlaySessionForPidAndStopForwarding(std::uint32_t gamePid) {
  if (gamePid == 0) {
    logger_.Debug("UnregisterOverlayForPid: Game PID is nil");
    return;
  }
  if (const auto game = GetGameSession(gamePid)) game->UnregisterOverlaySessionAndStopForwarding();
  DeleteSessionIfFinished(gamePid);
}

void GameSessionManager::DeleteSessionIfFinished(std::uint32_t gamePid) {
  const auto found = gameSessions_.find(gamePid);
  if (found == gameSessions_.end()) {
    logger_.Warning("Provided game session does not exist: gamePid=%u", gamePid);
  } else if (found->second->IsSessionFinished()) {
    gameSessions_.erase(found);
  } else {
    logger_.Debug("Provided game session has some sessions alive: gamePid=%u", gamePid);
  }
}

std::shared_ptr<GameSession> GameSessionManager::GetGameSessionForClientID(const std::string& clientId) const {
  for (const auto& [pid, game] : gameSessions_) {
    const auto peer = game->GetPeerSession();
    if (peer && peer->GetClientID() == clientId) return game;
  }
  return nullptr;
}

void GameSessionManager::OverlayPipeConnectionListener::OnConnectionClosed() {
  if (const auto manager = manager_.lock()) manager->UnregisterOverlaySessionForPidAndStopForwarding(gamePid_);
}

}  // namespace tavrel::communication_service
