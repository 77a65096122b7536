#include <gtest/gtest.h>

#include <list>
#include <string>
#include <thread>
#include <vector>

#include "communication_service/zarn_utils/string.h"

namespace {

using zarn::String;

TEST(ZarnString, FormatCutsAt4095Characters) {
  const std::string wide(5000, 'x');
  EXPECT_EQ(String::Format("%s", wide.c_str()), std::string(4095, 'x'));
  EXPECT_EQ(String::Format("%d-%s", 7, "a"), "7-a");
}

std::int32_t FormatInto(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
std::int32_t FormatInto(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const auto length = String::VFormat(buffer, size, format, args);
  va_end(args);
  return length;
}

TEST(ZarnString, BufferFormatReturnsTheLengthThatFits) {
  char buffer[8];
  EXPECT_EQ(FormatInto(buffer, sizeof buffer, "%s", "abc"), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(FormatInto(buffer, sizeof buffer, "%s", "abcdefghij"), 7);
  EXPECT_STREQ(buffer, "abcdefg");
}

TEST(ZarnString, TrimsOnlyTheGivenCharacters) {
  EXPECT_EQ(String::Trim("  \tx \r\n"), "x");
  EXPECT_EQ(String::TrimRight("abc===", "="), "abc");
  EXPECT_EQ(String::TrimLeft("====", "="), "");
  EXPECT_EQ(String::TrimLeft("==a=", "="), "a=");
  EXPECT_EQ(String::Trim(" a ", ""), " a ");
}

TEST(ZarnString, CaseSingleLineAndReplacement) {
  EXPECT_EQ(String::ToUpper("abZ9\xc3\xa9"), "ABZ9\xc3\xa9");
  EXPECT_EQ(String::ToLower("ABz"), "abz");
  EXPECT_EQ(String::ToSingleLine(" a\r\nb\n"), "a b");
  EXPECT_EQ(String::ReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(String::ReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(String::ReplaceAll("a.b.c", ".", "::"), "a::b::c");
}

TEST(ZarnString, ReadNextTokenTrimsAndReportsTheNextStart) {
  std::string token;
  EXPECT_EQ(String::ReadNextToken("a , b", token, 0, ','), 3u);
  EXPECT_EQ(token, "a");
  EXPECT_EQ(String::ReadNextToken("a , b", token, 3, ','), std::string::npos);
  EXPECT_EQ(token, "b");
  const String::SimpleSeparatorFinder finder(";,");
  EXPECT_EQ(String::ReadNextToken("x;y,z", token, 2, finder), 4u);
  EXPECT_EQ(token, "y");
}

TEST(ZarnString, ListsDropEmptyPiecesAndReplaceTheContainer) {
  std::vector<std::string> items{"old"};
  EXPECT_TRUE(String::ParseList(" a, ,b,", items, ','));
  EXPECT_EQ(items, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(String::ParseList(",,,", items, ','));
  EXPECT_TRUE(items.empty());

  std::list<std::string> appended{"first"};
  String::Tokenize("x,,y", appended, ',');
  EXPECT_EQ(appended, (std::list<std::string>{"first", "x", "y"}));
}

struct Named {
  std::string ToString() const { return "named"; }
};

TEST(ZarnString, JoinWritesElementsInTheirTextForm) {
  EXPECT_EQ(String::Join(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(String::Join(std::vector<int>{1, 2}, "+"), "1+2");
  EXPECT_EQ(String::Join(std::vector<Named>{Named{}, Named{}}, "/"), "named/named");
  EXPECT_EQ(String::Join(std::vector<std::string>{}, ","), "");
}

TEST(ZarnString, ParsesTruthValues) {
  for (const char* text : {"1", "true", "YES", "On"}) {
    bool value = false;
    EXPECT_TRUE(String::Parse(text, value)) << text;
    EXPECT_TRUE(value) << text;
  }
  for (const char* text : {"0", "False", "no", "OFF"}) {
    bool value = true;
    EXPECT_TRUE(String::Parse(text, value)) << text;
    EXPECT_FALSE(value) << text;
  }
  bool unchanged = true;
  EXPECT_FALSE(String::Parse("y", unchanged));
  EXPECT_FALSE(String::Parse("", unchanged));
  EXPECT_TRUE(unchanged);
}

TEST(ZarnString, ParsesIntegersWithinTheirRange) {
  struct Case {
    const char* text;
    bool ok;
    std::uint16_t value;
  };
  for (const Case& c : {Case{"+7", true, 7}, Case{"65535", true, 65535}, Case{"-1", true, 65535},
                        Case{"65536", false, 0}, Case{" 7", false, 0}, Case{"7 ", false, 0}, Case{"", false, 0},
                        Case{"-", false, 0}, Case{"1a", false, 0}, Case{"99999999999999999999999", false, 0}}) {
    std::uint16_t value = 0;
    EXPECT_EQ(String::Parse(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }

  std::int32_t signedValue = 0;
  EXPECT_TRUE(String::Parse("-2147483648", signedValue));
  EXPECT_EQ(signedValue, INT32_MIN);
  EXPECT_TRUE(String::Parse("2147483647", signedValue));
  EXPECT_EQ(signedValue, INT32_MAX);
  EXPECT_FALSE(String::Parse("2147483648", signedValue));
  EXPECT_FALSE(String::Parse("-2147483649", signedValue));
  EXPECT_EQ(signedValue, INT32_MAX);

  std::uint32_t unsignedValue = 0;
  EXPECT_TRUE(String::Parse("-1", unsignedValue));
  EXPECT_EQ(unsignedValue, UINT32_MAX);
  EXPECT_FALSE(String::Parse("4294967296", unsignedValue));
}

TEST(ZarnString, CoverSensitiveDataShowsAtMostHalfTheValue) {
  EXPECT_EQ(String::CoverSensitiveData("0123456789", 4), "(0123..., 10 chars)");
  EXPECT_EQ(String::CoverSensitiveData("abcde", 4), "(ab..., 5 chars)");
  EXPECT_EQ(String::CoverSensitiveData("s", 4), "(1 chars)");
  EXPECT_EQ(String::CoverSensitiveData("", 4), "(0 chars)");
  EXPECT_EQ(String::CoverSensitiveData("abcdef", 0), "(6 chars)");
}

TEST(ZarnString, StringProviderIsSafeToReplaceWhileRead) {
  zarn::ZarnStringProvider provider("first");
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) provider.Set(i % 2 ? std::string(100, 'a') : "second");
  });
  for (int i = 0; i < 2000; ++i) {
    const auto text = provider.Get();
    EXPECT_TRUE(text == "first" || text == "second" || text == std::string(100, 'a'));
  }
  writer.join();
  EXPECT_EQ(provider.Get(), std::string(100, 'a'));
}

}  // namespace
