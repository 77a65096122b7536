#include "statistics/unit_type.h"

#include <array>
#include <stdexcept>

namespace tavrel::statistics {

namespace {
constexpr std::array<std::string_view, 3> unitNames{"Achievements", "GameTimes", "Games"};
}

UnitType toUnitType(std::string_view text) {
  for (std::size_t index = 0; index < unitNames.size(); ++index) {
    if (unitNames[index] == text) {
      return static_cast<UnitType>(index);
    }
  }
  throw std::logic_error("Unrecognized UnitType value: " + std::string(text));
}

std::ostream& operator<<(std::ostream& stream, UnitType unit) {
  return stream << fundamentals::enum_traits::formatName(unit);
}

}  // namespace tavrel::statistics

namespace tavrel::fundamentals::enum_traits {

std::string EnumTraits<statistics::UnitType>::toValueName(const statistics::UnitType& value) {
  return nameInSequence("UnitType", statistics::unitNames, value);
}

}  // namespace tavrel::fundamentals::enum_traits
