#pragma once
// The peer's state on its internal thread: every network client (backend web services, the
// connection and session to the communication service, the broker managers, custom
// networking), the sign-in state, the signed-in user's data and friends, the lobby contexts and
// the peer-to-peer client pointers. It wires clients together and implements none of them;
// absent clients are empty references that callers test before use.
//
//   auto context = std::make_shared<PeerContext>(clientId, clientSecret, application);
//   context->Initialize(loggerRoot, configuration->GetHttpClientConfiguration(),
//                       configuration->GetApplicationInfo(), std::make_shared<zarn::Random>());
//   context->SetFacadeScheduler(facade->GetFacadeScheduler());
//   context->SetFacadeContext(facade);
//   std::shared_ptr<common::Lobby> lobby = context->GetLobbyByMember(member);   // lowest lobby id first
//   context->Reset();   // signed out; the clients bound to the sign-in are released
//
// Used from the internal thread only; nothing locks.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "peer/chat_ids.h"
#include "peer/internal/auth_state.h"
#include "peer/lobby_peer/tavrel_lobby_peer.h"
#include "peer/tavrel_common/common_context.h"
#include "peer/tavrel_common/lobby.h"
#include "peer/zarn_utils/simple_id.h"

namespace zarn {
class IZarnPbConnection;
}

namespace zarn_1_92_2 {
class IImageClient;
class IUserAuthenticatedClient;
}  // namespace zarn_1_92_2

namespace tavrel::common_1_92_2 {
class IGameplay;
class ISharedFilesHttpClient;
class IStorageClient;
class IEndpointProvider;
class IUserIdentityProvider;
class SessionBrokerClient;
}  // namespace tavrel::common_1_92_2

namespace tavrel::peer {

namespace facade {
class FacadeContext;
class FacadeScheduler;
}  // namespace facade

class CommunicationServiceBrokerManager;
class CommunicationServiceZarnPbSession;
class IChatServiceClient;
class ICustomNetworkingClient;
class IDirectBrokerManager;
class IExtraAuthenticationClient;
class IOverlayClient;
class IPeerMultiplayerServiceClient;
class IRichPresenceServiceClient;
class IUserInfoClient;
class IUsersServiceClient;
class InternalOperationRunner;
class InternalScheduler;
class PeerLobbyContextCollection;
class TavrelPeerApplication;
class TavrelRootPeer;

class PeerContext : public common_1_92_2::CommonContext {
public:
  using LobbyMemberProperties =
      std::map<common_1_92_2::LobbyID, std::map<common::LobbyMemberID, common_1_92_2::Properties>>;

  PeerContext(const std::string& clientId, const std::string& clientSecret, TavrelPeerApplication* application);
  ~PeerContext() override;
  PeerContext(const PeerContext&) = delete;
  PeerContext& operator=(const PeerContext&) = delete;

  // The base's HTTP clients, then the internal scheduler, the lobby contexts and the runner.
  void Initialize(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                  const zarn_1_92_2::HttpClientConfiguration& httpClientConfiguration,
                  std::shared_ptr<zarn_1_92_2::ApplicationInfo> applicationInfo,
                  std::shared_ptr<zarn::Random> random) override;
  // Signed out: lobby contexts deleted, the clients bound to the sign-in released.
  void Reset();

  // 0 without an auth client.
  zarn_1_92_2::SessionID GetSessionID() const;

  std::shared_ptr<common::Lobby> GetLobbyByID(const common_1_92_2::LobbyID& lobbyId) const;
  std::shared_ptr<common::Lobby> GetLobbyByMember(const common::LobbyMemberID& member) const;
  std::shared_ptr<common::Lobby> GetLobbyByMemberOrJoiningMember(const common::LobbyMemberID& member) const;
  // Appends, in lobby-id order.
  void GetLobbiesByMemberOrJoiningMember(const common::LobbyMemberID& member,
                                         std::vector<std::shared_ptr<common::Lobby>>& lobbies) const;
  // The default member id when no lobby has the user.
  common::LobbyMemberID GetLobbyMemberOrJoiningMemberIDByUser(const common_1_92_2::UserID& user) const;

