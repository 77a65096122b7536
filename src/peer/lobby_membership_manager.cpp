#include "peer/lobby_membership_manager.h"

#include <algorithm>
#include <vector>

#include "peer/facade/lobby_facade_events.h"
#include "peer/internal/operations/lobby_leave_operation.h"
#include "peer/internal/operations/user_operations.h"
#include "peer/peer_context.h"
#include "peer/peer_lobby_context.h"

namespace tavrel::peer {

namespace {

using common::LobbyMember;

bool IsHostMigrating(const common::Lobby& lobby) {
  return lobby.GetMetaData().topologyType == common_1_92_2::LobbyTopologyType::FCM_HOST_MIGRATION;
}

bool VotesForNewOwner(const common::Lobby& lobby) {
  const auto topology = lobby.GetMetaData().topologyType;
  return topology == common_1_92_2::LobbyTopologyType::FCM_HOST_MIGRATION ||
         topology == common_1_92_2::LobbyTopologyType::FCM_OWNERSHIP_TRANSITION;
}

// The member's record in the lobby, or else its joining record; null when neither list has it.
LobbyMember* FindMembershipRecord(common::Lobby& lobby, const common::LobbyMemberID& member) {
  auto found = lobby.GetMembers().find(member);
  if (found != lobby.GetMembers().end()) return &*found;
  found = lobby.GetJoiningMembers().find(member);
  return found != lobby.GetJoiningMembers().end() ? &*found : nullptr;
}

}  // namespace

LobbyMembershipManager::LobbyMembershipManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                                               PeerContext* peerContext)
    : InternalSelfRegisteringListener<IMultiplayerServerClientLobbyMembersListener>(peerContext),
      InternalSelfRegisteringListener<IPeerConnectionsListener>(peerContext),
      logger_("LobbyMembershipManager", std::move(loggerRoot)),
      peerContext_(peerContext) {}

bool LobbyMembershipManager::SendPropertiesToPeer(const std::shared_ptr<common::Lobby>& lobby,
                                                  const common::LobbyMemberID& member) {
  if (!peerContext_->HasLobbyMembersClient()) {
    logger_.Warning("Lobby members client does not exist");
    return false;
  }
  ILobbyMembersClient* client = peerContext_->GetLobbyMembersClient();
  client->SendLobbyMemberPropertiesToPeer(lobby, member);
  if (lobby->IsOwner(peerContext_->GetOwnMemberID())) client->SendLobbyPropertiesToPeer(lobby, member);
  return true;
}

void LobbyMembershipManager::OnMemberJoined(const common_1_92_2::LobbyID& lobbyId,
                                            const common::TavrelLobbyMemberInfo& info) {
  const std::string lobbyText = lobbyId.ToString();
  PeerLobbyContext* lobbyContext = peerContext_->GetLobbyContextCollection()->Get(lobbyId);
  if (!lobbyContext) {
    logger_.Warning("OnMemberJoined: lobby %s not found", lobbyText.c_str());
    return;
  }
  const std::string own = peerContext_->GetOwnMemberID().ToString();
  const std::string infoText = info.ToString();
  logger_.Debug("[%s:%s] OnMemberJoined: memberInfo=%s", lobbyText.c_str(), own.c_str(), infoText.c_str());
  const std::shared_ptr<common::Lobby>& lobby = lobbyContext->GetLobby();
  const common::LobbyMemberID& memberId = info.GetLobbyMemberID();
  common::LobbyMembers& incoming = peerContext_->GetMutableIncomingLobbyMembers();
  common::LobbyMembers& joining = lobby->GetJoiningMembers();
  const auto incomingRecord = incoming.find(memberId);
  const auto joiningRecord = joining.find(memberId);

  LobbyMember member;
  if (incomingRecord == incoming.end()) {
    if (joiningRecord != joining.end()) {
      member = *joiningRecord;
      joining.erase(joiningRecord);
    } else {
      logger_.Info("[%s:%s] OnMemberJoined: lobby does not have member %s", lobbyText.c_str(), own.c_str(),
                   infoText.c_str());
      member.SetConnectionState(LobbyMember::CONNECTION_STATE_NOT_CONNECTED);
      member.SetPropertiesUpToDate(true);
    }
  } else {
    // It connected to this peer before the server announced it.
    member = *incomingRecord;
    auto& heldProperties = peerContext_->GetMutableIncomingLobbyMemberProperties();
    const auto heldForLobby = heldProperties.find(lobbyId);
    if (heldForLobby != heldProperties.end()) {
      const auto held = heldForLobby->second.find(memberId);
      if (held != heldForLobby->second.end()) {
        member.SetProperties(held->second);
        member.SetPropertiesUpToDate(true);
        heldForLobby->second.erase(held);
        if (heldForLobby->second.empty()) heldProperties.erase(heldForLobby);
      }
    }
    incoming.erase(incomingRecord);
    // A joining record left behind would keep the member in the lobby after it leaves.
    if (joiningRecord != joining.end()) joining.erase(joiningRecord);
    // Without the lobby-members client the peer misses the properties, but it is still a member.
    if (IsHostMigrating(*lobby)) SendPropertiesToPeer(lobby, memberId);
  }
  member.SetInfo(info);
  lobby->GetMembers().push_back(member);

  if (lobbyContext->AreLobbyNotificationsEnabled())
    peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::LobbyMemberStateChangedFacadeEvent>(
        *lobby, info.GetUserID(), facade::LobbyMemberStateChange::ENTERED));
  peerContext_->GetInternalOperationRunner()->AddOperation(
      std::make_shared<RequestUserInformationOperation>(peerContext_->GetLoggerRoot(), peerContext_,
                                                        std::set<common_1_92_2::UserID>{info.GetUserID()}, 0),
      false);
}

