#include "peer/tavrel_common/user_info.h"

#include "peer/zarn_utils/endpoint/deployment_domain.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {

namespace {

// The store's default avatar image, one file per size on its image service.
constexpr char kDefaultAvatarId[] = "d9a0b9d1e0c4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d7e8f9a0";

std::string DefaultAvatarUrl(const char* suffix) {
  return "https://images." + zarn_1_92_2::DeploymentDomainName(zarn_1_92_2::DeploymentDomain::WORLDWIDE) + "/" +
         kDefaultAvatarId + suffix;
}

}  // namespace

const UserInfo::AvatarInfo& UserInfo::AvatarCollection::GetAvatarInfo(AvatarType type) const {
  switch (type) {
    case AVATAR_TYPE_SMALL:
      return small_;
    case AVATAR_TYPE_MEDIUM:
      return medium_;
    case AVATAR_TYPE_LARGE:
      return large_;
  }
  throw zarn_1_92_2::InvalidStateError("Invalid avatar type");
}

UserInfo::AvatarInfo& UserInfo::AvatarCollection::GetAvatarInfo(AvatarType type) {
  return const_cast<AvatarInfo&>(static_cast<const AvatarCollection&>(*this).GetAvatarInfo(type));
}

UserInfo UserInfo::GetDefault(const UserID& userId) {
  UserInfo info;
  info.SetUserID(userId);
  info.SetUserName("unknown");
  info.avatars_.GetAvatarInfo(AVATAR_TYPE_SMALL).SetUrl(DefaultAvatarUrl("_sdk_img32.jpg"));
  info.avatars_.GetAvatarInfo(AVATAR_TYPE_MEDIUM).SetUrl(DefaultAvatarUrl("_sdk_img64.jpg"));
  info.avatars_.GetAvatarInfo(AVATAR_TYPE_LARGE).SetUrl(DefaultAvatarUrl("_sdk_img184.jpg"));
  return info;
}

const std::map<UserInfo::AvatarType, std::string> UserInfoJsonConverter::avatarTypes = {
    {UserInfo::AVATAR_TYPE_SMALL, "sdk_img_32"},
    {UserInfo::AVATAR_TYPE_MEDIUM, "sdk_img_64"},
    {UserInfo::AVATAR_TYPE_LARGE, "sdk_img_184"},
};

bool UserInfoJsonConverter::Convert(zarn::JsonObject json, UserInfo& userInfo) {
  UserID userId;
  if (!json.Get("id", userId, &UserID::Parse, true)) return false;
  userInfo.SetUserID(userId);
  std::string userName;
  if (!json.Get("username", userName, true)) return false;
  userInfo.SetUserName(userName);

  zarn::JsonObject avatar;
  if (!json.Get("avatar", avatar, true)) return false;
  UserInfo::AvatarCollection avatars;
  for (const auto& [type, key] : avatarTypes) {
    std::string url;
    if (!avatar.Get(key, url, true)) return false;
    avatars.GetAvatarInfo(type).SetUrl(url);
  }
  userInfo.SetAvatarCollection(avatars);
  return true;
}

bool UserInfoListJsonConverter::Convert(zarn::JsonObject json, std::map<UserID, UserInfo>& users) {
  return zarn_1_92_2::ReadObjectItems(json, "items", [&users](zarn::JsonObject& item) {
    UserInfo info;
    if (!UserInfoJsonConverter::Convert(item, info)) return false;
    users.emplace(info.GetUserID(), info);
    return true;
  });
}

bool FriendJsonConverter::Convert(zarn::JsonObject json, UserID& userId) {
  zarn::JsonObject user;
  return json.Get("user", user, true) && user.Get("id", userId, &UserID::Parse, true);
}

bool FriendListJsonConverter::Convert(zarn::JsonObject json, std::set<UserID>& friends) {
  return zarn_1_92_2::ReadObjectItems(json, "items", [&friends](zarn::JsonObject& item) {
    UserID userId;
    if (!FriendJsonConverter::Convert(item, userId)) return false;
    friends.insert(userId);
    return true;
  });
}

}  // namespace tavrel::common_1_92_2
