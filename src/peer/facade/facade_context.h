#pragma once
// The game's side of the peer library: what the internal thread hands to the game's thread.
// Facade events are queued from the internal thread with `FacadeScheduler::Schedule` and run in
// queue order inside the game's next processing call (`FacadeContext::ProcessData`), under the
// process-wide facade lock; the context keeps what they store (overlay state and visibility,
// received packets by channel).
//
//   auto facade = std::make_shared<FacadeContext>(loggerRoot, application);
//   peerContext->SetFacadeScheduler(facade->GetFacadeScheduler());     // on the internal thread
//   facade->GetFacadeScheduler()->Schedule(std::make_shared<OverlayVisibilityChangeFacadeEvent>(true));
//   facade->ProcessData();                                              // on the game's thread
//   facade->IsOverlayVisible();                                         // true

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "peer/social_records.h"
#include "peer/tavrel_common/enum_converters.h"
#include "peer/zarn_utils/data_processor/data_processor.h"
#include "peer/zarn_utils/logging/context_logger.h"

namespace zarn_1_92_2 {
class Scheduler;
}

namespace tavrel::peer {

class INetworkPacket;
class InternalScheduler;
class TavrelPeerApplication;

namespace facade {

class FacadeContext;

class FacadeEvent {
public:
  virtual ~FacadeEvent() = default;
  virtual const char* GetName() const = 0;
  // Important events are logged when scheduled.
  virtual bool IsImportant() const { return true; }
  // On the game's thread, under the facade lock.
  virtual void Run(FacadeContext& context) = 0;
};

class FacadeHelper {
public:
  // The process-wide recursive facade lock.
  class ScopedLock {
  public:
    ScopedLock();
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

  private:
    std::unique_lock<std::recursive_mutex> lock_;
  };
};

class FacadeScheduler {
public:
  FacadeScheduler(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, FacadeContext* context,
                  zarn_1_92_2::Scheduler* scheduler);
  ~FacadeScheduler();
  FacadeScheduler(const FacadeScheduler&) = delete;
  FacadeScheduler& operator=(const FacadeScheduler&) = delete;

  // Safe from any thread.
  void Schedule(std::shared_ptr<FacadeEvent> event);

private:
  zarn_1_92_2::ContextLogger logger_;
  FacadeContext* context_;
  zarn_1_92_2::Scheduler* scheduler_;
};

class FacadeContext {
public:
  using Packets = std::map<std::uint8_t, std::deque<std::shared_ptr<const INetworkPacket>>>;

  FacadeContext(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, TavrelPeerApplication* application);
  ~FacadeContext();
  FacadeContext(const FacadeContext&) = delete;
  FacadeContext& operator=(const FacadeContext&) = delete;

  // The game's processing call: runs the queued facade events.
  void ProcessData();

  TavrelPeerApplication* GetApplication() const { return application_; }
  FacadeScheduler* GetFacadeScheduler() { return facadeScheduler_.get(); }
  InternalScheduler* GetInternalScheduler() const { return internalScheduler_; }
  void SetInternalScheduler(InternalScheduler* scheduler) { internalScheduler_ = scheduler; }

  // Unknown until the communication service reports a state.
  common_1_92_2::OverlayState GetOverlayState() const;
  void SetOverlayState(common_1_92_2::OverlayState state);
  bool IsOverlayVisible() const;
  void SetOverlayVisible(bool visible);

  // Notifications by id; false, with a warning, for an id already received.
  struct Notification {
    std::string type;
    std::string content;
  };
  bool StoreNotification(std::uint64_t id, const std::string& type, const std::string& content);
  const std::map<std::uint64_t, Notification>& GetNotifications() const { return notifications_; }
  // The rich presence cache, on the game's thread.
  std::map<common_1_92_2::UserID, RichPresenceData>& GetRichPresences() { return richPresences_; }
  // The users' information cache (names, avatars), on the game's thread.
  std::map<common_1_92_2::UserID, common_1_92_2::UserInfo>& GetUserInfos() { return userInfos_; }

  // The packet store; callers hold the facade lock while they use the maps.
  Packets& GetClientPackets() { return clientPackets_; }
  Packets& GetServerPackets() { return serverPackets_; }
  bool IsNetworkPacketsEventScheduled() const;
  void SetNetworkPacketsEventScheduled(bool scheduled);
  // The latest ping of each user in a lobby run through a multiplayer server.
  const std::map<common_1_92_2::UserID, std::uint32_t>& GetUserPings() const { return userPings_; }
  void SetUserPings(const std::map<common_1_92_2::UserID, std::uint32_t>& pings) { userPings_ = pings; }

private:
  zarn_1_92_2::ContextLogger logger_;
  TavrelPeerApplication* application_;
  zarn_1_92_2::DataProcessorManager dataProcessorManager_;
  std::unique_ptr<zarn_1_92_2::Scheduler> scheduler_;
  std::unique_ptr<FacadeScheduler> facadeScheduler_;
  InternalScheduler* internalScheduler_ = nullptr;
  common_1_92_2::OverlayState overlayState_ = common_1_92_2::OverlayState::UNKNOWN;
  bool overlayVisible_ = false;
  Packets clientPackets_;
  Packets serverPackets_;
  bool networkPacketsEventScheduled_ = false;
  std::map<std::uint64_t, Notification> notifications_;
  std::map<common_1_92_2::UserID, RichPresenceData> richPresences_;
  std::map<common_1_92_2::UserID, common_1_92_2::UserInfo> userInfos_;
  std::map<common_1_92_2::UserID, std::uint32_t> userPings_;
};

}  // namespace facade
}  // namespace tavrel::peer
