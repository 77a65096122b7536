#include "peer/communication_service_broker_manager.h"

#include "peer/facade/social_facade_events.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/operations/social_operations.h"
#include "peer/peer_context.h"
#include "peer/protocols/webbroker_service.pb.h"
#include "peer/social_records.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::peer {

namespace webbroker = tavrel::protocols::webbroker_service;

namespace {

enum class FriendsMessageType { UNKNOWN = 0, NEW_INVITE = 1, NEW_FRIEND = 2, FRIEND_REMOVED = 3 };

FriendsMessageType ParseFriendsMessageType(const std::string& key) {
  if (key == "new_invite") return FriendsMessageType::NEW_INVITE;
  if (key == "new_friend") return FriendsMessageType::NEW_FRIEND;
  if (key == "friend_removed") return FriendsMessageType::FRIEND_REMOVED;
  return FriendsMessageType::UNKNOWN;
}

}  // namespace

CommunicationServiceBrokerManager::CommunicationServiceBrokerManager(
    PeerContext* peerContext, std::shared_ptr<common_1_92_2::IBrokerClient> brokerClient)
    : BaseBrokerManager("CommunicationServiceBrokerManager", peerContext, std::move(brokerClient)) {}

void CommunicationServiceBrokerManager::Initialize() {
  BaseBrokerManager::Initialize();
  InnerSubsribeTopic("friends");
  InnerSubsribeTopic("presence");
  InnerSubsribeTopic("chat");
}

void CommunicationServiceBrokerManager::AddOperation(std::shared_ptr<InternalOperation> operation) const {
  peerContext_->GetInternalOperationRunner()->AddOperation(std::move(operation), false);
}

void CommunicationServiceBrokerManager::HandleMessage(const webbroker::MessageFromTopic& message) {
  if (message.topic() == "friends") {
    HandleMessageFromFriendsTopic(message);
  } else if (message.topic() == "presence") {
    HandleMessageFromPresenceTopic(message);
  } else if (message.topic() == "chat") {
    HandleMessageFromChatTopic(message);
  }
}

void CommunicationServiceBrokerManager::HandleMessageFromFriendsTopic(const webbroker::MessageFromTopic& message) {
  zarn_1_92_2::JsonObject root;
  std::string key;
  if (!zarn_1_92_2::JsonObject::Parse(message.content(), root) || !root.Get("key", key, true)) {
    logger_.Warning("%s", root.GetErrorMessage().c_str());
    return;
  }
  const FriendsMessageType type = ParseFriendsMessageType(key);
  if (type == FriendsMessageType::UNKNOWN) {
    logger_.Debug("Uninteresting friends message type: unknown type; skipping");
    return;
  }
  if (type != FriendsMessageType::NEW_INVITE) {
    AddOperation(std::make_shared<RequestFriendListOperation>(peerContext_->GetLoggerRoot(), peerContext_));
  }
  if (type == FriendsMessageType::FRIEND_REMOVED) return;
  zarn_1_92_2::JsonObject data;
  if (!root.Get("data", data, true)) {
    logger_.Warning("%s", root.GetErrorMessage().c_str());
    return;
  }
  bool isSender = false;
  if (!data.Get("is_sender", isSender, true)) {
    logger_.Warning("%s", data.GetErrorMessage().c_str());
    return;
  }
  if (type == FriendsMessageType::NEW_INVITE && isSender) {
    logger_.Debug("Uninteresting friends message type: notification about outgoing invitation; skipping");
    return;
  }
  common_1_92_2::UserID user;
  if (!data.Get("user_id", user, &common_1_92_2::UserID::Parse, true)) {
    logger_.Warning("%s", data.GetErrorMessage().c_str());
    return;
  }
  if (type == FriendsMessageType::NEW_INVITE) {
    zarn_1_92_2::Time date{0};
    if (!data.Get("event_date", date, &zarn::Time::ParseISO8601String, true)) {
      logger_.Warning("%s", data.GetErrorMessage().c_str());
      return;
    }
    AddOperation(
        std::make_shared<FriendInvitationReceivedOperation>(peerContext_->GetLoggerRoot(), peerContext_, user, date));
    return;
  }
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::FriendAddedFacadeEvent>(user, isSender));
}

