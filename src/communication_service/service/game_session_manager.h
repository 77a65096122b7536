#pragma once
// `GameSessionManager`: ties the sessions of one running game together, keyed by its process
// id: the game's peer session and the desktop client's session (one for all games). The overlay
// state of a game reaches its peer at once, or when the peer registers later.
//
//   auto games = std::make_shared<GameSessionManager>(loggerRoot);
//   games->RegisterClientSessionAndTriggerForwarding(clientSession);
//   games->GetOrCreateGameSession(pid)->NotifyOverlayStateChanged(common::OverlayState::DISABLED);
//   games->RegisterPeerSessionForPidAndTriggerForwarding(pid, peerSession);   // gets the state
//
// Main thread only; sessions are referred to weakly (the session server owns them).

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/protocol_serializers.h"
#include "communication_service/zarn_utils/logging/context_logger.h"

namespace tavrel::communication_service {

class GameSessionManager;
class ZarnPbSession;

class GameSession : public std::enable_shared_from_this<GameSession> {
public:
  GameSession(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t gamePid,
              std::weak_ptr<GameSessionManager> manager);

  std::shared_ptr<GameSession> GetPtr() { return shared_from_this(); }
  std::uint32_t GetGamePid() const { return gamePid_; }
  std::shared_ptr<GameSessionManager> GetGameSessionManager() const { return manager_.lock(); }
  std::shared_ptr<ZarnPbSession> GetPeerSession() const { return peerSession_.lock(); }
  std::shared_ptr<ZarnPbSession> GetClientSession() const;

  void RegisterPeerSessionAndTriggerForwarding(const std::shared_ptr<ZarnPbSession>& peer);
  void UnregisterPeerSessionAndStopForwarding();
  // True when no live peer session is left.
  bool IsSessionFinished() const;
  void NotifyOverlayStateChanged(common::OverlayState state);

private:
  zarn::ContextLogger logger_;
  std::uint32_t gamePid_;
  std::weak_ptr<ZarnPbSession> peerSession_;
  std::weak_ptr<GameSessionManager> manager_;
  common::OverlayState pendingOverlayState_ = common::OverlayState::NONE;
};

class GameSessionManager : public std::enable_shared_from_this<GameSessionManager> {
public:
  explicit GameSessionManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot);

  std::shared_ptr<GameSessionManager> GetPtr() { return shared_from_this(); }
  std::shared_ptr<GameSession> GetGameSession(std::uint32_t gamePid) const;
  std::shared_ptr<GameSession> GetOrCreateGameSession(std::uint32_t gamePid);
  // The first live client session stays the client session.
  void RegisterClientSessionAndTriggerForwarding(const std::shared_ptr<ZarnPbSession>& client);
  std::shared_ptr<ZarnPbSession> GetClientSession() const { return clientSession_.lock(); }
  std::shared_ptr<GameSession> RegisterPeerSessionForPidAndTriggerForwarding(
      std::uint32_t gamePid, const std::shared_ptr<ZarnPbSession>& peer);
  // True when the game may go on without an overlay; an enabled overlay needs the overlay link,
  // which this service does not offer yet, and gives false.
  bool InitializeOverlaySessionForPidAndTriggerForwarding(std::uint32_t gamePid, common::OverlaySupport support);
  void UnregisterClientSessionAndStopForwarding() {}
  void UnregisterPeerSessionForPidAndStopForwarding(std::uint32_t gamePid);
  void DeleteSessionIfFinished(std::uint32_t gamePid);
  // The first game, in ascending process id, whose live peer session has exactly this client id.
  std::shared_ptr<GameSession> GetGameSessionForClientID(const std::string& clientId) const;

private:
  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::weak_ptr<ZarnPbSession> clientSession_;
  std::map<std::uint32_t, std::shared_ptr<GameSession>> gameSessions_;
};

}  // namespace tavrel::communication_service
