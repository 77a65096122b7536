#include "communication_service/service/game_session_manager.h"

#include "communication_service/service/zarn_pb_session.h"

namespace tavrel::communication_service {

GameSession::GameSession(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t gamePid,
                         std::weak_ptr<GameSessionManager> manager)
    : logger_("GameSession", std::move(loggerRoot)), gamePid_(gamePid), manager_(std::move(manager)) {}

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
  if (pendingOverlayState_ != common::OverlayState::NONE) peer->SendOverlayStateNotification(pendingOverlayState_);
}

void GameSession::UnregisterPeerSessionAndStopForwarding() { peerSession_.reset(); }

bool GameSession::IsSessionFinished() const { return !peerSession_.lock(); }

void GameSession::NotifyOverlayStateChanged(common::OverlayState state) {
  if (const auto peer = peerSession_.lock()) {
    peer->SendOverlayStateNotification(state);
    return;
  }
  pendingOverlayState_ = state;
}

GameSessionManager::GameSessionManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot)
    : logger_("GameSessionManager", loggerRoot), loggerRoot_(std::move(loggerRoot)) {}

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
  logger_.Warning("Failed to create pipe for overlay");
  return false;
}

void GameSessionManager::UnregisterPeerSessionForPidAndStopForwarding(std::uint32_t gamePid) {
  if (gamePid == 0) {
    logger_.Debug("UnregisterPeerSessionForPidAndCleanUp: Game PID is nil");
    return;
  }
  if (const auto game = GetGameSession(gamePid)) game->UnregisterPeerSessionAndStopForwarding();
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

}  // namespace tavrel::communication_service
