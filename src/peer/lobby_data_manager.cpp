#include "peer/lobby_data_manager.h"

#include "peer/facade/facade_context.h"
#include "peer/facade/lobby_facade_events.h"
#include "peer/peer_context.h"
#include "peer/peer_lobby_context.h"

namespace tavrel::peer {

LobbyDataManager::LobbyDataManager(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot, PeerContext* peerContext)
    : InternalSelfRegisteringListener<ILobbyMembersClientListener>(peerContext),
      logger_("LobbyDataManager", std::move(loggerRoot)),
      peerContext_(peerContext) {}

void LobbyDataManager::OnLobbyPropertiesChanged(const common_1_92_2::LobbyID& lobbyId,
                                                const common_1_92_2::Properties& properties,
                                                const common::Lobby::MetaData& metaData) {
  const std::string lobbyText = lobbyId.ToString();
  PeerLobbyContext* lobbyContext = peerContext_->GetLobbyContextCollection()->Get(lobbyId);
  if (!lobbyContext) {
    logger_.Warning("Received lobby properties changed: lobbyID=%s; lobby not found", lobbyText.c_str());
    return;
  }
  logger_.Info("Received lobby properties changed: lobbyID=%s", lobbyText.c_str());
  common::Lobby& lobby = *lobbyContext->GetLobby();
  lobby.SetProperties(properties);
  // The topology is settled when the lobby is made; the metadata does not change it.
  const auto topology = lobby.GetMetaData().topologyType;
  lobby.SetMetaData(metaData);
  lobby.GetMetaData().topologyType = topology;
  lobby.SetPropertiesUpToDate(true);
  if (lobbyContext->AreLobbyNotificationsEnabled())
    peerContext_->GetFacadeScheduler()->Schedule(
        std::make_shared<facade::LobbyDataUpdatedFacadeEvent>(lobby, common_1_92_2::UserID::NULL_ID, true));
}

void LobbyDataManager::OnLobbyMemberPropertiesChanged(const common_1_92_2::LobbyID& lobbyId,
                                                      const common::LobbyMemberID& member,
                                                      const common_1_92_2::Properties& properties) {
  const std::string lobbyText = lobbyId.ToString();
  const std::string memberText = member.ToString();
  PeerLobbyContext* lobbyContext = peerContext_->GetLobbyContextCollection()->Get(lobbyId);
  if (!lobbyContext) {
    logger_.Warning("Received lobby member properties changed: lobbyID=%s, memberID=%s; lobby not found",
                    lobbyText.c_str(), memberText.c_str());
    return;
  }
  common::Lobby& lobby = *lobbyContext->GetLobby();
  auto found = lobby.GetMembers().find(member);
  if (found == lobby.GetMembers().end()) {
    found = lobby.GetJoiningMembers().find(member);
    if (found == lobby.GetJoiningMembers().end()) {
      logger_.Warning(
          "Received lobby member properties changed: lobbyID=%s, memberID=%s; member not found in any collection",
          lobbyText.c_str(), memberText.c_str());
      return;
    }
  }
  found->SetPropertiesUpToDate(true);
  if (properties.IsEmpty() && found->GetProperties().IsEmpty()) {
    logger_.Info(
        "Received lobby member properties changed: lobbyID=%s, memberID=%s; not notifying since they were and still "
        "are empty",
        lobbyText.c_str(), memberText.c_str());
    return;
  }
  found->SetProperties(properties);
  logger_.Info("Received lobby member properties changed: lobbyID=%s, memberID=%s", lobbyText.c_str(),
               memberText.c_str());
  if (lobbyContext->AreLobbyNotificationsEnabled())
    peerContext_->GetFacadeScheduler()->Schedule(
        std::make_shared<facade::LobbyDataUpdatedFacadeEvent>(lobby, found->GetInfo().GetUserID(), true));
}

}  // namespace tavrel::peer
