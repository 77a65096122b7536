#pragma once
// `Tribool`: a boolean that may also be unknown, with three-valued (Kleene) logic.
//
//   Tribool synced = toTribool(Optional<bool>{});   // Unknown
//   if (toOptional(synced && Tribool::True)) ...     // still unknown: empty
//   fmt::format("{}", Tribool::False);              // "False"
//
// A number other than -1, 0 and 1 held in a `Tribool` is invalid; the operations that must
// read it throw `std::logic_error`.

#include <cstdint>
#include <string>

#include "fundamentals/enum_traits.h"
#include "fundamentals/optional.h"

namespace tavrel::fundamentals {

enum class Tribool : std::int8_t { Unknown = -1, False = 0, True = 1 };

Tribool operator!(Tribool value);
Tribool operator&&(Tribool left, Tribool right);
Tribool operator||(Tribool left, Tribool right);

std::int8_t toWeak(Tribool value);
Tribool toTribool(std::int8_t value);
Tribool toTribool(const Optional<bool>& value);
// Empty for Unknown and for an invalid value.
Optional<bool> toOptional(Tribool value);

}  // namespace tavrel::fundamentals

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::fundamentals::Tribool> {
  static std::string toValueName(const Tribool& value);
};
