#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <list>
#include <string>
#include <vector>

#include "peer/zarn_utils/string.h"

namespace {

using zarn_1_92_2::String;

TEST(PeerString, ParsesEightBitNumbersWithinTheirWidth) {
  const struct {
    const char* text;
    bool accepted;
    std::uint8_t value;
  } cases[] = {{"5", true, 5},    {"255", true, 255}, {"+7", true, 7},    {"-1", true, 255},
               {"256", false, 0}, {"", false, 0},     {"-", false, 0},    {"-+5", false, 0},
               {" 5", false, 0},  {"5 ", false, 0},   {"0x10", false, 0}, {"--1", false, 0}};
  for (const auto& each : cases) {
    std::uint8_t value = 99;
    EXPECT_EQ(String::Parse(each.text, value), each.accepted) << each.text;
    EXPECT_EQ(value, each.accepted ? each.value : 99) << each.text;
  }
}

TEST(PeerString, ParsesFloatsAsTheCLocaleWritesThem) {
  float value = 0;
  for (const char* text : {"1.5", "-2e3", "+.25", "NaN", "-Infinity", "inf", "nan(1)"}) {
    EXPECT_TRUE(String::Parse(text, value)) << text;
  }
  for (const char* text : {"1.5 ", " 1.5", "1e", "1e+", "abc", "", "+", "++1", "+-1", "1,5"}) {
    value = 7;
    EXPECT_FALSE(String::Parse(text, value)) << text;
    EXPECT_EQ(value, 7) << text;
  }
  ASSERT_TRUE(String::Parse("-2e3", value));
  EXPECT_EQ(value, -2000.0f);
  ASSERT_TRUE(String::Parse("-Infinity", value));
  EXPECT_TRUE(std::isinf(value) && value < 0);
}

TEST(PeerString, TokenizesThroughAnInsertIterator) {
  std::list<std::string> list;
  EXPECT_TRUE(String::Tokenize(" a ;; b;  ;c", std::back_inserter(list), ';'));
  EXPECT_EQ(list, (std::list<std::string>{"a", "b", "c"}));
  std::vector<std::string> vector{"kept"};
  EXPECT_TRUE(String::Tokenize("x,y;z", std::back_inserter(vector), String::SimpleSeparatorFinder(",;")));
  EXPECT_EQ(vector, (std::vector<std::string>{"kept", "x", "y", "z"}));
  std::vector<std::string> replaced{"old"};
  EXPECT_TRUE(String::ParseList(",,,", replaced, ','));
  EXPECT_TRUE(replaced.empty());
}

enum class Colour { Red };
std::ostream& operator<<(std::ostream& stream, Colour) { return stream << "red"; }

TEST(PeerString, PrintsValuesAsText) {
  EXPECT_EQ(String::ToString(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(String::ToString(-42), "-42");
  EXPECT_EQ(String::ToString(0.1), "0.10000000000000001");
  EXPECT_EQ(String::ToString(2.0), "2");
  EXPECT_EQ(String::ToString(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(String::ToString(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(String::ToString(Colour::Red), "red");
  EXPECT_EQ(String::ToString(std::string("text")), "text");
  EXPECT_EQ(String::Join(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
}

TEST(PeerString, MasksSecretsAndRepairsText) {
  EXPECT_EQ(String::CoverSensitiveData("abcdefghij", 4), "(abcd..., 10 chars)");
  EXPECT_EQ(String::CoverSensitiveData("abcdefghij", 0), "(10 chars)");
  EXPECT_EQ(zarn_1_92_2::Utf8::ReplaceInvalid("a\xff"
                                              "b"),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(zarn_1_92_2::NativePath::Utf8ToNativePath("/x/\xc3\xa9"), "/x/\xc3\xa9");
}

}  // namespace
