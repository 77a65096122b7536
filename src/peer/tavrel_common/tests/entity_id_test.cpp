#include "peer/tavrel_common/entity_id.h"

#include <gtest/gtest.h>

#include <limits>

#include "peer/zarn_utils/error.h"

namespace tavrel::common_1_92_2 {
namespace {

constexpr std::uint64_t kUserBits = std::uint64_t{2} << 56;
constexpr std::uint64_t kLobbyBits = std::uint64_t{1} << 56;

class FixedConverter : public IEntityIDConverter {
public:
  explicit FixedConverter(std::uint64_t value) : value_(value) {}
  std::uint64_t ToUint64() const override { return value_; }

private:
  std::uint64_t value_;
};

template <typename Id>
std::string ThrownBy(std::uint64_t value) {
  try {
    Id id{FixedConverter(value)};
  } catch (const zarn_1_92_2::InvalidArgumentError& error) {
    return error.GetMsg();
  }
  return "nothing thrown";
}

TEST(EntityIdTest, TypeAndRealIdShareOneValue) {
  const EntityID user(EntityID::TYPE_USER, 12345);
  EXPECT_EQ(user.GetValue(), kUserBits + 12345);
  EXPECT_EQ(user.GetType(), EntityID::TYPE_USER);
  EXPECT_TRUE(user.IsValid());
  EXPECT_EQ(user.ToString(), "12345");

  const EntityID lobby(EntityID::TYPE_LOBBY, 0xAB00000000000007ULL);
  EXPECT_EQ(lobby.GetType(), EntityID::TYPE_LOBBY);
  EXPECT_EQ(lobby.GetRealID(), 7u);

  EXPECT_EQ(UserID(), UserID::NULL_ID);
  EXPECT_FALSE(UserID::NULL_ID.IsValid());
  EXPECT_EQ(UserID::NULL_ID.ToString(), "0");
  EXPECT_EQ(LobbyID::NULL_ID.GetType(), EntityID::TYPE_LOBBY);
}

TEST(EntityIdTest, IdsCompareByTheirWholeValue) {
  const UserID user(kUserBits + 5);
  const LobbyID lobby(kLobbyBits + 5);
  EXPECT_NE(static_cast<const EntityID&>(user), static_cast<const EntityID&>(lobby));
  EXPECT_LT(LobbyID(kLobbyBits + EntityID::REAL_ID_MASK), UserID(kUserBits + 1));
}

TEST(EntityIdTest, ConvertersAreCheckedBeforeTheType) {
  EXPECT_EQ(ThrownBy<EntityID>(0), "Converted input ID is invalid");
  EXPECT_EQ(ThrownBy<EntityID>(kUserBits), "Converted input ID is invalid");
  EXPECT_EQ(ThrownBy<EntityID>((std::uint64_t{3} << 56) + 1), "Converted input ID has unknown type: type=3");
  EXPECT_EQ(ThrownBy<UserID>(kLobbyBits + 9),
            "Not the ID of a user while converting from IEntityIDConverter: value=" + std::to_string(kLobbyBits + 9));
  EXPECT_EQ(ThrownBy<LobbyID>(kUserBits + 9),
            "Not the ID of a lobby while converting from IEntityIDConverter: value=" + std::to_string(kUserBits + 9));
  EXPECT_EQ(UserID(FixedConverter(kUserBits + 9)).GetRealID(), 9u);
}

TEST(EntityIdTest, TypedConversionsFromEntitiesAndGuidsTestOnlyTheType) {
  EXPECT_NO_THROW(UserID(EntityID(EntityID::TYPE_USER, 0)));
  EXPECT_THROW(UserID(EntityID(EntityID::TYPE_LOBBY, 3)), zarn_1_92_2::InvalidArgumentError);
  EXPECT_THROW(LobbyID(RakNet::RakNetGUID(kUserBits + 3)), zarn_1_92_2::InvalidArgumentError);

  const UserID user(kUserBits + 77);
  const RakNet::RakNetGUID guid = user.ToRaknetGuid();
  EXPECT_EQ(guid.g, kUserBits + 77);
  EXPECT_EQ(guid.systemIndex, RakNet::UNASSIGNED_SYSTEM_INDEX);
  EXPECT_EQ(UserID(guid), user);
}

TEST(EntityIdTest, ParseTakesTheRealIdOnly) {
  UserID user;
  ASSERT_TRUE(UserID::Parse("12345", user));
  EXPECT_EQ(user.GetValue(), kUserBits + 12345);
  ASSERT_TRUE(UserID::Parse("+42", user));
  EXPECT_EQ(user.GetRealID(), 42u);
  LobbyID lobby;
  ASSERT_TRUE(LobbyID::Parse(std::to_string(EntityID::REAL_ID_MASK), lobby));
  EXPECT_EQ(lobby.GetValue(), kLobbyBits + EntityID::REAL_ID_MASK);
}

TEST(EntityIdTest, ParseRefusesTextsThatWouldNameAnotherEntity) {
  // "-1" and numbers of 57 bits or more used to wrap or lose their top byte.
  const std::string refused[] = {"",
                                 "12a",
                                 " 12",
                                 "+",
                                 "-1",
                                 "-0",
                                 "18446744073709551616",
                                 std::to_string(EntityID::REAL_ID_MASK + 1),
                                 std::to_string(kUserBits + 5)};
  for (const std::string& text : refused) {
    UserID user(kUserBits + 3);
    EXPECT_FALSE(UserID::Parse(text, user)) << text;
    EXPECT_EQ(user.GetValue(), kUserBits + 3) << text;
    LobbyID lobby(kLobbyBits + 3);
    EXPECT_FALSE(LobbyID::Parse(text, lobby)) << text;
    EXPECT_EQ(lobby.GetValue(), kLobbyBits + 3) << text;
  }
}

TEST(EntityIdTest, MultiplayerServerIds) {
  const MultiplayerServerID unassigned;
  EXPECT_TRUE(unassigned.IsUnassigned());
  EXPECT_EQ(unassigned.ToString(), "18446744073709551615");
  MultiplayerServerID parsed(5);
  ASSERT_TRUE(MultiplayerServerID::Parse(unassigned.ToString(), parsed));
  EXPECT_TRUE(parsed.IsUnassigned());
  ASSERT_TRUE(MultiplayerServerID::Parse("72057594037927941", parsed));
  EXPECT_EQ(static_cast<std::uint64_t>(parsed), 72057594037927941u);
  EXPECT_EQ(parsed.ToRaknetGuid().g, 72057594037927941u);
  EXPECT_FALSE(MultiplayerServerID::Parse("x", parsed));
  EXPECT_EQ(MultiplayerServerID(RakNet::RakNetGUID(9)).ToString(), "9");
}

TEST(EntityIdTest, NetworkAddressParse) {
  NetworkAddress address;
  ASSERT_TRUE(NetworkAddress::Parse("192.0.2.7:6001", address));
  EXPECT_EQ(address.GetHost(), "192.0.2.7");
  EXPECT_EQ(address.GetPort(), 6001);
  ASSERT_TRUE(NetworkAddress::Parse("example.test:+80", address));
  EXPECT_EQ(address.ToString(), "example.test:80");

  const std::string refused[] = {"192.0.2.7:", ":6001", "192.0.2.7", "h:70000", "h:60x", "h:-1", "::1:80", "a:b:1"};
  for (const std::string& text : refused) {
    NetworkAddress kept("kept", 1);
    EXPECT_FALSE(NetworkAddress::Parse(text, kept)) << text;
    EXPECT_EQ(kept, NetworkAddress("kept", 1)) << text;
  }
}

TEST(EntityIdTest, NetworkAddressAssignmentAndRakNetForm) {
  EXPECT_TRUE(NetworkAddress("", 80).IsUnassigned());
  EXPECT_TRUE(NetworkAddress("h", 0).IsUnassigned());
  EXPECT_EQ(NetworkAddress().ToString(), ":0");
  const NetworkAddress address("10.1.2.3", 6001);
  const RakNet::SystemAddress raknet = address.ToRaknetAddress();
  EXPECT_EQ(raknet.ToString(), "10.1.2.3|6001");
  EXPECT_EQ(NetworkAddress(raknet), address);
}

TEST(EntityIdTest, TypedSimpleIds) {
  EXPECT_FALSE(LeaderboardDefinitionID().IsValid());
  EXPECT_EQ(UserStatID(std::numeric_limits<std::uint64_t>::max()).ToString(), "18446744073709551615");
}

}  // namespace
}  // namespace tavrel::common_1_92_2