void LobbyMembershipManager::OnMemberLeft(const common_1_92_2::LobbyID& lobbyId, const common::LobbyMemberID& member) {
  const std::string lobbyText = lobbyId.ToString();
  PeerLobbyContext* lobbyContext = peerContext_->GetLobbyContextCollection()->Get(lobbyId);
  if (!lobbyContext) {
    logger_.Warning("OnMemberLeft: lobby %s not found", lobbyText.c_str());
    return;
  }
  const std::string own = peerContext_->GetOwnMemberID().ToString();
  const std::string memberText = member.ToString();
  logger_.Debug("[%s:%s] OnMemberLeft: memberID=%s", lobbyText.c_str(), own.c_str(), memberText.c_str());
  const std::shared_ptr<common::Lobby>& lobby = lobbyContext->GetLobby();

  common_1_92_2::UserID user;
  common::LobbyMembers* list = &lobby->GetMembers();
  auto record = list->find(member);
  if (record == list->end()) {
    list = &lobby->GetJoiningMembers();
    record = list->find(member);
  }
  if (record == list->end()) {
    logger_.Warning("[%s:%s] OnMemberLeft: lobby does not have member %s", lobbyText.c_str(), own.c_str(),
                    memberText.c_str());
    return;
  }
  user = record->GetInfo().GetUserID();
  list->erase(record);

  const bool ownerLeft = lobby->IsOwner(member);
  if (ownerLeft) lobby->ClearOwner();

  if (lobbyContext->AreLobbyNotificationsEnabled())
    peerContext_->GetFacadeScheduler()->Schedule(std::make_shared<facade::LobbyMemberStateChangedFacadeEvent>(
        *lobby, user, facade::LobbyMemberStateChange::LEFT));

  std::vector<std::shared_ptr<common::Lobby>> sharing;
  peerContext_->GetLobbiesByMemberOrJoiningMember(member, sharing);
  if (sharing.empty()) {
    if (!peerContext_->HasPeerConnectionsClient()) {
      logger_.Warning("Peer connections client does not exist");
      return;
    }
    peerContext_->GetPeerConnectionsClient()->ClosePeerConnection(member);
  }

  if (!ownerLeft || !VotesForNewOwner(*lobby) || lobby->GetMembers().empty()) return;
  // Every remaining member picks the same candidate from the same list.
  const auto candidate = std::min_element(
      lobby->GetMembers().begin(), lobby->GetMembers().end(), [](const LobbyMember& left, const LobbyMember& right) {
        return left.GetInfo().GetLobbyMemberID() < right.GetInfo().GetLobbyMemberID();
      });
  const common::LobbyMemberID candidateId = candidate->GetInfo().GetLobbyMemberID();
  logger_.Debug("OnMemberLeft: Lobby Owner has left, voting for new owner which is %s", candidateId.ToString().c_str());
  if (!peerContext_->HasPeerConnectionsClient()) {
    logger_.Warning("Peer connections client does not exist; no vote for a new owner");
    return;
  }
  if (!peerContext_->HasMultiplayerServerClient()) {
    logger_.Warning("Multiplayer server lobby client does not exist; no vote for a new owner");
    return;
  }
  peerContext_->GetMultiplayerServerClient()->VoteForNewOwner(lobby, candidateId);
}

