#include "peer/social_records.h"

#include "peer/tavrel_common/properties_converters.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::peer {

namespace {

bool ReadSocialTime(zarn::JsonObject& json, const char* name, zarn_1_92_2::Time& time) {
  return json.Get(name, time, &zarn::Time::ParseISO8601String, true);
}

bool ReadSocialUser(zarn::JsonObject& json, const char* name, common_1_92_2::UserID& user) {
  return json.Get(name, user, &common_1_92_2::UserID::Parse, true);
}

}  // namespace

bool ChatMessageJsonConverter::Convert(zarn::JsonObject& json, ChatMessage& message) {
  ChatMessageID id;
  if (!json.Get("id", id, &ChatMessageID::Parse, true)) return false;
  message.SetMessageID(id);
  std::string type;
  if (!json.Get("type", type, true)) return false;
  message.SetType(type == "chat_message"      ? ChatMessageType::CHAT_MESSAGE
                  : type == "game_invitation" ? ChatMessageType::GAME_INVITATION
                                              : ChatMessageType::UNKNOWN);
  if (message.GetType() != ChatMessageType::UNKNOWN) {
    std::string content;
    if (!json.Get("content", content, true)) return false;
    message.SetContent(content);
  }
  zarn_1_92_2::Time date{0};
  if (!ReadSocialTime(json, "date", date)) return false;
  message.SetSendTime(date);
  zarn::JsonObject from;
  common_1_92_2::UserID user;
  std::string name;
  if (!json.Get("from", from, true) || !ReadSocialUser(from, "user_id", user) || !from.Get("username", name, true)) {
    return false;
  }
  common_1_92_2::UserInfo sender;
  sender.SetUserID(user);
  sender.SetUserName(name);
  message.SetSenderInfo(sender);
  return true;
}

bool ChatRoomInfoJsonConverter::Convert(zarn::JsonObject& json, ChatRoomInfo& room) {
  ChatRoomID id;
  if (!json.Get("id", id, &ChatRoomID::Parse, true)) return false;
  room.SetRoomID(id);
  zarn::JsonArray list;
  if (!json.Get("participants", list, true)) return false;
  std::set<common_1_92_2::UserID> participants;
  for (std::uint32_t index = 0; index < list.GetLength(); ++index) {
    common_1_92_2::UserID user;
    if (!list.Get(index, user, &common_1_92_2::UserID::Parse)) return false;
    participants.insert(user);
  }
  room.SetParticipants(participants);
  zarn_1_92_2::Time lastActive{0};
  if (!ReadSocialTime(json, "last_active", lastActive)) return false;
  room.SetLastActivityTime(lastActive);
  std::uint32_t unread = 0;
  if (!json.Get("unread_messages_count", unread, true)) return false;
  room.SetUnreadMessageCount(unread);
  return true;
}

bool RichPresenceDataJsonConverter::Convert(zarn::JsonObject& json, common_1_92_2::UserID& user) {
  return ReadSocialUser(json, "user_id", user);
}

bool RichPresenceDataJsonConverter::Convert(zarn::JsonObject& json, common_1_92_2::UserID& user,
                                            RichPresenceData& presence) {
  if (!ReadSocialUser(json, "user_id", user) || !json.Get("client_id", presence.GetMutableClientID(), true)) {
    return false;
  }
  zarn::JsonObject data;
  if (!json.Get("data", data, true) ||
      !common_1_92_2::PropertiesJsonConverter::Convert(data, presence.GetMutableProperties())) {
    return false;
  }
  presence.SetPersonaState(PersonaState::ONLINE);
  return true;
}

bool RichPresenceDataMapJsonConverter::Convert(zarn::JsonObject& json,
                                               std::map<common_1_92_2::UserID, RichPresenceData>& presences) {
  return zarn_1_92_2::ReadObjectItems(json, "items", [&](zarn::JsonObject& item) {
    common_1_92_2::UserID user;
    RichPresenceData presence;
    if (!RichPresenceDataJsonConverter::Convert(item, user, presence)) return false;
    presences[user] = presence;
    return true;
  });
}

bool FriendInvitationJsonConverter::Convert(zarn::JsonObject& json, FriendInvitation& invitation) {
  common_1_92_2::UserID user;
  zarn_1_92_2::Time created{0};
  if (!ReadSocialUser(json, "user_id", user) || !ReadSocialTime(json, "date_created", created)) return false;
  invitation = FriendInvitation(user, created);
  return true;
}

bool FriendInvitationListJsonConverter::Convert(zarn::JsonObject& json, std::vector<FriendInvitation>& invitations) {
  return zarn_1_92_2::ReadObjectItems(json, "items", [&](zarn::JsonObject& item) {
    FriendInvitation invitation;
    if (!FriendInvitationJsonConverter::Convert(item, invitation)) return false;
    invitations.push_back(invitation);
    return true;
  });
}

}  // namespace tavrel::peer
