#include <gtest/gtest.h>

#include "authentication/refresh_token.h"

namespace tavrel::authentication {
namespace {

TEST(ZarnRefreshToken, EachLoginNameHasItsOwnEntryKeyedByTheMd5OfTheName) {
  EXPECT_EQ("5ebe2294ecd0e0f08eab7690d2a6ee69", ZarnRefreshToken::accountKey("secret"));
  ZarnRefreshToken ann([] { return std::string("ann"); });
  ZarnRefreshToken bob([] { return std::string("bob"); });
  ASSERT_TRUE(ann.store(" token-a\n"));
  ASSERT_TRUE(bob.store("token-b"));
  ASSERT_TRUE(ann.store(" token-a2 "));
  EXPECT_EQ(" token-a2 ", ann.tryLoad());
  EXPECT_EQ("token-b", bob.tryLoad());
  EXPECT_TRUE(ann.remove());
  EXPECT_TRUE(ann.remove());
  EXPECT_FALSE(ann.exists());
  EXPECT_TRUE(bob.exists());
  EXPECT_TRUE(bob.remove());
}

TEST(ZarnRefreshToken, ABlankEntryCountsAsNoToken) {
  ZarnRefreshToken store([] { return std::string("carol"); });
  ASSERT_TRUE(store.store("  \n"));
  EXPECT_FALSE(store.tryLoad());
  EXPECT_FALSE(store.exists());
  EXPECT_TRUE(store.remove());
}

TEST(ZarnRefreshToken, TheDefaultUserIsTheProcessOwner) {
  EXPECT_FALSE(currentLoginName().empty());
  ZarnRefreshToken store;
  ASSERT_TRUE(store.store("mine"));
  EXPECT_EQ("mine", ZarnRefreshToken([] { return currentLoginName(); }).tryLoad());
  EXPECT_TRUE(store.remove());
}

}  // namespace
}  // namespace tavrel::authentication