bool CommunicationServiceBrokerManager::ReadKeyAndData(const std::string& content, std::string& key,
                                                       zarn::JsonObject& data) const {
  zarn_1_92_2::JsonObject root;
  if (!zarn_1_92_2::JsonObject::Parse(content, root) || !root.Get("key", key, true) || !root.Get("data", data, true)) {
    logger_.Warning("%s", root.GetErrorMessage().c_str());
    return false;
  }
  return true;
}

void CommunicationServiceBrokerManager::HandleMessageFromPresenceTopic(const webbroker::MessageFromTopic& message) {
  std::string key;
  zarn_1_92_2::JsonObject data;
  if (!ReadKeyAndData(message.content(), key, data)) return;
  if (key == "new_presence_status") {
    common_1_92_2::UserID user;
    RichPresenceData presence;
    if (!RichPresenceDataJsonConverter::Convert(data, user, presence)) {
      logger_.Warning("%s", data.GetErrorMessage().c_str());
      return;
    }
    auto presences = std::make_shared<facade::UpdateRichPresenceFacadeEvent::Presences>();
    presences->emplace(user, presence);
    peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::UpdateRichPresenceFacadeEvent>(presences));
  } else if (key == "delete_presence_status") {
    common_1_92_2::UserID user;
    if (!RichPresenceDataJsonConverter::Convert(data, user)) {
      logger_.Warning("%s", data.GetErrorMessage().c_str());
      return;
    }
    peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::DeleteRichPresenceFacadeEvent>(user));
  } else if (key != "new_own_presence_status") {
    logger_.Warning("Unknown rich presence notification: key=%s", key.c_str());
  }
}

void CommunicationServiceBrokerManager::HandleMessageFromChatTopic(const webbroker::MessageFromTopic& message) {
  std::string key;
  zarn_1_92_2::JsonObject data;
  if (!ReadKeyAndData(message.content(), key, data)) return;
  if (key == "gameInvitation") {
    HandleGameInvitation(data);
    HandleChatMessage(data);
  } else if (key == "newChatMessage" || key == "newChatMessageForSender") {
    HandleChatMessage(data);
  } else {
    logger_.Debug("Unsupported type of the chat message: key=%s", key.c_str());
  }
}

void CommunicationServiceBrokerManager::HandleGameInvitation(zarn::JsonObject& data) const {
  common_1_92_2::UserID sender;
  std::string clientId;
  std::string connectionString;
  if (!data.Get("sender_id", sender, &common_1_92_2::UserID::Parse, true) || !data.Get("client_id", clientId, true) ||
      !data.Get("connection_string", connectionString, true)) {
    logger_.Warning("%s", data.GetErrorMessage().c_str());
    return;
  }
  if (connectionString.empty()) {
    logger_.Warning("Received a game invitation, but the connection string in empty.");
    return;
  }
  if (clientId != peerContext_->GetClientID()) {
    logger_.Debug("Received a game invitation from another game, ignoring: clientID=%s.", clientId.c_str());
    return;
  }
  AddOperation(std::make_shared<GameInvitationReceivedOperation>(peerContext_->GetLoggerRoot(), peerContext_, sender,
                                                                 connectionString));
}

void CommunicationServiceBrokerManager::HandleChatMessage(zarn::JsonObject& data) const {
  ChatRoomID room;
  zarn_1_92_2::Time publishDate{0};
  if (!data.Get("room_id", room, &ChatRoomID::Parse, true) ||
      !data.Get("publish_date", publishDate, &zarn::Time::ParseISO8601String, true)) {
    logger_.Warning("%s", data.GetErrorMessage().c_str());
    return;
  }
  ChatMessageID id;
  if (!data.Get("id", id, &ChatMessageID::Parse, true)) {
    logger_.Debug("%s", data.GetErrorMessage().c_str());
    id = ChatMessageID();
  }
  // The retrieval looks back a few seconds before the publish date, which a date right after
  // the epoch does not allow: such a message is dropped instead of ending the thread's pass.
  std::shared_ptr<RetrieveChatRoomMessagesOperation> operation;
  try {
    operation = std::make_shared<RetrieveChatRoomMessagesOperation>(peerContext_->GetLoggerRoot(), peerContext_, room,
                                                                    id, publishDate);
  } catch (const zarn_1_92_2::RuntimeError& error) {
    logger_.Warning("Dropping chat message notification: %s", error.GetMsg());
    return;
  }
  AddOperation(std::move(operation));
}

}  // namespace tavrel::peer
