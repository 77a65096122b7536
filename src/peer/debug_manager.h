#pragma once
// Connection quality of lobbies run through a multiplayer server: once a second the ping of
// every member is sampled and, when the users' latest pings changed, handed to the game; once per
// log interval each lobby's samples go to its multiplayer server and to the log, and sampling
// starts afresh.
//
//   auto debug = std::make_unique<DebugManager>(loggerRoot, peerContext, zarn_1_92_2::TimeInterval(60'000'000));
//   ... the application's scheduler runs both tasks on the internal thread ...
//   debug.reset();   // the tasks are dropped, never run again

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/lobby.h"
#include "peer/zarn_utils/logging/context_logger.h"
#include "peer/zarn_utils/scheduling/scheduler.h"
#include "peer/zarn_utils/time/time.h"

namespace tavrel::peer {

class PeerContext;

class DebugManager {
public:
  DebugManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
               zarn_1_92_2::TimeInterval logInterval);
  ~DebugManager();
  DebugManager(const DebugManager&) = delete;
  DebugManager& operator=(const DebugManager&) = delete;

private:
  using MemberSamples = std::map<common::LobbyMemberID, std::vector<std::uint32_t>>;
  using UserPings = std::map<common_1_92_2::UserID, std::uint32_t>;

  class PingsGatherTask : public zarn_1_92_2::DeferredTaskBase {
  public:
    explicit PingsGatherTask(DebugManager* manager);
    void Run() override;

  private:
    DebugManager* manager_;
  };

  class PingsLogTask : public zarn_1_92_2::DeferredTaskBase {
  public:
    PingsLogTask(DebugManager* manager, zarn_1_92_2::TimeInterval interval);
    void Run() override;

  private:
    DebugManager* manager_;
  };

  void GatherPings();
  void LogPings();

  zarn_1_92_2::ContextLogger logger_;
  PeerContext* peerContext_;
  zarn_1_92_2::TimeInterval logInterval_;
  std::map<std::shared_ptr<const common::Lobby>, MemberSamples> pingSamples_;
  std::shared_ptr<UserPings> lastUserPings_ = std::make_shared<UserPings>();
  std::shared_ptr<PingsGatherTask> gatherTask_;
  std::shared_ptr<PingsLogTask> logTask_;
};

}  // namespace tavrel::peer
