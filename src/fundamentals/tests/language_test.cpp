#include "fundamentals/language.h"

#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace tavrel::fundamentals::language {
namespace {

struct ExpectedRow {
  int value;
  std::string code;
  std::string englishName;
  std::vector<std::string> legacyCodes;
};

const std::vector<ExpectedRow>& expectedTable() {
  static const std::vector<ExpectedRow> rows{
      {0, "af-ZA", "Afrikaans", {}},
      {1, "ar", "Arabic", {}},
      {2, "az-AZ", "Azeri", {}},
      {3, "be-BY", "Belarusian", {"be"}},
      {4, "bn-BD", "Bengali", {"bn_BD"}},
      {5, "bg-BG", "Bulgarian", {"bg", "bl"}},
      {6, "bs-BA", "Bosnian", {}},
      {7, "ca-ES", "Catalan", {"ca"}},
      {8, "cs-CZ", "Czech", {"cz"}},
      {9, "cy-GB", "Welsh", {}},
      {10, "da-DK", "Danish", {"da"}},
      {11, "de-DE", "German", {"de"}},
      {12, "dv-MV", "Divehi", {}},
      {13, "el-GR", "Greek", {"gk", "el-GK"}},
      {14, "en-GB", "British English", {"en_GB"}},
      {15, "en-US", "English", {"en"}},
      {16, "es-ES", "Spanish", {"es"}},
      {17, "es-MX", "Latin American Spanish", {"es_mx"}},
      {18, "et-EE", "Estonian", {"et"}},
      {19, "eu-ES", "Basque", {}},
      {20, "fa-IR", "Persian", {"fa"}},
      {21, "fi-FI", "Finnish", {"fi"}},
      {22, "fo-FO", "Faroese", {}},
      {23, "fr-FR", "French", {"fr"}},
      {24, "gl-ES", "Galician", {}},
      {25, "gu-IN", "Gujarati", {"gu"}},
      {26, "he-IL", "Hebrew", {"he"}},
      {27, "hi-IN", "Hindi", {"hi"}},
      {28, "hr-HR", "Croatian", {}},
      {29, "hu-HU", "Hungarian", {"hu"}},
      {30, "hy-AM", "Armenian", {}},
      {31, "id-ID", "Indonesian", {}},
      {32, "is-IS", "Icelandic", {"is"}},
      {33, "it-IT", "Italian", {"it"}},
      {34, "ja-JP", "Japanese", {"jp"}},
      {35, "jv-ID", "Javanese", {"jv"}},
      {36, "ka-GE", "Georgian", {}},
      {37, "kk-KZ", "Kazakh", {}},
      {38, "kn-IN", "Kannada", {}},
      {39, "ko-KR", "Korean", {"ko"}},
      {40, "kok-IN", "Konkani", {}},
      {41, "ky-KG", "Kyrgyz", {}},
      {42, "la", "Latin", {}},
      {43, "lt-LT", "Lithuanian", {}},
      {44, "lv-LV", "Latvian", {}},
      {45, "ml-IN", "Malayalam", {"ml"}},
      {46, "mi-NZ", "Maori", {}},
      {47, "mk-MK", "Macedonian", {}},
      {48, "mn-MN", "Mongolian", {}},
      {49, "mr-IN", "Marathi", {"mr"}},
      {50, "ms-MY", "Malay", {}},
      {51, "mt-MT", "Maltese", {}},
      {52, "nb-NO", "Norwegian", {"no"}},
      {53, "nl-NL", "Dutch", {"nl"}},
      {54, "ns-ZA", "Northern Sotho", {}},
      {55, "pa-IN", "Punjabi", {}},
      {56, "pl-PL", "Polish", {"pl"}},
      {57, "ps-AR", "Pashto", {}},
      {58, "pt-BR", "Portuguese (Brazilian)", {"br"}},
      {59, "pt-PT", "Portuguese", {"pt"}},
      {60, "ro-RO", "Romanian", {"ro"}},
      {61, "ru-RU", "Russian", {"ru"}},
      {62, "sa-IN", "Sanskrit", {}},
      {63, "sk-SK", "Slovak", {"sk"}},
      {64, "sl-SI", "Slovenian", {}},
      {65, "sq-AL", "Albanian", {}},
      {66, "sr-SP", "Serbian", {"sb"}},
      {67, "sv-SE", "Swedish", {"sv"}},
      {68, "sw-KE", "Kiswahili", {}},
      {69, "ta-IN", "Tamil", {"ta_IN"}},
      {70, "te-IN", "Telugu", {"te"}},
      {71, "th-TH", "Thai", {"th"}},
      {72, "tl-PH", "Tagalog", {}},
      {73, "tn-ZA", "Setswana", {}},
      {74, "tr-TR", "Turkish", {"tr"}},
      {75, "tt-RU", "Tatar", {}},
      {76, "uk-UA", "Ukrainian", {"uk"}},
      {77, "ur-PK", "Urdu", {"ur_PK"}},
      {78, "uz-UZ", "Uzbek", {}},
      {79, "vi-VN", "Vietnamese", {"vi"}},
      {80, "xh-ZA", "isiXhosa", {}},
      {81, "zh-Hans", "Chinese (Simplified)", {"zh_Hans", "zh", "cn"}},
      {82, "zh-Hant", "Chinese (Traditional)", {"zh_Hant"}},
      {83, "zu-ZA", "isiZulu", {}},
      {84, "en-ZZ", "Neutral", {"*"}},
  };
  return rows;
}

int valueOf(const Language& language) { return toWeak(language.value()); }

TEST(LanguageTable, HoldsEveryRowInEnumerationOrder) {
  const auto& details = allLanguageDetails();
  ASSERT_EQ(details.size(), expectedTable().size());
  for (const auto& row : expectedTable()) {
    SCOPED_TRACE(row.code);
    const auto& detail = details.at(row.value);
    EXPECT_EQ(detail.standardCode(), row.code);
    EXPECT_EQ(detail.englishName(), row.englishName);
    EXPECT_EQ(std::vector<std::string>(detail.legacyCodes().begin(), detail.legacyCodes().end()), row.legacyCodes);
  }
}

TEST(LanguageTable, EveryCodeAndNameFindsItsRow) {
  for (const auto& row : expectedTable()) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(valueOf(Language{row.code}), row.value);
    for (const auto& legacyCode : row.legacyCodes) {
      EXPECT_EQ(valueOf(Language{legacyCode}), row.value) << legacyCode;
    }
    EXPECT_EQ(valueOf(Language::fromEnglishName(row.englishName)), row.value);
    EXPECT_EQ(Language{row.code}.code(), row.code);
  }
}

