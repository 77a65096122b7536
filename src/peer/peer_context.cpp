#include "peer/peer_context.h"

#include "communication_service/zarn_utils/network/tcp_peer_owner.h"
#include "peer/clients/chat_service/chat_service_http_client.h"
#include "peer/clients/custom_networking/custom_networking_client.h"
#include "peer/clients/extra_authentication/extra_authentication_http_client.h"
#include "peer/clients/peer_multiplayer_service/peer_multiplayer_service_http_client.h"
#include "peer/clients/rich_presence_service/rich_presence_service_http_client.h"
#include "peer/clients/user_info/user_info_client.h"
#include "peer/clients/users_service/users_service_clients.h"
#include "peer/communication_service_broker_manager.h"
#include "peer/communication_service_session.h"
#include "peer/gameplay_client.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/overlay_client.h"
#include "peer/peer_lobby_context.h"
#include "peer/storage_client.h"
#include "peer/tavrel_common/clients/auth/tavrel_authenticated_http_client.h"
#include "peer/tavrel_common/clients/storage/shared_files_http_client.h"
#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/application_info/application_info.h"
#include "peer/zarn_utils/images/image_http_client.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/network/authenticated_web_socket_manager.h"
#include "peer/zarn_utils/network/self_managing_zarn_pb_connection.h"
#include "peer/zarn_utils/network/tcp_socket.h"
#include "peer/zarn_utils/network/web_socket.h"

