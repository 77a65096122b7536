#include "fundamentals/string_algorithms.h"

#include <map>
#include <set>
#include <thread>

#include <Poco/JSON/Array.h>
#include <Poco/JSON/Object.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include "fundamentals/case_insensitive_comparator.h"

namespace tavrel::fundamentals {
namespace {

namespace sa = string_algorithms;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(StringAlgorithmsTest, CaseMappingFollowsUnicodeNotJustAscii) {
  EXPECT_EQ(sa::toLower("HeLLo ÄÖÜ É"), "hello äöü é");
  EXPECT_EQ(sa::toUpper("straße à"), sa::toUpper(std::string("STRASSE À")));
  EXPECT_EQ(sa::toLower(QString::fromUtf8("ÀB")), QString::fromUtf8("àb"));

  EXPECT_TRUE(sa::matchCaseInsensitive("ÄPFEL", "äpfel"));
  EXPECT_TRUE(sa::matchCaseInsensitive(std::string("Key"), std::string_view("kEY")));
  EXPECT_TRUE(sa::matchCaseInsensitive(std::wstring(L"ÄbC"), std::wstring(L"äBc")));
  EXPECT_FALSE(sa::matchCaseInsensitive("abc", "abd"));
  // Lengths differ in bytes although the letters match case-insensitively.
  EXPECT_FALSE(sa::matchCaseInsensitive("straße", "STRASSE"));
  EXPECT_FALSE(sa::matchCaseInsensitive(std::wstring(L"ab"), std::wstring(L"abc")));
}

TEST(StringAlgorithmsTest, PrefixSuffixIgnoreCaseButContainsDoesNot) {
  EXPECT_TRUE(sa::startsWith("Hello", "HE"));
  EXPECT_TRUE(sa::endsWith("file.EXE", ".exe"));
  EXPECT_TRUE(sa::startsWith("abc", ""));
  EXPECT_FALSE(sa::startsWith("He", "Hello"));
  EXPECT_FALSE(sa::endsWith("exe", "a.exe"));
  EXPECT_FALSE(sa::contains("Hello", "he"));
  EXPECT_TRUE(sa::contains("Hello", "ell"));
  EXPECT_TRUE(sa::contains("", ""));
}

TEST(StringAlgorithmsTest, ReplaceOperations) {
  std::string text = "aaa";
  EXPECT_TRUE(sa::replaceAll(text, "a", "aa"));
  EXPECT_EQ(text, "aaaaaa");

  text = "abc";
  EXPECT_FALSE(sa::replaceAll(text, "", "x"));
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(sa::replaceAll(text, "z", "x"));

  text = "a.b.c";
  EXPECT_TRUE(sa::replace(text, ".", "-"));
  EXPECT_EQ(text, "a-b.c");
  EXPECT_TRUE(sa::replaceLast(text, "-", "+"));
  EXPECT_EQ(text, "a+b.c");
  EXPECT_FALSE(sa::replace(text, "z", "x"));
  EXPECT_FALSE(sa::replaceLast(text, "z", "x"));

  text = "abc";
  EXPECT_TRUE(sa::replace(text, "", "<"));
  EXPECT_TRUE(sa::replaceLast(text, "", ">"));
  EXPECT_EQ(text, "<abc>");
}

TEST(StringAlgorithmsTest, TrimOnlyCLocaleWhiteSpace) {
  EXPECT_EQ(sa::trim(" \t\n\v\f\r"), "");
  EXPECT_EQ(sa::trim("  a b \n"), "a b");
  EXPECT_EQ(sa::ltrim("  a "), "a ");
  EXPECT_EQ(sa::rtrim("  a "), "  a");
  // A non-breaking space is UTF-8 C2 A0: bytes of 128 and above stay.
  EXPECT_EQ(sa::trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
}

struct SplitCase {
  std::string text;
  std::string delimiters;
  bool keepEmpty;
  std::vector<std::string> parts;
};

TEST(StringAlgorithmsTest, SplitCutsAtEveryDelimiterByte) {
  const std::vector<SplitCase> cases = {
      {"a,,b", ",", true, {"a", "", "b"}},
      {"a,,b", ",", false, {"a", "b"}},
      {"a,", ",", true, {"a", ""}},
      {"a,", ",", false, {"a"}},
      {",a", ",", true, {"", "a"}},
      {"a;b,c", ",;", false, {"a", "b", "c"}},
      {"", ",", true, {""}},
      {"", ",", false, {}},
      {"abc", "", false, {"abc"}},
      {"", "", false, {}},
  };
  for (const auto& testCase : cases) {
    EXPECT_EQ(sa::split(testCase.text, testCase.delimiters, testCase.keepEmpty), testCase.parts)
        << "'" << testCase.text << "' at '" << testCase.delimiters << "' keepEmpty " << testCase.keepEmpty;
  }
  EXPECT_THAT(sa::split("1.2..3", '.', false), ElementsAre("1", "2", "3"));
}

TEST(StringAlgorithmsTest, JoinAndToStringOfTexts) {
  EXPECT_EQ(sa::join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(sa::join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(sa::join(std::vector<std::string>{"a", "b", "c"}, ", "), "a, b, c");
  const std::set<std::string> ordered = {"y", "x"};
  EXPECT_EQ(sa::join(ordered.begin(), ordered.end(), "/"), "x/y");

  EXPECT_EQ(sa::toString(std::vector<std::string>{}), "");
  EXPECT_EQ(sa::toString(std::vector<std::string>{"--a", "--b"}), "--a --b");
  EXPECT_EQ(sa::toString(std::string("same")), "same");
  EXPECT_EQ(sa::toString(true), "true");
  EXPECT_EQ(sa::toString(false), "false");
}

TEST(StringAlgorithmsTest, ToStringOfThreadIdIsItsHandleInHex) {
  const std::string text = sa::toString(std::this_thread::get_id());
  EXPECT_EQ(text, fmt::format("{}", reinterpret_cast<const void*>(pthread_self())));
  EXPECT_EQ(text.rfind("0x", 0), 0u);
}

TEST(StringAlgorithmsTest, ToStringOfSteadyTimePointIsCtimeWithoutLineFeed) {
  const auto steadyNow = std::chrono::steady_clock::now();
  const std::time_t expectedSeconds = std::time(nullptr);
  const std::string text = sa::toString(steadyNow);

  char buffer[64] = {};
  ctime_r(&expectedSeconds, buffer);
  std::string expected(buffer);
  expected.pop_back();
  // The two clocks are read a moment apart; allow the second to tick over.
  const std::time_t nextSecond = expectedSeconds + 1;
  ctime_r(&nextSecond, buffer);
  std::string expectedNext(buffer);
  expectedNext.pop_back();
  EXPECT_TRUE(text == expected || text == expectedNext) << text;
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(StringAlgorithmsTest, ToStringOfPocoJsonIsCompact) {
  Poco::JSON::Object object;
  object.set("b", 1);
  object.set("a", "x y");
  Poco::JSON::Array array;
  array.add(1);
  array.add("two");
  object.set("list", array);
  const std::string text = sa::toString(object);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_THAT(text, HasSubstr("\"a\":\"x y\""));
  EXPECT_THAT(text, HasSubstr("\"list\":[1,\"two\"]"));
  EXPECT_EQ(sa::toString(array), "[1,\"two\"]");
}

TEST(StringAlgorithmsTest, WideAndQtConversionsRoundTrip) {
  const std::string utf8 = "Grüße, 世界 😀";
  const std::wstring wide = sa::toWString(utf8);
  EXPECT_EQ(wide, std::wstring(L"Grüße, 世界 😀"));
  EXPECT_EQ(sa::toString(wide), utf8);
  EXPECT_EQ(sa::toString(wide.c_str()), utf8);
  std::wstring mutableWide = wide;
  EXPECT_EQ(sa::toString(mutableWide.data()), utf8);

  EXPECT_EQ(sa::toWString(std::string_view()), std::wstring());
  EXPECT_EQ(sa::toString(std::wstring()), "");
  EXPECT_EQ(sa::toWString(std::wstring_view(L"x")), L"x");

  EXPECT_EQ(sa::toQString(utf8), QString::fromUtf8(utf8.c_str()));
  EXPECT_EQ(sa::toQString(wide), QString::fromUtf8(utf8.c_str()));
}

TEST(StringAlgorithmsTest, StringErrorMessageAndCause) {
  const std::runtime_error cause("bad bytes");
  const StringError error("detail", cause);
  EXPECT_EQ(error.message(), "Failed performing an operation upon the string: detail");
  ASSERT_EQ(error.rootTypes().size(), 1u);
  EXPECT_EQ(error.rootTypes().front(), std::type_index(typeid(std::runtime_error)));
  EXPECT_EQ(StringError("x").message(), "Failed performing an operation upon the string: x");
}

TEST(StringAlgorithmsTest, CStringStopsAtFirstNul) {
  const std::string text("ab\0cd", 5);
  const auto copy = sa::toCString(text);
  EXPECT_STREQ(copy.get(), "ab");
  for (std::size_t index = 2; index <= text.size(); ++index) {
    EXPECT_EQ(copy[index], '\0');
  }
}

TEST(StringAlgorithmsTest, QuotingTruncatingAndDoubleEncoding) {
  EXPECT_EQ(sa::doubleQuote("a \"b\""), "\"a \"b\"\"");
  EXPECT_EQ(sa::singleQuote("it's"), "'it's'");
  EXPECT_EQ(sa::truncate("abcdef", 5, ".."), "abc..");
  EXPECT_EQ(sa::truncate("abcde", 5, ".."), "abcde");
  EXPECT_EQ(sa::truncate("abc", 5, ".."), "abc");

  // UTF-8 bytes of "é" read as Latin-1 characters, as a wrongly decoded text arrives. The repair
  // re-encodes with the local 8-bit encoding, so only a Latin-1 locale turns it back into "é".
  const bool latin1Locale = QString::fromLocal8Bit("\xC3\xA9") == QString::fromLatin1("\xC3\xA9");
  const QString doubled = QString::fromLatin1("caf\xC3\xA9");
  const QString repaired = latin1Locale ? QString::fromUtf8("caf\xC3\xA9") : doubled;
  QString single = doubled;
  sa::fixDoubleEncoding(single);
  EXPECT_EQ(single, repaired);
  QStringList list{doubled, QStringLiteral("plain")};
  sa::fixDoubleEncoding(list);
  EXPECT_EQ(list, (QStringList{repaired, QStringLiteral("plain")}));
  QString utf8Text = QString::fromUtf8("plain ascii");
  sa::fixDoubleEncoding(utf8Text);
  EXPECT_EQ(utf8Text, QStringLiteral("plain ascii"));
}

TEST(StringAlgorithmsTest, HexForms) {
  EXPECT_EQ(sa::toHex(std::int16_t{-1}), "ffff");
  EXPECT_EQ(sa::toHex(std::int16_t{0}), "0");
  EXPECT_EQ(sa::toHex(std::int16_t{0x1a2}), "1a2");
  EXPECT_EQ(sa::toHex('\x05'), "5");
  EXPECT_EQ(sa::toHex('\x0f'), "f");
  EXPECT_EQ(sa::toHex('\xf0'), "f0");
  EXPECT_EQ(sa::toHex('\xff'), "ff");
  EXPECT_EQ(sa::toHex(std::string_view("Hi")), "0x48 0x69");
  EXPECT_EQ(sa::toHex(std::string_view("\xff")), "0xff");
  EXPECT_EQ(sa::toHex(std::string_view()), "");
}

TEST(StringAlgorithmsTest, Base64) {
  const std::string bytes("\x00\xff hello", 8);
  EXPECT_EQ(sa::toBase64(bytes), "AP8gaGVsbG8=");
  EXPECT_EQ(sa::toBase64("ab"), "YWI=");
  EXPECT_EQ(sa::fromBase64("AP8gaGVsbG8="), bytes);
  EXPECT_EQ(sa::fromBase64("AP8ga GVsbG8="), bytes);
  EXPECT_EQ(sa::fromBase64("YWI"), "ab");
  EXPECT_EQ(sa::fromBase64(""), "");
}

TEST(StringAlgorithmsTest, ObfuscateKeepsAtMostAFewBytesAtEachEnd) {
  const std::vector<std::pair<std::size_t, std::size_t>> keptAtEachEndByLength = {
      {0, 0},  {3, 0},  {4, 1},  {7, 1},   {8, 2},    {15, 2},   {16, 4},
      {31, 4}, {32, 8}, {63, 8}, {64, 16}, {127, 16}, {128, 32}, {1000, 32},
  };
  for (const auto& [length, kept] : keptAtEachEndByLength) {
    std::string text;
    for (std::size_t index = 0; index < length; ++index) {
      text.push_back(static_cast<char>('a' + index % 26));
    }
    const std::string expected = text.substr(0, kept) + "..." + text.substr(length - kept);
    EXPECT_EQ(sa::obfuscate(text), expected) << "length " << length;
  }
  EXPECT_EQ(sa::obfuscate("abc"), "...");
  EXPECT_EQ(sa::obfuscate("abcd"), "a...d");
  EXPECT_EQ(sa::obfuscate("abcdefgh"), "ab...gh");
}

TEST(StringAlgorithmsTest, RandomCharactersAreUpperCaseLetters) {
  EXPECT_THROW(sa::randomCharacters(0), error_handling::TracedError);
  try {
    sa::randomCharacters(0);
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "Cannot generate zero random characters.");
  }
  const std::string letters = sa::randomCharacters(255);
  ASSERT_EQ(letters.size(), 255u);
  for (char letter : letters) {
    EXPECT_TRUE(letter >= 'A' && letter <= 'Z') << letter;
  }
  // 255 letters drawn twice alike would mean the generator is not seeded per call.
  EXPECT_NE(sa::randomCharacters(255), letters);
  EXPECT_EQ(sa::randomCharacters(1).size(), 1u);
}

TEST(CaseInsensitiveComparatorTest, OrdersByLowerCaseBytes) {
  const CaseInsensitiveComparator less;
  EXPECT_TRUE(less("apple", "Banana"));
  EXPECT_FALSE(less("Banana", "apple"));
  EXPECT_FALSE(less("KEY", "key"));
  EXPECT_FALSE(less("key", "KEY"));
  EXPECT_TRUE(less("ab", "ABC"));
  EXPECT_TRUE(less(std::string("z"), std::string_view("\xC3\xA4")));  // "ä" sorts by its bytes

  std::map<std::string, int, CaseInsensitiveComparator> map;
  map["Key"] = 1;
  map["KEY"] = 2;
  map["Ärger"] = 3;
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at("key"), 2);
  EXPECT_EQ(map.count("äRGER"), 1u);
}

TEST(StringAlgorithms, EscapeJson) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain", "plain"},  {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"}, {"q\"b\\", "q\\\"b\\\\"},
      {"\x1f", "\\u001f"}, {std::string("\0", 1), "\\u0000"}, {"caf\xC3\xA9\x7f", "caf\xC3\xA9\x7f"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(string_algorithms::escapeJson(input), expected);
}

}  // namespace
}  // namespace tavrel::fundamentals
