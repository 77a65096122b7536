#include "communication_service/service/overlay_link.h"
#include "communication_service/service/gameplay/gameplay_request_handlers.h"

#include "communication_service/service/broker_proxy.h"
#include "communication_service/service/game_session_manager.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/zarn_utils/network/authenticated_http_client.h"
#include "protocols/overlay_for_service.pb.h"

namespace tavrel::communication_service {

namespace ofs = protocols::overlay_for_service;

OverlayZarnPbSession::OverlayZarnPbSession(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                           std::shared_ptr<zarn::IZarnPbConnection> connection,
                                           std::shared_ptr<zarn::IUserAuthenticatedClient> userClient,
                                           std::shared_ptr<BrokerProxy> brokerProxy,
                                           std::weak_ptr<GameSession> gameSession)
    : BaseZarnPbSession("OverlayZarnPbSession", loggerRoot, std::move(connection)),
      logger_("OverlayZarnPbSession", loggerRoot),
      gameSession_(std::move(gameSession)) {
  auto& registry = GetMessageHandlerRegistry();
  registry.RegisterMessageHandler(
      std::make_shared<OverlayAccessTokenRequestHandler>(loggerRoot, this, std::move(userClient)));
  logger_.Info("Register overlay handlers");
  if (brokerProxy) {
    registry.RegisterMessageHandler(std::make_shared<BrokerAuthRequestHandler>(loggerRoot, this));
    registry.RegisterMessageHandler(
        std::make_shared<BrokerSubscribeForTopicRequestHandler>(loggerRoot, this, std::move(brokerProxy)));
  }
  registry.RegisterMessageHandler(std::make_shared<OverlayInitializationNotificationHandler>(loggerRoot, this));
  registry.RegisterMessageHandler(std::make_shared<ZarnPbGetCachedUserAchievementsHandler>(loggerRoot, this));
}

OverlayZarnPbSession::~OverlayZarnPbSession() = default;

OverlayClient::OverlayClient(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                             std::shared_ptr<zarn::IZarnPbConnection> connection)
    : logger_("OverlayClient", std::move(loggerRoot)), connection_(std::move(connection)) {}

void OverlayClient::SendAchievementUnlocked(const common::UserAchievement& achievement) {
  logger_.Debug("SendAchievementUnlocked: id=%s, name=%s", achievement.GetAchievementID().ToString().c_str(),
                achievement.GetName().c_str());
  ofs::NotifyAchievementUnlocked notice;
  notice.set_achievement_id(achievement.GetAchievementID().GetValue());
  notice.set_key(achievement.GetKey());
  notice.set_name(achievement.GetName());
  notice.set_description(achievement.GetDescription());
  notice.set_image_url_locked(achievement.GetImageUrlLocked());
  notice.set_image_url_unlocked(achievement.GetImageUrlUnlocked());
  notice.set_visible_while_locked(achievement.IsVisibleWhileLocked());
  notice.set_unlock_time(static_cast<std::uint32_t>(achievement.GetUnlockTime().GetMicroseconds() / 1'000'000));
  SendMessage(ofs::NOTIFY_ACHIEVEMENT_UNLOCKED, &notice);
}

void OverlayClient::SendShutdown() {
  logger_.Debug("SendShutdown");
  SendMessage(ofs::SHUTDOWN, nullptr);
}

void OverlayClient::SendMessage(std::uint32_t type, const google::protobuf::MessageLite* content) {
  auto message = std::make_shared<zarn::ZarnPbMessage>();
  message->SetSort(ofs::MESSAGE_SORT);
  message->SetType(type);
  if (content) content->SerializeToString(&message->GetContent());
  connection_->SendAdHocMessage(std::move(message));
}

OverlayAccessTokenRequestHandler::OverlayAccessTokenRequestHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, OverlayZarnPbSession* session,
    std::shared_ptr<zarn::IUserAuthenticatedClient> userClient)
    : SubprotocolZarnPbMessageHandler("OverlayAccessTokenRequestHandler", std::move(loggerRoot), session,
                                      ofs::ACCESS_TOKEN_REQUEST),
      userClient_(std::move(userClient)) {}

void OverlayAccessTokenRequestHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  auto answer = std::make_shared<zarn::ZarnPbResponseMessage>();
  answer->SetSort(message->GetSort());
  answer->SetType(ofs::ACCESS_TOKEN_RESPONSE);
  answer->SetReferenceMessageID(message->GetMessageID());
  if (!userClient_ || !userClient_->IsAuthenticated()) {
    answer->SetCode(zarn::ZarnPbResponseCode::NOT_FOUND);
    session_->SendResponse(std::move(answer), nullptr);
    return;
  }
  if (userClient_->HasAccessToken() && userClient_->GetAccessToken() != lastAccessToken_) {
    lastAccessToken_ = userClient_->GetAccessToken();
    ofs::AccessTokenResponse response;
    response.set_access_token(lastAccessToken_);
    answer->SetCode(zarn::ZarnPbResponseCode::OK);
    session_->SendResponse(std::move(answer), &response);
    return;
  }
  if (!userClient_->IsTokenRequestInProgress()) userClient_->RefreshAccessToken(nullptr);
  answer->SetCode(zarn::ZarnPbResponseCode::UNAVAILABLE);
  answer->SetRetryAfter(1);
  session_->SendResponse(std::move(answer), nullptr);
}

OverlayInitializationNotificationHandler::OverlayInitializationNotificationHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, OverlayZarnPbSession* session)
    : SubprotocolZarnPbMessageHandler("OverlayInitializationNotificationHandler", std::move(loggerRoot), session,
                                      ofs::OVERLAY_INITIALIZATION_NOTIFICATION) {}

void OverlayInitializationNotificationHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  ofs::OverlayInitializationNotification notice;
  if (!notice.ParseFromString(message->GetContent())) {
    logger_.Warning("Failed to parse %s", notice.GetTypeName().c_str());
    return;
  }
  logger_.Info("Received OverlayInitializationNotification: initialized_successfully=%u",
               notice.initialized_successfully() ? 1u : 0u);
  const auto game = session_->GetGameSession();
  if (!game) {
    logger_.Warning("OverlaySession outlived GameSession");
    return;
  }
  game->NotifyOverlayStateChanged(notice.initialized_successfully() ? common::OverlayState::INITIALIZED
                                                                    : common::OverlayState::FAILED_TO_INITIALIZE);
}

TwoWaySelfRegisteringForwader::TwoWaySelfRegisteringForwader(const std::shared_ptr<zarn::ILoggerRoot>& loggerRoot,
                                                             std::uint32_t sort,
                                                             const std::shared_ptr<common::BaseZarnPbSession>& sessionA,
                                                             const std::string& nameA,
                                                             const std::shared_ptr<common::BaseZarnPbSession>& sessionB,
                                                             const std::string& nameB)
    : sessionA_(sessionA), sessionB_(sessionB) {
  fromA_ = std::make_shared<common::ForwardingZarnPbSortHandler>(loggerRoot, sort, sessionA->GetConnection(), nameA,
                                                                 sessionB->GetConnection(), nameB);
  sessionA->GetMessageHandlerRegistry().RegisterSortHandler(fromA_);
  fromB_ = std::make_shared<common::ForwardingZarnPbSortHandler>(loggerRoot, sort, sessionB->GetConnection(), nameB,
                                                                 sessionA->GetConnection(), nameA);
  sessionB->GetMessageHandlerRegistry().RegisterSortHandler(fromB_);
}

TwoWaySelfRegisteringForwader::~TwoWaySelfRegisteringForwader() {
  if (const auto a = sessionA_.lock()) a->GetMessageHandlerRegistry().UnregisterSortHandler(fromA_);
  if (const auto b = sessionB_.lock()) b->GetMessageHandlerRegistry().UnregisterSortHandler(fromB_);
}

}  // namespace tavrel::communication_service
