#include "communication_service/service/zarn_pb_session.h"

#include <cerrno>

#include "communication_service/service/db/gameplay_database.h"
#include "communication_service/service/db/local_storage_manager.h"
#include "communication_service/service/gameplay/gameplay_logic_manager.h"
#include "communication_service/service/gameplay/gameplay_request_handlers.h"
#include "communication_service/service/gameplay/local_storage_synchronizer.h"
#include "communication_service/zarn_utils/database/database.h"
#include "communication_service/zarn_utils/database/database_factory.h"
#include "communication_service/zarn_utils/error.h"

#include "communication_service/service/application.h"
#include "communication_service/service/broker_proxy.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/game_session_manager.h"
#include "communication_service/service/storage/storage_request_handlers.h"
#include "communication_service/service/tavrel_client_config_reader.h"
#include "communication_service/service/zarn_pb_request_handlers.h"
#include "communication_service/tavrel_common/gameplay_http_client.h"
#include "communication_service/tavrel_common/tavrel_authenticated_http_client.h"
#include "communication_service/zarn_utils/lifecycle/lifecycle_manager.h"
#include "communication_service/zarn_utils/logging/logging_core.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "communication_service/zarn_utils/string.h"
#include "communication_service/zarn_utils/time/time_provider.h"
#include "protocols/communication_service.pb.h"

namespace tavrel::communication_service {

namespace pb = protocols::communication_service;

class ZarnPbSession::AuthListener : public AuthManager::IAuthListener {
public:
  AuthListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::weak_ptr<ZarnPbSession> session)
      : logger_("AuthListener::AuthListener", std::move(loggerRoot)), session_(std::move(session)) {}

  void OnAuthSuccess(bool loggedOn) override {
    logger_.Debug("OnAuthSuccess: isLoggedOn=%d", loggedOn ? 1 : 0);
    if (const auto session = session_.lock()) session->OnAuthSuccess(loggedOn);
  }

  void OnAuthFailure(zarn::FailureReason reason) override {
    logger_.Warning("OnAuthFailure: failureReason=%u", static_cast<unsigned>(reason));
    const auto session = session_.lock();
    if (!session) return;
    session->SendAuthResponse(reason == zarn::FailureReason::UNAUTHORIZED ? zarn::ZarnPbResponseCode::BAD_REQUEST
                                                                          : zarn::ZarnPbResponseCode::INTERNAL_ERROR);
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<ZarnPbSession> session_;
};

class ZarnPbSession::LogOnStateChangeListener : public AuthManager::ILogOnStateChangeListener {
public:
  LogOnStateChangeListener(std::shared_ptr<zarn::ILoggerRoot> loggerRoot, std::weak_ptr<ZarnPbSession> session)
      : logger_("AuthListener::LogOnStateChangeListener", std::move(loggerRoot)), session_(std::move(session)) {}

