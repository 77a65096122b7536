#pragma once
// The units of the histogram statistics that the web user interface asks for.
//
//   statistics::toUnitType("Games");                          // UnitType::Games
//   string_algorithms::toString(statistics::UnitType::Achievements);  // "Achievements"

#include "fundamentals/enum_traits.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace tavrel::statistics {

enum class UnitType : std::int32_t {
  Achievements = 0,
  GameTimes = 1,
  Games = 2,
};

// Exact, case-sensitive name; any other text throws `std::logic_error`.
UnitType toUnitType(std::string_view text);

std::ostream& operator<<(std::ostream& stream, UnitType unit);

}  // namespace tavrel::statistics

template <>
struct tavrel::fundamentals::enum_traits::EnumTraits<tavrel::statistics::UnitType> {
  static std::string toValueName(const statistics::UnitType& value);
};
