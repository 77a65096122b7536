#pragma once
// Social data the peer receives from the chat, presence and users services and from presence
// notifications: chat messages, chat rooms, one user's rich presence and friend invitations,
// with converters that fill them from parsed JSON. A converter never throws: it stops at the
// first missing, null or mistyped member, returns false and leaves the error text in the JSON
// object; fields read before the failure may already be stored.
//
//   zarn_1_92_2::JsonObject data = ...;
//   common_1_92_2::UserID user;
//   RichPresenceData presence;
//   if (!RichPresenceDataJsonConverter::Convert(data, user, presence)) log(data.GetErrorMessage());
//
// Ids are strings of decimal digits; times are ISO 8601 texts in UTC.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "peer/chat_ids.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/properties.h"
#include "peer/tavrel_common/user_info.h"
#include "peer/zarn_utils/time/time.h"

namespace zarn {
class JsonObject;
}

namespace tavrel::peer {

enum class ChatMessageType : std::uint32_t { UNKNOWN = 0, CHAT_MESSAGE = 1, GAME_INVITATION = 2 };
enum class PersonaState : std::uint32_t { OFFLINE = 0, ONLINE = 1 };

class ChatMessage {
public:
  const ChatMessageID& GetMessageID() const { return messageId_; }
  void SetMessageID(const ChatMessageID& id) { messageId_ = id; }
  ChatMessageType GetType() const { return type_; }
  void SetType(ChatMessageType type) { type_ = type; }
  const common_1_92_2::UserInfo& GetSenderInfo() const { return sender_; }
  void SetSenderInfo(const common_1_92_2::UserInfo& sender) { sender_ = sender; }
  const zarn_1_92_2::Time& GetSendTime() const { return sendTime_; }
  void SetSendTime(const zarn_1_92_2::Time& time) { sendTime_ = time; }
  const std::string& GetContent() const { return content_; }
  void SetContent(const std::string& content) { content_ = content; }

private:
  ChatMessageID messageId_;
  ChatMessageType type_ = ChatMessageType::UNKNOWN;
  common_1_92_2::UserInfo sender_;
  zarn_1_92_2::Time sendTime_{0};
  std::string content_;
};

class ChatRoomInfo {
public:
  const ChatRoomID& GetRoomID() const { return roomId_; }
  void SetRoomID(const ChatRoomID& id) { roomId_ = id; }
  const std::set<common_1_92_2::UserID>& GetParticipants() const { return participants_; }
  void SetParticipants(const std::set<common_1_92_2::UserID>& participants) { participants_ = participants; }
  std::uint32_t GetUnreadMessageCount() const { return unreadMessageCount_; }
  void SetUnreadMessageCount(std::uint32_t count) { unreadMessageCount_ = count; }
  const zarn_1_92_2::Time& GetLastActivityTime() const { return lastActivityTime_; }
  void SetLastActivityTime(const zarn_1_92_2::Time& time) { lastActivityTime_ = time; }

private:
  ChatRoomID roomId_;
  std::set<common_1_92_2::UserID> participants_;
  std::uint32_t unreadMessageCount_ = 0;
  zarn_1_92_2::Time lastActivityTime_{0};
};

class RichPresenceData {
public:
  const std::string& GetClientID() const { return clientId_; }
  std::string& GetMutableClientID() { return clientId_; }
  void SetClientID(const std::string& clientId) { clientId_ = clientId; }
  const common_1_92_2::Properties& GetProperties() const { return properties_; }
  common_1_92_2::Properties& GetMutableProperties() { return properties_; }
  void SetProperties(const common_1_92_2::Properties& properties) { properties_ = properties; }
  PersonaState GetPersonaState() const { return personaState_; }
  void SetPersonaState(PersonaState state) { personaState_ = state; }

private:
  std::string clientId_;
  common_1_92_2::Properties properties_;
  PersonaState personaState_ = PersonaState::OFFLINE;
};

class FriendInvitation {
public:
  FriendInvitation() = default;
  FriendInvitation(const common_1_92_2::UserID& invitingUser, const zarn_1_92_2::Time& sendTime)
      : invitingUser_(invitingUser), sendTime_(sendTime) {}
  const common_1_92_2::UserID& GetInvitingUserID() const { return invitingUser_; }
  void SetInvitingUserID(const common_1_92_2::UserID& user) { invitingUser_ = user; }
  const zarn_1_92_2::Time& GetSendTime() const { return sendTime_; }
  void SetSendTime(const zarn_1_92_2::Time& time) { sendTime_ = time; }
  bool operator==(const FriendInvitation& other) const {
    return invitingUser_ == other.invitingUser_ && sendTime_.GetMicroseconds() == other.sendTime_.GetMicroseconds();
  }

private:
  common_1_92_2::UserID invitingUser_;
  zarn_1_92_2::Time sendTime_{0};
};

class ChatMessageJsonConverter {
public:
  static bool Convert(zarn::JsonObject& json, ChatMessage& message);
};

class ChatRoomInfoJsonConverter {
public:
  static bool Convert(zarn::JsonObject& json, ChatRoomInfo& room);
};

class RichPresenceDataJsonConverter {
public:
  // "user_id" alone.
  static bool Convert(zarn::JsonObject& json, common_1_92_2::UserID& user);
  // "user_id", "client_id" and the "data" properties; online once all three were read.
  static bool Convert(zarn::JsonObject& json, common_1_92_2::UserID& user, RichPresenceData& presence);
};

class RichPresenceDataMapJsonConverter {
public:
  // Each element of "items" creates or overwrites its user's entry; nothing is cleared first.
  static bool Convert(zarn::JsonObject& json, std::map<common_1_92_2::UserID, RichPresenceData>& presences);
};

class FriendInvitationJsonConverter {
public:
  static bool Convert(zarn::JsonObject& json, FriendInvitation& invitation);
};

class FriendInvitationListJsonConverter {
public:
  // Appends each element of "items" in order; nothing is cleared first.
  static bool Convert(zarn::JsonObject& json, std::vector<FriendInvitation>& invitations);
};

}  // namespace tavrel::peer
