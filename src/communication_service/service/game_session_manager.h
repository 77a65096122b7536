#pragma once
// `GameSessionManager`: ties the sessions of one running game together, keyed by its process
// id: the game's peer session, the overlay's session on the game's overlay pipes and the desktop
// client's session (one for all games). Sort 6 is relayed both ways between a game's peer and
// its overlay, sort 7 from every overlay to the client, and the client's CLIENT_TO_OVERLAY_REQUEST
// to the overlay of the process it names. A game's overlay state reaches its peer at once, or
// when the peer registers later.
//
//   auto games = std::make_shared<GameSessionManager>(root, &dataProcessors, &scheduler, registry,
//                                                     userClient, brokerProxy);
//   games->RegisterClientSessionAndTriggerForwarding(clientSession);
//   games->GetOrCreateGameSession(pid);
//   games->InitializeOverlaySessionForPidAndTriggerForwarding(pid, common::OverlaySupport::ENABLED);
//   games->RegisterPeerSessionForPidAndTriggerForwarding(pid, peerSession);
//
// Main thread only; sessions of the session server are referred to weakly.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "communication_service/tavrel_common/protocol_serializers.h"
#include "communication_service/zarn_utils/logging/context_logger.h"
#include "communication_service/zarn_utils/network/zarn_pb_connection.h"

namespace zarn {
class GenericListenerRegistry;
class IDataProcessorManager;
class IUserAuthenticatedClient;
class Scheduler;
namespace ipc {
class NamedPipe;
}
}  // namespace zarn

namespace tavrel::communication_service {

class BrokerProxy;
class GameSessionManager;
class OverlayClient;
class OverlayZarnPbSession;
class TwoWaySelfRegisteringForwader;
class ZarnPbSession;

class GameSession : public std::enable_shared_from_this<GameSession> {
public:
  GameSession(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::uint32_t gamePid,
              std::weak_ptr<GameSessionManager> manager);
  ~GameSession();

  std::shared_ptr<GameSession> GetPtr() { return shared_from_this(); }
  std::uint32_t GetGamePid() const { return gamePid_; }
  std::shared_ptr<GameSessionManager> GetGameSessionManager() const { return manager_.lock(); }
  std::shared_ptr<ZarnPbSession> GetPeerSession() const { return peerSession_.lock(); }
  const std::shared_ptr<OverlayZarnPbSession>& GetOverlaySession() const { return overlaySession_; }
  const std::shared_ptr<OverlayClient>& GetOverlayClient() const { return overlayClient_; }
  std::shared_ptr<ZarnPbSession> GetClientSession() const;

  void RegisterPeerSessionAndTriggerForwarding(const std::shared_ptr<ZarnPbSession>& peer);
  void RegisterOverlaySessionAndTriggerForwarding(const std::shared_ptr<OverlayZarnPbSession>& overlay);
  bool EstablishTwoWayOverlayPeerForwarding();
  bool EstablishOverlayToClientForwarding();
  void UnregisterOverlaySessionAndStopForwarding();
  void UnregisterPeerSessionAndStopForwarding();
  // True when no live peer session and no overlay session is left.
  bool IsSessionFinished() const;
  void NotifyOverlayStateChanged(common::OverlayState state);

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  std::uint32_t gamePid_;
  std::weak_ptr<ZarnPbSession> peerSession_;
  std::shared_ptr<OverlayZarnPbSession> overlaySession_;
  std::shared_ptr<OverlayClient> overlayClient_;
  std::unique_ptr<TwoWaySelfRegisteringForwader> overlayPeerForwarder_;
  std::weak_ptr<GameSessionManager> manager_;
  common::OverlayState pendingOverlayState_ = common::OverlayState::NONE;
};

class GameSessionManager : public std::enable_shared_from_this<GameSessionManager> {
public:
  GameSessionManager(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, zarn::IDataProcessorManager* dataProcessorManager,
                     zarn::Scheduler* scheduler, std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry,
                     std::shared_ptr<zarn::IUserAuthenticatedClient> userClient,
                     std::shared_ptr<BrokerProxy> brokerProxy);
  ~GameSessionManager();

  std::shared_ptr<GameSessionManager> GetPtr() { return shared_from_this(); }
  std::shared_ptr<GameSession> GetGameSession(std::uint32_t gamePid) const;
  std::shared_ptr<GameSession> GetOrCreateGameSession(std::uint32_t gamePid);
  // The first live client session stays the client session.
  void RegisterClientSessionAndTriggerForwarding(const std::shared_ptr<ZarnPbSession>& client);
  std::shared_ptr<ZarnPbSession> GetClientSession() const { return clientSession_.lock(); }
  std::shared_ptr<GameSession> RegisterPeerSessionForPidAndTriggerForwarding(
      std::uint32_t gamePid, const std::shared_ptr<ZarnPbSession>& peer);
  // True when the game goes on without an overlay or its overlay session was set up on a fresh
  // pipe pair; false when the overlay exists already or the pipes cannot be made.
  bool InitializeOverlaySessionForPidAndTriggerForwarding(std::uint32_t gamePid, common::OverlaySupport support);
  // An opened pipe pair registered with the data-processor manager, or empty.
  std::shared_ptr<zarn::ipc::NamedPipe> CreatePipeForOverlay(std::uint32_t gamePid);
  void UnregisterClientSessionAndStopForwarding();
  void UnregisterPeerSessionForPidAndStopForwarding(std::uint32_t gamePid);
  void UnregisterOverlaySessionForPidAndStopForwarding(std::uint32_t gamePid);
  void DeleteSessionIfFinished(std::uint32_t gamePid);
  // The first game, in ascending process id, whose live peer session has exactly this client id.
  std::shared_ptr<GameSession> GetGameSessionForClientID(const std::string& clientId) const;

  class OverlayPipeConnectionListener : public zarn::IZarnPbConnectionListener {
  public:
    OverlayPipeConnectionListener(std::weak_ptr<GameSessionManager> manager, std::uint32_t gamePid)
        : manager_(std::move(manager)), gamePid_(gamePid) {}
    void OnConnectionClosed() override;

  private:
    std::weak_ptr<GameSessionManager> manager_;
    std::uint32_t gamePid_;
  };

private:
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  zarn::ContextLogger logger_;
  std::weak_ptr<ZarnPbSession> clientSession_;
  zarn::IDataProcessorManager* dataProcessorManager_;
  zarn::Scheduler* scheduler_;
  std::shared_ptr<zarn::GenericListenerRegistry> listenerRegistry_;
  std::shared_ptr<zarn::IUserAuthenticatedClient> userClient_;
  std::shared_ptr<BrokerProxy> brokerProxy_;
  bool clientRequestHandlerInstalled_ = false;
  std::map<std::uint32_t, std::shared_ptr<GameSession>> gameSessions_;
};

}  // namespace tavrel::communication_service
