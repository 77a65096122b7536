#pragma once
// What the peer knows of a user for display: id, name and avatar URLs in three sizes (with the
// decoded images once downloaded), read from the users service's JSON: {"id": "…",
// "username": "…", "avatar": {"sdk_img_32": "…", "sdk_img_64": "…", "sdk_img_184": "…"}},
// lists under "items"; a friend is {"user": {"id": "…"}}.
//
//   std::map<tavrel::common_1_92_2::UserID, tavrel::common_1_92_2::UserInfo> users;
//   if (!tavrel::common_1_92_2::UserInfoListJsonConverter::Convert(reply, users)) {
//     logger.Warning("%s", reply.GetErrorMessage().c_str());
//   }
//   const auto& small =
//   users[id].GetAvatarCollection().GetAvatarInfo(tavrel::common_1_92_2::UserInfo::AVATAR_TYPE_SMALL);
//
// Converters return false and leave the reason in the document's error message; the records
// read before a failure stay.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "peer/tavrel_common/entity_id.h"

namespace zarn {
class JsonObject;
}

namespace zarn_1_92_2 {
class ZarnImage;
}

namespace tavrel::common_1_92_2 {

class UserInfo {
public:
  // One bit per size.
  using AvatarType = std::uint32_t;
  static constexpr AvatarType AVATAR_TYPE_SMALL = 1;
  static constexpr AvatarType AVATAR_TYPE_MEDIUM = 2;
  static constexpr AvatarType AVATAR_TYPE_LARGE = 4;

  class AvatarInfo {
  public:
    const std::string& GetUrl() const { return url_; }
    void SetUrl(const std::string& url) { url_ = url; }
    // Empty until downloaded and decoded.
    const std::shared_ptr<zarn_1_92_2::ZarnImage>& GetImage() const { return image_; }
    void SetImage(std::shared_ptr<zarn_1_92_2::ZarnImage> image) { image_ = std::move(image); }

  private:
    std::string url_;
    std::shared_ptr<zarn_1_92_2::ZarnImage> image_;
  };

  // Copies share the images.
  class AvatarCollection {
  public:
    // Throws zarn_1_92_2::InvalidStateError "Invalid avatar type" for anything but one size bit.
    const AvatarInfo& GetAvatarInfo(AvatarType type) const;
    AvatarInfo& GetAvatarInfo(AvatarType type);

  private:
    AvatarInfo small_;
    AvatarInfo medium_;
    AvatarInfo large_;
  };

  const UserID& GetUserID() const { return userId_; }
  void SetUserID(const UserID& userId) { userId_ = userId; }
  const std::string& GetUserName() const { return userName_; }
  void SetUserName(const std::string& userName) { userName_ = userName; }
  const AvatarCollection& GetAvatarCollection() const { return avatars_; }
  AvatarCollection& GetMutableAvatarCollection() { return avatars_; }
  void SetAvatarCollection(const AvatarCollection& avatars) { avatars_ = avatars; }

  // For a user the services know nothing of: the name "unknown" and the store's default avatars.
  static UserInfo GetDefault(const UserID& userId);

private:
  UserID userId_ = UserID::NULL_ID;
  std::string userName_;
  AvatarCollection avatars_;
};

class UserInfoJsonConverter {
public:
  // The avatar sizes and their JSON keys.
  static const std::map<UserInfo::AvatarType, std::string> avatarTypes;

  // Id and name are set as they are read; the avatars only when all three URLs read.
  static bool Convert(zarn::JsonObject json, UserInfo& userInfo);
};

class UserInfoListJsonConverter {
public:
  // The first record of an id stays; the map is not cleared.
  static bool Convert(zarn::JsonObject json, std::map<UserID, UserInfo>& users);
};

class FriendJsonConverter {
public:
  static bool Convert(zarn::JsonObject json, UserID& userId);
};

class FriendListJsonConverter {
public:
  static bool Convert(zarn::JsonObject json, std::set<UserID>& friends);
};

}  // namespace tavrel::common_1_92_2
