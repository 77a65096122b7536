#include "peer/debug_manager.h"

#include "peer/facade/facade_context.h"
#include "peer/facade/lobby_facade_events.h"
#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/peer_context.h"
#include "peer/peer_lobby_context.h"
#include "peer/tavrel_peer_application.h"

namespace tavrel::peer {

namespace {

constexpr std::uint64_t GATHER_PERIOD_MICROSECONDS = 1'000'000;

}  // namespace

DebugManager::PingsGatherTask::PingsGatherTask(DebugManager* manager)
    : DeferredTaskBase(zarn_1_92_2::TimeInterval(GATHER_PERIOD_MICROSECONDS), true, true), manager_(manager) {}

void DebugManager::PingsGatherTask::Run() { manager_->GatherPings(); }

DebugManager::PingsLogTask::PingsLogTask(DebugManager* manager, zarn_1_92_2::TimeInterval interval)
    : DeferredTaskBase(interval, true, true), manager_(manager) {}

void DebugManager::PingsLogTask::Run() { manager_->LogPings(); }

DebugManager::DebugManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext,
                           zarn_1_92_2::TimeInterval logInterval)
    : logger_("DebugManager", std::move(loggerRoot)), peerContext_(peerContext), logInterval_(logInterval) {
  auto* scheduler = peerContext_->GetApplication()->GetScheduler();
  gatherTask_ = std::make_shared<PingsGatherTask>(this);
  scheduler->Schedule(gatherTask_);
  logTask_ = std::make_shared<PingsLogTask>(this, logInterval_);
  scheduler->Schedule(logTask_);
}

DebugManager::~DebugManager() {
  gatherTask_->Deactivate();
  logTask_->Deactivate();
}

void DebugManager::GatherPings() {
  logger_.Trace("GatherPings()");
  auto userPings = std::make_shared<UserPings>();
  const auto& lobbies = peerContext_->GetLobbyContextCollection();
  for (auto entry = lobbies->Begin(); entry != lobbies->End(); ++entry) {
    std::shared_ptr<const common::Lobby> lobby = entry->second->GetLobby();
    if (!lobby->IsConnectedWithMultiplayerServer()) continue;
    if (!peerContext_->HasNetworkingClient()) {
      logger_.Warning("Networking client does not exist");
      return;
    }
    auto& samples = pingSamples_[lobby];
    for (const auto& member : lobby->GetMembers()) {
      const auto& info = member.GetInfo();
      const std::int32_t ping = peerContext_->GetNetworkingClient()->GetPingWith(info.GetLobbyMemberID());
      if (ping < 0) continue;
      samples[info.GetLobbyMemberID()].push_back(static_cast<std::uint32_t>(ping));
      if (info.HasUserID()) (*userPings)[info.GetUserID()] = static_cast<std::uint32_t>(ping);
    }
  }
  if (*userPings == *lastUserPings_) return;
  lastUserPings_ = std::make_shared<UserPings>(*userPings);
  peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::UpdatePingsFacadeEvent>(userPings));
}

void DebugManager::LogPings() {
  logger_.Trace("LogPings()");
  for (const auto& [lobby, members] : pingSamples_) {
    if (!members.empty() && peerContext_->HasMultiplayerServerClient())
      peerContext_->GetMultiplayerServerClient()->SendLobbyPingStatistics(lobby, members);
    for (const auto& [member, pings] : members) {
      std::string text;
      for (const auto ping : pings) {
        if (!text.empty()) text += ",";
        text += std::to_string(ping);
      }
      logger_.Info("Lobby %s, Member %s, Pings: %s", lobby->GetID().ToString().c_str(), member.ToString().c_str(),
                   text.c_str());
    }
  }
  pingSamples_.clear();
}

}  // namespace tavrel::peer
