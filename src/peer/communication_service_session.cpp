#include "peer/communication_service_session.h"

#include <set>

#include "peer/internal/operations/game_join_requested_operation.h"
#include "peer/internal/operations/overlay_operations.h"
#include "peer/internal/operations/sign_in_operations.h"
#include "peer/peer_context.h"
#include "peer/protocols/communication_service.pb.h"
#include "peer/protocols/overlay_for_peer.pb.h"
#include "peer/protocols/response_code.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/network/zarn_pb_connection.h"

namespace tavrel::peer {

namespace {

namespace service = tavrel::protocols::communication_service;
namespace overlay = tavrel::protocols::overlay_for_peer;

// Absent fields read as their defaults, required ones included.
template <typename Message>
bool ParseNotification(const zarn_1_92_2::ZarnPbMessage& message, Message& parsed, const zarn::ContextLogger& logger) {
  if (parsed.ParsePartialFromString(message.GetContent())) return true;
  logger.Warning("Failed to parse %s", parsed.GetTypeName().c_str());
  return false;
}

void AddNotificationOperation(PeerContext* context, std::shared_ptr<InternalOperation> operation) {
  context->GetInternalOperationRunner()->AddOperation(std::move(operation), false);
}

}  // namespace

CommunicationServiceZarnPbSession::CommunicationServiceZarnPbSession(
    std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, std::shared_ptr<zarn_1_92_2::IZarnPbConnection> connection,
    PeerContext* peerContext)
    : BaseZarnPbSession("CommunicationServiceZarnPbSession", loggerRoot, std::move(connection)) {
  auto& registry = GetMessageHandlerRegistry();
  registry.RegisterHandler(std::make_shared<AuthStateChangeNotificationHandler>(loggerRoot, peerContext));
  registry.RegisterHandler(std::make_shared<GameJoinRequestedMessageHandler>(loggerRoot, peerContext));
  registry.RegisterHandler(std::make_shared<OverlayStateChangeNotificationHandler>(loggerRoot, peerContext));
  registry.RegisterHandler(std::make_shared<GameInviteSentNotificationHandler>(loggerRoot, peerContext));
  registry.RegisterHandler(std::make_shared<OverlayVisibilityChangeNotificationHandler>(loggerRoot, peerContext));
}

CommunicationServiceZarnPbSession::~CommunicationServiceZarnPbSession() = default;

void AuthStateChangeNotificationHandler::HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) {
  service::AuthStateChangeNotification notification;
  if (!ParseNotification(*message, notification, GetLogger())) return;
  if (!notification.refresh_token().empty()) {
    AddNotificationOperation(GetPeerContext(),
                             std::make_shared<SignInWithTavrelOnAuthStateChangeOperation>(
                                 GetLogger().GetLoggerRoot(), GetPeerContext(), notification.refresh_token()));
    return;
  }
  GetPeerContext()->GetApplication()->GetListenerRegistry()->CallListeners<zarn_1_92_2::IAuthLostInternalListener>(
      [](zarn_1_92_2::IAuthLostInternalListener& listener) { listener.OnAuthLost(); });
}

void OverlayStateChangeNotificationHandler::HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) {
  service::OverlayStateChangeNotification notification;
  if (!ParseNotification(*message, notification, GetLogger())) return;
  // A state this revision does not know is kept aside by the parser; it must not read as the
  // absent field's "not supported".
  if (const auto unknown = zarn::protocols::pb::FindUnknownVarint(
          notification.unknown_fields(), service::OverlayStateChangeNotification::kOverlayStateFieldNumber)) {
    GetLogger().Warning("Failed to parse overlay state %u", static_cast<unsigned>(*unknown));
    return;
  }
  common_1_92_2::OverlayState state;
  if (!common_1_92_2::OverlayStatePbConverter::Convert(notification.overlay_state(), state)) {
    GetLogger().Warning("Failed to parse overlay state %u", static_cast<unsigned>(notification.overlay_state()));
    return;
  }
  GetLogger().Info("Received overlay state change: state=%u", static_cast<unsigned>(state));
  AddNotificationOperation(GetPeerContext(), std::make_shared<OverlayStateChangeOperation>(GetLogger().GetLoggerRoot(),
                                                                                           GetPeerContext(), state));
}

void OverlayVisibilityChangeNotificationHandler::HandleMessage(
    std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) {
  overlay::VisibilityChangeNotification notification;
  if (!ParseNotification(*message, notification, GetLogger())) return;
  AddNotificationOperation(
      GetPeerContext(), std::make_shared<OverlayVisibilityChangeOperation>(GetLogger().GetLoggerRoot(),
                                                                           GetPeerContext(), notification.visible()));
}

void GameJoinRequestedMessageHandler::HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) {
  overlay::GameJoinRequestNotification notification;
  if (!ParseNotification(*message, notification, GetLogger())) return;
  const common_1_92_2::UserID user(notification.inviter_id());
  const std::string& ownClientId = GetPeerContext()->GetClientID();
  if (notification.has_client_id() && notification.client_id() != ownClientId) {
    GetLogger().Info("Got invitation with wrong clientID(%s instead of %s); ignoring", notification.client_id().c_str(),
                     ownClientId.c_str());
    return;
  }
  AddNotificationOperation(GetPeerContext(),
                           std::make_shared<GameJoinRequestedOperation>(GetLogger().GetLoggerRoot(), GetPeerContext(),
                                                                        user, notification.connection_string()));
}

void GameInviteSentNotificationHandler::HandleMessage(std::shared_ptr<const zarn_1_92_2::ZarnPbMessage> message) {
  overlay::GameInviteSentNotification notification;
  if (!ParseNotification(*message, notification, GetLogger())) return;
  std::set<common_1_92_2::UserID> users;
  for (const std::uint64_t id : notification.receiver_ids()) users.insert(common_1_92_2::UserID(id));
  AddNotificationOperation(GetPeerContext(), std::make_shared<OverlayGameInviteSentOperation>(
                                                 GetLogger().GetLoggerRoot(), GetPeerContext(), std::move(users),
                                                 notification.connection_string()));
}

}  // namespace tavrel::peer
