#include "client_base/client_identity.h"

#include <gtest/gtest.h>

namespace tavrel::client_base {
namespace {

TEST(ClientIdentity, FixedValues) {
  EXPECT_EQ(fmt::format("{}", tavrelVersion()), "2.0.89.99");
  EXPECT_EQ(fmt::format("{:s}", tavrelVersion()), "2.0.89");
  EXPECT_EQ(tavrelBuiltOn(), "2025-10-15 15:45");
  EXPECT_EQ(tavrelName(), "ZARN Tavrel");
}

TEST(ClientIdentity, GlobalDependenciesStartWithTheRedistFolder) {
  EXPECT_TRUE(isGlobalDependency("__REDIST/x"));
  EXPECT_TRUE(isGlobalDependency("__redist/dotnet/setup.pkg"));
  EXPECT_FALSE(isGlobalDependency("game/__redist"));
  EXPECT_FALSE(isGlobalDependency("__redis"));
}

}  // namespace
}  // namespace tavrel::client_base
