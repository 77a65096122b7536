#include "peer/tavrel_common/lobby_converters.h"

#include <gtest/gtest.h>

#include "peer/protocols/peer_common.pb.h"
#include "peer/protocols/peer_to_server.pb.h"
#include "peer/tavrel_common/lobby.h"
#include "peer/zarn_utils/json/json_object.h"

namespace tavrel::common {
namespace {

namespace pb = protocols::peer_to_server;
using common_1_92_2::ConnectivityMode;
using common_1_92_2::LobbyType;
using common_1_92_2::UserID;

constexpr std::uint64_t kJsonUserBits = std::uint64_t{2} << 56;
constexpr std::uint64_t kJsonLobbyBits = std::uint64_t{1} << 56;

// A lobby as the multiplayer web API answers it; "AQID" is the key 01 02 03.
constexpr char kLobbyJson[] = R"({
  "id": "1234", "member_max_count": 4, "joinable": true, "public": true, "visible_to_friends": false,
  "connectivity_mode": "RakNet.AES256", "server_public_key": "AQID", "server_address": "10.1.2.3:6000",
  "owner_member": {"id": "700", "user_id": "55"},
  "members": [
    {"id": "700", "user_id": "55", "public_key": "AQID", "properties": {"ready": "1"}},
    {"id": "18446744073709551614", "user_id": "56", "properties": null}
  ],
  "matchmaking": {"map": "dust", "mode": "ffa"}
})";

zarn_1_92_2::JsonObject Object(const std::string& text) {
  zarn_1_92_2::JsonObject object;
  EXPECT_TRUE(zarn_1_92_2::JsonObject::Parse(text, object)) << text;
  return object;
}

zarn_1_92_2::JsonArray Array(const std::string& text) {
  zarn_1_92_2::JsonArray array;
  EXPECT_TRUE(zarn_1_92_2::JsonArray::Parse(text, array)) << text;
  return array;
}

// kLobbyJson with one member replaced (or removed when `value` is empty).
std::string LobbyWith(const std::string& name, const std::string& value) {
  zarn_1_92_2::JsonObject object = Object(kLobbyJson);
  zarn_1_92_2::JsonObject patch =
      Object(value.empty() ? "{\"" + name + "\": null}" : "{\"" + name + "\": " + value + "}");
  object.Patch(patch);
  return object.ToString();
}

TEST(LobbyJsonTest, ReadsAWholeLobbyWithServerData) {
  Lobby lobby;
  lobby.GetMetaData().topologyType = common_1_92_2::LobbyTopologyType::STAR;
  zarn_1_92_2::JsonObject json = Object(kLobbyJson);
  ASSERT_TRUE(LobbyJsonConverter::Convert(json, lobby, true)) << json.GetErrorMessage();

  EXPECT_EQ(lobby.GetID().GetValue(), kJsonLobbyBits + 1234);
  EXPECT_EQ(lobby.GetMemberMaxCount(), 4u);
  EXPECT_EQ(lobby.GetMetaData().lobbyType, LobbyType::INVISIBLE_TO_FRIENDS);
  EXPECT_EQ(lobby.GetMetaData().topologyType, common_1_92_2::LobbyTopologyType::STAR);
  EXPECT_EQ(lobby.GetConnectivityMode(), ConnectivityMode::RAKNET_AES256);
  EXPECT_EQ(lobby.GetServerPublicKey(), std::string("\x01\x02\x03"));
  EXPECT_EQ(lobby.GetServerAddress().ToString(), "10.1.2.3:6000");
  EXPECT_EQ(lobby.GetOwner(), LobbyMemberID(700));
  ASSERT_EQ(lobby.GetMembers().size(), 2u);
  const LobbyMember& first = lobby.GetMembers()[0];
  EXPECT_EQ(first.GetInfo().GetUserID().GetValue(), kJsonUserBits + 55);
  EXPECT_EQ(first.GetInfo().GetPublicKey(), std::string("\x01\x02\x03"));
  EXPECT_EQ(first.GetProperties().GetValue("ready"), "1");
  // The web API tells no NAT type: the member's stays unknown (5), never "none" (0).
  EXPECT_EQ(first.GetInfo().GetNatType(), 5u);
  EXPECT_EQ(lobby.GetMembers()[1].GetInfo().GetLobbyMemberID().GetValue(), 18446744073709551614u);
  EXPECT_TRUE(lobby.GetMembers()[1].GetProperties().IsEmpty());
  EXPECT_EQ(lobby.GetProperties().GetValue("map"), "dust");
}