TEST(LanguageTable, NativeNamesKeepTheirUnusualCharacters) {
  EXPECT_EQ(Language{"az-AZ"}.nativeName(), L"Azərbaycan\u00ADılı");
  EXPECT_EQ(Language{"mk-MK"}.nativeName().front(), L'M');
  EXPECT_EQ(Language{"ru-RU"}.nativeName().front(), L'P');
  EXPECT_EQ(Language{"de-DE"}.nativeName(), L"Deutsch");
}

TEST(LanguageDetail, ComparesByStandardCodeAndPrints) {
  const LanguageDetail a{"Alpha", L"A", "en", {}};
  const LanguageDetail b{"Beta", L"B", "en", {"x"}};
  const LanguageDetail c{"Gamma", L"C", "en-US", {}};
  EXPECT_EQ(a, b);
  EXPECT_TRUE(a < c);
  EXPECT_FALSE(c < a);

  std::ostringstream english;
  english << allLanguageDetails().at(15);
  EXPECT_EQ(english.str(), "English -- English -- en-US -- en");
  std::ostringstream bulgarian;
  bulgarian << allLanguageDetails().at(5);
  EXPECT_EQ(bulgarian.str(), "Bulgarian -- български -- bg-BG -- bg, bl");
  std::ostringstream welsh;
  welsh << allLanguageDetails().at(9);
  EXPECT_EQ(welsh.str(), "Welsh -- Cymraeg -- cy-GB");
}

TEST(Language, CodesMatchIgnoringCase) {
  struct Case {
    std::string code;
    int value;
  };
  for (const auto& [code, value] : std::vector<Case>{{"EN-us", 15},
                                                     {"En-Us", 15},
                                                     {"en", 15},
                                                     {"en-gb", 14},
                                                     {"en_GB", 14},
                                                     {"zh", 81},
                                                     {"cn", 81},
                                                     {"zh_hant", 82},
                                                     {"*", 84},
                                                     {"en-ZZ", 84}}) {
    EXPECT_EQ(valueOf(Language{code}), value) << code;
  }
}

TEST(Language, UnknownCodesThrowOrGiveNothing) {
  for (const std::string code : {"", "xx", " en-US", "en-US ", "en_US"}) {
    EXPECT_THROW(Language{code}, UnknownLanguageError) << code;
    EXPECT_FALSE(Language::tryFromCode(code).has_value()) << code;
  }
  try {
    Language{"xx"};
    FAIL();
  } catch (const UnknownLanguageError& error) {
    EXPECT_EQ(error.message(), "The language code 'xx' is not known.");
  }
}

TEST(Language, TryFromCodeRefusesTheNeutralLanguage) {
  EXPECT_FALSE(Language::tryFromCode("*").has_value());
  EXPECT_FALSE(Language::tryFromCode("en-ZZ").has_value());
  EXPECT_EQ(Language::tryFromCode("fr"), Language{"fr-FR"});
}

