#include "platform/raknet/raknet_types.h"

#include <gtest/gtest.h>

namespace {

TEST(RakNetTypes, UnassignedValues) {
  const RakNet::RakNetGUID guid;
  EXPECT_EQ(guid.g, UINT64_MAX);
  EXPECT_EQ(guid.systemIndex, RakNet::UNASSIGNED_SYSTEM_INDEX);
  EXPECT_EQ(guid, RakNet::UNASSIGNED_RAKNET_GUID);
  const RakNet::SystemAddress address;
  EXPECT_TRUE(address.IsUnassigned());
  EXPECT_EQ(address.ToString(), "UNASSIGNED_SYSTEM_ADDRESS");
}

TEST(RakNetTypes, AddressesPrintTheirNumericFormWithOrWithoutPort) {
  const RakNet::SystemAddress v4("192.0.2.7", 6001);
  EXPECT_FALSE(v4.IsUnassigned());
  EXPECT_EQ(v4.ToString(false), "192.0.2.7");
  EXPECT_EQ(v4.ToString(), "192.0.2.7|6001");
  EXPECT_EQ(v4.GetPort(), 6001);
  const RakNet::SystemAddress v6("::1", 80);
  EXPECT_TRUE(v6.IsIPv6());
  EXPECT_EQ(v6.ToString(true, ':'), "::1:80");
  EXPECT_EQ(RakNet::SystemAddress("localhost", 1).ToString(false), "127.0.0.1");
}

TEST(RakNetTypes, AddressesCompareByAddressAndPort) {
  EXPECT_EQ(RakNet::SystemAddress("10.0.0.1", 5), RakNet::SystemAddress("10.0.0.1", 5));
  EXPECT_NE(RakNet::SystemAddress("10.0.0.1", 5), RakNet::SystemAddress("10.0.0.1", 6));
  EXPECT_NE(RakNet::SystemAddress("10.0.0.1", 5), RakNet::SystemAddress("10.0.0.2", 5));
}

TEST(RakNetTypes, AnEmptyHostStaysUnassigned) { EXPECT_TRUE(RakNet::SystemAddress("", 5).IsUnassigned()); }

}  // namespace
