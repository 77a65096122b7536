#include <gtest/gtest.h>

#include "peer/protocols/connection.pb.h"
#include "peer/protocols/peer_common.pb.h"
#include "peer/protocols/peer_to_peer.pb.h"
#include "peer/protocols/peer_to_server.pb.h"
#include "peer/protocols/raknet_packet.h"
#include "tests/support/protoc.h"

namespace tavrel::common::protocols {
namespace {

using tavrel::test_support::fromHex;
using tavrel::test_support::runProtoc;
using tavrel::test_support::toHex;

std::string DecodeRaw(const std::string& bytes) {
  const auto run = runProtoc({"--decode_raw"}, bytes);
  EXPECT_EQ(run.exitCode, 0);
  return run.output;
}

const std::uint8_t* Bytes(const std::string& packet) { return reinterpret_cast<const std::uint8_t*>(packet.data()); }

template <typename Message>
bool Parses(const std::string& bytes) {
  Message message;
  return message.ParseFromString(bytes);
}

TEST(LobbyProtocolsTest, JoinLobbyRequestPacketHasItsGoldenBytes) {
  peer_to_server::JoinLobbyRequest request;
  request.set_lobby_id(0x0100000000003039ULL);
  request.set_nat_type(3);
  request.set_peer_type(peer_to_server::PEER_TYPE_XBOX);
  const std::string packet = MakeRakNetPacket(PEER_TO_SERVER_PROTOCOL, peer_to_server::JOIN_LOBBY_REQUEST, request);

  EXPECT_EQ(toHex(packet), "87 03 09 39 30 00 00 00 00 00 01 10 03 18 02");
  EXPECT_EQ(DecodeRaw(packet.substr(2)), "1: 0x0100000000003039\n2: 3\n3: 2\n");

  peer_to_server::JoinLobbyRequest read;
  ASSERT_TRUE(
      IsRakNetPacketOf(Bytes(packet), packet.size(), PEER_TO_SERVER_PROTOCOL, peer_to_server::JOIN_LOBBY_REQUEST));
  ASSERT_TRUE(ParseRakNetPacket(Bytes(packet), packet.size(), read));
  EXPECT_EQ(read.lobby_id(), 0x0100000000003039ULL);
  EXPECT_EQ(read.peer_type(), peer_to_server::PEER_TYPE_XBOX);
}

TEST(LobbyProtocolsTest, PacketsAreTakenOnlyByTheirProtocolAndType) {
  const std::string join = fromHex("87 03");
  EXPECT_TRUE(IsRakNetPacketOf(Bytes(join), 2, PEER_TO_SERVER_PROTOCOL, 3));
  EXPECT_FALSE(IsRakNetPacketOf(Bytes(join), 1, PEER_TO_SERVER_PROTOCOL, 3));
  EXPECT_FALSE(IsRakNetPacketOf(Bytes(join), 2, PEER_TO_PEER_PROTOCOL, 3));
  EXPECT_FALSE(IsRakNetPacketOf(Bytes(join), 2, PEER_TO_SERVER_PROTOCOL, 17));

  // A ping without its time, the two routing bytes alone, is refused.
  connection::Ping ping;
  const std::string bare = fromHex("89 01");
  EXPECT_FALSE(ParseRakNetPacket(Bytes(bare), bare.size(), ping));
  EXPECT_FALSE(ParseRakNetPacket(Bytes(bare), 1, ping));

  // An incomplete message is never written.
  EXPECT_EQ(MakeRakNetPacket(CONNECTION_PROTOCOL, connection::PING, connection::Ping()), "");
  ping.set_ping_time(0);
  EXPECT_EQ(toHex(MakeRakNetPacket(CONNECTION_PROTOCOL, connection::PING, ping)), "89 01 08 00");
  connection::Pong pong;
  pong.set_ping_time(300);
  EXPECT_EQ(toHex(MakeRakNetPacket(CONNECTION_PROTOCOL, connection::PONG, pong)), "89 02 08 AC 02");
}

TEST(LobbyProtocolsTest, RequiredFieldsDecideWhetherAMessageParses) {
  struct Case {
    const char* what;
    bool parses;
    bool (*parse)(const std::string&);
    const char* hex;
  };
  const Case cases[] = {
      {"property with empty name and value", true, &Parses<peer_common::Property>, "0A 00 12 00"},
      {"property without value", false, &Parses<peer_common::Property>, "0A 01 6B"},
      {"metadata complete", true, &Parses<peer_to_server::LobbyMetadata>, "08 04 10 03 18 01"},
      {"metadata without joinable", false, &Parses<peer_to_server::LobbyMetadata>, "08 04 10 02"},
      {"metadata with lobby type 4", false, &Parses<peer_to_server::LobbyMetadata>, "08 04 10 04 18 01"},
      {"entered without metadata", true, &Parses<peer_to_server::LobbyEnteredNotification>,
       "09 01 00 00 00 00 00 00 01 11 07 00 00 00 00 00 00 00"},
      {"entered with metadata lacking its count", false, &Parses<peer_to_server::LobbyEnteredNotification>,
       "09 01 00 00 00 00 00 00 01 11 07 00 00 00 00 00 00 00 1A 04 10 02 18 01"},
      {"member info whose address lacks its port", false, &Parses<peer_to_server::TavrelLobbyMemberInfo>,
       "09 01 00 00 00 00 00 00 00 11 02 00 00 00 00 00 00 02 18 05 2A 03 0A 01 68"},
      {"peer-to-peer properties without member count", false, &Parses<peer_to_peer::LobbyPropertiesNotification>,
       "09 01 00 00 00 00 00 00 01 28 01"},
      {"properties holding an incomplete property", false, &Parses<peer_to_peer::LobbyMemberPropertiesNotification>,
       "1A 03 0A 01 6B"},
      {"custom packet with empty data", true, &Parses<peer_to_peer::CustomPacket>, "0A 00 10 41"},
      {"lobby message as the member sends it", true, &Parses<peer_to_server::LobbyMessage>,
       "09 01 00 00 00 00 00 00 01 1A 02 68 69"},
      {"connection report without lobby", true, &Parses<peer_to_server::PeerConnectionStateChangeReport>,
       "11 05 00 00 00 00 00 00 00 18 02"},
      {"connection report without state", false, &Parses<peer_to_server::PeerConnectionStateChangeReport>,
       "11 05 00 00 00 00 00 00 00"},
      {"ping statistics without members", true, &Parses<peer_to_server::LobbyPingStatistics>,
       "09 01 00 00 00 00 00 00 01"},
      {"ping statistics whose element lacks its member", false, &Parses<peer_to_server::LobbyPingStatistics>,
       "09 01 00 00 00 00 00 00 01 12 02 10 14"},
      {"properties notification whose metadata is incomplete", false,
       &Parses<peer_to_server::LobbyPropertiesNotification>, "09 01 00 00 00 00 00 00 01 12 02 08 04"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.parse(fromHex(c.hex)), c.parses) << c.what;
}

TEST(LobbyProtocolsTest, DefaultsOfOptionalFields) {
  const peer_to_server::TavrelLobbyMemberInfo info;
  EXPECT_FALSE(info.has_direct_connections_allowed());
  EXPECT_TRUE(info.direct_connections_allowed());
  EXPECT_EQ(info.member_type(), peer_to_server::LOBBY_MEMBER_TYPE_1);

  peer_to_peer::LobbyPropertiesNotification properties;
  ASSERT_TRUE(properties.ParseFromString(fromHex("18 04")));
  EXPECT_EQ(properties.lobby_type(), peer_common::LOBBY_TYPE_PUBLIC);
  EXPECT_TRUE(properties.joinable());
}

TEST(LobbyProtocolsTest, OutOfRangeEnumerationsStayUnsetAndTravelOnAsUnknownData) {
  // member_type 0 is not a member type.
  const std::string info = fromHex("09 01 00 00 00 00 00 00 00 11 02 00 00 00 00 00 00 02 18 05 38 00");
  peer_to_server::TavrelLobbyMemberInfo member;
  ASSERT_TRUE(member.ParseFromString(info));
  EXPECT_FALSE(member.has_member_type());
  EXPECT_EQ(member.member_type(), peer_to_server::LOBBY_MEMBER_TYPE_1);
  EXPECT_EQ(toHex(member.unknown_fields()), "38 00");
  EXPECT_EQ(member.SerializeAsString(), info);

  peer_to_server::LobbyLeftNotification left;
  ASSERT_TRUE(left.ParseFromString(fromHex("09 01 00 00 00 00 00 00 01 10 07")));
  EXPECT_FALSE(left.has_leave_reason());

  peer_to_peer::LobbyPropertiesNotification properties;
  ASSERT_TRUE(properties.ParseFromString(fromHex("18 04 20 04")));
  EXPECT_FALSE(properties.has_lobby_type());
  EXPECT_EQ(toHex(properties.unknown_fields()), "20 04");

  // Valid numbers, exactly as the peer's tables give them.
  EXPECT_TRUE(peer_to_server::MessageType_IsValid(18));
  EXPECT_FALSE(peer_to_server::MessageType_IsValid(19));
  EXPECT_TRUE(peer_to_server::LobbyTopologyType_IsValid(6));
  EXPECT_FALSE(peer_to_server::LobbyTopologyType_IsValid(7));
  EXPECT_FALSE(peer_to_server::LobbyLeaveReason_IsValid(4));
  EXPECT_FALSE(peer_to_server::PeerType_IsValid(5));
  EXPECT_FALSE(peer_to_server::LobbyMemberType_IsValid(0));
  EXPECT_TRUE(peer_to_server::PeerConnectionStateChangeReport_ConnectionStateChange_IsValid(2));
  EXPECT_FALSE(peer_to_server::PeerConnectionStateChangeReport_ConnectionStateChange_IsValid(3));
  EXPECT_FALSE(peer_to_peer::MessageType_IsValid(5));
  EXPECT_FALSE(connection::MessageType_IsValid(3));
  EXPECT_FALSE(peer_common::LobbyType_IsValid(4));
}

TEST(LobbyProtocolsTest, PingsAreWrittenUnpackedAndReadPackedToo) {
  peer_to_server::LobbyPingStatistics statistics;
  statistics.set_lobby_id(0x0100000000000001ULL);
  auto* pings = statistics.add_pings_to_member();
  pings->set_member_id(5);
  pings->add_ping(20);
  pings->add_ping(35);
  const std::string written = pings->SerializeAsString();
  EXPECT_EQ(toHex(written), "09 05 00 00 00 00 00 00 00 10 14 10 23");
  EXPECT_EQ(DecodeRaw(written), "1: 0x0000000000000005\n2: 20\n2: 35\n");

  peer_to_server::LobbyPingStatistics_PingsToMember packed;
  ASSERT_TRUE(packed.ParseFromString(fromHex("09 05 00 00 00 00 00 00 00 12 02 14 23")));
  EXPECT_EQ(packed.SerializeAsString(), written);
}

TEST(LobbyProtocolsTest, TypeNamesNameTheirPackages) {
  EXPECT_EQ(peer_to_server::LobbyEnteredNotification_MemberProperties().GetTypeName(),
            "tavrel.common.protocols.peer_to_server.LobbyEnteredNotification.MemberProperties");
  EXPECT_EQ(peer_to_server::LobbyPingStatistics_PingsToMember().GetTypeName(),
            "tavrel.common.protocols.peer_to_server.LobbyPingStatistics.PingsToMember");
  EXPECT_EQ(peer_to_peer::CustomPacket().GetTypeName(), "tavrel.common.protocols.peer_to_peer.CustomPacket");
  EXPECT_EQ(peer_common::Property().GetTypeName(), "tavrel.common.protocols.peer_common.Property");
  EXPECT_EQ(connection::Pong().GetTypeName(), "tavrel.common.protocols.connection.Pong");
}

}  // namespace
}  // namespace tavrel::common::protocols
