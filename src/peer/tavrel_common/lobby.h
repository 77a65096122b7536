#pragma once
// The peer library's model of a matchmaking lobby: its members (each named by the RakNet GUID of
// its peer, `LobbyMemberID`), what each member tells about itself (`TavrelLobbyMemberInfo`),
// the member's connection with this peer, the lobby's metadata, owner, multiplayer server and
// properties, and the tests by which entering a lobby finishes (`IsReady`) or fails
// (`IsError`).
//
//   auto lobby = std::make_shared<tavrel::common::Lobby>();
//   tavrel::common::LobbyJsonConverter::Convert(reply, *lobby, true);
//   ...
//   if (lobby->IsError()) fail(); else if (entered && lobby->IsReady()) succeed();
//   auto member = lobby->GetMembers().find(sender);
//   if (member != lobby->GetMembers().end() && member->IsReady()) ...
//
// Plain values without locks: one thread at a time (the worker thread, or the game's thread
// under the facade lock).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "peer/tavrel_common/entity_id.h"
#include "peer/tavrel_common/enum_converters.h"
#include "peer/tavrel_common/properties.h"
#include "peer/zarn_utils/printable.h"
#include "platform/raknet/raknet_types.h"

namespace tavrel::common {

// A lobby member: the 64-bit GUID number of its RakNet peer; all bits set is unassigned.
class LobbyMemberID {
public:
  static constexpr std::uint64_t VALUE_UNASSIGNED = UINT64_MAX;

  LobbyMemberID() = default;
  explicit LobbyMemberID(std::uint64_t value) : value_(value) {}
  // The system index is dropped.
  explicit LobbyMemberID(const RakNet::RakNetGUID& guid) : value_(guid.g) {}

  bool IsUnassigned() const { return value_ == VALUE_UNASSIGNED; }
  std::uint64_t GetValue() const { return value_; }
  // With RakNet's unassigned system index.
  RakNet::RakNetGUID ToRaknetGuid() const { return RakNet::RakNetGUID(value_); }
  // The whole value in decimal.
  std::string ToString() const { return std::to_string(value_); }

  // Decimal digits after one optional sign ("-" negates modulo 2^64); false, and `id`
  // unchanged, for anything else or a number beyond 64 bits.
  static bool Parse(const std::string& text, LobbyMemberID& id);

  bool operator==(const LobbyMemberID& other) const { return value_ == other.value_; }
  bool operator!=(const LobbyMemberID& other) const { return value_ != other.value_; }
  bool operator<(const LobbyMemberID& other) const { return value_ < other.value_; }

private:
  std::uint64_t value_ = VALUE_UNASSIGNED;
};

class LobbyMember;
class Lobby;

// What a member tells the others and the multiplayer server about itself. Infos are the same
// member when their member ids are equal; the other fields are not compared.
class TavrelLobbyMemberInfo : public zarn_1_92_2::IPrintable {
public:
  TavrelLobbyMemberInfo() = default;
  // Direct connections allowed, peer type desktop.
  TavrelLobbyMemberInfo(const LobbyMemberID& memberId, const common_1_92_2::UserID& userId, std::uint32_t natType,
                        const std::string& publicKey, const common_1_92_2::NetworkAddress& address);

  bool HasLobbyMemberID() const { return !memberId_.IsUnassigned(); }
  bool HasUserID() const { return userId_.IsValid(); }
  bool HasPublicKey() const { return !publicKey_.empty(); }

  const LobbyMemberID& GetLobbyMemberID() const { return memberId_; }
  void SetLobbyMemberID(const LobbyMemberID& memberId) { memberId_ = memberId; }
  const common_1_92_2::UserID& GetUserID() const { return userId_; }
  void SetUserID(const common_1_92_2::UserID& userId) { userId_ = userId; }
  // RakNet's numbering of NAT types.
  std::uint32_t GetNatType() const { return natType_; }
  void SetNatType(std::uint32_t natType) { natType_ = natType; }
  // Raw bytes.
  const std::string& GetPublicKey() const { return publicKey_; }
  void SetPublicKey(const std::string& publicKey) { publicKey_ = publicKey; }
  const common_1_92_2::NetworkAddress& GetAddress() const { return address_; }
  void SetAddress(const common_1_92_2::NetworkAddress& address) { address_ = address; }
  common_1_92_2::PeerType GetPeerType() const { return peerType_; }
  void SetPeerType(common_1_92_2::PeerType peerType) { peerType_ = peerType; }
  bool AreDirectConnectionsAllowed() const { return directConnectionsAllowed_; }
  void SetDirectConnectionsAllowed(bool allowed) { directConnectionsAllowed_ = allowed; }