TEST(LobbyJsonTest, LobbyTypeComesFromTheTwoFlags) {
  const std::pair<const char*, LobbyType> cases[] = {
      {R"("public": false, "visible_to_friends": false)", LobbyType::PRIVATE},
      {R"("public": false, "visible_to_friends": true)", LobbyType::FRIENDS_ONLY},
      {R"("public": true, "visible_to_friends": true)", LobbyType::PUBLIC},
      {R"("public": true, "visible_to_friends": false)", LobbyType::INVISIBLE_TO_FRIENDS},
  };
  for (const auto& [flags, type] : cases) {
    Lobby lobby;
    const std::string json = std::string(R"({"id": "1", "member_max_count": 2, "joinable": false, )") + flags +
                             R"(, "owner_member": {"id": "1", "user_id": "2"}, "members": []})";
    ASSERT_TRUE(LobbyJsonConverter::Convert(Object(json), lobby, false)) << flags;
    EXPECT_EQ(lobby.GetMetaData().lobbyType, type) << flags;
    EXPECT_FALSE(lobby.GetMetaData().joinable);
    EXPECT_FALSE(lobby.HasServerPublicKey());
    EXPECT_TRUE(lobby.GetServerAddress().IsUnassigned());
  }
}

TEST(LobbyJsonTest, RefusedLobbiesAndTheirMessages) {
  struct Case {
    std::string json;
    bool serverData;
    std::string error;  // empty: no message of the JSON readers
  };
  const Case cases[] = {
      {LobbyWith("id", "1234"), true, "Failed to read field \"id\" as type=string; itemType=int, itemValue=1234"},
      {LobbyWith("member_max_count", "-1"), true,
       "Failed to read field \"member_max_count\" as type=unsigned int; itemType=int, itemValue=-1"},
      {LobbyWith("server_public_key", ""), true, "There is no field called \"server_public_key\" of any type"},
      {LobbyWith("server_public_key", "\"\""), true, ""},
      {LobbyWith("server_public_key", "\"*\""), true, ""},
      {LobbyWith("connectivity_mode", "\"raknet.aes256\""), true, ""},
      {LobbyWith("server_address", "\"10.1.2.3\""), true,
       "Failed to read field \"server_address\" as type=specified type; itemType=string, itemValue=10.1.2.3"},
      {LobbyWith("owner_member", R"({"id": "700"})"), false, "There is no field called \"user_id\" of any type"},
      {LobbyWith("members", R"([{"id": "1", "user_id": "2"}, {"id": "x", "user_id": "3"}])"), false,
       "Failed to read field \"id\" as type=specified type; itemType=string, itemValue=x"},
      {LobbyWith("matchmaking", R"({"level": 3})"), false, "string; itemType=int, itemValue=3"},
      {LobbyWith("members", R"([{"id": "1", "user_id": "2", "public_key": ""}])"), false, ""},
  };
  for (const Case& c : cases) {
    Lobby lobby;
    zarn_1_92_2::JsonObject json = Object(c.json);
    EXPECT_FALSE(LobbyJsonConverter::Convert(json, lobby, c.serverData)) << c.json;
    if (!c.error.empty()) {
      EXPECT_EQ(json.GetErrorMessage(), c.error);
    }
  }

  // Without server data the key and the address are not looked at.
  Lobby lobby;
  EXPECT_TRUE(LobbyJsonConverter::Convert(Object(LobbyWith("server_public_key", "")), lobby, false));
  // A default connectivity mode needs no key.
  Lobby fresh;
  zarn_1_92_2::JsonObject noKey = Object(LobbyWith("connectivity_mode", "\"RakNet.default\""));
  noKey.Patch(Object(R"({"server_public_key": null})"));
  ASSERT_TRUE(LobbyJsonConverter::Convert(noKey, fresh, true)) << noKey.GetErrorMessage();
  EXPECT_FALSE(fresh.HasServerPublicKey());
}

