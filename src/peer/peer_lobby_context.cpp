#include "peer/peer_lobby_context.h"

#include "peer/peer_context.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/error.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::peer {

std::shared_ptr<zarn_1_92_2::ILoggerRoot> CreateLobbyScopedLoggerRoot(
    const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& root, const common_1_92_2::LobbyID& lobbyId,
    const common::LobbyMemberID& member) {
  return root->CreateScopedCopy(zarn_1_92_2::String::Format("%llu:%llu",
                                                            static_cast<unsigned long long>(lobbyId.GetRealID()),
                                                            static_cast<unsigned long long>(member.GetValue())));
}

PeerLobbyContext::PeerLobbyContext(const std::shared_ptr<zarn_1_92_2::ILoggerRoot>& loggerRoot,
                                   PeerContext* peerContext, std::shared_ptr<common::Lobby> lobby,
                                   const common::LobbyMemberID& ownMemberId,
                                   std::shared_ptr<IMultiplayerServerAddressProvider> addressProvider)
    : logger_("PeerLobbyContext", CreateLobbyScopedLoggerRoot(loggerRoot, lobby->GetID(), ownMemberId)),
      peerContext_(peerContext),
      lobby_(std::move(lobby)) {
  logger_.Debug("<constructor>");
  TavrelPeerApplication* application = peerContext_->GetApplication();
  common_1_92_2::TavrelRakPeerConfiguration settings = application->GetConfiguration()->GetTavrelConfig();
  settings.SetGuid(ownMemberId.ToRaknetGuid());
  settings.SetConnectivityMode(lobby_->GetConnectivityMode());
  const common_1_92_2::SecurityKeyProvider& keys = peerContext_->GetSecurityKeyProvider();
  settings.SetPublicKey(keys.GetPublicKey());
  settings.SetPrivateKey(keys.GetPrivateKey());
  lobbyPeer_ = peerContext_->GetLobbyPeerFactory()->Create(logger_.GetLoggerRoot(), application, settings, this,
                                                           std::move(addressProvider));
  lobbyPeer_->ConnectToMultiplayerServer();
}

PeerLobbyContext::~PeerLobbyContext() {
  logger_.Debug("<destructor>");
  lobbyPeer_.reset();
}

bool PeerLobbyContext::PushPendingLobbyData(const common_1_92_2::PropertiesDiff& diff,
                                            const common::Lobby::MetaDataUpdate& update) {
  const bool nothingPending = pendingProperties_.IsEmpty() && pendingMetaDataUpdate_.IsEmpty();
  pendingProperties_.Merge(diff);
  pendingMetaDataUpdate_.Merge(update);
  return nothingPending;
}

void PeerLobbyContext::CommitPendingLobbyData() {
  if (lobby_) {
    lobby_->GetProperties().ApplyDiff(pendingProperties_).Commit();
    lobby_->GetMetaData().ApplyUpdate(pendingMetaDataUpdate_);
  }
  pendingProperties_.Reset();
  pendingMetaDataUpdate_.Reset();
}

bool PeerLobbyContext::PushPendingLobbyMemberData(const common_1_92_2::PropertiesDiff& diff) {
  const bool nothingPending = pendingMemberData_.IsEmpty();
  pendingMemberData_.Merge(diff);
  return nothingPending;
}

void PeerLobbyContext::CommitPendingLobbyMemberData() {
  const common::LobbyMemberID& own = peerContext_->GetOwnMemberID();
  auto member = lobby_->GetMembers().find(own);
  if (member != lobby_->GetMembers().end()) {
    member->GetProperties().ApplyDiff(pendingMemberData_);
  } else {
    logger_.Warning("User not found amongst the lobby members: lobbyID=%s, memberID=%s",
                    lobby_->GetID().ToString().c_str(), own.ToString().c_str());
  }
  pendingMemberData_.Reset();
}

PeerLobbyContextCollection::PeerLobbyContextCollection(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                                       PeerContext* peerContext)
    : logger_("PeerLobbyContextCollection", std::move(loggerRoot)), peerContext_(peerContext) {}

PeerLobbyContextCollection::~PeerLobbyContextCollection() { DeleteAll(); }

bool PeerLobbyContextCollection::Create(std::shared_ptr<common::Lobby> lobby, const common::LobbyMemberID& ownMemberId,
                                        std::shared_ptr<IMultiplayerServerAddressProvider> addressProvider) {
  const common_1_92_2::LobbyID lobbyId = lobby->GetID();
  logger_.Debug("[%s, %s] CreateLobbyContext", lobbyId.ToString().c_str(), ownMemberId.ToString().c_str());
  std::unique_ptr<PeerLobbyContext> context;
  try {
    context = std::make_unique<PeerLobbyContext>(logger_.GetLoggerRoot(), peerContext_, std::move(lobby), ownMemberId,
                                                 std::move(addressProvider));
  } catch (const zarn_1_92_2::IRuntimeError& error) {
    logger_.Error("Failed to create LobbyContext: error=%s", error.ToString().c_str());
    return false;
  }
  contexts_[lobbyId] = std::move(context);
  return true;
}

PeerLobbyContext* PeerLobbyContextCollection::Get(const common_1_92_2::LobbyID& lobbyId) const {
  const auto found = contexts_.find(lobbyId);
  return found == contexts_.end() ? nullptr : found->second.get();
}

void PeerLobbyContextCollection::Delete(const common_1_92_2::LobbyID& lobbyId) {
  logger_.Debug("Delete(%s)", lobbyId.ToString().c_str());
  const auto found = contexts_.find(lobbyId);
  if (found == contexts_.end()) {
    logger_.Warning("Try to delete lobby %s which was not found", lobbyId.ToString().c_str());
    return;
  }
  // Out of the map first, so that nothing reaches a context while it is being destroyed.
  std::unique_ptr<PeerLobbyContext> context = std::move(found->second);
  contexts_.erase(found);
  context.reset();
}

void PeerLobbyContextCollection::DeleteAll() {
  logger_.Debug("Deleting all peer contexts");
  for (auto& entry : contexts_) entry.second.reset();
  contexts_.clear();
}

}  // namespace tavrel::peer