  bool IsChatRoomInfoRetrieved(const ChatRoomID& room) const;
  void SetChatRoomInfoRetrieved(const ChatRoomID& room);
  ChatMessageID GetLastReceivedChatMessageID(const ChatRoomID& room) const;
  // Only for a room whose information was retrieved; others are left alone.
  void SetLastReceivedChatMessageID(const ChatRoomID& room, const ChatMessageID& message);

  TavrelPeerApplication* GetApplication() const { return application_; }
  InternalScheduler* GetInternalScheduler() const { return internalScheduler_.get(); }
  void SetInternalScheduler(std::unique_ptr<InternalScheduler> scheduler);
  facade::FacadeScheduler* GetFacadeScheduler() const { return facadeScheduler_; }
  void SetFacadeScheduler(facade::FacadeScheduler* scheduler) { facadeScheduler_ = scheduler; }
  const std::shared_ptr<facade::FacadeContext>& GetFacadeContext() const { return facadeContext_; }
  void SetFacadeContext(std::shared_ptr<facade::FacadeContext> context) { facadeContext_ = std::move(context); }

  // Makes the lobby peers of the lobby contexts; one that cannot start every lobby peer unless set.
  ITavrelLobbyPeerFactory* GetLobbyPeerFactory() const { return lobbyPeerFactory_.get(); }
  void SetLobbyPeerFactory(std::shared_ptr<ITavrelLobbyPeerFactory> factory) { lobbyPeerFactory_ = std::move(factory); }

  const std::shared_ptr<zarn_1_92_2::IUserAuthenticatedClient>& GetAuthClient() const { return authClient_; }
  void SetAuthClient(std::shared_ptr<zarn_1_92_2::IUserAuthenticatedClient> client) { authClient_ = std::move(client); }
  const std::shared_ptr<IExtraAuthenticationClient>& GetExtraAuthenticationClient() const {
    return extraAuthenticationClient_;
  }
  void SetExtraAuthenticationClient(std::shared_ptr<IExtraAuthenticationClient> client) {
    extraAuthenticationClient_ = std::move(client);
  }
  const std::shared_ptr<common_1_92_2::IUserIdentityProvider>& GetUserIdentityProvider() const {
    return userIdentityProvider_;
  }
  void SetUserIdentityProvider(std::shared_ptr<common_1_92_2::IUserIdentityProvider> provider) {
    userIdentityProvider_ = std::move(provider);
  }
  const std::shared_ptr<IPeerMultiplayerServiceClient>& GetMultiplayerServiceClient() const {
    return multiplayerServiceClient_;
  }
  void SetMultiplayerServiceClient(std::shared_ptr<IPeerMultiplayerServiceClient> client) {
    multiplayerServiceClient_ = std::move(client);
  }
  const std::shared_ptr<IUsersServiceClient>& GetUsersServiceClient() const { return usersServiceClient_; }
  void SetUsersServiceClient(std::shared_ptr<IUsersServiceClient> client) { usersServiceClient_ = std::move(client); }
  const std::shared_ptr<IUserInfoClient>& GetUserInfoClient() const { return userInfoClient_; }
  void SetUserInfoClient(std::shared_ptr<IUserInfoClient> client) { userInfoClient_ = std::move(client); }
  const std::shared_ptr<zarn_1_92_2::IImageClient>& GetImageHttpClient() const { return imageClient_; }
  void SetImageHttpClient(std::shared_ptr<zarn_1_92_2::IImageClient> client) { imageClient_ = std::move(client); }
  const std::shared_ptr<common_1_92_2::IGameplay>& GetGameplay() const { return gameplay_; }
  void SetGameplay(std::shared_ptr<common_1_92_2::IGameplay> gameplay) { gameplay_ = std::move(gameplay); }
  const std::shared_ptr<CommunicationServiceZarnPbSession>& GetCommunicationServiceZarnPbSession() const {
    return communicationServiceSession_;
  }
  void SetCommunicationServiceZarnPbSession(std::shared_ptr<CommunicationServiceZarnPbSession> session) {
    communicationServiceSession_ = std::move(session);
  }
  const std::shared_ptr<zarn::IZarnPbConnection>& GetCommunicationServiceZarnPbConnection() const {
    return communicationServiceConnection_;
  }
  void SetCommunicationServiceZarnPbConnection(std::shared_ptr<zarn::IZarnPbConnection> connection) {
    communicationServiceConnection_ = std::move(connection);
  }
  const std::shared_ptr<IOverlayClient>& GetOverlayClient() const { return overlayClient_; }
  void SetOverlayClient(std::shared_ptr<IOverlayClient> client) { overlayClient_ = std::move(client); }
  const std::shared_ptr<common_1_92_2::IStorageClient>& GetStorageClient() const { return storageClient_; }
  void SetStorageClient(std::shared_ptr<common_1_92_2::IStorageClient> client) { storageClient_ = std::move(client); }
  const std::shared_ptr<common_1_92_2::ISharedFilesHttpClient>& GetSharedFilesClient() const {
    return sharedFilesClient_;
  }
  void SetSharedFilesClient(std::shared_ptr<common_1_92_2::ISharedFilesHttpClient> client) {
    sharedFilesClient_ = std::move(client);
  }

