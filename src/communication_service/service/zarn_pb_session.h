#pragma once
// `ZarnPbSession`: one local program connected to the session server. Right after creation it
// answers the library location, the hand-over of the user's sign-in, the region switch and the
// start of a game session. A game's peer library becomes a game session by asking for its
// sign-in (`Authenticate`); the desktop client's session becomes the client session when it
// starts a game session.
//
//   auto session = ZarnPbSession::Create(context, connection, lifecycle.CreateLifeMark());
//   connection->Initialize(session->CreateMessageListener());
//
// Main thread only; listeners hold the session weakly.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communication_service/service/auth_manager.h"
#include "communication_service/tavrel_common/base_zarn_pb_session.h"
#include "communication_service/tavrel_common/protocol_serializers.h"
#include "communication_service/zarn_utils/time/time.h"

namespace zarn {
class LifeMark;
class ZarnStringProvider;
}  // namespace zarn

namespace tavrel::common {
class GameplayHttpClient;
}

namespace tavrel::communication_service {

class CommunicationServiceContext;
class GameplayLogicManager;
class LocalStorageSynchronizer;

namespace db {
class GameplayDataManagerFactory;
}

class ZarnPbSession : public common::BaseZarnPbSession {
public:
  static std::shared_ptr<ZarnPbSession> Create(std::shared_ptr<CommunicationServiceContext> serviceContext,
                                               std::shared_ptr<zarn::IZarnPbConnection> connection,
                                               std::shared_ptr<zarn::LifeMark> lifeMark);
  ~ZarnPbSession() override;

  std::shared_ptr<ZarnPbSession> GetPtr() { return std::static_pointer_cast<ZarnPbSession>(shared_from_this()); }
  std::string GetClientID() const;
  const std::shared_ptr<CommunicationServiceContext>& GetContext() const { return serviceContext_; }
  const std::shared_ptr<AuthManager>& GetAuthManager() const { return authManager_; }
  std::uint32_t GetGamePid() const { return gamePid_; }
  const std::shared_ptr<zarn::LifeMark>& GetLifeMark() const { return lifeMark_; }
  bool IsInitializedAsGameSession() const { return gameplayClient_ != nullptr; }

  void InitializeAsClientSession();
  void InitializeAsGameSession();
  // Once the user is signed in: creates the session's synchronizer once and asks it for a run.
  void InitializeSynchronization();
  void StopSynchronization();
  // Empty when the game's "gameplay.db" could not be prepared.
  const std::shared_ptr<GameplayLogicManager>& GetGameplayLogicManager() const { return gameplayLogicManager_; }
  const std::shared_ptr<LocalStorageSynchronizer>& GetLocalStorageSynchronizer() const {
    return localStorageSynchronizer_;
  }

  // Every identical request that arrives while the sign-in runs is answered when it ends.
  void Authenticate(const AuthRequestDataContext& data, std::shared_ptr<zarn::ZarnPbResponseMessage> pendingResponse);
  void SendAuthResponse(zarn::ZarnPbResponseCode code);
  void SendOverlayStateNotification(common::OverlayState state);

  const std::optional<zarn::TimeInterval>& GetTimePlayed() const { return timePlayed_; }
  bool IsTimePlayedUpdatedFromBackend() const { return timePlayedFromBackend_; }
  void UpdateTimePlayed(zarn::TimeInterval timePlayed, bool fromBackend);
  // 0 when the clock now reads earlier than the session's start.
  zarn::TimeInterval GetSessionTime() const;

  class AuthListener;
  class LogOnStateChangeListener;

private:
  ZarnPbSession(std::shared_ptr<zarn::ZarnStringProvider> clientIdProvider,
                std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                std::shared_ptr<CommunicationServiceContext> serviceContext,
                std::shared_ptr<zarn::IZarnPbConnection> connection, std::shared_ptr<zarn::LifeMark> lifeMark);
  void InitializeBasicHandlers();
  // Opens the game's "gameplay.db" and registers the gameplay handlers; without it the session
  // runs without them.
  void InitializeGameplay(const common::UserID& userId);
  void OnAuthSuccess(bool loggedOn);
  void OnLogOnStateChange(bool loggedOn);

  zarn::ContextLogger logger_;
  std::shared_ptr<zarn::ILoggerRoot> loggerRoot_;
  std::shared_ptr<zarn::ZarnStringProvider> clientIdProvider_;
  std::shared_ptr<CommunicationServiceContext> serviceContext_;
  std::shared_ptr<common::GameplayHttpClient> gameplayClient_;
  std::shared_ptr<db::GameplayDataManagerFactory> gameplayDataManagerFactory_;
  std::shared_ptr<GameplayLogicManager> gameplayLogicManager_;
  std::shared_ptr<LocalStorageSynchronizer> localStorageSynchronizer_;
  std::shared_ptr<zarn::LifeMark> lifeMark_;
  std::shared_ptr<AuthManager> authManager_;
  std::shared_ptr<AuthRequestDataContext> authRequestData_;
  std::shared_ptr<zarn::ZarnPbResponseMessage> pendingAuthResponse_;
  // Earlier identical requests still waiting for the sign-in's end.
  std::vector<std::shared_ptr<zarn::ZarnPbResponseMessage>> waitingAuthResponses_;
  std::uint32_t gamePid_ = 0;
  bool clientHandlersRegistered_ = false;
  std::optional<zarn::TimeInterval> timePlayed_;
  bool timePlayedFromBackend_ = false;
  zarn::Time startTime_;
};

}  // namespace tavrel::communication_service
