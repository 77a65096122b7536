#pragma once
// The peer's internal thread: it makes the peer context for the game's client id and secret,
// ties it to the facade context, and then runs the application's processing step again and
// again (connections, scheduled work, operations), sleeping the configured time between
// passes unless woken. Its end switches off every lobby's notifications and releases the peer
// context.
//
//   application->CreateInternalThreadAndFacadeContext();   // the facade context first, then this
//   application->GetInternalThread()->Wake();              // work was scheduled for it
//
// The constructor returns once the thread has made the peer context; the destructor stops
// and joins the thread.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "peer/zarn_utils/logging/context_logger.h"

namespace zarn::threading {
class IThread;
}

namespace tavrel::peer {

class AuthManager;
class DebugManager;
class LobbyDataManager;
class LobbyMembershipManager;
class NetworkingManager;
class UserInfoManager;
class PeerContext;
class TavrelPeerApplication;

class InternalThread {
public:
  InternalThread(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, TavrelPeerApplication* application);
  ~InternalThread();
  InternalThread(const InternalThread&) = delete;
  InternalThread& operator=(const InternalThread&) = delete;

  // Ends the current sleep at once.
  void Wake();
  // Owned by the thread; only the thread may use it.
  const std::shared_ptr<PeerContext>& GetPeerContext() const { return peerContext_; }

private:
  void Run();
  void Sleep();
  void DestroyManagers();

  zarn_1_92_2::ContextLogger logger_;
  TavrelPeerApplication* application_;
  std::shared_ptr<PeerContext> peerContext_;
  // Built in this order after the peer context, destroyed in the reverse order.
  std::unique_ptr<AuthManager> authManager_;
  std::unique_ptr<NetworkingManager> networkingManager_;
  std::unique_ptr<LobbyDataManager> lobbyDataManager_;
  std::unique_ptr<LobbyMembershipManager> lobbyMembershipManager_;
  std::unique_ptr<DebugManager> debugManager_;
  std::unique_ptr<UserInfoManager> userInfoManager_;
  std::mutex mutex_;
  std::condition_variable condition_;
  bool started_ = false;
  bool woken_ = false;
  bool stopping_ = false;
  std::unique_ptr<zarn::threading::IThread> thread_;
};

}  // namespace tavrel::peer
