#include "peer/social_records.h"

#include <gtest/gtest.h>

#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::peer {
namespace {

zarn::JsonObject Json(const std::string& text) {
  zarn::JsonObject json;
  EXPECT_TRUE(zarn::JsonObject::Parse(text, json)) << text;
  return json;
}

TEST(SocialRecordsTest, ChatMessagesNeedContentOnlyForKnownTypesAndASender) {
  const std::string sender = R"("date":"2024-05-01T10:20:30Z","from":{"user_id":"5","username":"ann"})";
  struct Case {
    std::string text;
    bool converts;
    ChatMessageType type;
  };
  for (const Case& entry : std::vector<Case>{
           {R"({"id":"1","type":"chat_message","content":"hi",)" + sender + "}", true, ChatMessageType::CHAT_MESSAGE},
           {R"({"id":"1","type":"game_invitation","content":"c",)" + sender + "}", true,
            ChatMessageType::GAME_INVITATION},
           {R"({"id":"1","type":"sticker",)" + sender + "}", true, ChatMessageType::UNKNOWN},
           {R"({"id":"1","type":"chat_message",)" + sender + "}", false, ChatMessageType::CHAT_MESSAGE},
           {R"({"id":"1","type":"chat_message","content":"hi","date":"2024-05-01T10:20:30+02:00","from":{}})", false,
            ChatMessageType::CHAT_MESSAGE},
           {R"({"id":"1","type":"chat_message","content":"hi","date":"2024-05-01T10:20:30.123Z","from":{}})", false,
            ChatMessageType::CHAT_MESSAGE},
       }) {
    SCOPED_TRACE(entry.text);
    auto json = Json(entry.text);
    ChatMessage message;
    EXPECT_EQ(ChatMessageJsonConverter::Convert(json, message), entry.converts);
    EXPECT_EQ(message.GetType(), entry.type);
  }

  auto noName = Json(R"({"id":"4","type":"chat_message","content":"hi","date":"2024-05-01T10:20:30+00:00",)"
                     R"("from":{"user_id":"5"}})");
  ChatMessage message;
  EXPECT_FALSE(ChatMessageJsonConverter::Convert(noName, message));
  EXPECT_EQ(message.GetMessageID().GetValue(), 4u);
  EXPECT_EQ(message.GetContent(), "hi");
  EXPECT_FALSE(message.GetSenderInfo().GetUserID().IsValid());
}

TEST(SocialRecordsTest, ChatRoomsHoldEachParticipantOnceAndRefuseCountsOutOfRange) {
  auto room = Json(R"({"id":"3","participants":["7","5","7"],"last_active":"2024-05-01T10:20:30Z",)"
                   R"("unread_messages_count":4})");
  ChatRoomInfo info;
  ASSERT_TRUE(ChatRoomInfoJsonConverter::Convert(room, info));
  EXPECT_EQ(info.GetParticipants().size(), 2u);
  EXPECT_EQ(info.GetUnreadMessageCount(), 4u);

  for (const char* text :
       {R"({"id":"3","participants":[],"last_active":"2024-05-01T10:20:30Z","unread_messages_count":-1})",
        R"({"id":"3","participants":[],"last_active":"2024-05-01T10:20:30Z","unread_messages_count":4294967296})",
        R"({"id":"3","participants":["7",8],"last_active":"2024-05-01T10:20:30Z","unread_messages_count":1})"}) {
    auto json = Json(text);
    EXPECT_FALSE(ChatRoomInfoJsonConverter::Convert(json, info)) << text;
  }
  auto badParticipant = Json(R"({"id":"3","participants":["7","x"]})");
  EXPECT_FALSE(ChatRoomInfoJsonConverter::Convert(badParticipant, info));
  EXPECT_NE(badParticipant.GetErrorMessage().find("Failed to read item at index 1 as type="), std::string::npos);
}

TEST(SocialRecordsTest, PresenceAndInvitationListsKeepWhatReadBeforeAFailure) {
  auto presences = Json(R"({"items":[{"user_id":"5","client_id":"g","data":{"a":"b"}},)"
                        R"({"user_id":"6","client_id":"g","data":{"n":1}}]})");
  std::map<common_1_92_2::UserID, RichPresenceData> map;
  EXPECT_FALSE(RichPresenceDataMapJsonConverter::Convert(presences, map));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.begin()->second.GetPersonaState(), PersonaState::ONLINE);

  auto numeric = Json(R"({"user_id":"6","client_id":"g","data":{"n":1}})");
  common_1_92_2::UserID user;
  RichPresenceData presence;
  EXPECT_FALSE(RichPresenceDataJsonConverter::Convert(numeric, user, presence));
  EXPECT_EQ(presence.GetPersonaState(), PersonaState::OFFLINE);

  auto empty = Json(R"({"items":[]})");
  EXPECT_TRUE(RichPresenceDataMapJsonConverter::Convert(empty, map));
  EXPECT_EQ(map.size(), 1u);

  auto invitations = Json(R"({"items":[{"user_id":"5","date_created":"2024-05-01T10:20:30Z"},)"
                          R"({"user_id":"6","date_created":"2024-05-01T10:20:31Z"},"x"]})");
  std::vector<FriendInvitation> list;
  EXPECT_FALSE(FriendInvitationListJsonConverter::Convert(invitations, list));
  EXPECT_EQ(list.size(), 2u);
  EXPECT_NE(invitations.GetErrorMessage().find("Failed to read item at index 2 as type="), std::string::npos);
  EXPECT_FALSE(list[0] == list[1]);
}

}  // namespace
}  // namespace tavrel::peer
