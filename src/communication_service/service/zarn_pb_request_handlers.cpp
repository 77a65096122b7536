#include "communication_service/service/zarn_pb_request_handlers.h"

#include <string>

#include "communication_service/service/application.h"
#include "communication_service/service/communication_service_context.h"
#include "communication_service/service/communication_service_impl.h"
#include "communication_service/service/game_session_manager.h"
#include "communication_service/service/storage_client.h"
#include "communication_service/service/zarn_pb_session.h"
#include "communication_service/tavrel_common/entity_id.h"
#include "communication_service/tavrel_common/game_service_records.h"
#include "communication_service/tavrel_common/protocol_serializers.h"
#include "communication_service/tavrel_common/shared_files_http_client.h"
#include "communication_service/zarn_utils/string.h"
#include "protocols/communication_service.pb.h"
#include "protocols/overlay_for_peer.pb.h"

namespace tavrel::communication_service {

namespace pb = protocols::communication_service;

namespace internals {

std::shared_ptr<zarn::ZarnPbResponseMessage> RequestHandlerAnswer(const zarn::ZarnPbMessage& request,
                                                                  std::uint32_t answerType) {
  auto answer = std::make_shared<zarn::ZarnPbResponseMessage>();
  answer->SetSort(request.GetSort());
  answer->SetType(answerType);
  answer->SetReferenceMessageID(request.GetMessageID());
  return answer;
}

void SendRequestHandlerAnswer(ZarnPbSession& session, const zarn::ZarnPbMessage& request, std::uint32_t answerType,
                              zarn::ZarnPbResponseCode code, const google::protobuf::MessageLite* body) {
  auto answer = RequestHandlerAnswer(request, answerType);
  answer->SetCode(code);
  session.SendResponse(std::move(answer), body);
}

}  // namespace internals

using internals::ParseRequestContent;
using internals::RequestHandlerAnswer;
using internals::SendRequestHandlerAnswer;

ZarnPbLibraryInfoRequestHandler::ZarnPbLibraryInfoRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                                 ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbLibraryInfoRequestHandler", std::move(loggerRoot), session,
                                  pb::LIBRARY_INFO_REQUEST) {}

void ZarnPbLibraryInfoRequestHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  pb::LibraryInfoRequest request;
  bool haveRequest = false;
  if (!message->GetContent().empty()) {
    haveRequest = request.ParseFromString(message->GetContent());
    if (!haveRequest) logger_.Warning("Failed to parse non-empty LibraryInfoRequest content");
  }
  const std::string described = haveRequest ? "(bitness=" + std::to_string(request.bitness()) +
                                                  ", compilerType=" + std::to_string(request.compiler_type()) +
                                                  ", compilerVersion=" + request.compiler_version() + ")"
                                            : "()";
  logger_.Debug("Received LibraryInfoRequestMessage: %s", described.c_str());
  std::string location = Application::GetInstance().GetConfiguration()->GetFixedTavrelPeerLocation();
  if (location.empty()) location = session_->GetContext()->GetCommunicationServiceImpl()->getCurrentDirectory();
  logger_.Info("Responding with current library location '%s'", location.c_str());
  pb::LibraryInfoResponse response;
  response.set_library_location(location);
  response.set_update_status(pb::UPDATE_COMPLETE);
  SendRequestHandlerAnswer(*session_, *message, pb::LIBRARY_INFO_RESPONSE, zarn::ZarnPbResponseCode::OK, &response);
}

ZarnPbAuthInfoRequestHandler::ZarnPbAuthInfoRequestHandler(std::shared_ptr<zarn::ILoggerRoot> loggerRoot,
                                                           ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbAuthInfoRequestHandler", std::move(loggerRoot), session,
                                  pb::AUTH_INFO_REQUEST) {}

void ZarnPbAuthInfoRequestHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  pb::AuthInfoRequest request;
  if (!ParseRequestContent(*message, request, logger_)) {
    SendRequestHandlerAnswer(*session_, *message, pb::AUTH_INFO_RESPONSE, zarn::ZarnPbResponseCode::BAD_REQUEST);
    return;
  }
  std::string described = "(clientID=" + request.client_id() +
                          ", clientSecret=" + zarn::String::CoverSensitiveData(request.client_secret(), 4);
  if (request.has_platform_type()) described += ", platform_Type=" + std::to_string(request.platform_type());
  if (request.has_steam_ticket())
    described += ", steamTicket=" + zarn::String::CoverSensitiveData(request.steam_ticket(), 4);
  if (request.has_game_pid()) described += ", gamePid=" + std::to_string(request.game_pid());
  if (request.has_openid()) described += std::string(", openid=") + (request.openid() ? "1" : "0");
  described += ")";
  logger_.Info("Received AuthInfoRequestMessage: %s", described.c_str());

  std::string refreshToken;
  std::uint64_t userId = 0;
  std::string userName;
  const auto& userData = session_->GetContext()->GetCommunicationServiceImpl();
  if (!userData || !userData->getUserData(refreshToken, userId, userName)) {
    logger_.Info("Refresh token has not been found");
    SendRequestHandlerAnswer(*session_, *message, pb::AUTH_INFO_RESPONSE, zarn::ZarnPbResponseCode::NOT_FOUND);
    return;
  }
  const unsigned platform = request.has_platform_type() ? static_cast<unsigned>(request.platform_type()) : 0;
  if (platform == pb::PLATFORM_TYPE_STEAM) {
    logger_.Warning("Unsupported platform type: %u", platform);
    SendRequestHandlerAnswer(*session_, *message, pb::AUTH_INFO_RESPONSE, zarn::ZarnPbResponseCode::NOT_IMPLEMENTED);
    return;
  }
  if (platform != pb::PLATFORM_TYPE_TAVREL) {
    logger_.Warning("Invalid platform type: %u", platform);
    SendRequestHandlerAnswer(*session_, *message, pb::AUTH_INFO_RESPONSE, zarn::ZarnPbResponseCode::BAD_REQUEST);
    return;
  }
  AuthRequestDataContext data;
  data.refreshToken = refreshToken;
  data.userId = common::UserID(common::EntityID(common::EntityID::USER, userId));
  data.userName = userName;
  data.clientId = request.client_id();
  data.clientSecret = request.client_secret();
  data.gameProcessId = request.has_game_pid() ? request.game_pid() : 0;
  data.openid = request.has_openid() && request.openid();
  session_->Authenticate(data, RequestHandlerAnswer(*message, pb::AUTH_INFO_RESPONSE));
}

ZarnPbConfigureEnvironmentRequestHandler::ZarnPbConfigureEnvironmentRequestHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbConfigureEnvironmentRequestHandler", std::move(loggerRoot), session,
                                  pb::CONFIGURE_ENVIRONMENT_REQUEST) {}

void ZarnPbConfigureEnvironmentRequestHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto answer = [&](zarn::ZarnPbResponseCode code) {
    SendRequestHandlerAnswer(*session_, *message, pb::CONFIGURE_ENVIRONMENT_RESPONSE, code);
  };
  pb::ConfigureEnvironmentRequest request;
  if (!ParseRequestContent(*message, request, logger_)) return answer(zarn::ZarnPbResponseCode::BAD_REQUEST);
  common::EnvironmentType environment{};
  if (!common::EnvironmentTypePbConverter::Convert(request.environment_type(), environment)) {
    logger_.Warning("Failed to convert environmentType %u", static_cast<unsigned>(request.environment_type()));
    return answer(zarn::ZarnPbResponseCode::BAD_REQUEST);
  }
  common::RegionType region{};
  if (!common::RegionPbConverter::Convert(request.region(), region)) {
    logger_.Warning("Failed to convert region %u", static_cast<unsigned>(request.region()));
    return answer(zarn::ZarnPbResponseCode::BAD_REQUEST);
  }
  logger_.Debug("Received ConfigureEnvironmentRequestMessage: (environmentType=%u, region=%u)",
                static_cast<unsigned>(request.environment_type()), static_cast<unsigned>(request.region()));
  Application& application = Application::GetMutableInstance();
  const auto configuration = application.GetConfiguration();
  if (environment != configuration->GetEnvironmentType()) {
    logger_.Warning("Changing EnvironmentType is forbidden in runtime: old value=%u, new value=%u",
                    static_cast<unsigned>(configuration->GetEnvironmentType()), static_cast<unsigned>(environment));
    return answer(zarn::ZarnPbResponseCode::CONFLICT);
  }
  const common::RegionType current = configuration->GetRegion();
  if (region != current) {
    logger_.Info("Received request to change region from %u to %u", static_cast<unsigned>(current),
                 static_cast<unsigned>(region));
    application.SetEnvironment(environment, region);
    if (!application.Reconfigure()) {
      // The configuration in force still names the old region.
      application.SetEnvironment(environment, current);
      return answer(zarn::ZarnPbResponseCode::INTERNAL_ERROR);
    }
  }
  answer(zarn::ZarnPbResponseCode::OK);
}

