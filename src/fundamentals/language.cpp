#include "fundamentals/language.h"

#include <ostream>
#include <stdexcept>

#include <fmt/ranges.h>

#include "fundamentals/enum_traits.h"
#include "fundamentals/string_algorithms.h"
#include "service_library/logger.h"

namespace tavrel::fundamentals::language {

using service_library::Logger;

namespace {

constexpr std::uint8_t unknownValue = 85;
constexpr std::uint8_t neutralValue = 84;

const LanguageDetail& detailAt(ZarnLanguage language) { return allLanguageDetails().at(toWeak(language)); }

// The row whose English name is `name`, letter case ignored.
Optional<ZarnLanguage> findEnglishName(const std::string& name) {
  const auto& details = allLanguageDetails();
  for (std::size_t index = 0; index < details.size(); ++index) {
    if (string_algorithms::matchCaseInsensitive(name, details[index].englishName())) {
      return toZarnLanguage(static_cast<std::uint8_t>(index));
    }
  }
  return nullopt;
}

}  // namespace

LanguageDetail::LanguageDetail(std::string_view englishName, std::wstring_view nativeName,
                               std::string_view standardCode, std::vector<std::string_view> legacyCodes)
    : englishName_{englishName},
      nativeName_{nativeName},
      standardCode_{standardCode},
      legacyCodes_{std::move(legacyCodes)} {}

std::ostream& operator<<(std::ostream& stream, const LanguageDetail& detail) {
  stream << detail.englishName() << " -- " << string_algorithms::toString(detail.nativeName()) << " -- "
         << detail.standardCode();
  if (!detail.legacyCodes().empty()) {
    stream << " -- " << fmt::format("{}", fmt::join(detail.legacyCodes(), ", "));
  }
  return stream;
}

const std::array<LanguageDetail, languageCount>& allLanguageDetails() {
  // The order is the numbering of `ZarnLanguage`; append nothing in between.
  static const std::array<LanguageDetail, languageCount> details{
      LanguageDetail{"Afrikaans", L"Afrikaans", "af-ZA", {}},
      LanguageDetail{"Arabic", L"العربية", "ar", {}},
      LanguageDetail{"Azeri", L"Azərbaycan\u00ADılı", "az-AZ", {}},
      LanguageDetail{"Belarusian", L"Беларускі", "be-BY", {"be"}},
      LanguageDetail{"Bengali", L"বাংলা", "bn-BD", {"bn_BD"}},
      LanguageDetail{"Bulgarian", L"български", "bg-BG", {"bg", "bl"}},
      LanguageDetail{"Bosnian", L"босански", "bs-BA", {}},
      LanguageDetail{"Catalan", L"Català", "ca-ES", {"ca"}},
      LanguageDetail{"Czech", L"Čeština", "cs-CZ", {"cz"}},
      LanguageDetail{"Welsh", L"Cymraeg", "cy-GB", {}},
      LanguageDetail{"Danish", L"Dansk", "da-DK", {"da"}},
      LanguageDetail{"German", L"Deutsch", "de-DE", {"de"}},
      LanguageDetail{"Divehi", L"ދިވެހިބަސް", "dv-MV", {}},
      LanguageDetail{"Greek", L"ελληνικά", "el-GR", {"gk", "el-GK"}},
      LanguageDetail{"British English", L"British English", "en-GB", {"en_GB"}},
      LanguageDetail{"English", L"English", "en-US", {"en"}},
      LanguageDetail{"Spanish", L"Español", "es-ES", {"es"}},
      LanguageDetail{"Latin American Spanish", L"Español (AL)", "es-MX", {"es_mx"}},
      LanguageDetail{"Estonian", L"Eesti", "et-EE", {"et"}},
      LanguageDetail{"Basque", L"Euskara", "eu-ES", {}},
      LanguageDetail{"Persian", L"فارسى", "fa-IR", {"fa"}},
      LanguageDetail{"Finnish", L"Suomi", "fi-FI", {"fi"}},
      LanguageDetail{"Faroese", L"Føroyskt", "fo-FO", {}},
      LanguageDetail{"French", L"Français", "fr-FR", {"fr"}},
      LanguageDetail{"Galician", L"Galego", "gl-ES", {}},
      LanguageDetail{"Gujarati", L"ગુજરાતી", "gu-IN", {"gu"}},
      LanguageDetail{"Hebrew", L"עברית", "he-IL", {"he"}},
      LanguageDetail{"Hindi", L"हिंदी", "hi-IN", {"hi"}},
      LanguageDetail{"Croatian", L"Hrvatski", "hr-HR", {}},
      LanguageDetail{"Hungarian", L"Magyar", "hu-HU", {"hu"}},
      LanguageDetail{"Armenian", L"Հայերեն", "hy-AM", {}},
      LanguageDetail{"Indonesian", L"Bahasa Indonesia", "id-ID", {}},
      LanguageDetail{"Icelandic", L"Íslenska", "is-IS", {"is"}},
      LanguageDetail{"Italian", L"Italiano", "it-IT", {"it"}},
      LanguageDetail{"Japanese", L"日本語", "ja-JP", {"jp"}},
      LanguageDetail{"Javanese", L"ꦧꦱꦗꦮ", "jv-ID", {"jv"}},
      LanguageDetail{"Georgian", L"ქართული", "ka-GE", {}},
      LanguageDetail{"Kazakh", L"Қазақ", "kk-KZ", {}},
      LanguageDetail{"Kannada", L"ಕನ್ನಡ", "kn-IN", {}},
      LanguageDetail{"Korean", L"한국어", "ko-KR", {"ko"}},
      LanguageDetail{"Konkani", L"कोंकणी", "kok-IN", {}},
      LanguageDetail{"Kyrgyz", L"Кыргыз", "ky-KG", {}},
      LanguageDetail{"Latin", L"latine", "la", {}},
      LanguageDetail{"Lithuanian", L"Lietuvių", "lt-LT", {}},
      LanguageDetail{"Latvian", L"Latviešu", "lv-LV", {}},
      LanguageDetail{"Malayalam", L"മലയാളം", "ml-IN", {"ml"}},
      LanguageDetail{"Maori", L"Reo Māori", "mi-NZ", {}},
      LanguageDetail{"Macedonian", L"Mакедонски јазик", "mk-MK", {}},
      LanguageDetail{"Mongolian", L"Монгол хэл", "mn-MN", {}},
      LanguageDetail{"Marathi", L"मराठी", "mr-IN", {"mr"}},
      LanguageDetail{"Malay", L"Bahasa Malaysia", "ms-MY", {}},
      LanguageDetail{"Maltese", L"Malti", "mt-MT", {}},
      LanguageDetail{"Norwegian", L"Norsk", "nb-NO", {"no"}},
      LanguageDetail{"Dutch", L"Nederlands", "nl-NL", {"nl"}},
      LanguageDetail{"Northern Sotho", L"Sesotho sa Leboa", "ns-ZA", {}},
      LanguageDetail{"Punjabi", L"ਪੰਜਾਬੀ", "pa-IN", {}},
      LanguageDetail{"Polish", L"Polski", "pl-PL", {"pl"}},
      LanguageDetail{"Pashto", L"پښتو", "ps-AR", {}},
      LanguageDetail{"Portuguese (Brazilian)", L"Português do Brasil", "pt-BR", {"br"}},
      LanguageDetail{"Portuguese", L"Português", "pt-PT", {"pt"}},
      LanguageDetail{"Romanian", L"Română", "ro-RO", {"ro"}},
      LanguageDetail{"Russian", L"Pусский", "ru-RU", {"ru"}},
      LanguageDetail{"Sanskrit", L"संस्कृत", "sa-IN", {}},
      LanguageDetail{"Slovak", L"Slovenčina", "sk-SK", {"sk"}},
      LanguageDetail{"Slovenian", L"Slovenski", "sl-SI", {}},
      LanguageDetail{"Albanian", L"Shqipe", "sq-AL", {}},
      LanguageDetail{"Serbian", L"Srpski", "sr-SP", {"sb"}},
      LanguageDetail{"Swedish", L"Svenska", "sv-SE", {"sv"}},
      LanguageDetail{"Kiswahili", L"Kiswahili", "sw-KE", {}},
      LanguageDetail{"Tamil", L"தமிழ்", "ta-IN", {"ta_IN"}},
      LanguageDetail{"Telugu", L"తెలుగు", "te-IN", {"te"}},
      LanguageDetail{"Thai", L"ไทย", "th-TH", {"th"}},
      LanguageDetail{"Tagalog", L"Filipino", "tl-PH", {}},
      LanguageDetail{"Setswana", L"Setswana", "tn-ZA", {}},
      LanguageDetail{"Turkish", L"Türkçe", "tr-TR", {"tr"}},
      LanguageDetail{"Tatar", L"Татар", "tt-RU", {}},
      LanguageDetail{"Ukrainian", L"Українська", "uk-UA", {"uk"}},
      LanguageDetail{"Urdu", L"اُردو", "ur-PK", {"ur_PK"}},
      LanguageDetail{"Uzbek", L"U'zbek", "uz-UZ", {}},
      LanguageDetail{"Vietnamese", L"Tiếng Việt", "vi-VN", {"vi"}},
      LanguageDetail{"isiXhosa", L"isiXhosa", "xh-ZA", {}},
      LanguageDetail{"Chinese (Simplified)", L"中文(简体)", "zh-Hans", {"zh_Hans", "zh", "cn"}},
      LanguageDetail{"Chinese (Traditional)", L"中文(繁體)", "zh-Hant", {"zh_Hant"}},
      LanguageDetail{"isiZulu", L"isiZulu", "zu-ZA", {}},
      LanguageDetail{neutralEnglishName, neutralNativeName, neutralStandardCode, {neutralLegacyCode}},
  };
  return details;
}

ZarnLanguage toZarnLanguage(std::uint8_t value) {
  if (value > unknownValue) {
    throw std::logic_error{fmt::format("Unrecognised ZarnLanguage, {}, to enumeration mapping.", value)};
  }
  return static_cast<ZarnLanguage>(value);
}

std::uint8_t toWeak(ZarnLanguage language) {
  const auto value = static_cast<std::uint8_t>(language);
  if (value > unknownValue) {
    enum_traits::throwUnrecognisedConversion("ZarnLanguage", value);
  }
  return value;
}

Language::Language(const std::string& code) {
  const auto& details = allLanguageDetails();
  for (std::size_t index = 0; index < details.size(); ++index) {
    if (string_algorithms::matchCaseInsensitive(code, details[index].standardCode())) {
      value_ = toZarnLanguage(static_cast<std::uint8_t>(index));
      return;
    }
  }
  Logger::Debug("Could not find language code '{}' in standard codes. Falling back to legacy.", code);
  for (std::size_t index = 0; index < details.size(); ++index) {
    for (const auto legacyCode : details[index].legacyCodes()) {
      if (string_algorithms::matchCaseInsensitive(code, legacyCode)) {
        value_ = toZarnLanguage(static_cast<std::uint8_t>(index));
        return;
      }
    }
  }
  throw UnknownLanguageError{"The language code '" + code + "' is not known."};
}

const LanguageDetail& Language::detail() const { return detailAt(value_); }

const std::string& Language::code() const { return detail().standardCode(); }

const std::string& Language::englishName() const { return detail().englishName(); }

const std::wstring& Language::nativeName() const { return detail().nativeName(); }

const std::vector<std::string_view>& Language::legacyCodes() const { return detail().legacyCodes(); }

Optional<Language> Language::tryFromCode(const std::string& code) {
  try {
    const Language language{code};
    if (language.value_ == NeutralLanguage.value_ || language.value_ == ZarnLanguage::Unknown) {
      Logger::Error("Language '{}' is not allowed.", neutralEnglishName);
      return nullopt;
    }
    return language;
  } catch (const UnknownLanguageError&) {
    Logger::Error("Failed to match the read language code '{}' to a known language.", code);
    return nullopt;
  }
}

Language Language::fromEnglishName(const std::string& name) {
  if (const auto value = findEnglishName(name)) return Language{*value};
  throw error_handling::TracedError{"The supplied name, " + name + ", was not found"};
}

Optional<Language> Language::tryFromEnglishName(const std::string& name, bool allowNeutral) {
  Optional<Language> language;
  try {
    language = fromEnglishName(name);
  } catch (const error_handling::TracedError&) {
    Logger::Error("Unknown language '{}'.", name);
    return nullopt;
  }
  if (!allowNeutral && *language == NeutralLanguage) {
    Logger::Error("Language '{}' is not allowed.", language->englishName());
    return nullopt;
  }
  return language;
}

Language Language::fromEnglishNameGeneration1(const std::string& name) {
  if (string_algorithms::matchCaseInsensitive(name, neutralEnglishName) || name == neutralLegacyCode || name == "en") {
    return NeutralLanguage;
  }
  if (const auto value = findEnglishName(name)) return Language{*value};
  for (const auto& [legacyName, language] : legacyLanguageNames()) {
    if (string_algorithms::matchCaseInsensitive(name, legacyName)) return language;
  }
  return NeutralLanguage;
}

std::set<Language> Language::fallbacks() const {
  static const std::map<Language, std::set<Language>> fallbackMap = [] {
    std::map<std::string, std::set<Language>> groups;
    const auto& details = allLanguageDetails();
    for (std::size_t index = 0; index < neutralValue; ++index) {
      const auto& code = details[index].standardCode();
      groups[code.substr(0, code.find('-'))].insert(Language{toZarnLanguage(static_cast<std::uint8_t>(index))});
    }
    std::map<Language, std::set<Language>> result;
    for (const auto& [prefix, members] : groups) {
      if (members.size() < 2) continue;
      for (const auto& member : members) {
        auto others = members;
        others.erase(member);
        result.emplace(member, std::move(others));
      }
    }
    return result;
  }();
  const auto found = fallbackMap.find(*this);
  return found == fallbackMap.end() ? std::set<Language>{} : found->second;
}

const std::map<std::string, Language>& legacyLanguageNames() {
  static const std::map<std::string, Language> names{
      {"Brazilian", Language{"pt-BR"}},
      {"Brazilian-Portuguese", Language{"pt-BR"}},
      {"Chinese", Language{"zh-Hant"}},
      {"Malayan", Language{"ml-IN"}},
  };
  return names;
}

bool containsLanguageOrNeutral(const std::set<Language>& languages, const Language& language) {
  return languages.contains(language) || languages.contains(Language::NeutralLanguage);
}

std::ostream& operator<<(std::ostream& stream, const Language& language) {
  return stream << fmt::format("{}", language);
}

}  // namespace tavrel::fundamentals::language

fmt::format_context::iterator fmt::formatter<tavrel::fundamentals::language::Language>::format(
    const tavrel::fundamentals::language::Language& language, format_context& context) const {
  using tavrel::fundamentals::language::ZarnLanguage;
  if (language.value() == ZarnLanguage::Unknown) return fmt::format_to(context.out(), "unknown");
  switch (mode) {
    case 'c':
      return fmt::format_to(context.out(), "{}", language.code());
    case 'n':
      return fmt::format_to(context.out(), "{}", language.englishName());
    default:
      return fmt::format_to(context.out(), "{} ({}, legacy={})", language.englishName(), language.code(),
                            language.legacyCodes());
  }
}