  bool HasNetworkingClient() const { return networkingClient_ != nullptr; }
  INetworkingClient* GetNetworkingClient() const { return networkingClient_; }
  void SetNetworkingClient(INetworkingClient* client) { networkingClient_ = client; }
  void ResetNetworkingClient() { networkingClient_ = nullptr; }
  bool HasMessagingClient() const { return messagingClient_ != nullptr; }
  IMessagingClient* GetMessagingClient() const { return messagingClient_; }
  void SetMessagingClient(IMessagingClient* client) { messagingClient_ = client; }
  void ResetMessagingClient() { messagingClient_ = nullptr; }
  bool HasMultiplayerServerClient() const { return multiplayerServerClient_ != nullptr; }
  IMultiplayerServerLobbyClient* GetMultiplayerServerClient() const { return multiplayerServerClient_; }
  void SetMultiplayerServerClient(IMultiplayerServerLobbyClient* client) { multiplayerServerClient_ = client; }
  void ResetMultiplayerServerClient() { multiplayerServerClient_ = nullptr; }
  bool HasLobbyMembersClient() const { return lobbyMembersClient_ != nullptr; }
  ILobbyMembersClient* GetLobbyMembersClient() const { return lobbyMembersClient_; }
  void SetLobbyMembersClient(ILobbyMembersClient* client) { lobbyMembersClient_ = client; }
  void ResetLobbyMembersClient() { lobbyMembersClient_ = nullptr; }
  bool HasPeerConnectionsClient() const { return peerConnectionsClient_ != nullptr; }
  IPeerConnectionsClient* GetPeerConnectionsClient() const { return peerConnectionsClient_; }
  void SetPeerConnectionsClient(IPeerConnectionsClient* client) { peerConnectionsClient_ = client; }
  void ResetPeerConnectionsClient() { peerConnectionsClient_ = nullptr; }

  // Empty once the root peer is gone.
  std::shared_ptr<TavrelRootPeer> GetTavrelRootPeer() const { return rootPeer_.lock(); }
  void SetTavrelRootPeer(const std::shared_ptr<TavrelRootPeer>& rootPeer) { rootPeer_ = rootPeer; }

  const std::shared_ptr<PeerLobbyContextCollection>& GetLobbyContextCollection() const { return lobbyContexts_; }
  void SetPeerLobbyContextCollection(std::shared_ptr<PeerLobbyContextCollection> collection) {
    lobbyContexts_ = std::move(collection);
  }
  const std::shared_ptr<InternalOperationRunner>& GetInternalOperationRunner() const { return operationRunner_; }
  void SetInternalOperationRunner(std::shared_ptr<InternalOperationRunner> runner) {
    operationRunner_ = std::move(runner);
  }

