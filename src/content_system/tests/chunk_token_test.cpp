#include <cstdio>
#include <cstdlib>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "content_system/cdn_data.h"
#include "content_system/chunk_token.h"
#include "content_system/hash_derived_uri.h"
#include "content_system/multi_cdn_event_collector.h"
#include "content_system/server_problem_error.h"
#include "error_handling/traced_error.h"
#include "tests/support/temporary_root.h"

namespace tavrel::content_system::internals {
namespace {

using namespace std::chrono_literals;

class FixedSystemClock : public fundamentals::SystemClock {
public:
  time_point now() const override { return time; }
  time_point time{std::chrono::seconds(1700000000) + 400ms};
};

std::string hexToBase64(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const auto b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    out += alphabet[b0 >> 2];
    out += alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += i + 1 < bytes.size() ? alphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    out += i + 2 < bytes.size() ? alphabet[b2 & 63] : '=';
  }
  return out;
}

multi_cdn::CdnData signedCdn(std::map<std::string, std::string> parameters) {
  return multi_cdn::CdnData("oss", 1, std::move(parameters), "http://oss/store?s={signature}&e={expires}", 2, {2},
                            token_generation::TokenGenerationAlgorithm::AlibabaSha1, false);
}

TEST(ChunkTokenTest, HmacSha1MatchesTheRfc2202Vectors) {
  EXPECT_EQ(hexToBase64("b617318655057264e28bc0b6fb378c8ef146be00"),
            internals_tokens::hmacSha1Base64(std::string(20, '\x0b'), "Hi There"));
  EXPECT_EQ(hexToBase64("effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"),
            internals_tokens::hmacSha1Base64("Jefe", "what do ya want for nothing?"));
}

TEST(ChunkTokenTest, AlibabaSignaturesMatchTheOpensslProgram) {
  FixedSystemClock clock;
  AlibabaTokenGenerator generator(clock);
  const auto token = generator.generate(fundamentals::ProductId(std::string("1207658924")), "01/23/0123abcd",
                                        signedCdn({{"security_token", "ab%2Bc"}, {"secret_token", "k%2Bey"}}));
  EXPECT_EQ("1700000900", token.params().at("expires"));
  EXPECT_EQ(clock.time + 900s, token.expiresAt());

  test_support::TemporaryFolder folder;
  const auto toSign = folder.path() / "to-sign";
  test_support::writeTextFile(toSign, std::string("GET\n\n\n1700000900\n/") + token_generation::alibabaBucketName +
                                          "/content-system/v2/store/1207658924/01/23/0123abcd?security-token=ab+c");
  const auto command = "openssl dgst -sha1 -hmac 'k%2Bey' -binary '" + toSign.string() + "' | base64";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  char line[128] = {};
  ASSERT_NE(nullptr, fgets(line, sizeof line, pipe));
  pclose(pipe);
  std::string expected(line);
  expected.erase(expected.find_last_not_of("\n") + 1);
  EXPECT_EQ(internals_tokens::percentEncode(expected), token.params().at("signature"));
  EXPECT_EQ("%2B%2F%3D-._~aZ9", internals_tokens::percentEncode("+/=-._~aZ9"));
}

TEST(ChunkTokenTest, TokensExpireAtTheirTimeAndNeedBothCredentials) {
  FixedSystemClock clock;
  AlibabaTokenGenerator generator(clock);
  const auto token = generator.generate(fundamentals::ProductId(std::string("1")), "ab/cd/abcd",
                                        signedCdn({{"security_token", "a"}, {"secret_token", "b"}}));
  clock.time = token.expiresAt() - 1us;
  EXPECT_FALSE(token.isExpired());
  clock.time = token.expiresAt();
  EXPECT_TRUE(token.isExpired());
  EXPECT_THROW(generator.generate(fundamentals::ProductId(std::string("1")), "ab/cd/abcd", signedCdn({})),
               ServerProblemError);
}

TEST(ChunkTokenTest, TokensAreCachedPerChunkAndCdnUntilCleared) {
  FixedSystemClock clock;
  auto download =
      std::make_shared<const DownloadContext>(DownloadContext{1, fundamentals::ProductId(std::string("1"))});
  auto file = std::make_shared<const FileDownloadContext>(FileDownloadContext{download, 10, "a", 1});
  ChunkDownloadContext chunk(file, 10, 0, 1);
  const auto cdn =
      std::make_shared<const multi_cdn::CdnData>(signedCdn({{"security_token", "a"}, {"secret_token", "b"}}));
  int generated = 0;
  const auto generator = [&] {
    ++generated;
    return token_generation::makeToken(fundamentals::ProductId(std::string("1")), "abcdef", *cdn, clock);
  };
  ASSERT_TRUE(chunk.makeToken(cdn, generator));
  chunk.makeToken(cdn, generator);
  EXPECT_EQ(1, generated);
  chunk.clearTokens();
  chunk.makeToken(cdn, generator);
  EXPECT_EQ(2, generated);
  clock.time += 901s;
  chunk.makeToken(cdn, generator);
  EXPECT_EQ(3, generated);
}

TEST(ChunkTokenTest, PlaceholdersAreReplacedEverywhereOrRefused) {
  std::string url = "http://h/{a}/{b}?x={a}";
  multi_cdn::replaceCdnTokens({{"a", "1"}}, url, true);
  EXPECT_EQ("http://h/1/{b}?x=1", url);
  EXPECT_TRUE(multi_cdn::hasUnsubstitutedTokens(url));
  multi_cdn::replaceCdnTokens({{"b", "2"}}, url, false);
  EXPECT_EQ("http://h/1/2?x=1", url);
  std::string unknown = "http://h/{c}";
  EXPECT_THROW(multi_cdn::replaceCdnTokens({}, unknown, false), ServerProblemError);
  std::string unclosed = "http://h/{c";
  try {
    multi_cdn::replaceCdnTokens({}, unclosed, true);
    FAIL() << "an unclosed placeholder passed";
  } catch (const ServerProblemError& error) {
    EXPECT_EQ("Unknown token 'c'", error.message());
  }
}

std::string errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const error_handling::TracedError& error) {
    return error.message();
  }
  return "no error";
}