void LobbyMembershipManager::OnNewOwnerVotingResult(const common_1_92_2::LobbyID& lobbyId,
                                                    const common::LobbyMemberID& owner) {
  const std::string lobbyText = lobbyId.ToString();
  const std::string ownerText = owner.ToString();
  logger_.Debug("OnNewOwnerVotingResult: lobbyID=%s, newOwnerID=%s", lobbyText.c_str(), ownerText.c_str());
  PeerLobbyContext* lobbyContext = peerContext_->GetLobbyContextCollection()->Get(lobbyId);
  if (!lobbyContext) {
    logger_.Warning("OnNewOwnerVotingResult: lobby %s not found", lobbyText.c_str());
    return;
  }
  const std::shared_ptr<common::Lobby>& lobby = lobbyContext->GetLobby();
  lobby->SetOwner(owner);
  if (!lobbyContext->AreLobbyNotificationsEnabled()) return;
  const auto record = lobby->GetMembers().find(owner);
  if (record == lobby->GetMembers().end()) {
    // The game names owners by user; one the lobby does not list cannot be told.
    logger_.Warning("OnNewOwnerVotingResult: new owner %s is not a member of lobby %s", ownerText.c_str(),
                    lobbyText.c_str());
    return;
  }
  logger_.Info("Calling tavrel listener: OnLobbyOwnerChanged(%s, %s)", lobbyText.c_str(),
               record->GetInfo().ToString().c_str());
  peerContext_->GetFacadeScheduler()->Schedule(
      std::make_shared<facade::LobbyOwnerChangedFacadeEvent>(*lobby, record->GetInfo().GetUserID()));
}

void LobbyMembershipManager::OnLobbyLeftNotification(const common_1_92_2::LobbyID& lobbyId) {
  logger_.Debug("OnLobbyLeftNotification: lobbyID=%s", lobbyId.ToString().c_str());
  auto loggerRoot = CreateLobbyScopedLoggerRoot(peerContext_->GetLoggerRoot(), lobbyId, peerContext_->GetOwnMemberID());
  // Ahead of every lobby operation already queued.
  peerContext_->GetInternalOperationRunner()->AddOperation(
      std::make_shared<LobbyLeaveOperation>(std::move(loggerRoot), peerContext_, lobbyId), true);
}

void LobbyMembershipManager::OnConnectionWithPeerEstablished(const common::LobbyMemberID& member, bool isIncoming,
                                                             bool isDirectConnection) {
  logger_.Debug("[:%s] OnConnectionWithPeerEstablished: isIncoming=%d, memberID=%s, isDirectConnection=%d",
                peerContext_->GetOwnMemberID().ToString().c_str(), isIncoming ? 1 : 0, member.ToString().c_str(),
                isDirectConnection ? 1 : 0);
  const auto type = isDirectConnection ? LobbyMember::CONNECTION_TYPE_DIRECT : LobbyMember::CONNECTION_TYPE_PROXY;
  if (isIncoming) {
    ReportEstablishedIncoming(member, type);
  } else {
    ReportEstablishedOutgoing(member, type);
  }
}

void LobbyMembershipManager::ReportEstablishedOutgoing(const common::LobbyMemberID& member,
                                                       LobbyMember::ConnectionType type) {
  const std::string own = peerContext_->GetOwnMemberID().ToString();
  std::vector<std::shared_ptr<common::Lobby>> lobbies;
  peerContext_->GetLobbiesByMemberOrJoiningMember(member, lobbies);
  // What cannot be done for one lobby does not keep the others from hearing of the connection.
  for (const auto& lobby : lobbies) {
    if (LobbyMember* record = FindMembershipRecord(*lobby, member)) {
      record->SetConnectionState(LobbyMember::CONNECTION_STATE_CONNECTED);
      record->SetConnectionType(type);
    }
    if (IsHostMigrating(*lobby)) SendPropertiesToPeer(lobby, member);
    if (!lobby->IsConnectedWithMultiplayerServer()) {
      logger_.Warning("[:%s] OnConnectionWithPeerEstablished - not connected with multiplayer server: isIncoming=%d",
                      own.c_str(), 0);
      continue;
    }
    logger_.Debug("[:%s] OnConnectionWithPeerEstablished: reporting established connection", own.c_str());
    if (!peerContext_->HasMultiplayerServerClient()) {
      logger_.Warning("Multiplayer server lobby client does not exist");
      continue;
    }
    peerContext_->GetMultiplayerServerClient()->ReportPeerConnectionStateChange(
        common_1_92_2::MultiplayerServerID(lobby->GetMultiplayerServerGUID()), member,
        common_1_92_2::ConnectionStateChange::ESTABLISHED, std::string());
  }
}