TEST(Language, EnglishNames) {
  EXPECT_EQ(valueOf(Language::fromEnglishName("english")), 15);
  EXPECT_EQ(Language::fromEnglishName("Neutral"), Language::NeutralLanguage);
  try {
    Language::fromEnglishName("Chinese");
    FAIL();
  } catch (const error_handling::TracedError& error) {
    EXPECT_EQ(error.message(), "The supplied name, Chinese, was not found");
  }
  EXPECT_FALSE(Language::tryFromEnglishName("Klingon", false).has_value());
  EXPECT_FALSE(Language::tryFromEnglishName("Neutral", false).has_value());
  EXPECT_EQ(Language::tryFromEnglishName("Neutral", true), Language::NeutralLanguage);
  EXPECT_EQ(Language::tryFromEnglishName("GERMAN", false), Language{"de-DE"});
}

TEST(Language, FirstGenerationNamesNeverFail) {
  struct Case {
    std::string name;
    std::string code;
  };
  for (const auto& [name, code] : std::vector<Case>{{"chinese", "zh-Hant"},
                                                    {"BRAZILIAN-PORTUGUESE", "pt-BR"},
                                                    {"brazilian", "pt-BR"},
                                                    {"Malayan", "ml-IN"},
                                                    {"german", "de-DE"},
                                                    {"Klingon", "en-ZZ"},
                                                    {"Neutral", "en-ZZ"},
                                                    {"NEUTRAL", "en-ZZ"},
                                                    {"*", "en-ZZ"},
                                                    {"en", "en-ZZ"},
                                                    {"EN", "en-ZZ"}}) {
    EXPECT_EQ(Language::fromEnglishNameGeneration1(name).code(), code) << name;
  }
  ASSERT_EQ(legacyLanguageNames().size(), 4U);
  EXPECT_EQ(legacyLanguageNames().begin()->first, "Brazilian");
}

TEST(Language, FallbacksPairRegionalVariants) {
  const std::vector<std::pair<std::string, std::string>> pairs{
      {"en-GB", "en-US"}, {"es-ES", "es-MX"}, {"pt-BR", "pt-PT"}, {"zh-Hans", "zh-Hant"}};
  std::set<std::string> paired;
  for (const auto& [first, second] : pairs) {
    EXPECT_EQ(Language{first}.fallbacks(), std::set<Language>{Language{second}}) << first;
    EXPECT_EQ(Language{second}.fallbacks(), std::set<Language>{Language{first}}) << second;
    paired.insert(first);
    paired.insert(second);
  }
  for (const auto& row : expectedTable()) {
    if (!paired.contains(row.code)) {
      EXPECT_TRUE(Language{row.code}.fallbacks().empty()) << row.code;
    }
  }
}

TEST(Language, ContainsLanguageOrNeutral) {
  const Language german{"de-DE"};
  const Language french{"fr-FR"};
  EXPECT_FALSE(containsLanguageOrNeutral({german}, french));
  EXPECT_TRUE(containsLanguageOrNeutral({german, Language::NeutralLanguage}, french));
  EXPECT_TRUE(containsLanguageOrNeutral({german, french}, french));
  EXPECT_FALSE(containsLanguageOrNeutral({}, french));
}

TEST(Language, OrdersByTableOrder) {
  EXPECT_LT(Language{"bn-BD"}, Language{"bg-BG"});
  EXPECT_LT(Language{"zu-ZA"}, Language::NeutralLanguage);
}

TEST(Language, Formats) {
  const Language english{"en-US"};
  EXPECT_EQ(fmt::format("{}", english), R"(English (en-US, legacy=["en"]))");
  EXPECT_EQ(fmt::format("{:f}", english), R"(English (en-US, legacy=["en"]))");
  EXPECT_EQ(fmt::format("{:c}", english), "en-US");
  EXPECT_EQ(fmt::format("{:n}", english), "English");
  EXPECT_EQ(fmt::format("{}", Language{"bg"}), R"(Bulgarian (bg-BG, legacy=["bg", "bl"]))");
  EXPECT_EQ(fmt::format("{}", Language{"cy-GB"}), "Welsh (cy-GB, legacy=[])");
  EXPECT_THROW((void)fmt::format(fmt::runtime("{:x}"), english), fmt::format_error);
  std::ostringstream stream;
  stream << english;
  EXPECT_EQ(stream.str(), R"(English (en-US, legacy=["en"]))");
}

TEST(ZarnLanguage, ConversionsAcceptTheUnknownValueOnly) {
  EXPECT_EQ(toWeak(toZarnLanguage(85)), 85);
  EXPECT_EQ(toWeak(toZarnLanguage(0)), 0);
  try {
    toZarnLanguage(86);
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "Unrecognised ZarnLanguage, 86, to enumeration mapping.");
  }
  try {
    toWeak(static_cast<ZarnLanguage>(200));
    FAIL();
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(),
                 "Unrecognised conversion of the strong enumeration type ZarnLanguage(200) to its "
                 "weak type mapping.");
  }
}

}  // namespace
}  // namespace tavrel::fundamentals::language
