#include "peer/internal/internal_thread.h"

#include <chrono>
#include <exception>

#include "communication_service/zarn_utils/random.h"
#include "peer/auth_manager.h"
#include "peer/debug_manager.h"
#include "peer/facade/facade_context.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/lobby_data_manager.h"
#include "peer/lobby_membership_manager.h"
#include "peer/networking_managers.h"
#include "peer/peer_context.h"
#include "peer/peer_lobby_context.h"
#include "peer/tavrel_peer_application.h"
#include "peer/user_info_manager.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/threading/thread_factory.h"

namespace tavrel::peer {

namespace {

constexpr std::uint64_t DEBUG_LOG_INTERVAL_MICROSECONDS = 60'000'000;

}  // namespace

InternalThread::InternalThread(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, TavrelPeerApplication* application)
    : logger_("InternalThread", std::move(loggerRoot)), application_(application) {
  thread_ = zarn_1_92_2::internals::PeerThreadFactory().SpawnThread([this] { Run(); }, "tavrel-internal");
  std::unique_lock lock(mutex_);
  condition_.wait(lock, [this] { return started_; });
}

InternalThread::~InternalThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  condition_.notify_all();
  if (thread_ && thread_->Joinable()) thread_->Join();
}

void InternalThread::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  condition_.notify_all();
}

void InternalThread::Run() {
  const std::shared_ptr<facade::FacadeContext> facadeContext = application_->GetFacadeContext();
  const auto configuration = application_->GetConfiguration();
  try {
    peerContext_ =
        std::make_shared<PeerContext>(configuration->GetClientID(), configuration->GetClientSecret(), application_);
    // The HTTP stack draws its request ids from a generator of its own kind.
    peerContext_->Initialize(logger_.GetLoggerRoot(), configuration->GetHttpClientConfiguration(),
                             configuration->GetApplicationInfo(), std::make_shared<zarn::Random>());
    peerContext_->GetInternalScheduler()->SetInternalThread(this);
    if (facadeContext) {
      facadeContext->SetInternalScheduler(peerContext_->GetInternalScheduler());
      peerContext_->SetFacadeScheduler(facadeContext->GetFacadeScheduler());
    }
    peerContext_->SetFacadeContext(facadeContext);
    const auto& loggerRoot = logger_.GetLoggerRoot();
    authManager_ = std::make_unique<AuthManager>(loggerRoot, peerContext_.get());
    networkingManager_ = std::make_unique<NetworkingManager>(loggerRoot, peerContext_.get());
    lobbyDataManager_ = std::make_unique<LobbyDataManager>(loggerRoot, peerContext_.get());
    lobbyMembershipManager_ = std::make_unique<LobbyMembershipManager>(loggerRoot, peerContext_.get());
    debugManager_ = std::make_unique<DebugManager>(loggerRoot, peerContext_.get(),
                                                   zarn_1_92_2::TimeInterval(DEBUG_LOG_INTERVAL_MICROSECONDS));
    userInfoManager_ = std::make_unique<UserInfoManager>(loggerRoot, peerContext_.get());
  } catch (const std::exception& error) {
    logger_.Error("Failed to create the peer context: %s", error.what());
    DestroyManagers();
    peerContext_.reset();
  }
  {
    std::lock_guard lock(mutex_);
    started_ = true;
  }
  condition_.notify_all();
  if (!peerContext_) return;

  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    try {
      application_->GetDataProcessorManager()->ProcessData();
    } catch (const zarn_1_92_2::IError& error) {
      logger_.Error("Caught exception in the processing step: %s", error.ToString().c_str());
    } catch (const std::exception& error) {
      logger_.Error("Caught exception in the processing step: %s", error.what());
    }
    Sleep();
  }

  DestroyManagers();
  if (const auto& lobbies = peerContext_->GetLobbyContextCollection()) {
    for (auto entry = lobbies->Begin(); entry != lobbies->End(); ++entry) {
      if (entry->second) entry->second->SetLobbyNotificationsEnabled(false);
    }
  }
  peerContext_.reset();
}

void InternalThread::DestroyManagers() {
  userInfoManager_.reset();
  debugManager_.reset();
  lobbyMembershipManager_.reset();
  lobbyDataManager_.reset();
  networkingManager_.reset();
  authManager_.reset();
}

void InternalThread::Sleep() {
  const auto configuration = application_->GetConfiguration();
  const auto pause = std::chrono::microseconds(configuration->GetInternalThreadSleepTime().GetMicroseconds());
  std::unique_lock lock(mutex_);
  condition_.wait_for(lock, pause, [this] { return woken_ || stopping_; });
  woken_ = false;
}

}  // namespace tavrel::peer
