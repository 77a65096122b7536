#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include <unistd.h>

#include "communication_service/zarn_utils/endpoint/service_endpoint.h"
#include "communication_service/zarn_utils/network/socket_address.h"
#include "communication_service/zarn_utils/platform/system_info.h"
#include "communication_service/zarn_utils/security/digest.h"

namespace {

using zarn::security::Hash;

template <typename Digest, std::size_t N>
std::string DigestOf(const std::string& first, const std::string& second) {
  Digest digest;
  EXPECT_TRUE(digest.Update(first.data(), first.size()));
  EXPECT_TRUE(digest.Update(second.data(), second.size()));
  Hash<N> hash;
  EXPECT_TRUE(digest.Finish(hash));
  return hash.ToString();
}

TEST(ZarnDigest, Md5AndSha256MatchTheirStandardVectors) {
  using zarn::security::openssl::Md5;
  using zarn::security::openssl::Sha256;
  EXPECT_EQ((DigestOf<Md5, 16>("", "")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ((DigestOf<Md5, 16>("a", "bc")), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ((DigestOf<Sha256, 32>("", "")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ((DigestOf<Sha256, 32>("ab", "c")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ZarnSystemInfo, HostNameIsTheKernels) {
  char expected[256] = {};
  ASSERT_EQ(gethostname(expected, sizeof expected - 1), 0);
  EXPECT_EQ(zarn::SystemInfo::GetHostname(), expected);
}

TEST(ZarnServiceEndpoint, CopiesTheSocketAddressAndOrdersPlainFirst) {
  const zarn::SocketAddress address("127.0.0.1", 9977);
  EXPECT_EQ(address.GetHost(), "127.0.0.1");
  EXPECT_EQ(address.GetPort(), 9977);
  EXPECT_EQ(address.ToString(), "127.0.0.1:9977");

  const zarn::ServiceEndpoint plain(false, address);
  const zarn::ServiceEndpoint secure(true, "127.0.0.1", 9977);
  EXPECT_EQ(plain.GetHost(), "127.0.0.1");
  EXPECT_EQ(plain.GetPort(), 9977);
  EXPECT_EQ(plain.ToString(), secure.ToString());
  EXPECT_FALSE(plain == secure);
  EXPECT_TRUE(plain < secure);
  EXPECT_FALSE(secure < plain);
  EXPECT_TRUE(zarn::ServiceEndpoint(true, "host", 1) < zarn::ServiceEndpoint(true, "hostname", 1));
  EXPECT_TRUE(zarn::ServiceEndpoint(true, "b", 1) < zarn::ServiceEndpoint(true, "b", 2));
  EXPECT_TRUE(zarn::ServiceEndpoint(true, "a", 9) < zarn::ServiceEndpoint(true, "b", 1));

  std::map<zarn::ServiceEndpoint, int> table{{plain, 1}, {secure, 2}};
  EXPECT_EQ(table.size(), 2u);

  std::ostringstream printed;
  PrintTo(secure, &printed);
  EXPECT_EQ(printed.str(), "127.0.0.1:9977, ssl=1");
}

}  // namespace