  const common::LobbyMemberID& GetOwnMemberID() const { return ownMemberId_; }
  void SetOwnMemberID(const common::LobbyMemberID& member) { ownMemberId_ = member; }
  void ResetOwnMemberID() { ownMemberId_ = common::LobbyMemberID(); }

  const std::shared_ptr<IRichPresenceServiceClient>& GetRichPresenceServiceClient() const {
    return richPresenceServiceClient_;
  }
  void SetRichPresenceServiceClient(std::shared_ptr<IRichPresenceServiceClient> client) {
    richPresenceServiceClient_ = std::move(client);
  }
  const std::shared_ptr<IChatServiceClient>& GetChatServiceClient() const { return chatServiceClient_; }
  void SetChatServiceClient(std::shared_ptr<IChatServiceClient> client) { chatServiceClient_ = std::move(client); }
  const std::shared_ptr<IDirectBrokerManager>& GetDirectBrokerManager() const { return directBrokerManager_; }
  void SetDirectBrokerManager(std::shared_ptr<IDirectBrokerManager> manager) {
    directBrokerManager_ = std::move(manager);
  }
  const std::shared_ptr<CommunicationServiceBrokerManager>& GetCommunicationServiceBrokerManager() const {
    return communicationServiceBrokerManager_;
  }
  // Keeps the endpoints and builds the backend web-service clients, each anew: the
  // authenticated HTTP client first (also the user identity provider, the auth client and the
  // base's HTTP client), then every client that sends through it, and custom networking.
  void Configure(std::shared_ptr<common_1_92_2::IEndpointProvider> endpointProvider) override;
  // The connection ("CommunicationService", opened by its first request) and session to the
  // communication service, with the gameplay, overlay and storage clients on them; nothing when
  // the connection exists. The connection is used only when its far end is a local program of
  // this user: the client secret goes nowhere else.
  void InitalizeCommunicationServiceConnection(const std::shared_ptr<common_1_92_2::IEndpointProvider>& endpoints);
  // The direct broker manager over a self-connecting broker client, once, while the configuration
  // enables the broker.
  void InitializeDirectBrokerManager();
  // A new relayed broker manager over a new session broker client on the communication-service
  // session, subscribing its topics; the one before it lets go of the session first.
  void InitializeCommunicationServiceBrokerManager();

  common::LobbyMembers& GetMutableIncomingLobbyMembers() { return incomingLobbyMembers_; }
  LobbyMemberProperties& GetMutableIncomingLobbyMemberProperties() { return incomingLobbyMemberProperties_; }

  AuthState& GetAuthState() { return authState_; }
  const AuthState& GetAuthState() const { return authState_; }

  bool HasNatType() const { return natType_.has_value(); }
  // 5 ("unknown") while none is stored.
  std::uint32_t GetNatType() const { return natType_.value_or(5); }
  void SetNatType(std::uint32_t natType) { natType_ = natType; }

  const common_1_92_2::Properties& GetUserData() const { return userData_; }
  common_1_92_2::Properties& GetMutableUserData() { return userData_; }
  void SetUserData(const common_1_92_2::Properties& data) { userData_ = data; }

  const std::set<common_1_92_2::UserID>& GetFriendIDSet() const { return friendIds_; }
  void SetFriendIDSet(const std::set<common_1_92_2::UserID>& friends) { friendIds_ = friends; }

  bool HasPreferredConnectivityMode() const { return preferredConnectivityMode_.has_value(); }
  common_1_92_2::ConnectivityMode GetPreferredConnectivityMode() const { return *preferredConnectivityMode_; }
  void SetPreferredConnectivityMode(common_1_92_2::ConnectivityMode mode) { preferredConnectivityMode_ = mode; }

  const std::shared_ptr<ICustomNetworkingClient>& GetCustomNetworkingClient() const { return customNetworkingClient_; }
  void SetCustomNetworkingClient(std::shared_ptr<ICustomNetworkingClient> client) {
    customNetworkingClient_ = std::move(client);
  }

