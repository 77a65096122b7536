#pragma once
// What the store's web services say about where and how a product is sold: the store locale
// (country and currency), a product's review score and its store state. The store's details of
// a product are in product_details.h.
//
//   StoreLocale locale{CountryCode{"PL"}, CurrencyCode{"PLN"}};
//   fmt::format("{}", locale);                               // "country 'PL', currency 'PLN'"
//   fundamentals::toString(StoreProductState::earlyAccess);  // "earlyAccess"

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "fundamentals/enum_traits.h"

namespace tavrel::website_data {

struct CountryCode {
  std::string text;
  friend bool operator==(const CountryCode&, const CountryCode&) = default;
};

struct CurrencyCode {
  std::string text;
  friend bool operator==(const CurrencyCode&, const CurrencyCode&) = default;
};

struct StoreLocale {
  CountryCode country;
  CurrencyCode currency;
  friend bool operator==(const StoreLocale&, const StoreLocale&) = default;
};

// A store rating; a rating of zero or less is never made into one.
using ReviewScore = double;

enum class StoreProductState : std::int32_t {
  default_ = 0,
  comingSoon = 1,
  preorder = 2,
  earlyAccess = 3,
  unavailable = 4
};

}  // namespace tavrel::website_data

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::website_data::StoreProductState> {
  static std::string toValueName(const website_data::StoreProductState& value) {
    static constexpr const char* names[] = {"default", "comingSoon", "preorder", "earlyAccess", "unavailable"};
    const auto number = static_cast<std::int32_t>(value);
    if (number < 0 || number > 4) {
      throw std::logic_error(fmt::format(
          "Unrecognised conversion of the strong enumeration type StoreProductState({}) to its weak type mapping.",
          number));
    }
    return names[number];
  }
};

template <>
struct fmt::formatter<tavrel::website_data::CountryCode> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const tavrel::website_data::CountryCode& code, Context& context) const {
    return fmt::formatter<std::string_view>::format(code.text, context);
  }
};

template <>
struct fmt::formatter<tavrel::website_data::CurrencyCode> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const tavrel::website_data::CurrencyCode& code, Context& context) const {
    return fmt::formatter<std::string_view>::format(code.text, context);
  }
};

template <>
struct fmt::formatter<tavrel::website_data::StoreLocale> : fmt::formatter<std::string_view> {
  template <typename Context>
  auto format(const tavrel::website_data::StoreLocale& locale, Context& context) const {
    return fmt::formatter<std::string_view>::format(
        fmt::format("country '{}', currency '{}'", locale.country.text, locale.currency.text), context);
  }
};

namespace tavrel::website_data {

inline std::ostream& operator<<(std::ostream& stream, const StoreLocale& locale) {
  return stream << fmt::format("{}", locale);
}

inline std::ostream& operator<<(std::ostream& stream, StoreProductState state) {
  return stream << fundamentals::enum_traits::EnumTraits<StoreProductState>::toValueName(state);
}

}  // namespace tavrel::website_data