TEST(HashDerivedUriTest, PathsAreMadeAndReadFromTheHash) {
  EXPECT_EQ("ab/cd/abcd", createHashDerivedUri("abcd"));
  EXPECT_EQ("Hash abc is too short to create uri", errorOf([] { createHashDerivedUri("abc"); }));
  EXPECT_EQ("https://cdn.example/base/01/23/0123abcd",
            createHashDerivedUri("https://cdn.example/base?x=1", "0123abcd"));
  const auto parsed = parseHashDerivedUri("https://cdn.example//base/01/23/0123abcd?q=1");
  EXPECT_EQ("https://cdn.example/base/", parsed.baseUri);
  EXPECT_EQ("0123abcd", parsed.hash);
  EXPECT_EQ("", parseHashDerivedUri("01/23/0123abcd").baseUri);
  EXPECT_EQ("Hash segments don't match hash '0123abcd' in URI 'x/01/99/0123abcd'",
            errorOf([] { parseHashDerivedUri("x/01/99/0123abcd"); }));
  EXPECT_EQ("Hash segments don't match hash 'a' in URI 'x/a/b/a'", errorOf([] { parseHashDerivedUri("x/a/b/a"); }));
  EXPECT_EQ("Too few segments in hash-derived uri a/b", errorOf([] { parseHashDerivedUri("a/b"); }));
}

TEST(MultiCdnEventLogTest, LinesListTheirKeysSortedWithTheLevelsAbove) {
  EXPECT_EQ("MultiCDNEventLog: {\n\t\"a\" : \"1\",\n\t\"b\" : \"say \"hi\"\"}\n",
            formatEventLine({{"b", "say \"hi\""}, {"a", "1"}}));
  auto& events = MultiCdnEventCollector::Instance();
  const auto first = events.downloadStarted(fundamentals::ProductId(std::string("1")));
  const auto second = events.downloadStarted(fundamentals::ProductId(std::string("2")));
  EXPECT_EQ(first->id + 1, second->id);
  const auto file = events.fileDownloadPlanned(second, "bin/a", 100, 2);
  const auto chunk = events.chunkDownloadPlanned(file, 60, 0, 3);
  const auto subChunk = events.subChunkDownloadStarted(chunk, 20, 1);
  EventFields fields{{"cdn", "edge"}};
  subChunk.addFields(fields, "subChunkCdnChoosen");
  std::vector<std::string> keys;
  for (const auto& field : fields) keys.push_back(field.first);
  EXPECT_EQ((std::vector<std::string>{"cdn", "chunk.id", "chunk.sizeInBytes", "chunk.subchunks", "downloadId",
                                      "eventType", "file.chunks", "file.path", "file.sizeInBytes", "productId",
                                      "subChunk.id", "subChunk.sizeInBytes", "threadId", "timestamp"}),
            keys);
  EXPECT_THAT(fields.at("threadId"), testing::StartsWith("0x"));
}

}  // namespace
}  // namespace tavrel::content_system::internals