TEST(LobbyJsonTest, ListsStopAtTheFirstBadItem) {
  const std::string lobbyText = Object(kLobbyJson).ToString();
  std::vector<std::shared_ptr<Lobby>> lobbies;
  zarn_1_92_2::JsonArray list = Array("[" + lobbyText + "," + lobbyText + ", \"lobby\"," + lobbyText + "]");
  EXPECT_FALSE(LobbiesJsonConverter::Convert(list, lobbies));
  EXPECT_EQ(lobbies.size(), 2u);
  EXPECT_EQ(list.GetErrorMessage(),
            "Failed to read item at index 2 as type=JsonObject; itemType=string, itemValue=lobby");
  EXPECT_TRUE(LobbiesJsonConverter::Convert(Array("[]"), lobbies));

  LobbyMembers members;
  EXPECT_FALSE(LobbyMembersJsonConverter::Convert(Array(R"([{"id": "1", "user_id": "2"}, 7])"), members));
  EXPECT_EQ(members.size(), 1u);
}

TEST(LobbyJsonTest, MemberWriterWritesWhatIsSet) {
  zarn_1_92_2::JsonObject nothing;
  EXPECT_TRUE(LobbyMemberJsonConverter::Convert(LobbyMemberID(), "", nothing));
  EXPECT_EQ(nothing.ToString(), "{}\n");

  zarn_1_92_2::JsonObject owner;
  EXPECT_TRUE(LobbyMemberJsonConverter::Convert(LobbyMemberID(700), std::string("\xfb\xff", 2), owner));
  EXPECT_EQ(owner.ToString(), "{\"id\":\"700\",\"public_key\":\"-_8\"}\n");
  LobbyMember read;
  ASSERT_TRUE(LobbyMemberJsonConverter::Convert(Object(R"({"id": "700", "user_id": "1", "public_key": "-_8"})"), read));
  EXPECT_EQ(read.GetInfo().GetPublicKey(), std::string("\xfb\xff", 2));
}

TEST(LobbyPbTest, MemberInfoBothWays) {
  TavrelLobbyMemberInfo info(LobbyMemberID(9), UserID(kJsonUserBits + 3), 2, "key",
                             common_1_92_2::NetworkAddress("192.0.2.1", 7000));
  info.SetDirectConnectionsAllowed(false);
  pb::TavrelLobbyMemberInfo message;
  LobbyMemberInfoPbConverter::Convert(info, message);
  EXPECT_TRUE(message.IsInitialized());
  EXPECT_EQ(message.user_id(), kJsonUserBits + 3);
  EXPECT_FALSE(message.has_member_type());

  TavrelLobbyMemberInfo back;
  ASSERT_TRUE(LobbyMemberInfoPbConverter::Convert(message, back));
  EXPECT_EQ(back.ToString(), info.ToString());
  EXPECT_FALSE(back.AreDirectConnectionsAllowed());

  // Without key and address: neither is written, and reading leaves the info's own.
  pb::TavrelLobbyMemberInfo bare;
  LobbyMemberInfoPbConverter::Convert(TavrelLobbyMemberInfo(), bare);
  EXPECT_FALSE(bare.has_public_key() || bare.has_address());
  TavrelLobbyMemberInfo kept = info;
  ASSERT_TRUE(LobbyMemberInfoPbConverter::Convert(bare, kept));
  EXPECT_EQ(kept.GetAddress().ToString(), "192.0.2.1:7000");

  for (const auto& [host, port] : {std::pair<std::string, std::uint32_t>{"", 7000}, {"192.0.2.1", 0}}) {
    pb::TavrelLobbyMemberInfo bad = message;
    bad.mutable_address()->set_host(host);
    bad.mutable_address()->set_port(port);
    TavrelLobbyMemberInfo target;
    EXPECT_FALSE(LobbyMemberInfoPbConverter::Convert(bad, target)) << host << ":" << port;
  }
  pb::TavrelLobbyMemberInfo emptyKey = message;
  emptyKey.set_public_key("");
  EXPECT_FALSE(LobbyMemberInfoPbConverter::Convert(emptyKey, back));
}