namespace tavrel::peer {

namespace {

// An idle custom connection is kept alive with an empty pong after this long.
constexpr std::uint64_t CUSTOM_NETWORKING_HEARTBEAT_MICROSECONDS = 30ULL * 1000 * 1000;

}  // namespace

PeerContext::PeerContext(const std::string& clientId, const std::string& clientSecret,
                         TavrelPeerApplication* application)
    : CommonContext(clientId, clientSecret, application->GetDataProcessorManager(), std::nullopt),
      application_(application),
      lobbyPeerFactory_(std::make_shared<UnavailableLobbyPeerFactory>()) {}

PeerContext::~PeerContext() { internalScheduler_.reset(); }

void PeerContext::Initialize(std::shared_ptr<zarn_1_92_2::ILoggerRoot> loggerRoot,
                             const zarn_1_92_2::HttpClientConfiguration& httpClientConfiguration,
                             std::shared_ptr<zarn_1_92_2::ApplicationInfo> applicationInfo,
                             std::shared_ptr<zarn::Random> random) {
  CommonContext::Initialize(loggerRoot, httpClientConfiguration, std::move(applicationInfo), std::move(random));
  internalScheduler_ = std::make_unique<InternalScheduler>(loggerRoot, this);
  lobbyContexts_ = std::make_shared<PeerLobbyContextCollection>(loggerRoot, this);
  operationRunner_ = std::make_shared<InternalOperationRunner>(application_->GetDataProcessorManager());
}

void PeerContext::SetInternalScheduler(std::unique_ptr<InternalScheduler> scheduler) {
  internalScheduler_ = std::move(scheduler);
}

void PeerContext::Reset() {
  authState_.Set(AuthState::SIGNED_OUT);
  if (lobbyContexts_) lobbyContexts_->DeleteAll();
  customNetworkingClient_.reset();
  directBrokerManager_.reset();
  ReleaseCommunicationServiceBrokerManager();
  chatServiceClient_.reset();
  richPresenceServiceClient_.reset();
  sharedFilesClient_.reset();
  storageClient_.reset();
  overlayClient_.reset();
  gameplay_.reset();
  communicationServiceSession_.reset();
  communicationServiceConnection_.reset();
  userInfoClient_.reset();
  imageClient_.reset();
  usersServiceClient_.reset();
  multiplayerServiceClient_.reset();
  extraAuthenticationClient_.reset();
  ClearHttpClient();
  userIdentityProvider_.reset();
  authClient_.reset();
}

void PeerContext::ReleaseCommunicationServiceBrokerManager() {
  if (sessionBrokerClient_) sessionBrokerClient_->Detach();
  sessionBrokerClient_.reset();
  communicationServiceBrokerManager_.reset();
}

void PeerContext::Configure(std::shared_ptr<common_1_92_2::IEndpointProvider> endpointProvider) {
  CommonContext::Configure(std::move(endpointProvider));
  const std::shared_ptr<common_1_92_2::IEndpointProvider> endpoints = GetEndpointProvider();
  const auto& root = GetLoggerRoot();
  const auto& registry = application_->GetListenerRegistry();
  zarn_1_92_2::Scheduler* scheduler = application_->GetScheduler();
  auto* dataProcessors = application_->GetDataProcessorManager();
  const auto& random = application_->GetRandom();

  auto authenticated = common_1_92_2::TavrelAuthenticatedHttpClient::Create(
      root, dataProcessors, GetClientID(), GetClientSecret(), GetRawHttpClient(), endpoints->GetAuthEndpoint(),
      registry, scheduler, random);
  userIdentityProvider_ = authenticated;
  authClient_ = authenticated;
  SetHttpClient(authenticated);
  const std::shared_ptr<zarn_1_92_2::IHttpClient> http = authenticated;

  extraAuthenticationClient_ =
      std::make_shared<ExtraAuthenticationHttpClient>(root, http, endpoints->GetAuthEndpoint(), registry);
  multiplayerServiceClient_ = std::make_shared<PeerMultiplayerServiceHttpClient>(
      root, GetClientID(), http, endpoints->GetMuliplayerWebApiEndpoint(), registry);
  // Only the cache client hears the users HTTP client's results.
  auto usersHttpClient = std::make_shared<UsersServiceHttpClient>(
      root, http, endpoints->GetUsersWebApiEndpoint(), std::make_shared<zarn_1_92_2::GenericListenerRegistry>(root),
      userIdentityProvider_, GetClientID());
  usersServiceClient_ =
      std::make_shared<UsersServiceCacheClient>(root, registry, scheduler, std::move(usersHttpClient));
  imageClient_ = std::make_shared<zarn_1_92_2::ImageHttpClient>(root, http, registry);
  userInfoClient_ = std::make_shared<UserInfoClient>(root, registry, usersServiceClient_, imageClient_);
  sharedFilesClient_ = std::make_shared<common_1_92_2::SharedFilesHttpClient>(
      root, http, endpoints->GetFileSharingEndpoint(), registry, GetClientID());
  richPresenceServiceClient_ = std::make_shared<RichPresenceServiceHttpClient>(
      root, http, endpoints->GetRichPresenceWebApiEndpoint(), registry, userIdentityProvider_, GetClientID());
  chatServiceClient_ = std::make_shared<ChatServiceHttpClient>(root, http, endpoints->GetChatWebApiEndpoint(),
                                                               userIdentityProvider_, registry);

  const auto configuration = application_->GetConfiguration();
  auto sockets =
      std::make_shared<zarn_1_92_2::TcpSocketManager>("TcpSocketWebSocketManager", root, dataProcessors, scheduler);
  auto webSockets = std::make_shared<zarn_1_92_2::WebSocketManager>(
      "CustomNetworkingWebSocketManager", root, std::move(sockets), scheduler, *configuration->GetApplicationInfo(),
      zarn_1_92_2::TimeInterval(CUSTOM_NETWORKING_HEARTBEAT_MICROSECONDS));
  customNetworkingClient_ = std::make_shared<CustomNetworkingClient>(
      this, zarn_1_92_2::AuthenticatedWebSocketManager::Create(root, std::move(webSockets), scheduler, authenticated));
}

void PeerContext::InitalizeCommunicationServiceConnection(
    const std::shared_ptr<common_1_92_2::IEndpointProvider>& endpoints) {
  if (communicationServiceConnection_) return;
  auto connector = std::make_shared<zarn_1_92_2::TcpSocketConnector>(
      "CommunicationService", GetLoggerRoot(), application_->GetDataProcessorManager(), application_->GetScheduler(),
      endpoints->GetCommunicationServiceEndpoint());
  connector->SetPeerFilter(zarn::IsTcpPeerOfThisUser);
  auto connection = zarn_1_92_2::SelfManagingZarnPbConnection::Create(
      "CommunicationService", GetLoggerRoot(), application_->GetScheduler(), connector,
      zarn_1_92_2::SelfManagingZarnPbConnection::CONNECT_ON_DEMAND, nullptr, nullptr);
  auto session = std::make_shared<CommunicationServiceZarnPbSession>(GetLoggerRoot(), connection, this);
  connection->Initialize(session->CreateMessageListener());
  communicationServiceConnection_ = connection;
  communicationServiceSession_ = session;
  const auto& registry = application_->GetListenerRegistry();
  gameplay_ = std::make_shared<GameplayZarnPbClient>(GetLoggerRoot(), connection, registry);
  overlayClient_ = std::make_shared<OverlayClient>(GetLoggerRoot(), connection);
  storageClient_ = std::make_shared<StorageClient>(GetLoggerRoot(), session, registry);
}

void PeerContext::InitializeDirectBrokerManager() {
  if (directBrokerManager_) return;
  const auto configuration = application_->GetConfiguration();
  if (!configuration->IsBrokerEnabled()) return;
  auto factory = std::make_shared<common_1_92_2::BrokerZarnPbConnectionFactory>(
      GetLoggerRoot(), application_->GetScheduler(), application_->GetDataProcessorManager(), authClient_,
      application_->GetRandom(), configuration->GetApplicationInfo(), GetEndpointProvider()->GetBrokerEndpoint(),
      GetClientID(), userIdentityProvider_);
  auto client = std::make_shared<common_1_92_2::SelfConnectingBrokerClient>(
      GetLoggerRoot(), application_->GetScheduler(), std::move(factory), application_->GetListenerRegistry());
  auto manager = std::make_shared<DirectBrokerManager>(this, std::move(client));
  manager->Initialize();
  directBrokerManager_ = std::move(manager);
}

void PeerContext::InitializeCommunicationServiceBrokerManager() {
  ReleaseCommunicationServiceBrokerManager();
  auto client = std::make_shared<common_1_92_2::SessionBrokerClient>(
      GetLoggerRoot(), communicationServiceSession_, application_->GetScheduler(), application_->GetListenerRegistry());
  auto manager = std::make_shared<CommunicationServiceBrokerManager>(this, client);
  sessionBrokerClient_ = std::move(client);
  communicationServiceBrokerManager_ = manager;
  manager->Initialize();
}

zarn_1_92_2::SessionID PeerContext::GetSessionID() const {
  return authClient_ ? authClient_->GetSessionID() : zarn_1_92_2::SessionID();
}

template <typename Matches>
std::shared_ptr<common::Lobby> PeerContext::FindLobby(const Matches& matches) const {
  if (!lobbyContexts_) return nullptr;
  for (auto entry = lobbyContexts_->Begin(); entry != lobbyContexts_->End(); ++entry) {
    if (!entry->second) continue;
    const std::shared_ptr<common::Lobby>& lobby = entry->second->GetLobby();
    if (lobby && matches(lobby)) return lobby;
  }
  return nullptr;
}

namespace {

template <typename Id>
bool HasMemberOrJoiningMember(const common::Lobby& lobby, const Id& id) {
  return lobby.GetMembers().find(id) != lobby.GetMembers().end() ||
         lobby.GetJoiningMembers().find(id) != lobby.GetJoiningMembers().end();
}

}  // namespace

std::shared_ptr<common::Lobby> PeerContext::GetLobbyByID(const common_1_92_2::LobbyID& lobbyId) const {
  if (!lobbyContexts_) return nullptr;
  const PeerLobbyContext* context = lobbyContexts_->Get(lobbyId);
  return context ? context->GetLobby() : nullptr;
}

std::shared_ptr<common::Lobby> PeerContext::GetLobbyByMember(const common::LobbyMemberID& member) const {
  return FindLobby([&](const std::shared_ptr<common::Lobby>& lobby) {
    return lobby->GetMembers().find(member) != lobby->GetMembers().end();
  });
}

std::shared_ptr<common::Lobby> PeerContext::GetLobbyByMemberOrJoiningMember(const common::LobbyMemberID& member) const {
  return FindLobby(
      [&](const std::shared_ptr<common::Lobby>& lobby) { return HasMemberOrJoiningMember(*lobby, member); });
}

void PeerContext::GetLobbiesByMemberOrJoiningMember(const common::LobbyMemberID& member,
                                                    std::vector<std::shared_ptr<common::Lobby>>& lobbies) const {
  FindLobby([&](const std::shared_ptr<common::Lobby>& lobby) {
    if (HasMemberOrJoiningMember(*lobby, member)) lobbies.push_back(lobby);
    return false;
  });
}

common::LobbyMemberID PeerContext::GetLobbyMemberOrJoiningMemberIDByUser(const common_1_92_2::UserID& user) const {
  const std::shared_ptr<common::Lobby> lobby =
      FindLobby([&](const std::shared_ptr<common::Lobby>& each) { return HasMemberOrJoiningMember(*each, user); });
  if (!lobby) return common::LobbyMemberID();
  auto member = lobby->GetMembers().find(user);
  if (member == lobby->GetMembers().end()) member = lobby->GetJoiningMembers().find(user);
  return member->GetInfo().GetLobbyMemberID();
}

bool PeerContext::IsChatRoomInfoRetrieved(const ChatRoomID& room) const { return chatRooms_.contains(room); }

void PeerContext::SetChatRoomInfoRetrieved(const ChatRoomID& room) { chatRooms_.try_emplace(room, ChatMessageID()); }

ChatMessageID PeerContext::GetLastReceivedChatMessageID(const ChatRoomID& room) const {
  const auto found = chatRooms_.find(room);
  return found == chatRooms_.end() ? ChatMessageID() : found->second;
}

void PeerContext::SetLastReceivedChatMessageID(const ChatRoomID& room, const ChatMessageID& message) {
  const auto found = chatRooms_.find(room);
  if (found != chatRooms_.end()) found->second = message;
}

}  // namespace tavrel::peer
