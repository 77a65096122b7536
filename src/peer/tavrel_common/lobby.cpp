#include "peer/tavrel_common/lobby.h"

#include <algorithm>

#include "peer/protocols/peer_to_peer.pb.h"
#include "peer/zarn_utils/string.h"

namespace tavrel::common {

namespace {

template <typename Members, typename Matches>
auto FindLobbyMember(Members& members, Matches matches) {
  return std::find_if(members.begin(), members.end(),
                      [&matches](const LobbyMember& member) { return matches(member.GetInfo()); });
}

template <typename Field>
void AssignWhenPresent(const std::optional<Field>& update, Field& field) {
  if (update) field = *update;
}

template <typename Field>
void MergeWhenPresent(const std::optional<Field>& later, std::optional<Field>& field) {
  if (later) field = later;
}

}  // namespace

bool LobbyMemberID::Parse(const std::string& text, LobbyMemberID& id) {
  common_1_92_2::MultiplayerServerID number;
  if (!common_1_92_2::MultiplayerServerID::Parse(text, number)) return false;
  id = LobbyMemberID(static_cast<std::uint64_t>(number));
  return true;
}

TavrelLobbyMemberInfo::TavrelLobbyMemberInfo(const LobbyMemberID& memberId, const common_1_92_2::UserID& userId,
                                             std::uint32_t natType, const std::string& publicKey,
                                             const common_1_92_2::NetworkAddress& address)
    : memberId_(memberId), userId_(userId), natType_(natType), publicKey_(publicKey), address_(address) {}

bool TavrelLobbyMemberInfo::FillUserID(const TavrelLobbyMemberInfo& other) {
  if (!other.HasUserID()) return false;
  userId_ = other.userId_;
  return true;
}

bool TavrelLobbyMemberInfo::FillUserID(const LobbyMember& member) { return FillUserID(member.GetInfo()); }

bool TavrelLobbyMemberInfo::FillUserID(const Lobby& lobby) {
  if (!HasLobbyMemberID()) return false;
  const auto member = lobby.GetMembers().find(memberId_);
  return member != lobby.GetMembers().end() && FillUserID(*member);
}

std::string TavrelLobbyMemberInfo::ToString() const {
  return zarn_1_92_2::String::Format("(userID=%s, lobbyMemberID=%s, natType=%u, publicKeyLength=%zu, address=%s)",
                                     HasUserID() ? userId_.ToString().c_str() : "None",
                                     HasLobbyMemberID() ? memberId_.ToString().c_str() : "None", natType_,
                                     publicKey_.size(), address_.IsUnassigned() ? "None" : address_.ToString().c_str());
}

LobbyMembers::iterator LobbyMembers::find(const LobbyMemberID& memberId) {
  return FindLobbyMember(
      *this, [&memberId](const TavrelLobbyMemberInfo& info) { return info.GetLobbyMemberID() == memberId; });
}

LobbyMembers::const_iterator LobbyMembers::find(const LobbyMemberID& memberId) const {
  return FindLobbyMember(
      *this, [&memberId](const TavrelLobbyMemberInfo& info) { return info.GetLobbyMemberID() == memberId; });
}

LobbyMembers::iterator LobbyMembers::find(const common_1_92_2::UserID& userId) {
  return FindLobbyMember(*this, [&userId](const TavrelLobbyMemberInfo& info) { return info.GetUserID() == userId; });
}

LobbyMembers::const_iterator LobbyMembers::find(const common_1_92_2::UserID& userId) const {
  return FindLobbyMember(*this, [&userId](const TavrelLobbyMemberInfo& info) { return info.GetUserID() == userId; });
}

void Lobby::MetaData::ApplyUpdate(const MetaDataUpdate& update) {
  AssignWhenPresent(update.lobbyType, lobbyType);
  AssignWhenPresent(update.memberMaxCount, memberMaxCount);
  AssignWhenPresent(update.joinable, joinable);
  AssignWhenPresent(update.topologyType, topologyType);
}

bool Lobby::MetaDataUpdate::IsEmpty() const { return !lobbyType && !memberMaxCount && !joinable && !topologyType; }

Lobby::MetaDataUpdate& Lobby::MetaDataUpdate::Merge(const MetaDataUpdate& later) {
  MergeWhenPresent(later.lobbyType, lobbyType);
  MergeWhenPresent(later.memberMaxCount, memberMaxCount);
  MergeWhenPresent(later.joinable, joinable);
  MergeWhenPresent(later.topologyType, topologyType);
  return *this;
}

bool Lobby::IsReady() const {
  if (!connectedWithServer_ || !propertiesUpToDate_) return false;
  using Topology = common_1_92_2::LobbyTopologyType;
  switch (metaData_.topologyType) {
    case Topology::FCM_HOST_MIGRATION:
    case Topology::FCM:
    case Topology::FCM_OWNERSHIP_TRANSITION:
      return std::all_of(members_.begin(), members_.end(), [](const LobbyMember& member) { return member.IsReady(); });
    case Topology::STAR: {
      const auto owner = members_.find(owner_);
      return HasOwner() && owner != members_.end() && owner->IsReady();
    }
    case Topology::CONNECTIONLESS:
    case Topology::CONNECTIONLESS_P2P_PROXYING:
    case Topology::CONNECTIONLESS_P2P_PROXYING_OWNERSHIP_TRANSITION:
      return true;
  }
  return false;
}

bool Lobby::IsError() const {
  if (!connectedWithServer_) return true;
  return std::any_of(members_.begin(), members_.end(), [](const LobbyMember& member) { return member.IsError(); });
}

bool AcceptsPeerToPeerPacketFrom(const Lobby& lobby, const LobbyMemberID& sender, std::uint32_t type,
                                 std::uint32_t channel) {
  namespace peer_to_peer = protocols::peer_to_peer;
  const bool speaksForLobby = type == peer_to_peer::LOBBY_PROPERTIES_NOTIFICATION ||
                              (type == peer_to_peer::CUSTOM_PACKET && (channel & CUSTOM_PACKET_FROM_LOBBY_BIT) != 0);
  return !speaksForLobby || lobby.IsOwner(sender);
}

}  // namespace tavrel::common
