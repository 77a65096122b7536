#include <gtest/gtest.h>

#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "communication_service/zarn_utils/encoding/base64_encoder.h"
#include "communication_service/zarn_utils/encoding/regex_matcher.h"
#include "communication_service/zarn_utils/encoding/utf8.h"
#include "communication_service/zarn_utils/encoding/zarn_hex.h"
#include "communication_service/zarn_utils/random.h"

namespace {

using zarn::Base64Encoder;
using zarn::UrlSafeBase64Encoder;
using zarn::ZarnHex;

TEST(ZarnHex, EncodesLowerCaseAndDecodesBothCases) {
  const std::string bytes("\x0a\xff", 2);
  EXPECT_EQ(ZarnHex::Hex(bytes.data(), bytes.size()), "0aff");
  EXPECT_EQ(ZarnHex::UnHex("0AfF"), bytes);
  EXPECT_EQ(ZarnHex::Hex("", 0), "");
  for (const char* bad : {"0af", "0g", "zz"}) EXPECT_EQ(ZarnHex::UnHex(bad), "") << bad;

  std::string appended = "x";
  EXPECT_FALSE(ZarnHex::UnHex("41zz", std::back_inserter(appended)));
  EXPECT_EQ(appended, "xA");
  EXPECT_EQ(ZarnHex::DecodeOne('g'), -1);
  EXPECT_EQ(ZarnHex::DecodeOne('B'), 11);
}

TEST(ZarnBase64, MatchesRfc4648Vectors) {
  struct Case {
    const char* bytes;
    const char* standard;
    const char* urlSafe;
  };
  for (const Case& c : {Case{"", "", ""}, Case{"f", "Zg==", "Zg"}, Case{"fo", "Zm8=", "Zm8"},
                        Case{"foo", "Zm9v", "Zm9v"}, Case{"foob", "Zm9vYg==", "Zm9vYg"},
                        Case{"fooba", "Zm9vYmE=", "Zm9vYmE"}, Case{"foobar", "Zm9vYmFy", "Zm9vYmFy"}}) {
    EXPECT_EQ(Base64Encoder::Encode(c.bytes), c.standard);
    EXPECT_EQ(UrlSafeBase64Encoder::Encode(c.bytes), c.urlSafe);
    std::string decoded;
    EXPECT_TRUE(Base64Encoder::Decode(c.standard, decoded));
    EXPECT_EQ(decoded, c.bytes);
    EXPECT_TRUE(Base64Encoder::Decode(c.urlSafe, decoded));
    EXPECT_EQ(decoded, c.bytes);
  }
  const std::string highBytes("\xfb\xff\xfe", 3);
  EXPECT_EQ(Base64Encoder::Encode(highBytes), "+//+");
  EXPECT_EQ(UrlSafeBase64Encoder::Encode(highBytes), "-__-");
}

TEST(ZarnBase64, DecodingEdgeCases) {
  std::string output = "kept";
  EXPECT_TRUE(Base64Encoder::Decode("===", output));
  EXPECT_EQ(output, "kept");
  EXPECT_FALSE(Base64Encoder::Decode("Zm9vY", output));
  std::string zeroDigit;
  EXPECT_TRUE(Base64Encoder::Decode("ZmAv", zeroDigit));
  EXPECT_TRUE(Base64Encoder::Decode("Zm=v", output));
  EXPECT_EQ(output, zeroDigit) << "an inner '=' counts as zero";
  EXPECT_FALSE(Base64Encoder::Decode("Zm9v Zm9v", output));
  EXPECT_EQ(output, "foo") << "groups completed before the bad character stay";
  for (const char* bad : {"Zm9-", "Zm9_", "Zm\x80v"}) EXPECT_FALSE(Base64Encoder::Decode(bad, output)) << bad;

  std::string urlSafe;
  std::string standard;
  EXPECT_TRUE(UrlSafeBase64Encoder::Decode("-__-", urlSafe));
  EXPECT_TRUE(UrlSafeBase64Encoder::Decode("+//+", standard));
  EXPECT_EQ(urlSafe, standard);
  EXPECT_EQ(urlSafe, std::string("\xfb\xff\xfe", 3));
}

TEST(ZarnUtf8, ValidatesAndRepairs) {
  EXPECT_TRUE(zarn::Utf8::IsValid("a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"));
  for (const char* bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
    EXPECT_FALSE(zarn::Utf8::IsValid(bad)) << bad;
  }
  EXPECT_EQ(zarn::Utf8::ReplaceInvalid("a\xff"
                                       "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(zarn::Utf8::ReplaceInvalid("a\xe2\x82"), "a\xef\xbf\xbd");
  EXPECT_EQ(zarn::Utf8::ReplaceInvalid("\xc0\xaf"
                                       "z"),
            "\xef\xbf\xbd"
            "z")
      << "overlong form replaced once";
  EXPECT_EQ(zarn::Utf8::ReplaceInvalid("ok \xc3\xa9"), "ok \xc3\xa9");
}

TEST(ZarnRegexMatcher, MatchesWholeTexts) {
  const zarn::RegexMatcher ab("ab");
  EXPECT_TRUE(ab.Match("ab"));
  EXPECT_FALSE(ab.Match("abc"));
  EXPECT_FALSE(ab.MatchAnything());
  EXPECT_EQ(ab.ToString(), "ab");

  const zarn::RegexMatcher any("");
  EXPECT_TRUE(any.MatchAnything());
  EXPECT_TRUE(any.Match(""));
  EXPECT_TRUE(any.Match("anything at all"));

  const zarn::RegexMatcher caseless("http.*", std::regex_constants::ECMAScript | std::regex_constants::icase);
  EXPECT_TRUE(caseless.Match("HttpClient"));
  EXPECT_THROW(zarn::RegexMatcher("(unclosed"), std::regex_error);
}

TEST(ZarnRandom, DrawsFromTheDocumentedRanges) {
  zarn::Random random;
  const std::string text = random.String(2000);
  ASSERT_EQ(text.size(), 2000u);
  std::set<char> seen;
  for (const char character : text) {
    EXPECT_GE(character, 32);
    EXPECT_LE(character, 126);
    seen.insert(character);
  }
  EXPECT_GT(seen.size(), 80u);
  for (const char byte : random.Binary(2000)) EXPECT_LE(static_cast<unsigned char>(byte), 127);

  const auto first = zarn::RandomByteGenerator<unsigned long long>()();
  const auto second = zarn::RandomByteGenerator<unsigned long long>()();
  EXPECT_NE(first, second);
  zarn::Random other;
  EXPECT_NE(zarn::Random().String(32), other.String(32)) << "each source is seeded anew";
}

}  // namespace
