#pragma once
// Facade events that broker notifications lead to: a notification of a type the game
// registered, another session of the game started elsewhere, a new friend, and rich presence
// updated or removed. Each carries what the game's listeners will be told; notifications and
// rich presence are kept in the facade context.
//
//   peerContext->GetFacadeScheduler()->Schedule(std::make_shared<NotificationReceivedFacadeEvent>(7, "t", "c"));

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "peer/facade/facade_context.h"
#include "peer/social_records.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/zarn_utils/simple_id.h"

namespace tavrel::peer::facade {

class NotificationReceivedFacadeEvent : public FacadeEvent {
public:
  NotificationReceivedFacadeEvent(std::uint64_t id, std::string type, std::string content)
      : id_(id), type_(std::move(type)), content_(std::move(content)) {}
  const char* GetName() const override { return "NotificationReceivedFacadeEvent"; }
  void Run(FacadeContext& context) override { context.StoreNotification(id_, type_, content_); }

private:
  std::uint64_t id_;
  std::string type_;
  std::string content_;
};

class OtherSessionStartedFacadeEvent : public FacadeEvent {
public:
  explicit OtherSessionStartedFacadeEvent(const zarn_1_92_2::SessionID& session) : session_(session) {}
  const char* GetName() const override { return "OtherSessionStartedFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const zarn_1_92_2::SessionID& GetSessionID() const { return session_; }

private:
  zarn_1_92_2::SessionID session_;
};

class FriendAddedFacadeEvent : public FacadeEvent {
public:
  FriendAddedFacadeEvent(const common_1_92_2::UserID& user, bool invitedByUser)
      : user_(user), invitedByUser_(invitedByUser) {}
  const char* GetName() const override { return "FriendAddedFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const common_1_92_2::UserID& GetUserID() const { return user_; }
  bool IsInvitedByUser() const { return invitedByUser_; }

private:
  common_1_92_2::UserID user_;
  bool invitedByUser_;
};

class UpdateRichPresenceFacadeEvent : public FacadeEvent {
public:
  using Presences = std::map<common_1_92_2::UserID, RichPresenceData>;
  explicit UpdateRichPresenceFacadeEvent(std::shared_ptr<Presences> presences) : presences_(std::move(presences)) {}
  const char* GetName() const override { return "UpdateRichPresenceFacadeEvent"; }
  void Run(FacadeContext& context) override {
    for (const auto& [user, presence] : *presences_) context.GetRichPresences()[user] = presence;
  }

private:
  std::shared_ptr<Presences> presences_;
};

// Users' information retrieved for any request: each user's entry in the cache is replaced.
class UserInfosRetrieveFacadeEvent : public FacadeEvent {
public:
  using UserInfos = std::map<common_1_92_2::UserID, common_1_92_2::UserInfo>;
  explicit UserInfosRetrieveFacadeEvent(UserInfos users) : users_(std::move(users)) {}
  const char* GetName() const override { return "UserInfosRetrieveFacadeEvent"; }
  void Run(FacadeContext& context) override {
    for (const auto& [user, info] : users_) context.GetUserInfos()[user] = info;
  }
  const UserInfos& GetUserInfos() const { return users_; }

private:
  UserInfos users_;
};

class DeleteRichPresenceFacadeEvent : public FacadeEvent {
public:
  explicit DeleteRichPresenceFacadeEvent(const common_1_92_2::UserID& user) : user_(user) {}
  const char* GetName() const override { return "DeleteRichPresenceFacadeEvent"; }
  void Run(FacadeContext& context) override { context.GetRichPresences().erase(user_); }

private:
  common_1_92_2::UserID user_;
};

}  // namespace tavrel::peer::facade