ZarnPbStartGameSessionRequestHandler::ZarnPbStartGameSessionRequestHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbStartGameSessionRequestHandler", std::move(loggerRoot), session,
                                  pb::START_GAME_SESSION_REQUEST) {}

void ZarnPbStartGameSessionRequestHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  const auto answer = [&](zarn::ZarnPbResponseCode code) {
    SendRequestHandlerAnswer(*session_, *message, pb::START_GAME_SESSION_RESPONSE, code);
  };
  pb::StartGameSessionRequest request;
  if (!ParseRequestContent(*message, request, logger_)) return answer(zarn::ZarnPbResponseCode::BAD_REQUEST);
  if (request.game_pid() == 0) {
    logger_.Warning("GamePID is null");
    return answer(zarn::ZarnPbResponseCode::BAD_REQUEST);
  }
  common::OverlaySupport support = common::OverlaySupport::NOT_AVAILABLE;
  if (request.has_overlay_support() &&
      !common::OverlaySupportPbConverter::Convert(request.overlay_support(), support)) {
    logger_.Warning("Failed to parse overlay_support field: received %u in packet",
                    static_cast<unsigned>(request.overlay_support()));
    return answer(zarn::ZarnPbResponseCode::BAD_REQUEST);
  }
  const std::uint32_t pid = request.game_pid();
  logger_.Info("Received StartGameSessionRequest: gamePid=%u, overlaySupport=%u", pid, static_cast<unsigned>(support));
  const auto& games = session_->GetContext()->GetGameSessionManager();
  games->RegisterClientSessionAndTriggerForwarding(session_->GetPtr());
  games->GetOrCreateGameSession(pid);
  if (!games->InitializeOverlaySessionForPidAndTriggerForwarding(pid, support)) {
    logger_.Error("Failed to establish overlay session: gamePid=%u", pid);
    return answer(zarn::ZarnPbResponseCode::INTERNAL_ERROR);
  }
  if (support != common::OverlaySupport::ENABLED) {
    if (const auto game = games->GetGameSession(pid))
      game->NotifyOverlayStateChanged(support == common::OverlaySupport::NOT_AVAILABLE
                                          ? common::OverlayState::NOT_SUPPORTED
                                          : common::OverlayState::DISABLED);
  }
  logger_.Info("Established game session: gamePid=%u", pid);
  answer(zarn::ZarnPbResponseCode::OK);
}

ZarnPbGameJoinRequestNotificationHandler::ZarnPbGameJoinRequestNotificationHandler(
    std::shared_ptr<zarn::ILoggerRoot> loggerRoot, ZarnPbSession* session)
    : ZarnPbSessionMessageHandler("ZarnPbGameJoinRequestNotificationHandler", std::move(loggerRoot), session,
                                  pb::GAME_JOIN_REQUEST_NOTIFICATION) {}

void ZarnPbGameJoinRequestNotificationHandler::HandleMessage(std::shared_ptr<const zarn::ZarnPbMessage> message) {
  pb::GameJoinRequestNotification request;
  if (!ParseRequestContent(*message, request, logger_)) return;
  if (request.client_id().empty()) {
    logger_.Warning("ClientID is empty");
    return;
  }
  logger_.Info("Received GameJoinRequestNotification, clientID=%s", request.client_id().c_str());
  const auto& games = session_->GetContext()->GetGameSessionManager();
  const auto game = games ? games->GetGameSessionForClientID(request.client_id()) : nullptr;
  const auto peer = game ? game->GetPeerSession() : nullptr;
  if (!peer) {
    logger_.Warning("No game sessions found for clientID=%s", request.client_id().c_str());
    return;
  }
  protocols::overlay_for_peer::GameJoinRequestNotification notification;
  notification.set_inviter_id(common::EntityID(common::EntityID::USER, request.invite_sender_id()).GetValue());
  notification.set_connection_string(request.connection_string());
  notification.set_client_id(request.client_id());
  auto forward = std::make_shared<zarn::ZarnPbMessage>();
  forward->SetSort(protocols::overlay_for_peer::MESSAGE_SORT);
  forward->SetType(protocols::overlay_for_peer::GAME_JOIN_REQUEST_NOTIFICATION);
  notification.SerializeToString(&forward->GetContent());
  peer->GetConnection()->SendAdHocMessage(std::move(forward));
  logger_.Info("Game join request sent");
}

}  // namespace tavrel::communication_service
