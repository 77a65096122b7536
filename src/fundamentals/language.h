#pragma once
// The languages the system knows: one fixed table of 85 rows (`allLanguageDetails`) and the
// value type `Language`, which names one row. Codes arrive in the standard form ("en-US") or
// in older forms ("en", "en_GB", "cz"); lookups accept both and always give back the standard
// form. The last row is the neutral language ("en-ZZ", legacy code "*").
//
//   using tavrel::fundamentals::language::Language;
//   Language british{"en_GB"};
//   british.code();                                  // "en-GB"
//   fmt::format("{:n}", british);                    // "British English"
//   auto german = Language::tryFromCode("xx");       // empty, logged
//
// The tables are built on first use and never change, so every call is thread-safe.

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "error_handling/traced_error.h"
#include "fundamentals/optional.h"

namespace tavrel::fundamentals::language {

inline constexpr std::string_view neutralEnglishName = "Neutral";
inline constexpr std::wstring_view neutralNativeName = L"Neutral";
inline constexpr std::string_view neutralStandardCode = "en-ZZ";
inline constexpr std::string_view neutralLegacyCode = "*";

inline constexpr std::size_t languageCount = 85;

// One row of the language table. Rows are equal and ordered by their standard code alone.
class LanguageDetail {
public:
  LanguageDetail(std::string_view englishName, std::wstring_view nativeName, std::string_view standardCode,
                 std::vector<std::string_view> legacyCodes);

  const std::string& englishName() const { return englishName_; }
  const std::wstring& nativeName() const { return nativeName_; }
  const std::string& standardCode() const { return standardCode_; }
  const std::vector<std::string_view>& legacyCodes() const { return legacyCodes_; }

  bool operator==(const LanguageDetail& other) const { return standardCode_ == other.standardCode_; }
  bool operator<(const LanguageDetail& other) const { return standardCode_ < other.standardCode_; }

private:
  std::string englishName_;
  std::wstring nativeName_;
  std::string standardCode_;
  std::vector<std::string_view> legacyCodes_;
};

// "English -- English -- en-US -- en"; the legacy part only when the row has legacy codes.
std::ostream& operator<<(std::ostream& stream, const LanguageDetail& detail);

const std::array<LanguageDetail, languageCount>& allLanguageDetails();

// The row index of the table; 85 is the unknown value that no lookup produces. Stored values
// and the order of language sets follow the table, so the table's order must never change.
enum class ZarnLanguage : std::uint8_t { Unknown = 85 };

ZarnLanguage toZarnLanguage(std::uint8_t value);
std::uint8_t toWeak(ZarnLanguage language);

class UnknownLanguageError : public error_handling::TracedError {
public:
  using TracedError::TracedError;
};

class Language {
public:
  static const Language NeutralLanguage;
  // 85, which names no row: a language not chosen yet.
  static const Language UnknownLanguage;

  // The unknown language, which has no row: `code` and the names must not be asked of it.
  constexpr Language() = default;
  // Looks the code up among the standard codes, then the legacy codes, ignoring letter case.
  // Throws `UnknownLanguageError` when no row has it.
  explicit Language(const std::string& code);

  const std::string& code() const;
  const std::string& englishName() const;
  const std::wstring& nativeName() const;
  const std::vector<std::string_view>& legacyCodes() const;

  // The languages that stand in for this one: those sharing the part of the code before "-".
  std::set<Language> fallbacks() const;

  ZarnLanguage value() const { return value_; }

  // Empty (and logged) for an unknown code and for the neutral language.
  static Optional<Language> tryFromCode(const std::string& code);
  // Throws `TracedError` for a name that no row has.
  static Language fromEnglishName(const std::string& name);
  static Optional<Language> tryFromEnglishName(const std::string& name, bool allowNeutral);
  // The reading of first-generation manifests and game info files: never fails, the neutral
  // language stands for anything not found.
  static Language fromEnglishNameGeneration1(const std::string& name);

  auto operator<=>(const Language&) const = default;

private:
  explicit constexpr Language(ZarnLanguage value) : value_{value} {}
  const LanguageDetail& detail() const;

  ZarnLanguage value_ = ZarnLanguage::Unknown;
};

inline constexpr Language Language::NeutralLanguage{ZarnLanguage{84}};
inline constexpr Language Language::UnknownLanguage{ZarnLanguage::Unknown};

// Old English names of first-generation data, ordered by key.
const std::map<std::string, Language>& legacyLanguageNames();

bool containsLanguageOrNeutral(const std::set<Language>& languages, const Language& language);

// The full form "English (en-US, legacy=["en"])".
std::ostream& operator<<(std::ostream& stream, const Language& language);

}  // namespace tavrel::fundamentals::language

// "{}" and "{:f}" give the full form, "{:c}" the standard code, "{:n}" the English name.
template <>
struct fmt::formatter<tavrel::fundamentals::language::Language> {
  char mode = 'f';

  constexpr auto parse(format_parse_context& context) {
    auto it = context.begin();
    if (it == context.end() || *it == '}') return it;
    mode = *it++;
    if ((mode != 'c' && mode != 'n' && mode != 'f') || (it != context.end() && *it != '}')) {
      throw format_error("invalid format specifier for a language");
    }
    return it;
  }

  format_context::iterator format(const tavrel::fundamentals::language::Language& language,
                                  format_context& context) const;
};