TEST(LobbyPbTest, MemberPropertiesKeepTheFirstEntryOfAMember) {
  pb::LobbyEnteredNotification notification;
  for (const char* value : {"first", "second"}) {
    auto* entry = notification.add_members();
    entry->set_member_id(4);
    auto* property = entry->add_properties();
    property->set_name("k");
    property->set_value(value);
  }
  MemberPropertiesMap map;
  ASSERT_TRUE(LobbyMemberToPropertiesMapPbConverter::Convert(notification.members(), map));
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map.at(LobbyMemberID(4)).GetValue("k"), "first");

  pb::LobbyEnteredNotification written;
  LobbyMemberToPropertiesMapPbConverter::Convert(map, *written.mutable_members());
  ASSERT_EQ(written.members_size(), 1);
  EXPECT_EQ(written.members(0).member_id(), 4u);
  EXPECT_EQ(written.members(0).properties(0).value(), "first");
}

TEST(LobbyPbTest, EnumerationsMapOneToOneWithinTheirRange) {
  common_1_92_2::LobbyTopologyType topology = common_1_92_2::LobbyTopologyType::FCM;
  EXPECT_TRUE(LobbyTopologyTypePbConverter::Convert(pb::LOBBY_TOPOLOGY_TYPE_CONNECTIONLESS_P2P_PROXYING, topology));
  EXPECT_EQ(topology, common_1_92_2::LobbyTopologyType::CONNECTIONLESS_P2P_PROXYING);
  EXPECT_FALSE(LobbyTopologyTypePbConverter::Convert(static_cast<pb::LobbyTopologyType>(7), topology));
  EXPECT_EQ(topology, common_1_92_2::LobbyTopologyType::CONNECTIONLESS_P2P_PROXYING);
  pb::LobbyTopologyType topologyMessage = pb::LOBBY_TOPOLOGY_TYPE_FCM;
  LobbyTopologyTypePbConverter::Convert(static_cast<common_1_92_2::LobbyTopologyType>(7), topologyMessage);
  EXPECT_EQ(topologyMessage, pb::LOBBY_TOPOLOGY_TYPE_FCM);

  LobbyType type = LobbyType::PUBLIC;
  EXPECT_TRUE(LobbyTypePbConverter::Convert(protocols::peer_common::LOBBY_TYPE_FRIENDS_ONLY, type));
  EXPECT_EQ(type, LobbyType::FRIENDS_ONLY);
  EXPECT_FALSE(LobbyTypePbConverter::Convert(static_cast<protocols::peer_common::LobbyType>(4), type));
  protocols::peer_common::LobbyType typeMessage = protocols::peer_common::LOBBY_TYPE_PRIVATE;
  LobbyTypePbConverter::Convert(LobbyType::INVISIBLE_TO_FRIENDS, typeMessage);
  EXPECT_EQ(typeMessage, protocols::peer_common::LOBBY_TYPE_INVISIBLE_TO_FRIENDS);

  common_1_92_2::PeerType peer = common_1_92_2::PeerType::DESKTOP;
  EXPECT_TRUE(common_1_92_2::PeerTypePbConverter::Convert(pb::PEER_TYPE_IOS, peer));
  EXPECT_EQ(peer, common_1_92_2::PeerType::IOS);
  EXPECT_FALSE(common_1_92_2::PeerTypePbConverter::Convert(static_cast<pb::PeerType>(5), peer));
  pb::PeerType peerMessage = pb::PEER_TYPE_DESKTOP;
  common_1_92_2::PeerTypePbConverter::Convert(common_1_92_2::PeerType::UWP, peerMessage);
  EXPECT_EQ(peerMessage, pb::PEER_TYPE_UWP);
}

}  // namespace
}  // namespace tavrel::common