void LobbyMembershipManager::ReportEstablishedIncoming(const common::LobbyMemberID& member,
                                                       LobbyMember::ConnectionType type) {
  const std::string own = peerContext_->GetOwnMemberID().ToString();
  LobbyMember placeholder;
  placeholder.SetInfo(common::TavrelLobbyMemberInfo(member, common_1_92_2::UserID::NULL_ID, 0, std::string(),
                                                    common_1_92_2::NetworkAddress()));
  placeholder.SetConnectionState(LobbyMember::CONNECTION_STATE_CONNECTED);
  placeholder.SetConnectionType(type);
  placeholder.SetPropertiesUpToDate(true);
  peerContext_->GetMutableIncomingLobbyMembers().push_back(placeholder);

  logger_.Debug("[:%s] OnConnectionWithPeerEstablished: reporting established connection", own.c_str());
  const std::shared_ptr<TavrelRootPeer> rootPeer = peerContext_->GetTavrelRootPeer();
  if (!rootPeer) {
    logger_.Error("[:%s] OnConnectionWithPeerEstablished: failed to get TavrelRootPeer", own.c_str());
    return;
  }
  if (!peerContext_->HasMultiplayerServerClient()) {
    logger_.Warning("Multiplayer server lobby client does not exist");
    return;
  }
  const std::string publicKey = rootPeer->GetPublicKey(member.ToRaknetGuid());
  // The server that announces the member is not known yet: every connected one hears of it.
  for (const auto& connection : rootPeer->GetMultiplayerServerConnectionManager().GetMultiplayerServerConnections())
    peerContext_->GetMultiplayerServerClient()->ReportPeerConnectionStateChange(
        common_1_92_2::MultiplayerServerID(connection.guid), member, common_1_92_2::ConnectionStateChange::ESTABLISHED,
        publicKey);
}

void LobbyMembershipManager::OnConnectionWithPeerClosed(const common::LobbyMemberID& member, bool connectionLost) {
  const std::string own = peerContext_->GetOwnMemberID().ToString();
  const std::string memberText = member.ToString();
  logger_.Debug("[:%s] OnConnectionWithPeerClosed: connectionLost=%d, memberID=%s", own.c_str(), connectionLost ? 1 : 0,
                memberText.c_str());
  const auto change =
      connectionLost ? common_1_92_2::ConnectionStateChange::LOST : common_1_92_2::ConnectionStateChange::CLOSED;
  common::LobbyMembers& incoming = peerContext_->GetMutableIncomingLobbyMembers();
  std::vector<std::shared_ptr<common::Lobby>> lobbies;
  peerContext_->GetLobbiesByMemberOrJoiningMember(member, lobbies);
  if (lobbies.empty()) {
    // A peer that connected before any lobby announced it is gone: its placeholder must not
    // make a later join look connected.
    const auto placeholder = incoming.find(member);
    if (placeholder != incoming.end()) {
      incoming.erase(placeholder);
    } else {
      logger_.Info(
          "[:%s] OnConnectionWithPeerClosed: a member who left lobby just disconnected; not reporting as there is no "
          "such need; connectionLost=%d, memberID=%s",
          own.c_str(), connectionLost ? 1 : 0, memberText.c_str());
    }
    return;
  }
  for (const auto& lobby : lobbies) {
    const auto placeholder = incoming.find(member);
    if (placeholder != incoming.end()) {
      incoming.erase(placeholder);
    } else if (LobbyMember* record = FindMembershipRecord(*lobby, member)) {
      record->SetConnectionState(LobbyMember::CONNECTION_STATE_NOT_CONNECTED);
    }
    if (!lobby->IsConnectedWithMultiplayerServer()) {
      logger_.Info(
          "[:%s] OnConnectionWithPeerClosed - not connected with multiplayer server: connectionLost=%d, "
          "memberID=%s",
          own.c_str(), connectionLost ? 1 : 0, memberText.c_str());
      continue;
    }
    if (!peerContext_->HasMultiplayerServerClient()) {
      logger_.Warning("Multiplayer server lobby client does not exist");
      continue;
    }
    peerContext_->GetMultiplayerServerClient()->ReportPeerConnectionStateChange(
        common_1_92_2::MultiplayerServerID(lobby->GetMultiplayerServerGUID()), member, change, std::string());
  }
}

void LobbyMembershipManager::OnConnectionWithPeerFailed(const common::LobbyMemberID& member,
                                                        const std::string& reason) {
  logger_.Warning("[:%s] OnConnectionWithPeerFailed: reason=%s, memberID=%s",
                  peerContext_->GetOwnMemberID().ToString().c_str(), reason.c_str(), member.ToString().c_str());
  std::vector<std::shared_ptr<common::Lobby>> lobbies;
  peerContext_->GetLobbiesByMemberOrJoiningMember(member, lobbies);
  for (const auto& lobby : lobbies) {
    if (LobbyMember* record = FindMembershipRecord(*lobby, member))
      record->SetConnectionState(LobbyMember::CONNECTION_STATE_FAILED);
  }
}

}  // namespace tavrel::peer
