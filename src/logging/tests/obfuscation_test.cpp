#include "logging/obfuscation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavrel::logging::obfuscation;

TEST(ObfuscationTest, TheSixteenTokens) {
  EXPECT_EQ(internals::sensitiveTokens().size(), 16u);
  EXPECT_TRUE(internals::sensitiveTokens().contains("login_token"));
}

TEST(ObfuscationTest, SensitivePropertyNames) {
  const std::vector<std::string> sensitive{"Authorization", "ACCESS_TOKEN", "code", "token", "Email", "client_secret",
                                           // Credentials under camel-case or hyphenated names are masked as well.
                                           "refreshToken", "accessToken", "password", "Password", "branchPassword",
                                           "clientSecret", "clientId", "refresh-token", "X-Auth-Token", "loginUser",
                                           "userIdToken"};
  for (const auto& name : sensitive) {
    EXPECT_TRUE(isSensitiveProperty(name)) << name;
  }
  const std::vector<std::string> plain{"codes", "xauthorization", "gameId", "tokens", "passwordHint", "", "command"};
  for (const auto& name : plain) {
    EXPECT_FALSE(isSensitiveProperty(name)) << name;
  }
}

TEST(ObfuscationTest, TextsContainingTokens) {
  EXPECT_TRUE(containsSensitiveToken("https://example.test/?refresh_token=abc"));
  EXPECT_TRUE(containsSensitiveToken("Scan the BARCODE"));
  EXPECT_TRUE(containsSensitiveToken("my PassWord is"));
  EXPECT_TRUE(containsSensitiveToken("LOGIN page"));
  EXPECT_FALSE(containsSensitiveToken("https://example.test/games/42"));
  EXPECT_FALSE(containsSensitiveToken(""));
}