  void OnLogOnStateChange(bool loggedOn) override {
    logger_.Debug("OnLogOnStateChange: isLoggedOn=%d", loggedOn ? 1 : 0);
    if (const auto session = session_.lock()) session->OnLogOnStateChange(loggedOn);
  }

private:
  zarn::ContextLogger logger_;
  std::weak_ptr<ZarnPbSession> session_;
};

std::shared_ptr<ZarnPbSession> ZarnPbSession::Create(std::shared_ptr<CommunicationServiceContext> serviceContext,
                                                     std::shared_ptr<zarn::IZarnPbConnection> connection,
                                                     std::shared_ptr<zarn::LifeMark> lifeMark) {
  auto provider = std::make_shared<zarn::ZarnStringProvider>(serviceContext->GetClientID());
  auto loggerRoot = std::make_shared<zarn::LoggerRoot>(Application::GetInstance().GetLoggingCore(), provider);
  std::shared_ptr<ZarnPbSession> session(new ZarnPbSession(std::move(provider), std::move(loggerRoot),
                                                           std::move(serviceContext), std::move(connection),
                                                           std::move(lifeMark)));
  session->InitializeBasicHandlers();
  return session;
}

ZarnPbSession::ZarnPbSession(std::shared_ptr<zarn::ZarnStringProvider> clientIdProvider,
                             std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             std::shared_ptr<CommunicationServiceContext> serviceContext,
                             std::shared_ptr<zarn::IZarnPbConnection> connection,
                             std::shared_ptr<zarn::LifeMark> lifeMark)
    : BaseZarnPbSession("ZarnPbSession", loggerRoot, std::move(connection)),
      logger_("ZarnPbSession", loggerRoot),
      loggerRoot_(loggerRoot),
      clientIdProvider_(std::move(clientIdProvider)),
      serviceContext_(std::move(serviceContext)),
      lifeMark_(std::move(lifeMark)),
      startTime_(zarn::TimeProvider::GetInstance().GetTime()) {
  logger_.Debug("constructor");
}

ZarnPbSession::~ZarnPbSession() {
  logger_.Debug("destructor");
  if (localStorageSynchronizer_) localStorageSynchronizer_->FinalizeSynchronization();
}

void ZarnPbSession::InitializeBasicHandlers() {
  auto& registry = GetMessageHandlerRegistry();
  registry.RegisterMessageHandler(std::make_shared<ZarnPbAuthInfoRequestHandler>(loggerRoot_, this));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbLibraryInfoRequestHandler>(loggerRoot_, this));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbConfigureEnvironmentRequestHandler>(loggerRoot_, this));
  if (serviceContext_->HasBrokerProxy()) {
    registry.RegisterMessageHandler(std::make_shared<BrokerAuthRequestHandler>(loggerRoot_, this));
    registry.RegisterMessageHandler(
        std::make_shared<BrokerSubscribeForTopicRequestHandler>(loggerRoot_, this, serviceContext_->GetBrokerProxy()));
  }
  registry.RegisterMessageHandler(std::make_shared<ZarnPbStartGameSessionRequestHandler>(loggerRoot_, this));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbShareFileHandler>(loggerRoot_, this));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbStartStorageSynchronizationHandler>(loggerRoot_, this));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbAbortStorageSynchronizationHandler>(loggerRoot_, this));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetCachedUserAchievementsHandler>(loggerRoot_, this));
}

std::string ZarnPbSession::GetClientID() const { return clientIdProvider_->Get(); }

void ZarnPbSession::InitializeAsClientSession() {
  if (clientHandlersRegistered_) return;
  GetMessageHandlerRegistry().RegisterMessageHandler(
      std::make_shared<ZarnPbGameJoinRequestNotificationHandler>(loggerRoot_, this));
  clientHandlersRegistered_ = true;
}

void ZarnPbSession::Authenticate(const AuthRequestDataContext& data,
                                 std::shared_ptr<zarn::ZarnPbResponseMessage> pendingResponse) {
  logger_.Info("Authenticating with refresh token and client credentials from peer: clientID=%s",
               data.clientId.c_str());
  if (authManager_ && authRequestData_) {
    if (!(data == *authRequestData_)) {
      logger_.Warning("Retried authentication request differs from previous request; ignoring");
      pendingResponse->SetCode(zarn::ZarnPbResponseCode::CONFLICT);
      SendResponse(std::move(pendingResponse), nullptr);
      return;
    }
    if (authManager_->IsAuthenticationInProgress()) {
      logger_.Debug("Replacing response message stub with the new one");
      waitingAuthResponses_.push_back(pendingAuthResponse_);
      pendingAuthResponse_ = std::move(pendingResponse);
      return;
    }
    pendingAuthResponse_->SetReferenceMessageID(pendingResponse->GetReferenceMessageID());
    SendResponse(pendingAuthResponse_, nullptr);
    return;
  }
  clientIdProvider_->Set(data.clientId);
  logger_.Debug("Preparing session for performing the authentication process");
  authRequestData_ = std::make_shared<AuthRequestDataContext>(data);
  pendingAuthResponse_ = std::move(pendingResponse);
  serviceContext_ = serviceContext_->CloneForCredentials(data.clientId, data.clientSecret);
  const auto configuration = Application::GetInstance().GetConfiguration();
  authManager_ =
      AuthManager::Create(loggerRoot_, serviceContext_->GetClientID(), Application::GetInstance().GetScheduler().get(),
                          serviceContext_->GetAuthClient(), configuration->GetAuthRequestRetryDelay(),
                          configuration->GetMaxAuthRequestRetryDelay(), zarn::TimeProvider::GetInstance());
  zarn::AuthScopes scopes;
  if (data.openid) scopes.add("openid");
  authManager_->Authenticate(data.refreshToken, scopes, std::make_shared<AuthListener>(loggerRoot_, GetPtr()),
                             std::make_shared<LogOnStateChangeListener>(loggerRoot_, GetPtr()));
}