  // Copies a valid user id from the other side; false, and nothing changes, otherwise. The
  // lobby form looks this info's member up among the lobby's full members.
  bool FillUserID(const TavrelLobbyMemberInfo& other);
  bool FillUserID(const LobbyMember& member);
  bool FillUserID(const Lobby& lobby);

  // "(userID=..., lobbyMemberID=..., natType=..., publicKeyLength=..., address=...)", "None"
  // for what is not set.
  std::string ToString() const override;

  bool operator==(const TavrelLobbyMemberInfo& other) const { return memberId_ == other.memberId_; }
  bool operator!=(const TavrelLobbyMemberInfo& other) const { return memberId_ != other.memberId_; }
  bool operator<(const TavrelLobbyMemberInfo& other) const { return memberId_ < other.memberId_; }

private:
  LobbyMemberID memberId_;
  common_1_92_2::UserID userId_;
  std::uint32_t natType_ = RakNet::NAT_TYPE_UNKNOWN;
  std::string publicKey_;
  common_1_92_2::NetworkAddress address_;
  bool directConnectionsAllowed_ = true;
  common_1_92_2::PeerType peerType_ = common_1_92_2::PeerType::DESKTOP;
};

// One member of a lobby and this peer's connection with it.
class LobbyMember {
public:
  enum ConnectionState {
    CONNECTION_STATE_NOT_CONNECTED = 0,
    CONNECTION_STATE_CONNECTED = 1,
    CONNECTION_STATE_FAILED = 2,
  };
  enum ConnectionType {
    CONNECTION_TYPE_NONE = 0,
    CONNECTION_TYPE_DIRECT = 1,
    CONNECTION_TYPE_PROXY = 2,
  };

  const TavrelLobbyMemberInfo& GetInfo() const { return info_; }
  TavrelLobbyMemberInfo& GetMutableInfo() { return info_; }
  void SetInfo(const TavrelLobbyMemberInfo& info) { info_ = info; }
  const common_1_92_2::Properties& GetProperties() const { return properties_; }
  common_1_92_2::Properties& GetProperties() { return properties_; }
  void SetProperties(const common_1_92_2::Properties& properties) { properties_ = properties; }
  ConnectionState GetConnectionState() const { return connectionState_; }
  void SetConnectionState(ConnectionState state) { connectionState_ = state; }
  ConnectionType GetConnectionType() const { return connectionType_; }
  void SetConnectionType(ConnectionType type) { connectionType_ = type; }
  bool ArePropertiesUpToDate() const { return propertiesUpToDate_; }
  void SetPropertiesUpToDate(bool upToDate) { propertiesUpToDate_ = upToDate; }

  // Connected, with its properties arrived.
  bool IsReady() const { return connectionState_ == CONNECTION_STATE_CONNECTED && propertiesUpToDate_; }
  bool IsError() const { return connectionState_ == CONNECTION_STATE_FAILED; }

private:
  TavrelLobbyMemberInfo info_;
  common_1_92_2::Properties properties_;
  ConnectionState connectionState_ = CONNECTION_STATE_NOT_CONNECTED;
  ConnectionType connectionType_ = CONNECTION_TYPE_NONE;
  bool propertiesUpToDate_ = false;
};

// Members in the order they were added; ids are not kept unique, `find` gives the first.
class LobbyMembers : public std::vector<LobbyMember> {
public:
  iterator find(const LobbyMemberID& memberId);
  const_iterator find(const LobbyMemberID& memberId) const;
  iterator find(const common_1_92_2::UserID& userId);
  const_iterator find(const common_1_92_2::UserID& userId) const;
};

class Lobby {
public:
  struct MetaDataUpdate;

  struct MetaData {
    common_1_92_2::LobbyType lobbyType = common_1_92_2::LobbyType::PUBLIC;
    std::uint32_t memberMaxCount = 0;
    bool joinable = true;
    common_1_92_2::LobbyTopologyType topologyType = common_1_92_2::LobbyTopologyType::FCM_HOST_MIGRATION;

    // Assigns the fields that the update holds.
    void ApplyUpdate(const MetaDataUpdate& update);
    bool operator==(const MetaData& other) const = default;
  };

  struct MetaDataUpdate {
    std::optional<common_1_92_2::LobbyType> lobbyType;
    std::optional<std::uint32_t> memberMaxCount;
    std::optional<bool> joinable;
    std::optional<common_1_92_2::LobbyTopologyType> topologyType;

    bool IsEmpty() const;
    void Reset() { *this = MetaDataUpdate(); }
    // The fields that `later` holds replace this update's.
    MetaDataUpdate& Merge(const MetaDataUpdate& later);
    bool operator==(const MetaDataUpdate& other) const = default;
  };

