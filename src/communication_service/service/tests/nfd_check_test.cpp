#include "communication_service/service/storage/nfd_check.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace tavrel::communication_service {
namespace {

TEST(NfdCheckTest, TableHoldsExactlyTheExpandingCodePointsOfTheBasicPlane) {
  EXPECT_TRUE(std::is_sorted(EXPANDED_ON_NFD_CHARACTERS.begin(), EXPANDED_ON_NFD_CHARACTERS.end()));
  EXPECT_EQ(0x00C0, EXPANDED_ON_NFD_CHARACTERS.front());
  EXPECT_EQ(0xFB4E, EXPANDED_ON_NFD_CHARACTERS.back());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  ASSERT_TRUE(U_SUCCESS(status));
  std::size_t expanding = 0;
  for (UChar32 codePoint = 0; codePoint <= 0xFFFF; ++codePoint) {
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) continue;
    status = U_ZERO_ERROR;
    const icu::UnicodeString decomposed = nfd->normalize(icu::UnicodeString(codePoint), status);
    ASSERT_TRUE(U_SUCCESS(status));
    const bool expands = decomposed.countChar32() > 1;
    expanding += expands ? 1 : 0;
    ASSERT_EQ(expands, ExpandedOnNfd(static_cast<wchar_t>(codePoint))) << std::hex << codePoint;
  }
  EXPECT_EQ(12190U, expanding);
}

TEST(NfdCheckTest, TextsInEveryForm) {
  EXPECT_FALSE(ExpandedOnNfd(std::string("e\xCC\x81.sav")));
  EXPECT_TRUE(ExpandedOnNfd(std::string("saves/caf\xC3\xA9.sav")));
  EXPECT_TRUE(ExpandedOnNfd(std::string("\xEA\xB0\x80")));  // a Hangul syllable
  EXPECT_FALSE(ExpandedOnNfd(static_cast<wchar_t>(0x1109A)));
  EXPECT_FALSE(ExpandedOnNfd(std::string("\xF0\x91\x82\x9A")));
  EXPECT_TRUE(ExpandedOnNfd(std::wstring(L"a\u00E9")));
  EXPECT_FALSE(ExpandedOnNfd(std::wstring(L"plain")));
  EXPECT_FALSE(ExpandedOnNfd(std::string("\xC3")));
}

}  // namespace
}  // namespace tavrel::communication_service