void ZarnPbSession::OnAuthSuccess(bool loggedOn) {
  if (!IsInitializedAsGameSession()) {
    gamePid_ = authRequestData_->gameProcessId;
    InitializeAsGameSession();
  }
  if (loggedOn) InitializeSynchronization();
  SendAuthResponse(zarn::ZarnPbResponseCode::OK);
}

void ZarnPbSession::OnLogOnStateChange(bool loggedOn) {
  if (loggedOn) InitializeSynchronization();
  auto message = std::make_shared<zarn::ZarnPbMessage>();
  message->SetSort(pb::MESSAGE_SORT);
  message->SetType(pb::AUTH_STATE_CHANGE_NOTIFICATION);
  if (loggedOn) {
    pb::AuthStateChangeNotification notification;
    notification.set_refresh_token(serviceContext_->GetAuthClient()->GetRefreshToken());
    std::string content;
    if (!notification.SerializeToString(&content)) {
      logger_.Error("Failed to serialize AuthStateChangeNotification");
      return;
    }
    message->SetContent(std::move(content));
  }
  GetConnection()->SendAdHocMessage(std::move(message));
}

void ZarnPbSession::SendAuthResponse(zarn::ZarnPbResponseCode code) {
  pendingAuthResponse_->SetCode(code);
  pendingAuthResponse_->GetContent().clear();
  if (code == zarn::ZarnPbResponseCode::OK) {
    pb::AuthInfoResponse response;
    if (authManager_ && authManager_->IsLoggedOn())
      response.set_refresh_token(serviceContext_->GetAuthClient()->GetRefreshToken());
    response.set_user_id(authRequestData_->userId.GetValue());
    response.set_user_name(authRequestData_->userName);
    pb::EnvironmentType environment{};
    common::EnvironmentTypePbConverter::Convert(serviceContext_->GetEnvironmentType(), environment);
    response.set_environment_type(environment);
    pb::Region region{};
    common::RegionPbConverter::Convert(serviceContext_->GetRegion(), region);
    response.set_region(region);
    if (!response.SerializeToString(&pendingAuthResponse_->GetContent())) {
      logger_.Error("Failed to serialize response message");
      pendingAuthResponse_->SetCode(zarn::ZarnPbResponseCode::INTERNAL_ERROR);
      pendingAuthResponse_->GetContent().clear();
    }
  }
  for (const auto& waiting : waitingAuthResponses_) {
    auto answer = std::make_shared<zarn::ZarnPbResponseMessage>(*pendingAuthResponse_);
    answer->SetReferenceMessageID(waiting->GetReferenceMessageID());
    SendResponse(std::move(answer), nullptr);
  }
  waitingAuthResponses_.clear();
  SendResponse(pendingAuthResponse_, nullptr);
}

