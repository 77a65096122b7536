#pragma once
// Facade events that the communication service's notifications lead to: the overlay's
// initialisation state and visibility, kept in the facade context, and the invitations the
// user sent from the overlay.
//
//   peerContext->GetFacadeScheduler()->Schedule(std::make_shared<OverlayVisibilityChangeFacadeEvent>(true));

#include <set>
#include <string>

#include "peer/facade/facade_context.h"
#include "peer/tavrel_common/entity_id.h"

namespace tavrel::peer::facade {

class OverlayStateChangeFacadeEvent : public FacadeEvent {
public:
  explicit OverlayStateChangeFacadeEvent(common_1_92_2::OverlayState state) : state_(state) {}
  const char* GetName() const override { return "OverlayStateChangeFacadeEvent"; }
  void Run(FacadeContext& context) override { context.SetOverlayState(state_); }
  common_1_92_2::OverlayState GetState() const { return state_; }

private:
  common_1_92_2::OverlayState state_;
};

class OverlayVisibilityChangeFacadeEvent : public FacadeEvent {
public:
  explicit OverlayVisibilityChangeFacadeEvent(bool visible) : visible_(visible) {}
  const char* GetName() const override { return "OverlayVisibilityChangeFacadeEvent"; }
  void Run(FacadeContext& context) override { context.SetOverlayVisible(visible_); }
  bool IsVisible() const { return visible_; }

private:
  bool visible_;
};

// For each invited user, the game's invitation listeners hear of the success.
class InvitationSendSuccessFacadeEvent : public FacadeEvent {
public:
  InvitationSendSuccessFacadeEvent(std::set<common_1_92_2::UserID> users, std::string connectionString)
      : users_(std::move(users)), connectionString_(std::move(connectionString)) {}
  const char* GetName() const override { return "InvitationSendSuccessFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const std::set<common_1_92_2::UserID>& GetUsers() const { return users_; }
  const std::string& GetConnectionString() const { return connectionString_; }

private:
  std::set<common_1_92_2::UserID> users_;
  std::string connectionString_;
};

}  // namespace tavrel::peer::facade
