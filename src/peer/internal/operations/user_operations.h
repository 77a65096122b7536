#pragma once
// Operations about users and their notifications: fetching the information of some users (sort
// 6) and subscribing one notification topic at the direct broker (sort 12).
//
//   runner->AddOperation(std::make_shared<RequestUserInformationOperation>(root, context, users, 0), false);
//   runner->AddOperation(std::make_shared<RegisterForNotificationOperation>(root, context, "__session"), false);
//
// A topic can be subscribed only once the direct broker manager exists (an online sign-in with
// the broker enabled); before that the registration fails.

#include <cstdint>
#include <set>
#include <string>

#include "peer/internal/internal_operation.h"
#include "peer/tavrel_common/entity_id.h"

namespace tavrel::peer {

class RequestUserInformationOperation : public InternalOperation {
public:
  RequestUserInformationOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                  std::set<common_1_92_2::UserID> users, std::uint32_t avatarType);
  const std::set<common_1_92_2::UserID>& GetUsers() const { return users_; }
  // The given avatar type with the peer context's default criteria.
  std::uint32_t GetAvatarCriteria() const;

protected:
  void Run() override;
  void OnFinished() override;
  void OnFailed() override;

private:
  std::set<common_1_92_2::UserID> users_;
  std::uint32_t avatarType_;
};

class RegisterForNotificationOperation : public InternalOperation {
public:
  RegisterForNotificationOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                   std::string type);
  const std::string& GetType() const { return type_; }

protected:
  void Run() override;
  void OnFinished() override;
  void OnFailed() override;

private:
  std::string type_;
};

}  // namespace tavrel::peer