  std::uint32_t GetDefaultAvatarCriteria() const { return defaultAvatarCriteria_; }
  void SetDefaultAvatarCriteria(std::uint32_t criteria) { defaultAvatarCriteria_ = criteria; }
  bool GetRequireOnline() const { return requireOnline_; }
  void SetRequireOnline(bool requireOnline) { requireOnline_ = requireOnline; }

private:
  void ReleaseCommunicationServiceBrokerManager();
  // The lobby of the first context, by lobby id, for which `matches` holds.
  template <typename Matches>
  std::shared_ptr<common::Lobby> FindLobby(const Matches& matches) const;

  TavrelPeerApplication* application_;
  std::unique_ptr<InternalScheduler> internalScheduler_;
  facade::FacadeScheduler* facadeScheduler_ = nullptr;
  std::shared_ptr<facade::FacadeContext> facadeContext_;
  std::shared_ptr<zarn_1_92_2::IUserAuthenticatedClient> authClient_;
  std::shared_ptr<IExtraAuthenticationClient> extraAuthenticationClient_;
  std::shared_ptr<common_1_92_2::IUserIdentityProvider> userIdentityProvider_;
  std::shared_ptr<IPeerMultiplayerServiceClient> multiplayerServiceClient_;
  std::shared_ptr<IUsersServiceClient> usersServiceClient_;
  std::shared_ptr<IUserInfoClient> userInfoClient_;
  std::shared_ptr<zarn_1_92_2::IImageClient> imageClient_;
  std::shared_ptr<common_1_92_2::IGameplay> gameplay_;
  std::shared_ptr<common_1_92_2::SessionBrokerClient> sessionBrokerClient_;
  std::shared_ptr<CommunicationServiceBrokerManager> communicationServiceBrokerManager_;
  std::shared_ptr<CommunicationServiceZarnPbSession> communicationServiceSession_;
  std::shared_ptr<zarn::IZarnPbConnection> communicationServiceConnection_;
  std::shared_ptr<IOverlayClient> overlayClient_;
  std::shared_ptr<common_1_92_2::IStorageClient> storageClient_;
  std::shared_ptr<common_1_92_2::ISharedFilesHttpClient> sharedFilesClient_;
  INetworkingClient* networkingClient_ = nullptr;
  IMessagingClient* messagingClient_ = nullptr;
  IMultiplayerServerLobbyClient* multiplayerServerClient_ = nullptr;
  ILobbyMembersClient* lobbyMembersClient_ = nullptr;
  IPeerConnectionsClient* peerConnectionsClient_ = nullptr;
  std::weak_ptr<TavrelRootPeer> rootPeer_;
  std::shared_ptr<ITavrelLobbyPeerFactory> lobbyPeerFactory_;
  std::shared_ptr<PeerLobbyContextCollection> lobbyContexts_;
  std::shared_ptr<InternalOperationRunner> operationRunner_;
  common::LobbyMemberID ownMemberId_;
  std::shared_ptr<IRichPresenceServiceClient> richPresenceServiceClient_;
  std::shared_ptr<IChatServiceClient> chatServiceClient_;
  std::shared_ptr<IDirectBrokerManager> directBrokerManager_;
  common::LobbyMembers incomingLobbyMembers_;
  LobbyMemberProperties incomingLobbyMemberProperties_;
  AuthState authState_;
  std::optional<std::uint32_t> natType_;
  common_1_92_2::Properties userData_;
  std::set<common_1_92_2::UserID> friendIds_;
  std::optional<common_1_92_2::ConnectivityMode> preferredConnectivityMode_;
  std::shared_ptr<ICustomNetworkingClient> customNetworkingClient_;
  std::map<ChatRoomID, ChatMessageID> chatRooms_;
  std::uint32_t defaultAvatarCriteria_ = 0;
  bool requireOnline_ = true;
};

}  // namespace tavrel::peer
