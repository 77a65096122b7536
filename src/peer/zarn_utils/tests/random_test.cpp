#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "peer/zarn_utils/random.h"
#include "peer/zarn_utils/security/crypto.h"

namespace {

TEST(PeerRandom, BinaryGivesFullBytes) {
  zarn_1_92_2::Random random;
  const std::string bytes = random.Binary(4096);
  ASSERT_EQ(bytes.size(), 4096u);
  std::set<unsigned char> seen(bytes.begin(), bytes.end());
  // 4096 uniform bytes miss a given value with a chance of about 1e-7; the top half appears.
  EXPECT_GT(*seen.rbegin(), 127);
  EXPECT_GT(seen.size(), 200u);
  EXPECT_NE(random.Binary(16), random.Binary(16));
  EXPECT_EQ(random.Binary(0), "");
}

TEST(PeerRandom, StringsDrawFromThePrintableCharacters) {
  zarn_1_92_2::Random random;
  const std::string allowed(zarn_1_92_2::Random::chars);
  ASSERT_EQ(allowed.size(), 95u);
  EXPECT_EQ(std::set<char>(allowed.begin(), allowed.end()).size(), 95u);
  const std::string text = random.String(2000);
  ASSERT_EQ(text.size(), 2000u);
  EXPECT_EQ(text.find_first_not_of(allowed), std::string::npos);
  EXPECT_GT(std::set<char>(text.begin(), text.end()).size(), 80u);
}

TEST(PeerRandom, ServesTheStandardDistributionsAndStrongBytes) {
  zarn_1_92_2::Random random;
  std::uniform_int_distribution<std::uint64_t> pick(0, 9);
  std::set<std::uint64_t> drawn;
  for (int draw = 0; draw < 500; ++draw) drawn.insert(pick(random));
  EXPECT_EQ(drawn.size(), 10u);
  unsigned char key[32] = {};
  unsigned char other[32] = {};
  ASSERT_TRUE(zarn_1_92_2::security::GetRandomBytes(key, sizeof key));
  ASSERT_TRUE(zarn_1_92_2::security::GetRandomBytes(other, sizeof other));
  EXPECT_NE(std::string(key, key + 32), std::string(other, other + 32));
}

}  // namespace
