#include "peer/tavrel_common/lobby_converters.h"

#include <optional>

#include "peer/protocols/peer_common.pb.h"
#include "peer/protocols/peer_to_server.pb.h"
#include "peer/tavrel_common/lobby.h"
#include "peer/tavrel_common/properties_converters.h"
#include "peer/zarn_utils/encoding/encoding.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common_1_92_2 {

namespace {

// The enumerations of the model and the protocols share their numbers from 0 to `last`.
template <typename To, typename From>
bool ConvertSameNumber(From from, To& to, int last) {
  const int number = static_cast<int>(from);
  if (number < 0 || number > last) return false;
  to = static_cast<To>(number);
  return true;
}

}  // namespace

bool PeerTypePbConverter::Convert(common::protocols::peer_to_server::PeerType from, PeerType& to) {
  return ConvertSameNumber(from, to, static_cast<int>(PeerType::IOS));
}

void PeerTypePbConverter::Convert(PeerType from, common::protocols::peer_to_server::PeerType& to) {
  ConvertSameNumber(from, to, static_cast<int>(PeerType::IOS));
}

}  // namespace tavrel::common_1_92_2

namespace tavrel::common {

namespace {

using common_1_92_2::ConvertSameNumber;

// A present key must decode to some bytes.
bool DecodePublicKey(const std::optional<std::string>& text, std::string& key) {
  if (!text) return true;
  std::string decoded;
  if (!zarn_1_92_2::UrlSafeBase64Encoder::Decode(*text, decoded) || decoded.empty()) return false;
  key = decoded;
  return true;
}

// An absent or null member leaves the properties as they are.
bool ReadOptionalProperties(zarn::JsonObject& json, const char* name, common_1_92_2::Properties& properties) {
  std::optional<zarn::JsonObject> object;
  if (!json.Get(name, object, false)) return false;
  return !object || common_1_92_2::PropertiesJsonConverter::Convert(*object, properties);
}

common_1_92_2::LobbyType LobbyTypeFromFlags(bool isPublic, bool visibleToFriends) {
  using common_1_92_2::LobbyType;
  if (isPublic) return visibleToFriends ? LobbyType::PUBLIC : LobbyType::INVISIBLE_TO_FRIENDS;
  return visibleToFriends ? LobbyType::FRIENDS_ONLY : LobbyType::PRIVATE;
}

// Reads every item of `json` as an object into a new element made by `make`, appended by
// `append` once read.
template <typename Make, typename Read, typename Append>
bool ReadLobbyJsonItems(zarn::JsonArray& json, Make make, Read read, Append append) {
  for (std::uint32_t index = 0; index < json.GetLength(); ++index) {
    zarn::JsonObject item;
    if (!json.Get(index, item)) return false;
    auto element = make();
    if (!read(item, element)) return false;
    append(std::move(element));
  }
  return true;
}

}  // namespace

bool LobbiesJsonConverter::Convert(zarn::JsonArray json, std::vector<std::shared_ptr<Lobby>>& lobbies) {
  lobbies.reserve(lobbies.size() + json.GetLength());
  return ReadLobbyJsonItems(
      json, [] { return std::make_shared<Lobby>(); },
      [](zarn::JsonObject& item, std::shared_ptr<Lobby>& lobby) {
        return LobbyJsonConverter::Convert(item, *lobby, true);
      },
      [&lobbies](std::shared_ptr<Lobby> lobby) { lobbies.push_back(std::move(lobby)); });
}

bool LobbyJsonConverter::Convert(zarn::JsonObject json, Lobby& lobby, bool readServerData) {
  common_1_92_2::LobbyID id;
  std::uint32_t memberMaxCount = 0;
  bool joinable = false;
  bool isPublic = false;
  bool visibleToFriends = false;
  if (!json.Get("id", id, &common_1_92_2::LobbyID::Parse, true) ||
      !json.Get("member_max_count", memberMaxCount, true) || !json.Get("joinable", joinable, true) ||
      !json.Get("public", isPublic, true) || !json.Get("visible_to_friends", visibleToFriends, true)) {
    return false;
  }
  lobby.SetID(id);
  lobby.SetMemberMaxCount(memberMaxCount);
  lobby.GetMetaData().lobbyType = LobbyTypeFromFlags(isPublic, visibleToFriends);
  lobby.GetMetaData().joinable = joinable;

  std::optional<std::string> modeText;
  if (!json.Get("connectivity_mode", modeText, false)) return false;
  if (modeText) {
    common_1_92_2::ConnectivityMode mode;
    if (!common_1_92_2::ConnectivityModeConverter::ParseConnectivityMode(*modeText, mode)) return false;
    lobby.SetConnectivityMode(mode);
  }

  if (readServerData) {
    std::optional<std::string> keyText;
    const bool keyRequired = lobby.GetConnectivityMode() != common_1_92_2::ConnectivityMode::RAKNET_DEFAULT;
    std::string key;
    if (!json.Get("server_public_key", keyText, keyRequired) || !DecodePublicKey(keyText, key)) return false;
    if (keyText) lobby.SetServerPublicKey(key);
    common_1_92_2::NetworkAddress address;
    if (!json.Get("server_address", address, &common_1_92_2::NetworkAddress::Parse, true)) return false;
    lobby.SetServerAddress(address);
  }

  zarn::JsonObject ownerJson;
  LobbyMember owner;
  if (!json.Get("owner_member", ownerJson, true) || !LobbyMemberJsonConverter::Convert(ownerJson, owner)) return false;
  lobby.SetOwner(owner.GetInfo().GetLobbyMemberID());

  zarn::JsonArray members;
  if (!json.Get("members", members, true) || !LobbyMembersJsonConverter::Convert(members, lobby.GetMembers())) {
    return false;
  }

  return ReadOptionalProperties(json, "matchmaking", lobby.GetProperties());
}

bool LobbyMemberJsonConverter::Convert(zarn::JsonObject json, LobbyMember& member) {
  LobbyMemberID memberId;
  common_1_92_2::UserID userId;
  if (!json.Get("id", memberId, &LobbyMemberID::Parse, true) ||
      !json.Get("user_id", userId, &common_1_92_2::UserID::Parse, true)) {
    return false;
  }
  // The web API does not tell the NAT type: it stays unknown, never "none", until the member
  // itself tells it.
  member.SetInfo(TavrelLobbyMemberInfo(memberId, userId, RakNet::NAT_TYPE_UNKNOWN, {}, {}));

  std::optional<std::string> keyText;
  std::string key;
  if (!json.Get("public_key", keyText, false) || !DecodePublicKey(keyText, key)) return false;
  member.GetMutableInfo().SetPublicKey(key);

  return ReadOptionalProperties(json, "properties", member.GetProperties());
}

bool LobbyMemberJsonConverter::Convert(const LobbyMemberID& memberId, const std::string& publicKey,
                                       zarn::JsonObject& json) {
  if (!memberId.IsUnassigned()) json.GetRawValue()["id"] = memberId.ToString();
  if (publicKey.empty()) return true;
  const std::string encoded = zarn_1_92_2::UrlSafeBase64Encoder::Encode(publicKey);
  if (encoded.empty()) return false;
  json.GetRawValue()["public_key"] = encoded;
  return true;
}

bool LobbyMembersJsonConverter::Convert(zarn::JsonArray json, LobbyMembers& members) {
  members.reserve(members.size() + json.GetLength());
  return ReadLobbyJsonItems(
      json, [] { return LobbyMember(); },
      [](zarn::JsonObject& item, LobbyMember& member) { return LobbyMemberJsonConverter::Convert(item, member); },
      [&members](LobbyMember member) { members.push_back(std::move(member)); });
}

bool LobbyMemberInfoPbConverter::Convert(const Message& from, TavrelLobbyMemberInfo& to) {
  to.SetLobbyMemberID(LobbyMemberID(from.member_id()));
  to.SetUserID(common_1_92_2::UserID(from.user_id()));
  to.SetNatType(from.nat_type());
  to.SetDirectConnectionsAllowed(from.direct_connections_allowed());
  if (from.has_public_key()) {
    if (from.public_key().empty()) return false;
    to.SetPublicKey(from.public_key());
  }
  if (from.has_address()) {
    if (from.address().host().empty() || from.address().port() == 0) return false;
    to.SetAddress(
        common_1_92_2::NetworkAddress(from.address().host(), static_cast<std::uint16_t>(from.address().port())));
  }
  return true;
}

void LobbyMemberInfoPbConverter::Convert(const TavrelLobbyMemberInfo& from, Message& to) {
  to.set_member_id(from.GetLobbyMemberID().GetValue());
  to.set_user_id(from.GetUserID().GetValue());
  to.set_nat_type(from.GetNatType());
  to.set_direct_connections_allowed(from.AreDirectConnectionsAllowed());
  if (from.HasPublicKey()) to.set_public_key(from.GetPublicKey());
  if (!from.GetAddress().IsUnassigned()) {
    to.mutable_address()->set_host(from.GetAddress().GetHost());
    to.mutable_address()->set_port(from.GetAddress().GetPort());
  }
}

bool LobbyMemberToPropertiesMapPbConverter::Convert(const MemberPropertiesMessages& from, MemberPropertiesMap& to) {
  for (const auto& entry : from) {
    common_1_92_2::Properties properties;
    if (!common_1_92_2::PropertiesPbConverter::Convert(entry.properties(), properties)) return false;
    to.emplace(LobbyMemberID(entry.member_id()), std::move(properties));
  }
  return true;
}

void LobbyMemberToPropertiesMapPbConverter::Convert(const MemberPropertiesMap& from, MemberPropertiesMessages& to) {
  for (const auto& [memberId, properties] : from) {
    auto* entry = to.Add();
    entry->set_member_id(memberId.GetValue());
    common_1_92_2::PropertiesPbConverter::Convert(properties, *entry->mutable_properties());
  }
}

bool LobbyTopologyTypePbConverter::Convert(protocols::peer_to_server::LobbyTopologyType from,
                                           common_1_92_2::LobbyTopologyType& to) {
  return ConvertSameNumber(from, to, protocols::peer_to_server::LobbyTopologyType_MAX);
}

void LobbyTopologyTypePbConverter::Convert(common_1_92_2::LobbyTopologyType from,
                                           protocols::peer_to_server::LobbyTopologyType& to) {
  ConvertSameNumber(from, to, protocols::peer_to_server::LobbyTopologyType_MAX);
}

bool LobbyTypePbConverter::Convert(protocols::peer_common::LobbyType from, common_1_92_2::LobbyType& to) {
  return ConvertSameNumber(from, to, protocols::peer_common::LobbyType_MAX);
}

void LobbyTypePbConverter::Convert(common_1_92_2::LobbyType from, protocols::peer_common::LobbyType& to) {
  ConvertSameNumber(from, to, protocols::peer_common::LobbyType_MAX);
}

}  // namespace tavrel::common
