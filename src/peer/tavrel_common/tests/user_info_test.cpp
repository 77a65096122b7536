#include "peer/tavrel_common/user_info.h"

#include <gtest/gtest.h>

#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {
namespace {

constexpr char kUserJson[] = R"({"id": "12345", "username": "anna", "extra": 1,
  "avatar": {"sdk_img_32": "https://a/32.jpg", "sdk_img_64": "https://a/64.jpg", "sdk_img_184": "https://a/184.jpg"}})";

zarn_1_92_2::JsonObject UserObject(const std::string& text) {
  zarn_1_92_2::JsonObject object;
  EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, object)) << text;
  return object;
}

TEST(UserInfoTest, ReadsAUserWithItsAvatars) {
  UserInfo info;
  ASSERT_TRUE(UserInfoJsonConverter::Convert(UserObject(kUserJson), info));
  EXPECT_EQ(info.GetUserID().GetType(), EntityID::TYPE_USER);
  EXPECT_EQ(info.GetUserID().ToString(), "12345");
  EXPECT_EQ(info.GetUserName(), "anna");
  EXPECT_EQ(info.GetAvatarCollection().GetAvatarInfo(UserInfo::AVATAR_TYPE_LARGE).GetUrl(), "https://a/184.jpg");
  EXPECT_EQ(info.GetAvatarCollection().GetAvatarInfo(UserInfo::AVATAR_TYPE_SMALL).GetUrl(), "https://a/32.jpg");
}

TEST(UserInfoTest, AFailedReadKeepsWhatWasSetBeforeIt) {
  UserInfo info;
  info.GetMutableAvatarCollection().GetAvatarInfo(UserInfo::AVATAR_TYPE_MEDIUM).SetUrl("kept");
  zarn_1_92_2::JsonObject json =
      UserObject(R"({"id": "7", "username": "bo", "avatar": {"sdk_img_32": "a", "sdk_img_64": "b"}})");
  EXPECT_FALSE(UserInfoJsonConverter::Convert(json, info));
  EXPECT_EQ(json.GetErrorMessage(), "There is no field called \"sdk_img_184\" of any type");
  EXPECT_EQ(info.GetUserName(), "bo");
  EXPECT_EQ(info.GetAvatarCollection().GetAvatarInfo(UserInfo::AVATAR_TYPE_MEDIUM).GetUrl(), "kept");

  zarn_1_92_2::JsonObject numeric = UserObject(R"({"id": 7, "username": "bo"})");
  EXPECT_FALSE(UserInfoJsonConverter::Convert(numeric, info));
  EXPECT_EQ(numeric.GetErrorMessage(), "Failed to read field \"id\" as type=string; itemType=int, itemValue=7");
}

TEST(UserInfoTest, ListsKeepTheFirstRecordOfAnId) {
  const std::string user = UserObject(kUserJson).ToString();
  std::map<UserID, UserInfo> users;
  std::string second = user;
  second.replace(second.find("anna"), 4, "anne");
  ASSERT_TRUE(UserInfoListJsonConverter::Convert(UserObject("{\"items\": [" + user + "," + second + "]}"), users));
  ASSERT_EQ(users.size(), 1u);
  EXPECT_EQ(users.begin()->second.GetUserName(), "anna");
  EXPECT_TRUE(UserInfoListJsonConverter::Convert(UserObject(R"({"items": []})"), users));
  EXPECT_FALSE(UserInfoListJsonConverter::Convert(UserObject(R"({"total": 0})"), users));
}

TEST(UserInfoTest, FriendListsStopAtTheFirstBadElement) {
  std::set<UserID> friends;
  zarn_1_92_2::JsonObject json =
      UserObject(R"({"items": [{"user": {"id": "5", "name": "x"}}, "oops", {"user": {"id": "6"}}]})");
  EXPECT_FALSE(FriendListJsonConverter::Convert(json, friends));
  EXPECT_EQ(json.GetErrorMessage(),
            "Failed to read item at index 1 as type=JsonObject; itemType=string, itemValue=oops");
  ASSERT_EQ(friends.size(), 1u);
  EXPECT_EQ(friends.begin()->ToString(), "5");
  EXPECT_TRUE(FriendListJsonConverter::Convert(UserObject(R"({"items": []})"), friends));
  EXPECT_EQ(friends.size(), 1u);
}

TEST(UserInfoTest, DefaultsAndAvatarTypes) {
  const UserID id(EntityID(EntityID::TYPE_USER, 99).GetValue());
  const UserInfo info = UserInfo::GetDefault(id);
  EXPECT_EQ(info.GetUserID(), id);
  EXPECT_EQ(info.GetUserName(), "unknown");
  const std::pair<UserInfo::AvatarType, const char*> sizes[] = {
      {UserInfo::AVATAR_TYPE_SMALL, "_sdk_img32.jpg"},
      {UserInfo::AVATAR_TYPE_MEDIUM, "_sdk_img64.jpg"},
      {UserInfo::AVATAR_TYPE_LARGE, "_sdk_img184.jpg"},
  };
  for (const auto& [type, suffix] : sizes) {
    const std::string& url = info.GetAvatarCollection().GetAvatarInfo(type).GetUrl();
    EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
    EXPECT_EQ(url.substr(url.size() - std::string(suffix).size()), suffix);
  }
  for (UserInfo::AvatarType bad : {0u, 3u, 8u}) {
    try {
      info.GetAvatarCollection().GetAvatarInfo(bad);
      ADD_FAILURE() << bad;
    } catch (const zarn_1_92_2::InvalidStateError& error) {
      EXPECT_STREQ(error.GetMsg(), "Invalid avatar type");
    }
  }
  EXPECT_EQ(UserInfo().GetUserID(), UserID::NULL_ID);
}

}  // namespace
}  // namespace tavrel::common_1_92_2
