#pragma once
// Text names of the system's strongly typed enumerations.
//
// An enumeration gets its names by specialising `enum_traits::EnumTraits` with a static
// `toValueName`; it may add `toDescription` (an English sentence) and `tryFromValueName`.
// Brace formatting then prints the name, and accepts the specifiers "n" (name), "r" (the
// number), "f" (number and, in parentheses, the description or the name) and, for
// enumerations with descriptions, "d".
//
//   enum class Colour : std::int32_t { Red, Green };
//   template <> struct enum_traits::EnumTraits<Colour> {
//     static std::string toValueName(const Colour& colour);
//   };
//   fmt::format("{:f}", Colour::Green);  // "1 (Green)"
//
// A value outside the enumeration's names throws `std::logic_error`
// (see `throwUnrecognisedConversion`).

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "fundamentals/optional.h"

namespace tavrel::fundamentals::enum_traits {

template <typename E>
struct EnumTraits;

template <typename E>
concept Named = std::is_enum_v<E> && requires(const E& value) {
  { EnumTraits<E>::toValueName(value) } -> std::convertible_to<std::string>;
};

template <typename E>
concept Described = Named<E> && requires(const E& value) {
  { EnumTraits<E>::toDescription(value) } -> std::convertible_to<std::string>;
};

// Throws the `std::logic_error` of a number that names no value of the enumeration
// `typeName` (unqualified).
[[noreturn]] void throwUnrecognisedConversion(std::string_view typeName, std::int64_t number);

template <typename E>
requires std::is_enum_v<E>
constexpr std::int64_t toNumber(E value) {
  return static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(value));
}

template <typename E>
requires std::is_enum_v<E>
[[noreturn]] void throwUnrecognisedConversion(std::string_view typeName, E value) {
  throwUnrecognisedConversion(typeName, toNumber(value));
}

// The name of a value of an enumeration numbered 0, 1, 2... in the order of `names`.
template <typename E, std::size_t N>
requires std::is_enum_v<E> std::string nameInSequence(std::string_view typeName,
                                                      const std::array<std::string_view, N>& names, E value) {
  const auto number = toNumber(value);
  if (number < 0 || number >= static_cast<std::int64_t>(N)) throwUnrecognisedConversion(typeName, number);
  return std::string(names[static_cast<std::size_t>(number)]);
}

// Throws the `std::logic_error` "Unrecognized <typeName> value: <text>" of a text that names no
// value of the enumeration.
[[noreturn]] void throwUnrecognisedValue(std::string_view typeName, std::string_view text);

// The value of an enumeration numbered 0, 1, 2... whose name in `names` is exactly `name`.
template <typename E, std::size_t N>
requires std::is_enum_v<E> Optional<E> findInSequence(const std::array<std::string_view, N>& names,
                                                      std::string_view name) {
  for (std::size_t index = 0; index < N; ++index) {
    if (names[index] == name) return static_cast<E>(index);
  }
  return nullopt;
}

// As `findInSequence`; a name that is not there throws (see `throwUnrecognisedValue`).
template <typename E, std::size_t N>
requires std::is_enum_v<E> E valueInSequence(std::string_view typeName, const std::array<std::string_view, N>& names,
                                             std::string_view name) {
  const auto value = findInSequence<E>(names, name);
  if (!value) throwUnrecognisedValue(typeName, name);
  return *value;
}

template <Named E>
std::string formatName(const E& value) {
  return EnumTraits<E>::toValueName(value);
}

template <Described E>
std::string formatDescription(const E& value) {
  return EnumTraits<E>::toDescription(value);
}

template <Named E>
std::string formatFull(const E& value) {
  const auto number = toNumber(value);
  if constexpr (Described<E>) {
    return fmt::format("{} ({})", number, formatDescription(value));
  } else {
    return fmt::format("{} ({})", number, formatName(value));
  }
}

}  // namespace tavrel::fundamentals::enum_traits

namespace tavrel::fundamentals::string_algorithms {

// The text form of a named enumeration is its name.
template <enum_traits::Named E>
std::string toString(const E& value) {
  return enum_traits::formatName(value);
}

}  // namespace tavrel::fundamentals::string_algorithms

namespace tavrel::fundamentals {

// Stream output of a named enumeration writes its name. Enumerations in other namespaces
// bring it in with `using fundamentals::operator<<;`.
template <enum_traits::Named E>
std::ostream& operator<<(std::ostream& stream, const E& value) {
  return stream << enum_traits::formatName(value);
}

}  // namespace tavrel::fundamentals

template <tavrel::fundamentals::enum_traits::Named E>
struct fmt::formatter<E> {
  char mode = 'n';

  constexpr auto parse(format_parse_context& context) {
    auto it = context.begin();
    if (it == context.end() || *it == '}') return it;
    mode = *it++;
    const bool known =
        mode == 'n' || mode == 'r' || mode == 'f' || (mode == 'd' && tavrel::fundamentals::enum_traits::Described<E>);
    if (!known || (it != context.end() && *it != '}')) {
      throw format_error("Unknown enum format specifier");
    }
    return it;
  }

  // Any context, so that formatters built on this one (optionals of an enumeration) work too.
  template <typename FormatContext>
  auto format(const E& value, FormatContext& context) const {
    namespace traits = tavrel::fundamentals::enum_traits;
    std::string text;
    switch (mode) {
      case 'r':
        return fmt::format_to(context.out(), "{}", traits::toNumber(value));
      case 'f':
        text = traits::formatFull(value);
        break;
      case 'd':
        if constexpr (traits::Described<E>) text = traits::formatDescription(value);
        break;
      default:
        text = traits::formatName(value);
    }
    return fmt::format_to(context.out(), "{}", text);
  }
};