void ZarnPbSession::InitializeAsGameSession() {
  logger_.Debug("InitializeAsGameSession() gamePid=%d", static_cast<int>(gamePid_));
  const auto configuration = Application::GetInstance().GetConfiguration();
  const common::UserID userId = serviceContext_->GetUserIdentityProvider()
                                    ? serviceContext_->GetUserIdentityProvider()->GetUserIdentity()
                                    : authRequestData_->userId;
  gameplayClient_ = std::make_shared<common::GameplayHttpClient>(
      loggerRoot_, serviceContext_->GetHttpClient(),
      serviceContext_->GetEndpointProvider()->GetGameplayWebApiEndpoint(),
      Application::GetInstance().GetListenerRegistry(), std::make_shared<common::StaticUserIdentityProvider>(userId),
      serviceContext_->GetClientID(), TavrelClientConfigReader::GetLanguage(configuration->GetLocalAppDataPath()));
  InitializeGameplay(userId);
  if (gamePid_ == 0) return;
  if (const auto& games = serviceContext_->GetGameSessionManager())
    games->RegisterPeerSessionForPidAndTriggerForwarding(gamePid_, GetPtr());
}

void ZarnPbSession::InitializeGameplay(const common::UserID& userId) {
  std::shared_ptr<zarn::db::Database> database;
  try {
    const auto path = db::LocalStorageManager::PrepareGameplayDatabasePath(userId, serviceContext_->GetClientID());
    zarn::db::DatabaseFactory opener(loggerRoot_, db::GameplayDatabaseScriptsProvider::GetInstance());
    database = opener.GetDatabase(path);
  } catch (const zarn::IError& error) {
    logger_.Error("Cannot initialize gameplay: failed to prepare local storage; errno=%d", errno);
    logger_.Debug("%s", error.ToString(true).c_str());
    return;
  }
  gameplayDataManagerFactory_ = std::make_shared<db::GameplayDataManagerFactory>(loggerRoot_, database);
  gameplayLogicManager_ = GameplayLogicManager::Create(loggerRoot_, this, gameplayDataManagerFactory_, gameplayClient_);
  const bool achievementsEnabled = Application::GetInstance().GetConfiguration()->IsAchievementsEnabled();
  if (!achievementsEnabled)
    logger_.Info("Read configuration for achievements feature; achievements disabled for clientID: %s",
                 serviceContext_->GetClientID().c_str());
  RegisterGameplayHandlers(loggerRoot_, this, achievementsEnabled);
}

void ZarnPbSession::InitializeSynchronization() {
  if (!gameplayLogicManager_) {
    logger_.Warning("Cannot initialize synchronization: gameplay not initialized");
    return;
  }
  if (!localStorageSynchronizer_) {
    localStorageSynchronizer_ =
        LocalStorageSynchronizer::Create(loggerRoot_, Application::GetInstance().GetScheduler().get(),
                                         gameplayDataManagerFactory_, gameplayClient_, lifeMark_);
  }
  localStorageSynchronizer_->ScheduleSynchronization();
}

void ZarnPbSession::StopSynchronization() {
  if (localStorageSynchronizer_) localStorageSynchronizer_->StopSynchronization();
}

void ZarnPbSession::SendOverlayStateNotification(common::OverlayState state) {
  pb::OverlayStateChangeNotification notification;
  pb::OverlayStateChangeNotification_OverlayState value{};
  common::OverlayStatePbConverter::Convert(state, value);
  notification.set_overlay_state(value);
  std::string content;
  if (!notification.SerializeToString(&content)) {
    logger_.Error("Failed to serialize OverlayStateChangeNotification");
    return;
  }
  logger_.Info("Sending overlayStateChange: overlayState=%u", static_cast<unsigned>(state));
  auto message = std::make_shared<zarn::ZarnPbMessage>();
  message->SetSort(pb::MESSAGE_SORT);
  message->SetType(pb::OVERLAY_STATE_CHANGE_NOTIFICATION);
  message->SetContent(std::move(content));
  GetConnection()->SendAdHocMessage(std::move(message));
}

void ZarnPbSession::UpdateTimePlayed(zarn::TimeInterval timePlayed, bool fromBackend) {
  timePlayed_ = timePlayed;
  if (fromBackend) timePlayedFromBackend_ = true;
}

zarn::TimeInterval ZarnPbSession::GetSessionTime() const {
  const zarn::Time now = zarn::TimeProvider::GetInstance().GetTime();
  // A clock set back must not stop the service with a runtime error.
  if (now < startTime_) return zarn::TimeInterval(0);
  return now - startTime_;
}

}  // namespace tavrel::communication_service
