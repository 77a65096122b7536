#pragma once
// Operations of sort 8 started by the overlay's notifications. They have no steps: each
// finishes as soon as it runs and queues its facade event.
//
//   runner->AddOperation(std::make_shared<OverlayVisibilityChangeOperation>(root, context, true), false);

#include <set>
#include <string>

#include "peer/internal/internal_operation.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/enum_converters.h"

namespace tavrel::peer {

namespace facade {
class FacadeEvent;
}

// The base of operations that end by handing one facade event to the game.
class FacadeNotifyingOperation : public InternalOperation {
public:
  using InternalOperation::InternalOperation;

protected:
  virtual std::shared_ptr<facade::FacadeEvent> CreateFacadeEvent() const = 0;
  void OnFinished() override;
};

class OverlayStateChangeOperation : public FacadeNotifyingOperation {
public:
  OverlayStateChangeOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                              common_1_92_2::OverlayState state);
  common_1_92_2::OverlayState GetState() const { return state_; }

protected:
  std::shared_ptr<facade::FacadeEvent> CreateFacadeEvent() const override;

private:
  common_1_92_2::OverlayState state_;
};

class OverlayVisibilityChangeOperation : public FacadeNotifyingOperation {
public:
  OverlayVisibilityChangeOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                   bool visible);
  bool IsVisible() const { return visible_; }

protected:
  std::shared_ptr<facade::FacadeEvent> CreateFacadeEvent() const override;

private:
  bool visible_;
};

class OverlayGameInviteSentOperation : public FacadeNotifyingOperation {
public:
  OverlayGameInviteSentOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                                 std::set<common_1_92_2::UserID> users, std::string connectionString);
  const std::set<common_1_92_2::UserID>& GetUsers() const { return users_; }
  const std::string& GetConnectionString() const { return connectionString_; }

protected:
  std::shared_ptr<facade::FacadeEvent> CreateFacadeEvent() const override;

private:
  std::set<common_1_92_2::UserID> users_;
  std::string connectionString_;
};

}  // namespace tavrel::peer
