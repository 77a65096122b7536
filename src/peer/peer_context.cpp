#include "peer/peer_context.h"

#include "communication_service/zarn_utils/network/tcp_peer_owner.h"
#include "peer/communication_service_broker_manager.h"
#include "peer/communication_service_session.h"
#include "peer/gameplay_client.h"
#include "peer/internal/internal_operation.h"
#include "peer/internal/internal_scheduler.h"
#include "peer/overlay_client.h"
#include "peer/peer_lobby_context.h"
#include "peer/storage_client.h"
#include "peer/tavrel_common/endpoint_provider.h"
#include "peer/tavrel_peer_application.h"
#include "peer/zarn_utils/network/authenticated_http_client.h"
#include "peer/zarn_utils/network/self_managing_zarn_pb_connection.h"

namespace tavrel::peer {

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