  const common_1_92_2::LobbyID& GetID() const { return id_; }
  void SetID(const common_1_92_2::LobbyID& id) { id_ = id; }
  const MetaData& GetMetaData() const { return metaData_; }
  MetaData& GetMetaData() { return metaData_; }
  void SetMetaData(const MetaData& metaData) { metaData_ = metaData; }
  std::uint32_t GetMemberMaxCount() const { return metaData_.memberMaxCount; }
  void SetMemberMaxCount(std::uint32_t count) { metaData_.memberMaxCount = count; }

  bool HasOwner() const { return !owner_.IsUnassigned(); }
  const LobbyMemberID& GetOwner() const { return owner_; }
  void SetOwner(const LobbyMemberID& owner) { owner_ = owner; }
  void ClearOwner() { owner_ = LobbyMemberID(); }
  // What speaks for the whole lobby (its properties and metadata from a member, a packet sent on
  // the lobby's behalf) counts only from its owner: no other member may pose as the lobby.
  bool IsOwner(const LobbyMemberID& member) const { return HasOwner() && owner_ == member; }

  const common_1_92_2::NetworkAddress& GetServerAddress() const { return serverAddress_; }
  void SetServerAddress(const common_1_92_2::NetworkAddress& address) { serverAddress_ = address; }

  const LobbyMembers& GetMembers() const { return members_; }
  LobbyMembers& GetMembers() { return members_; }
  // Announced by the server, not full members yet.
  const LobbyMembers& GetJoiningMembers() const { return joiningMembers_; }
  LobbyMembers& GetJoiningMembers() { return joiningMembers_; }
  const LobbyMembers& GetIncomingMembers() const { return incomingMembers_; }
  LobbyMembers& GetIncomingMembers() { return incomingMembers_; }

  const common_1_92_2::Properties& GetProperties() const { return properties_; }
  common_1_92_2::Properties& GetProperties() { return properties_; }
  void SetProperties(const common_1_92_2::Properties& properties) { properties_ = properties; }
  bool ArePropertiesUpToDate() const { return propertiesUpToDate_; }
  void SetPropertiesUpToDate(bool upToDate) { propertiesUpToDate_ = upToDate; }
  bool IsConnectedWithMultiplayerServer() const { return connectedWithServer_; }
  void SetConnectedWithMultiplayerServer(bool connected) { connectedWithServer_ = connected; }

  RakNet::RakNetGUID GetMultiplayerServerGUID() const { return serverId_.ToRaknetGuid(); }
  void SetMultiplayerServerGUID(const RakNet::RakNetGUID& guid) {
    serverId_ = common_1_92_2::MultiplayerServerID(guid);
  }
  common_1_92_2::ConnectivityMode GetConnectivityMode() const { return connectivityMode_; }
  void SetConnectivityMode(common_1_92_2::ConnectivityMode mode) { connectivityMode_ = mode; }
  bool HasServerPublicKey() const { return !serverPublicKey_.empty(); }
  // Raw bytes.
  const std::string& GetServerPublicKey() const { return serverPublicKey_; }
  void SetServerPublicKey(const std::string& key) { serverPublicKey_ = key; }

  // Connected with its server, properties arrived, and the members the topology needs ready:
  // every full member for the fcm topologies, the owner for "star", none when connectionless.
  bool IsReady() const;
  // Not (yet) connected with its server, or a full member's connection failed. Test it before
  // IsReady: a connectionless lobby can be both.
  bool IsError() const;

private:
  common_1_92_2::LobbyID id_;
  MetaData metaData_;
  LobbyMemberID owner_;
  common_1_92_2::NetworkAddress serverAddress_;
  LobbyMembers members_;
  LobbyMembers joiningMembers_;
  LobbyMembers incomingMembers_;
  common_1_92_2::Properties properties_;
  bool propertiesUpToDate_ = false;
  bool connectedWithServer_ = false;
  common_1_92_2::MultiplayerServerID serverId_;
  common_1_92_2::ConnectivityMode connectivityMode_ = common_1_92_2::ConnectivityMode::RAKNET_DEFAULT;
  std::string serverPublicKey_;
};

// Bit 6 of a peer-to-peer CustomPacket's channel: the packet speaks for the lobby.
inline constexpr std::uint32_t CUSTOM_PACKET_FROM_LOBBY_BIT = 0x40;

// Whether a peer-to-peer packet of message type `type` (`channel` is a CustomPacket's channel,
// else ignored) counts when `sender` sent it in `lobby`: the lobby's properties and metadata,
// and packets sent on the lobby's behalf, count only from its owner; receivers drop the others
// with a warning.
bool AcceptsPeerToPeerPacketFrom(const Lobby& lobby, const LobbyMemberID& sender, std::uint32_t type,
                                 std::uint32_t channel);

}  // namespace tavrel::common

template <>
struct std::hash<tavrel::common::LobbyMemberID> {
  std::size_t operator()(const tavrel::common::LobbyMemberID& id) const noexcept {
    return std::hash<std::uint64_t>()(id.GetValue());
  }
};
