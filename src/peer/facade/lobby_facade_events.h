#pragma once
// Facade events that peer-to-peer results lead to: packets waiting in the facade context's
// packet store, lobby messages, lobby and member data changes, members entering and leaving,
// a new owner, the game leaving a lobby, NAT type detection results and the latest ping of
// each user. Each carries what the game's listeners will be told.
//
//   peerContext->GetFacadeScheduler()->Schedule(std::make_shared<NatTypeDetectionSuccessFacadeEvent>(3));

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "peer/facade/facade_context.h"
#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/lobby.h"

namespace tavrel::peer::facade {

using UserPings = std::map<common_1_92_2::UserID, std::uint32_t>;

// Packets arrived since the last such event ran; the next packet queues a new one.
class NetworkPacketsReceivedFacadeEvent : public FacadeEvent {
public:
  const char* GetName() const override { return "NetworkPacketsReceivedFacadeEvent"; }
  void Run(FacadeContext& context) override { context.SetNetworkPacketsEventScheduled(false); }
};

class LobbyMessagesReceivedFacadeEvent : public FacadeEvent {
public:
  using Messages = std::vector<std::shared_ptr<const LobbyMessage>>;
  explicit LobbyMessagesReceivedFacadeEvent(Messages messages) : messages_(std::move(messages)) {}
  const char* GetName() const override { return "LobbyMessagesReceivedFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const Messages& GetMessages() const { return messages_; }

private:
  Messages messages_;
};

class NatTypeDetectionSuccessFacadeEvent : public FacadeEvent {
public:
  explicit NatTypeDetectionSuccessFacadeEvent(std::uint32_t natType) : natType_(natType) {}
  const char* GetName() const override { return "NatTypeDetectionSuccessFacadeEvent"; }
  void Run(FacadeContext&) override {}
  std::uint32_t GetNatType() const { return natType_; }

private:
  std::uint32_t natType_;
};

class NatTypeDetectionFailureFacadeEvent : public FacadeEvent {
public:
  const char* GetName() const override { return "NatTypeDetectionFailureFacadeEvent"; }
  void Run(FacadeContext&) override {}
};

// The game's pings map is replaced by this one.
class UpdatePingsFacadeEvent : public FacadeEvent {
public:
  explicit UpdatePingsFacadeEvent(std::shared_ptr<const UserPings> pings) : pings_(std::move(pings)) {}
  const char* GetName() const override { return "UpdatePingsFacadeEvent"; }
  void Run(FacadeContext& context) override { context.SetUserPings(*pings_); }
  const UserPings& GetPings() const { return *pings_; }

private:
  std::shared_ptr<const UserPings> pings_;
};

// Lobby data (null user) or a member's data changed; `notification` tells a change apart from
// the answer to the game's own data request.
class LobbyDataUpdatedFacadeEvent : public FacadeEvent {
public:
  LobbyDataUpdatedFacadeEvent(const common::Lobby& lobby, const common_1_92_2::UserID& user, bool notification)
      : lobby_(lobby), user_(user), notification_(notification) {}
  const char* GetName() const override { return "LobbyDataUpdatedFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const common::Lobby& GetLobby() const { return lobby_; }
  const common_1_92_2::UserID& GetUserID() const { return user_; }
  bool IsNotification() const { return notification_; }

private:
  common::Lobby lobby_;
  common_1_92_2::UserID user_;
  bool notification_;
};

// What happened to a lobby member, as the game's lobby member state listeners hear it.
enum class LobbyMemberStateChange : std::uint32_t { ENTERED = 1, LEFT = 2 };

class LobbyMemberStateChangedFacadeEvent : public FacadeEvent {
public:
  LobbyMemberStateChangedFacadeEvent(const common::Lobby& lobby, const common_1_92_2::UserID& user,
                                     LobbyMemberStateChange change)
      : lobby_(lobby), user_(user), change_(change) {}
  const char* GetName() const override { return "LobbyMemberStateChangedFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const common::Lobby& GetLobby() const { return lobby_; }
  const common_1_92_2::UserID& GetUserID() const { return user_; }
  LobbyMemberStateChange GetChange() const { return change_; }

private:
  common::Lobby lobby_;
  common_1_92_2::UserID user_;
  LobbyMemberStateChange change_;
};

class LobbyOwnerChangedFacadeEvent : public FacadeEvent {
public:
  LobbyOwnerChangedFacadeEvent(const common::Lobby& lobby, const common_1_92_2::UserID& owner)
      : lobby_(lobby), owner_(owner) {}
  const char* GetName() const override { return "LobbyOwnerChangedFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const common::Lobby& GetLobby() const { return lobby_; }
  const common_1_92_2::UserID& GetOwnerID() const { return owner_; }

private:
  common::Lobby lobby_;
  common_1_92_2::UserID owner_;
};

// The game left the lobby, on its own request or because the lobby let it go.
class LeaveLobbyFacadeEvent : public FacadeEvent {
public:
  explicit LeaveLobbyFacadeEvent(const common_1_92_2::LobbyID& lobbyId) : lobbyId_(lobbyId) {}
  const char* GetName() const override { return "LeaveLobbyFacadeEvent"; }
  void Run(FacadeContext&) override {}
  const common_1_92_2::LobbyID& GetLobbyID() const { return lobbyId_; }

private:
  common_1_92_2::LobbyID lobbyId_;
};

}  // namespace tavrel::peer::facade
