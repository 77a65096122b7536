#pragma once
// The lobby model read from the multiplayer web API's JSON and converted to and from the
// peer-to-server messages. Every conversion is a static `Convert` that returns whether it
// succeeded and throws nothing; a failed one may leave its output partly filled, and the
// caller drops it. A failed JSON read leaves the reason in the document's error message.
//
//   auto lobby = std::make_shared<tavrel::common::Lobby>();
//   if (!tavrel::common::LobbyJsonConverter::Convert(reply, *lobby, true)) {
//     logger.Warning("%s", reply.GetErrorMessage().c_str());
//   }
//   tavrel::common::TavrelLobbyMemberInfo info;
//   if (!tavrel::common::LobbyMemberInfoPbConverter::Convert(notification.tavrel_member_info(), info)) drop();
//
// JSON lobby: "id", "member_max_count", "joinable", "public", "visible_to_friends" (the lobby
// type from the two flags), optional "connectivity_mode", with server data "server_public_key"
// (required unless "RakNet.default") and "server_address", "owner_member", "members" and
// optional "matchmaking" (the properties). JSON member: "id", "user_id", optional "public_key"
// (URL-safe Base64) and "properties".

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "peer/tavrel_common/enum_converters.h"

namespace zarn {
class JsonObject;
class JsonArray;
}  // namespace zarn

namespace google::protobuf {
template <typename Element>
class RepeatedPtrField;
}

namespace tavrel::common::protocols::peer_common {
enum LobbyType : int;
}

namespace tavrel::common::protocols::peer_to_server {
class TavrelLobbyMemberInfo;
class LobbyEnteredNotification_MemberProperties;
enum LobbyTopologyType : int;
enum PeerType : int;
}  // namespace tavrel::common::protocols::peer_to_server

namespace tavrel::common_1_92_2 {
class Properties;

class PeerTypePbConverter {
public:
  // False, and `to` unchanged, for a number the model does not have.
  static bool Convert(common::protocols::peer_to_server::PeerType from, PeerType& to);
  static void Convert(PeerType from, common::protocols::peer_to_server::PeerType& to);
};

}  // namespace tavrel::common_1_92_2

namespace tavrel::common {

class Lobby;
class LobbyMember;
class LobbyMembers;
class LobbyMemberID;
class TavrelLobbyMemberInfo;

using MemberPropertiesMap = std::unordered_map<LobbyMemberID, common_1_92_2::Properties>;
using MemberPropertiesMessages =
    google::protobuf::RepeatedPtrField<protocols::peer_to_server::LobbyEnteredNotification_MemberProperties>;

class LobbiesJsonConverter {
public:
  // Appends one lobby per item, read with server data; stops at the first bad item.
  static bool Convert(zarn::JsonArray json, std::vector<std::shared_ptr<Lobby>>& lobbies);
};

class LobbyJsonConverter {
public:
  // The topology is not in the JSON and stays as it was.
  static bool Convert(zarn::JsonObject json, Lobby& lobby, bool readServerData);
};

class LobbyMemberJsonConverter {
public:
  // Replaces the member's info (NAT type unknown until the member tells it); connection state
  // and type are not touched.
  static bool Convert(zarn::JsonObject json, LobbyMember& member);
  // "id" when assigned and "public_key" when not empty; false when the key does not encode.
  static bool Convert(const LobbyMemberID& memberId, const std::string& publicKey, zarn::JsonObject& json);
};

class LobbyMembersJsonConverter {
public:
  // Appends one member per item; stops at the first bad item.
  static bool Convert(zarn::JsonArray json, LobbyMembers& members);
};

class LobbyMemberInfoPbConverter {
  using Message = protocols::peer_to_server::TavrelLobbyMemberInfo;

public:
  // False for an empty public key, or an address with an empty host or port 0; the member id,
  // user id, NAT type and direct-connections flag are set before those tests.
  static bool Convert(const Message& from, TavrelLobbyMemberInfo& to);
  static void Convert(const TavrelLobbyMemberInfo& from, Message& to);
};

class LobbyMemberToPropertiesMapPbConverter {
public:
  // The first entry of a member counts.
  static bool Convert(const MemberPropertiesMessages& from, MemberPropertiesMap& to);
  // Appends one entry per member.
  static void Convert(const MemberPropertiesMap& from, MemberPropertiesMessages& to);
};

class LobbyTopologyTypePbConverter {
public:
  static bool Convert(protocols::peer_to_server::LobbyTopologyType from, common_1_92_2::LobbyTopologyType& to);
  static void Convert(common_1_92_2::LobbyTopologyType from, protocols::peer_to_server::LobbyTopologyType& to);
};

class LobbyTypePbConverter {
public:
  static bool Convert(protocols::peer_common::LobbyType from, common_1_92_2::LobbyType& to);
  static void Convert(common_1_92_2::LobbyType from, protocols::peer_common::LobbyType& to);
};

}  // namespace tavrel::common
