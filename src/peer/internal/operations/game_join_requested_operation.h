#pragma once
// The user asked, in the overlay, to join another user's game: an operation of sort 6 that
// first needs that user's information from the user info client; without it the request is
// only logged ("NotifyError").
//
//   runner->AddOperation(std::make_shared<GameJoinRequestedOperation>(root, context, user, connection), false);

#include <string>

#include "peer/internal/internal_operation.h"
#include "peer/tavrel_common/entity_id.h"

namespace tavrel::peer {

class GameJoinRequestedOperation : public InternalOperation {
public:
  GameJoinRequestedOperation(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                             const common_1_92_2::UserID& user, std::string connectionString);
  const common_1_92_2::UserID& GetUser() const { return user_; }
  const std::string& GetConnectionString() const { return connectionString_; }

protected:
  void Run() override;
  void OnFailed() override;

private:
  common_1_92_2::UserID user_;
  std::string connectionString_;
};

}  // namespace tavrel::peer
