#include "peer/tavrel_common/lobby.h"

#include <gtest/gtest.h>

namespace tavrel::common {
namespace {

using common_1_92_2::LobbyTopologyType;
using common_1_92_2::UserID;

constexpr std::uint64_t kModelUserBits = std::uint64_t{2} << 56;

LobbyMember Member(std::uint64_t memberId, LobbyMember::ConnectionState state, bool propertiesUpToDate) {
  LobbyMember member;
  member.GetMutableInfo().SetLobbyMemberID(LobbyMemberID(memberId));
  member.GetMutableInfo().SetUserID(UserID(kModelUserBits + memberId));
  member.SetConnectionState(state);
  member.SetPropertiesUpToDate(propertiesUpToDate);
  return member;
}

Lobby ConnectedLobby(LobbyTopologyType topology) {
  Lobby lobby;
  lobby.SetConnectedWithMultiplayerServer(true);
  lobby.SetPropertiesUpToDate(true);
  lobby.GetMetaData().topologyType = topology;
  return lobby;
}

TEST(LobbyMemberIdTest, UnassignedParsingAndGuids) {
  const LobbyMemberID unassigned;
  EXPECT_TRUE(unassigned.IsUnassigned());
  EXPECT_EQ(unassigned.ToString(), "18446744073709551615");

  LobbyMemberID parsed(1);
  ASSERT_TRUE(LobbyMemberID::Parse("18446744073709551615", parsed));
  EXPECT_TRUE(parsed.IsUnassigned());
  parsed = LobbyMemberID(1);
  ASSERT_TRUE(LobbyMemberID::Parse("-1", parsed));
  EXPECT_TRUE(parsed.IsUnassigned());
  for (const char* bad : {"", "12a", "18446744073709551616", " 1"}) {
    LobbyMemberID kept(9);
    EXPECT_FALSE(LobbyMemberID::Parse(bad, kept)) << bad;
    EXPECT_EQ(kept, LobbyMemberID(9));
  }

  const RakNet::RakNetGUID guid = LobbyMemberID(42).ToRaknetGuid();
  EXPECT_EQ(guid.g, 42u);
  EXPECT_EQ(guid.systemIndex, 65535);
  EXPECT_EQ(LobbyMemberID(guid), LobbyMemberID(42));
  EXPECT_EQ(std::hash<LobbyMemberID>()(LobbyMemberID(42)), std::hash<std::uint64_t>()(42));
}

TEST(LobbyMemberInfoTest, DefaultsPrintingAndIdentity) {
  const TavrelLobbyMemberInfo empty;
  EXPECT_EQ(empty.GetNatType(), 5u);
  EXPECT_TRUE(empty.AreDirectConnectionsAllowed());
  EXPECT_EQ(empty.GetPeerType(), common_1_92_2::PeerType::DESKTOP);
  EXPECT_FALSE(empty.HasLobbyMemberID() || empty.HasUserID() || empty.HasPublicKey());
  EXPECT_EQ(empty.ToString(), "(userID=None, lobbyMemberID=None, natType=5, publicKeyLength=0, address=None)");

  const TavrelLobbyMemberInfo full(LobbyMemberID(77), UserID(kModelUserBits + 12345), 5, std::string(120, 'k'),
                                   common_1_92_2::NetworkAddress("10.0.0.2", 6001));
  EXPECT_EQ(full.ToString(), "(userID=12345, lobbyMemberID=77, natType=5, publicKeyLength=120, address=10.0.0.2:6001)");

  TavrelLobbyMemberInfo other = full;
  other.SetUserID(UserID(kModelUserBits + 1));
  EXPECT_EQ(full, other);
  EXPECT_FALSE(full < other);
  EXPECT_FALSE(other < full);
}

TEST(LobbyMemberInfoTest, FillUserIdLooksOnlyAtFullMembers) {
  Lobby lobby;
  lobby.GetJoiningMembers().push_back(Member(7, LobbyMember::CONNECTION_STATE_CONNECTED, true));
  TavrelLobbyMemberInfo info;
  info.SetLobbyMemberID(LobbyMemberID(7));
  EXPECT_FALSE(info.FillUserID(lobby));
  EXPECT_FALSE(info.HasUserID());

  lobby.GetMembers().push_back(Member(7, LobbyMember::CONNECTION_STATE_NOT_CONNECTED, false));
  EXPECT_TRUE(info.FillUserID(lobby));
  EXPECT_EQ(info.GetUserID(), UserID(kModelUserBits + 7));
  EXPECT_FALSE(info.FillUserID(TavrelLobbyMemberInfo()));
  EXPECT_EQ(info.GetUserID(), UserID(kModelUserBits + 7));

  EXPECT_EQ(lobby.GetMembers().find(UserID(kModelUserBits + 7)), lobby.GetMembers().begin());
  EXPECT_EQ(lobby.GetMembers().find(LobbyMemberID(8)), lobby.GetMembers().end());
}

TEST(LobbyTest, ReadinessUnderEveryTopology) {
  using State = LobbyMember;
  struct Case {
    LobbyTopologyType topology;
    bool emptyReady;      // no members at all
    bool unsyncedReady;   // one member connected, properties not arrived
    bool ownerOnlyReady;  // owner ready, another member not connected
  };
  const Case cases[] = {
      {LobbyTopologyType::FCM_HOST_MIGRATION, true, false, false},
      {LobbyTopologyType::FCM, true, false, false},
      {LobbyTopologyType::STAR, false, false, true},
      {LobbyTopologyType::CONNECTIONLESS, true, true, true},
      {LobbyTopologyType::FCM_OWNERSHIP_TRANSITION, true, false, false},
      {LobbyTopologyType::CONNECTIONLESS_P2P_PROXYING, true, true, true},
      {LobbyTopologyType::CONNECTIONLESS_P2P_PROXYING_OWNERSHIP_TRANSITION, true, true, true},
  };
  for (const Case& c : cases) {
    const int number = static_cast<int>(c.topology);
    Lobby empty = ConnectedLobby(c.topology);
    EXPECT_EQ(empty.IsReady(), c.emptyReady) << number;
    EXPECT_FALSE(empty.IsError()) << number;

    Lobby unsynced = ConnectedLobby(c.topology);
    unsynced.GetMembers().push_back(Member(1, State::CONNECTION_STATE_CONNECTED, false));
    unsynced.SetOwner(LobbyMemberID(1));
    EXPECT_EQ(unsynced.IsReady(), c.unsyncedReady) << number;

    Lobby ownerOnly = ConnectedLobby(c.topology);
    ownerOnly.GetMembers().push_back(Member(1, State::CONNECTION_STATE_NOT_CONNECTED, false));
    ownerOnly.GetMembers().push_back(Member(2, State::CONNECTION_STATE_CONNECTED, true));
    ownerOnly.SetOwner(LobbyMemberID(2));
    EXPECT_EQ(ownerOnly.IsReady(), c.ownerOnlyReady) << number;

    // Not connected with its server: in error and not ready, whatever the members.
    Lobby offline = ownerOnly;
    offline.SetConnectedWithMultiplayerServer(false);
    EXPECT_TRUE(offline.IsError()) << number;
    EXPECT_FALSE(offline.IsReady()) << number;
    Lobby stale = empty;
    stale.SetPropertiesUpToDate(false);
    EXPECT_FALSE(stale.IsReady()) << number;
  }
  Lobby unknown = ConnectedLobby(static_cast<LobbyTopologyType>(9));
  EXPECT_FALSE(unknown.IsReady());
}

TEST(LobbyTest, AFailedMemberPutsTheLobbyInErrorButJoiningMembersDoNot) {
  Lobby lobby = ConnectedLobby(LobbyTopologyType::CONNECTIONLESS);
  lobby.GetJoiningMembers().push_back(Member(3, LobbyMember::CONNECTION_STATE_FAILED, false));
  EXPECT_FALSE(lobby.IsError());
  lobby.GetMembers().push_back(Member(1, LobbyMember::CONNECTION_STATE_CONNECTED, true));
  lobby.GetMembers().push_back(Member(2, LobbyMember::CONNECTION_STATE_FAILED, true));
  EXPECT_TRUE(lobby.IsError());
  EXPECT_TRUE(lobby.IsReady());
}

TEST(LobbyTest, OnlyTheOwnerSpeaksForTheLobby) {
  Lobby lobby;
  EXPECT_FALSE(lobby.IsOwner(LobbyMemberID()));
  lobby.SetOwner(LobbyMemberID(5));
  EXPECT_TRUE(lobby.HasOwner());
  EXPECT_TRUE(lobby.IsOwner(LobbyMemberID(5)));
  EXPECT_FALSE(lobby.IsOwner(LobbyMemberID(6)));
  lobby.ClearOwner();
  EXPECT_FALSE(lobby.HasOwner());
  EXPECT_FALSE(lobby.IsOwner(LobbyMemberID(5)));
}

TEST(LobbyTest, PacketsThatSpeakForTheLobbyCountOnlyFromItsOwner) {
  Lobby lobby;
  lobby.SetOwner(LobbyMemberID(5));
  const LobbyMemberID owner(5);
  const LobbyMemberID member(6);
  struct Case {
    std::uint32_t type;
    std::uint32_t channel;
    bool fromMember;
  };
  const Case cases[] = {
      {1, 0, false},     // lobby properties and metadata
      {2, 0, true},      // the sender's own member properties
      {3, 0x03, true},   // a packet of its own
      {3, 0x43, false},  // a packet "from the lobby"
      {3, 0x83, true},   // a packet to the lobby
      {4, 0, true},      // a chat message
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(AcceptsPeerToPeerPacketFrom(lobby, owner, c.type, c.channel)) << c.type << "/" << c.channel;
    EXPECT_EQ(AcceptsPeerToPeerPacketFrom(lobby, member, c.type, c.channel), c.fromMember)
        << c.type << "/" << c.channel;
  }
  // Without an owner nobody speaks for the lobby.
  EXPECT_FALSE(AcceptsPeerToPeerPacketFrom(Lobby(), LobbyMemberID(), 1, 0));
}

TEST(LobbyTest, DefaultsAndServerIdentity) {
  Lobby lobby;
  EXPECT_EQ(lobby.GetID(), common_1_92_2::LobbyID::NULL_ID);
  EXPECT_EQ(lobby.GetMetaData(), Lobby::MetaData());
  EXPECT_EQ(lobby.GetMetaData().lobbyType, common_1_92_2::LobbyType::PUBLIC);
  EXPECT_TRUE(lobby.GetMetaData().joinable);
  EXPECT_EQ(lobby.GetMultiplayerServerGUID().g, UINT64_MAX);
  lobby.SetMultiplayerServerGUID(RakNet::RakNetGUID(99));
  EXPECT_EQ(lobby.GetMultiplayerServerGUID().g, 99u);
  EXPECT_EQ(lobby.GetMultiplayerServerGUID().systemIndex, 65535);
  lobby.SetMemberMaxCount(8);
  EXPECT_EQ(lobby.GetMetaData().memberMaxCount, 8u);
}

TEST(LobbyTest, MetaDataUpdatesMergeApplyAndReset) {
  Lobby::MetaDataUpdate pending;
  pending.memberMaxCount = 4;
  Lobby::MetaDataUpdate later;
  later.joinable = false;
  pending.Merge(later);
  EXPECT_EQ(pending.memberMaxCount, 4u);
  EXPECT_EQ(pending.joinable, false);
  EXPECT_FALSE(pending.lobbyType.has_value());

  Lobby::MetaData metaData;
  metaData.lobbyType = common_1_92_2::LobbyType::PRIVATE;
  metaData.ApplyUpdate(pending);
  EXPECT_EQ(metaData.memberMaxCount, 4u);
  EXPECT_FALSE(metaData.joinable);
  EXPECT_EQ(metaData.lobbyType, common_1_92_2::LobbyType::PRIVATE);

  pending.Reset();
  EXPECT_TRUE(pending.IsEmpty());
  EXPECT_EQ(pending, Lobby::MetaDataUpdate());
}

}  // namespace
}  // namespace tavrel::common
